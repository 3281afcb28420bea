/*
 * Turns the command line into a ParsedCommandLine: an action (help, version, usage error or fetch)
 * and, for a fetch, the FetchOptions with their request settings. ParseCommandLine declares every
 * option, builds the help text, lets Qt parse, and then checks the options in a fixed order,
 * returning through usageError at the first problem so that no request starts with a bad value.
 * Checks that touch the file system happen here too: FolderNameProblem judges -o, a cookie file
 * given to -b is read whole, and a cookie jar path is checked for writing. Address sources are
 * gathered last, positional arguments in their order and then the -i files.
 */
#include "cli/fetch_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include "base/code_page.h"
#include "cli/fetch_outcome.h"
#include "html/html_selector.h"

namespace {

// The routine's method table, in its order.
constexpr const char* kMethodNames[] = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT"};

// The largest timeout whose milliseconds still fit the routine's int.
constexpr int kLargestTimeoutSeconds = 2147483;
// Bounds both -P and --per-host.
constexpr int kLargestParallel = 64;
// Bounds --retry, whose lowest value is 0.
constexpr int kLargestRetries = 20;
// One hour; --delay also accepts 0, which ReadSeconds would refuse.
constexpr double kLargestDelaySeconds = 3600;
// The longest ending of -o's last name read as a file extension ("jsonl", "markdown").
constexpr qsizetype kLongestExtension = 8;

// The description Qt shows above the option list in the help text.
constexpr const char* kDescription =
    "Downloads article pages and prints each page's title and article text, as the window shows them.\n"
    "Addresses come from the arguments, from standard input for \"-\" and from -i files, in that order;\n"
    "in standard input and files, blank lines and lines starting with \"#\" are skipped.";

// Appended after Qt's option list; its last line is the heading that ExitStatusTable's rows
// follow.
constexpr const char* kEpilogue = R"help(
Output formats:
  text      the title on one line, then the article text; every record ends with a line
            holding only a form feed (\f). A form feed inside a title or text is printed as
            U+240C so that the separator stays unique.
  json      one JSON object a line, keys in this order: url, final_url, ok, http_status
            (number, 0 without a response), status, charset, title, text, meta (lang,
            description, keywords, author, published, canonical, site_name, each only when the
            page gives it), file (only when saved), bytes, complete, error (null, or an object
            with exit_code, kind, message, code and code_message).
  markdown  the title as a heading, then the article as Markdown; records separated as text.
            With --front-matter, YAML front matter first: title, url and the meta keys.
On a terminal, control characters of titles and texts other than tab and line feed are shown
as ^X (C1 controls as U+FFFD); files and pipes get every byte. Standard error on a terminal
shows a progress line, with each retry, and a batch's summary at the end (with -v, the retries
and the summary go to any standard error).

Saving (-o DIR): each article is written to a temporary file and renamed, and listed in
DIR/.quireon-fetch.manifest (address and file, one JSON line each). When the manifest lists an
address whose file is still there, it is skipped unless --overwrite is given. Standard output
then has one line per address, "saved FILE", "skipped FILE" or "failed URL (kind)"; JSON keeps
its records (none for skipped addresses).
A name that reads as a file (out.txt, an existing file) is refused: to keep the output in one
file, redirect standard output; for a folder with such a name, end it with "/".
--name fields: {title}, {host}, {id} (the last path segment without extension), {n} (the
address's position in the input, from 1).

Exit status (for a batch, the highest that occurred):
)help";

// Option text goes through UTF-8 into the request's Text type; every string value copied into
// RequestSettings below passes here.
Text FromCommandLine(const QString& value) {
  const QByteArray utf8 = value.toUtf8();
  return Utf8ToText(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

// USER:PASS split at the first colon, so a password may hold colons.
bool SplitCredentials(const QString& value, Text& user, Text& password) {
  // A value without a colon is refused; empty parts are accepted, so "ann:" gives an empty
  // password and ":secret" an empty user.
  const qsizetype colon = value.indexOf(u':');
  if (colon < 0) return false;
  user = FromCommandLine(value.left(colon));
  password = FromCommandLine(value.mid(colon + 1));
  return true;
}

// The headers are joined with CR LF into one block further down, so a line break inside a value
// would turn it into several header lines; -H, -A and -b are refused when they hold one.
bool HasLineBreak(const QString& value) { return value.contains(u'\r') || value.contains(u'\n'); }

// Bounds are inclusive; text that is not a whole int, such as "2.5" or a number beyond int, fails,
// and number is left unchanged on any failure.
bool ReadWholeNumber(const QString& text, int low, int high, int& number) {
  bool isNumber = false;
  const int value = text.toInt(&isNumber);
  if (!isNumber || value < low || value > high) return false;
  number = value;
  return true;
}

// A decimal number of seconds above 0, as curl takes its time limits.
bool ReadSeconds(const QString& text, double& seconds) {
  bool isNumber = false;
  const double value = text.toDouble(&isNumber);
  // Written as a negation so that NaN, for which every comparison is false, is refused too.
  if (!isNumber || !(value > 0 && value <= kLargestTimeoutSeconds)) return false;
  seconds = value;
  return true;
}

// Why -o's value is no folder to save into, or empty. Users of other download tools write
// "-o name.txt" for an output file: a name with a file extension that is no existing folder,
// or an existing file, is refused rather than made into (or tried as) a folder.
QString FolderNameProblem(const QString& name) {
  // "-o -" asks for standard output elsewhere; here that is where the output goes without -o.
  if (name == "-") return "-o takes a folder to save the articles in; without -o the output goes to standard output.";
  // Used in both refusals below, e.g. "(> out.txt)" for -o out.txt.
  const QString hint = "to keep the output in one file, redirect it (> " + name + ")";
  const QFileInfo info(name);
  // An existing path decides alone: a directory is taken as it is, anything else is refused.
  if (info.exists()) {
    if (info.isDir()) return {};
    return "-o takes a folder to save the articles in, and " + name + " is a file: " + hint + ".";
  }
  // A trailing slash always asks for a folder, so "out.txt/" is accepted.
  if (name.endsWith(u'/')) return {};
  const QString last = info.fileName();
  const qsizetype dot = last.lastIndexOf(u'.');
  // No dot, or only a leading one as in ".cache", means no extension, so the name is taken as a
  // folder.
  if (dot <= 0) return {};
  const QString extension = last.mid(dot + 1);
  // "name." (empty ending) and endings over eight characters, such as "site.backup2024x", are
  // taken as folders; "out.markdown" has exactly eight and is checked further.
  if (extension.isEmpty() || extension.size() > kLongestExtension) return {};
  bool hasLetter = false;
  for (const QChar c : extension) {
    // Any non-ASCII character or punctuation in the ending, as in "a.b-c", makes it no extension.
    if (c.unicode() >= 128 || !c.isLetterOrNumber()) return {};
    hasLetter = hasLetter || c.isLetter();
  }
  if (!hasLetter) return {};  // "v1.2" names a version, not a file type
  return "-o takes a folder to save the articles in, not a file name like " + name + ": " + hint +
         "; for a folder of that name, write " + name + "/.";
}

// One line per row of ExitCodeTable, code then meaning, each indented by two spaces.
QString ExitStatusTable() {
  QString table;
  for (const ExitCodeRow& row : ExitCodeTable()) {
    table += QString("  %1  %2\n").arg(row.code).arg(QString::fromUtf8(row.meaning));
  }
  return table;
}

}  // namespace

// The index is the method's position in kMethodNames, compared without case, so "get" gives 0; -1
// means the name is not in the table.
int MethodIndex(const QString& name) {
  for (int i = 0; i < static_cast<int>(std::size(kMethodNames)); ++i) {
    if (name.compare(QLatin1String(kMethodNames[i]), Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

ParsedCommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(kDescription);
  const QCommandLineOption helpOption(QStringList{"h", "help"}, "Show this help and exit.");
  const QCommandLineOption versionOption(QStringList{"V", "version"}, "Show the version and exit.");
  const QCommandLineOption formatOption("format", "Output format: text (default), json or markdown.", "format");
  const QCommandLineOption jsonOption("json", "The same as --format json.");
  const QCommandLineOption crlfOption("crlf", "End plain-text and file lines with CR LF instead of LF.");
  // -s and --silent are further names for the same option.
  const QCommandLineOption quietOption(QStringList{"q", "quiet", "s", "silent"},
                                       "No progress line and no notes; errors are still reported.");
  const QCommandLineOption frontMatterOption("front-matter", "Start Markdown with YAML front matter: title, address and the page's metadata.");
  const QCommandLineOption verboseOption(QStringList{"v", "verbose"}, "Print request and response header lines, retries and a batch's summary to standard error.");
  const QCommandLineOption selectorOption("selector", "Read the first element matching this CSS selector (default #artContent).", "css");
  const QCommandLineOption inputOption(QStringList{"i", "input"}, "Read addresses from this file, one a line (repeatable).", "file");
  const QCommandLineOption outputOption("o", "Save each article in the folder <dir> (created when missing); standard output "
                                             "then has one line per address, its file or its failure (JSON: the records).", "dir");
  const QCommandLineOption nameOption("name", "File name template for -o (default {title}).", "template");
  const QCommandLineOption skipOption("skip-existing", "Skip addresses the manifest of -o lists (the default).");
  const QCommandLineOption overwriteOption("overwrite", "Fetch addresses the manifest lists again and replace their files.");
  const QCommandLineOption parallelOption(QStringList{"P", "parallel"}, "Transfers at once, to any host (default 1, at most 64).", "n");
  const QCommandLineOption perHostOption("per-host", "Optional cap on transfers at once to one host (default: none beyond -P; "
                                                     "--delay is the politeness control).", "n");
  const QCommandLineOption delayOption("delay", "Seconds between the starts of two requests to one host.", "seconds");
  const QCommandLineOption retryOption("retry", "Retry timeouts, refused or reset connections and 429, 502, 503, 504 up to n times, "
                                                "with exponential back-off and jitter, honouring Retry-After.", "n");
  const QCommandLineOption timeoutOption("timeout", "Seconds of silence allowed in each phase of a request: connecting, "
                                                   "then sending and receiving (default 30).", "seconds");
  const QCommandLineOption connectTimeoutOption("connect-timeout", "Seconds allowed for making the connection (TLS and "
                                                                   "proxy included); --timeout bounds it too.", "seconds");
  const QCommandLineOption maxTimeOption(QStringList{"m", "max-time"}, "Seconds allowed for each whole try of a transfer.", "seconds");
  const QCommandLineOption proxyOption("proxy", "Send requests through this proxy.", "host:port");
  const QCommandLineOption proxyUserOption("proxy-user", "Basic credentials for the proxy.", "user:pass");
  const QCommandLineOption userOption("user", "Basic credentials for the server.", "user:pass");
  const QCommandLineOption userAgentOption(QStringList{"A", "user-agent"}, "The User-Agent header to send.", "string");
  const QCommandLineOption cookieOption(QStringList{"b", "cookie"}, "Cookies to send: name=value; name=value, or a Netscape cookie file.", "string|file");
  const QCommandLineOption cookieJarOption(QStringList{"c", "cookie-jar"}, "Write the responses' cookies to this Netscape cookie file.", "file");
  const QCommandLineOption compressedOption("compressed", "Ask for a compressed response (gzip, br, zstd).");
  const QCommandLineOption headerOption(QStringList{"H", "header"}, "An extra request header line, Name: value (repeatable).", "line");
  const QCommandLineOption noRedirectOption("no-redirect", "Do not follow redirects.");
  const QCommandLineOption methodOption(QStringList{"X", "method"}, "Request method: GET, POST, HEAD, PUT, OPTIONS, DELETE, TRACE or CONNECT (default GET; POST with --data).", "name");
  const QCommandLineOption dataOption("data", "Request body, sent in the site's GB18030 encoding.", "text");
  // Qt lists the options in the help text in the order they are added here.
  parser.addOptions({helpOption, versionOption, formatOption, jsonOption, crlfOption, frontMatterOption, quietOption, verboseOption,
                     selectorOption, inputOption, outputOption, nameOption, skipOption, overwriteOption,
                     parallelOption, perHostOption, delayOption, retryOption, timeoutOption, connectTimeoutOption,
                     maxTimeOption, proxyOption,
                     proxyUserOption, userOption, userAgentOption, cookieOption, cookieJarOption,
                     compressedOption, headerOption, noRedirectOption, methodOption, dataOption});
  parser.addPositionalArgument("URL", "Addresses of article pages, or \"-\" to read them from standard input.", "[URL...]");

  ParsedCommandLine parsed;
  // Built before parsing, so every result returned, usage errors included, carries the finished
  // help text.
  parsed.helpText = parser.helpText();
  // Qt names the program by the path it was started from; the usage line reads better without it.
  const qsizetype firstLineEnd = parsed.helpText.indexOf(u'\n');
  // Only the first line is replaced, and only when it has Qt's "Usage: " form, so an unexpected
  // layout is left as it is.
  if (parsed.helpText.startsWith("Usage: ") && firstLineEnd > 0) {
    parsed.helpText.replace(0, firstLineEnd, "Usage: quireon-fetch [options] [URL...]");
  }
  parsed.helpText += kEpilogue + ExitStatusTable();
  // Sets the action and message and returns a copy of parsed, so each check below can end the
  // parse with one return.
  auto usageError = [&parsed](const QString& error) {
    parsed.action = ParsedCommandLine::Action::UsageError;
    parsed.error = error;
    return parsed;
  };

  // Unknown options and options missing their value end here with Qt's own message.
  if (!parser.parse(arguments)) return usageError(parser.errorText());
  // Help is checked before version, and both before every option check, so "--help --format x"
  // still shows the help.
  if (parser.isSet(helpOption)) {
    parsed.action = ParsedCommandLine::Action::ShowHelp;
    return parsed;
  }
  if (parser.isSet(versionOption)) {
    parsed.action = ParsedCommandLine::Action::ShowVersion;
    return parsed;
  }

  FetchOptions& options = parsed.options;
  RequestSettings& request = options.request;
  // --format wins when given; --json beside it is accepted only with json. --json alone selects
  // json, and with neither the format keeps its default.
  if (parser.isSet(formatOption)) {
    const QString format = parser.value(formatOption);
    if (format == "text") {
      options.format = OutputFormat::kText;
    } else if (format == "json") {
      options.format = OutputFormat::kJson;
    } else if (format == "markdown") {
      options.format = OutputFormat::kMarkdown;
    } else {
      return usageError("--format takes text, json or markdown, not \"" + format + "\".");
    }
    if (parser.isSet(jsonOption) && options.format != OutputFormat::kJson) {
      return usageError("--json contradicts --format " + format + ".");
    }
  } else if (parser.isSet(jsonOption)) {
    options.format = OutputFormat::kJson;
  }
  options.crlf = parser.isSet(crlfOption);
  options.frontMatter = parser.isSet(frontMatterOption);
  // Checked after the format is settled, so the order of --front-matter and --format on the
  // command line does not matter.
  if (options.frontMatter && options.format != OutputFormat::kMarkdown) return usageError("--front-matter needs --format markdown.");
  options.quiet = parser.isSet(quietOption);
  options.verbose = parser.isSet(verboseOption);
  if (parser.isSet(selectorOption)) {
    options.selector = parser.value(selectorOption).toStdString();
    if (options.selector.empty()) return usageError("--selector needs a CSS selector.");
    // Refused before any request: every page would otherwise fail to match, one by one.
    size_t failsAt = 0;
    // failsAt is a 0-based byte offset: a failure at 2 is reported as byte 3 with the selector's
    // rest from byte 2 quoted; std::min keeps substr within the string should the offset lie past
    // its end.
    if (!SelectorParses(options.selector, &failsAt)) {
      return usageError(QString("--selector \"%1\" is not a CSS selector: it fails at byte %2 (\"%3\").")
                            .arg(QString::fromStdString(options.selector))
                            .arg(failsAt + 1)
                            .arg(QString::fromStdString(options.selector.substr(std::min(failsAt, options.selector.size())))));
    }
  }

  // The value is empty both when -o is absent and when it is given as "-o ''"; isSet tells the two
  // apart.
  options.outputDirectory = parser.value(outputOption);
  if (parser.isSet(outputOption) && options.outputDirectory.isEmpty()) return usageError("-o needs a directory.");
  if (parser.isSet(outputOption)) {
    const QString problem = FolderNameProblem(options.outputDirectory);
    if (!problem.isEmpty()) return usageError(problem);
  }
  if (parser.isSet(nameOption)) {
    options.nameTemplate = parser.value(nameOption);
    // A template of only spaces is refused as empty.
    if (options.nameTemplate.trimmed().isEmpty()) return usageError("--name needs a template.");
  }
  // Skipping is the default, so --skip-existing only serves to refuse the pair; saveMode changes
  // only with --overwrite.
  if (parser.isSet(skipOption) && parser.isSet(overwriteOption)) {
    return usageError("--skip-existing and --overwrite exclude each other.");
  }
  if (parser.isSet(overwriteOption)) options.saveMode = SaveMode::kOverwrite;

  // Options not given keep their defaults; a given value outside the range is refused rather than
  // clamped.
  if (parser.isSet(parallelOption) && !ReadWholeNumber(parser.value(parallelOption), 1, kLargestParallel, options.parallel)) {
    return usageError(QString("-P needs a whole number from 1 to %1.").arg(kLargestParallel));
  }
  if (parser.isSet(perHostOption) && !ReadWholeNumber(parser.value(perHostOption), 1, kLargestParallel, options.perHost)) {
    return usageError(QString("--per-host needs a whole number from 1 to %1.").arg(kLargestParallel));
  }
  if (parser.isSet(retryOption) && !ReadWholeNumber(parser.value(retryOption), 0, kLargestRetries, options.retries)) {
    return usageError(QString("--retry needs a whole number from 0 to %1.").arg(kLargestRetries));
  }
  if (parser.isSet(delayOption)) {
    bool isNumber = false;
    options.delaySeconds = parser.value(delayOption).toDouble(&isNumber);
    // The negated form refuses NaN as well as values outside 0 to 3600.
    if (!isNumber || !(options.delaySeconds >= 0 && options.delaySeconds <= kLargestDelaySeconds)) {
      return usageError(QString("--delay needs a number of seconds from 0 to %1.").arg(kLargestDelaySeconds));
    }
  }
  // --timeout takes whole seconds only, unlike --connect-timeout and --max-time, which take
  // fractions.
  if (parser.isSet(timeoutOption) &&
      !ReadWholeNumber(parser.value(timeoutOption), 1, kLargestTimeoutSeconds, request.timeoutSeconds)) {
    return usageError(QString("--timeout needs a whole number of seconds from 1 to %1.").arg(kLargestTimeoutSeconds));
  }

  // Pairs each option with its field so both share one check and one message; names().last() gives
  // the long name, "max-time" for -m/--max-time.
  const std::pair<const QCommandLineOption*, double*> timeLimits[] = {
      {&connectTimeoutOption, &options.connectTimeoutSeconds}, {&maxTimeOption, &options.maxTimeSeconds}};
  for (const auto& [option, seconds] : timeLimits) {
    if (parser.isSet(*option) && !ReadSeconds(parser.value(*option), *seconds)) {
      return usageError(QString("--%1 needs a number of seconds above 0, at most %2.")
                            .arg(option->names().last()).arg(kLargestTimeoutSeconds));
    }
  }

  // Empty when --proxy is absent.
  request.proxy = FromCommandLine(parser.value(proxyOption));
  if (parser.isSet(proxyUserOption) &&
      !SplitCredentials(parser.value(proxyUserOption), request.proxyUserName, request.proxyPassword)) {
    return usageError("--proxy-user needs user:pass.");
  }
  if (parser.isSet(userOption) && !SplitCredentials(parser.value(userOption), request.userName, request.password)) {
    return usageError("--user needs user:pass.");
  }

  QStringList headers = parser.values(headerOption);
  // A header needs a colon after at least one character; an empty value, as in "X-A:", is
  // accepted.
  for (const QString& header : headers) {
    if (HasLineBreak(header)) return usageError("-H values may not hold a line break.");
    if (!header.contains(u':') || header.startsWith(u':')) return usageError("-H needs Name: value, not \"" + header + "\".");
  }
  if (parser.isSet(userAgentOption)) {
    if (HasLineBreak(parser.value(userAgentOption))) return usageError("-A may not hold a line break.");
    // -A and --compressed add their lines after every -H line, in that order, before the join.
    headers.append("User-Agent: " + parser.value(userAgentOption));
  }
  if (parser.isSet(compressedOption)) headers.append("Accept-Encoding: gzip, br, zstd");
  request.requestHeaders = FromCommandLine(headers.join("\r\n"));

  if (parser.isSet(cookieOption)) {
    const QString cookie = parser.value(cookieOption);
    if (HasLineBreak(cookie)) return usageError("-b may not hold a line break.");
    // A value holding "=" is sent as the cookie string itself, e.g. "sid=1"; any other value is a
    // path to a cookie file, read now so that a missing or oversized file ends the run before any
    // request.
    if (cookie.contains(u'=')) {
      request.cookies = FromCommandLine(cookie);
    } else {
      std::string error;
      if (!ReadCookieFile(cookie.toStdString(), request.cookieFile, error)) return usageError("-b: " + QString::fromStdString(error) + ".");
    }
  }
  options.cookieJarFile = parser.value(cookieJarOption);
  // The jar is only checked here; error is scoped to this check by the if's initializer.
  if (std::string error; !options.cookieJarFile.isEmpty() && !CanWriteCookieJar(options.cookieJarFile.toStdString(), error)) {
    return usageError("-c: " + QString::fromStdString(error) + ".");
  }

  request.forbidRedirect = parser.isSet(noRedirectOption);
  // Empty when --data is absent.
  request.postText = FromCommandLine(parser.value(dataOption));
  // An explicit -X wins over --data, so "-X PUT --data x" keeps PUT with the body; --data alone
  // switches the method to POST.
  if (parser.isSet(methodOption)) {
    request.method = MethodIndex(parser.value(methodOption));
    if (request.method < 0) return usageError("Unknown method: " + parser.value(methodOption));
  } else if (parser.isSet(dataOption)) {
    request.method = MethodIndex("POST");  // a body is almost always meant to be posted
  }

  bool standardInputTaken = false;
  for (const QString& argument : parser.positionalArguments()) {
    if (argument == "-") {
      // Later "-" arguments are dropped; the first keeps its position among the arguments. Other
      // repeated addresses are all kept.
      if (standardInputTaken) continue;  // standard input can be read only once
      standardInputTaken = true;
      options.sources.push_back({AddressSource::Kind::kStandardInput, argument});
    } else {
      options.sources.push_back({AddressSource::Kind::kArgument, argument});
    }
  }
  // -i files come after all positional arguments, wherever they stand on the command line.
  for (const QString& file : parser.values(inputOption)) {
    options.sources.push_back({AddressSource::Kind::kFile, file});
  }
  // A lone "-" counts as a source, so reading only standard input is no error.
  if (options.sources.empty()) return usageError("No URL given.");
  parsed.action = ParsedCommandLine::Action::Fetch;
  return parsed;
}
