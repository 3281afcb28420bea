#include "cli/fetch_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include "base/code_page.h"

namespace {

// The routine's method table, in its order.
constexpr const char* kMethodNames[] = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT"};

// The largest timeout whose milliseconds still fit the routine's int.
constexpr int kLargestTimeoutSeconds = 2147483;

Text FromCommandLine(const QString& value) {
  const QByteArray utf8 = value.toUtf8();
  return Utf8ToText(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

// USER:PASS split at the first colon, so a password may hold colons.
bool SplitCredentials(const QString& value, Text& user, Text& password) {
  const qsizetype colon = value.indexOf(u':');
  if (colon < 0) return false;
  user = FromCommandLine(value.left(colon));
  password = FromCommandLine(value.mid(colon + 1));
  return true;
}

}  // namespace

int MethodIndex(const QString& name) {
  for (int i = 0; i < static_cast<int>(std::size(kMethodNames)); ++i) {
    if (name.compare(QLatin1String(kMethodNames[i]), Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

ParsedCommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Downloads article pages and prints each page's title and article text, as the window "
      "shows them.\nWith \"-\" as the only URL, reads the addresses from standard input, one a "
      "line.\nExit status: 0 when every address gave an article, 1 when any did not, 2 on bad "
      "usage.");
  const QCommandLineOption helpOption = parser.addHelpOption();
  const QCommandLineOption versionOption = parser.addVersionOption();
  const QCommandLineOption jsonOption("json", "Print one JSON object per address per line.");
  const QCommandLineOption crlfOption("crlf", "End plain-text and file lines with CR LF instead of LF.");
  const QCommandLineOption outputOption("o", "Also write each article to a UTF-8 .txt file in <dir>, named from its title.", "dir");
  const QCommandLineOption timeoutOption("timeout", "Seconds allowed for each phase of a request (default 30).", "seconds");
  const QCommandLineOption proxyOption("proxy", "Send requests through this proxy.", "host:port");
  const QCommandLineOption proxyUserOption("proxy-user", "Basic credentials for the proxy.", "user:pass");
  const QCommandLineOption userOption("user", "Basic credentials for the server.", "user:pass");
  const QCommandLineOption cookieOption("cookie", "Cookies to send, as name=value; name=value.", "string");
  const QCommandLineOption headerOption(QStringList{"H", "header"}, "An extra request header line (repeatable).", "line");
  const QCommandLineOption noRedirectOption("no-redirect", "Do not follow redirects.");
  const QCommandLineOption methodOption(QStringList{"X", "method"}, "Request method: GET, POST, HEAD, PUT, OPTIONS, DELETE, TRACE or CONNECT (default GET; POST with --data).", "name");
  const QCommandLineOption dataOption("data", "Request body, sent in the site's GB18030 encoding.", "text");
  parser.addOptions({jsonOption, crlfOption, outputOption, timeoutOption, proxyOption, proxyUserOption,
                     userOption, cookieOption, headerOption, noRedirectOption, methodOption, dataOption});
  parser.addPositionalArgument("URL", "Addresses of article pages, or \"-\" to read them from standard input.", "URL...");

  ParsedCommandLine parsed;
  parsed.helpText = parser.helpText();
  // Qt names the program by the path it was started from; the usage line reads better without it.
  const qsizetype firstLineEnd = parsed.helpText.indexOf(u'\n');
  if (parsed.helpText.startsWith("Usage: ") && firstLineEnd > 0) {
    parsed.helpText.replace(0, firstLineEnd, "Usage: quireon-fetch [options] URL...");
  }
  auto usageError = [&parsed](const QString& error) {
    parsed.action = ParsedCommandLine::Action::UsageError;
    parsed.error = error;
    return parsed;
  };

  if (!parser.parse(arguments)) return usageError(parser.errorText());
  if (parser.isSet(helpOption) || parser.isSet("help-all")) {
    parsed.action = ParsedCommandLine::Action::ShowHelp;
    return parsed;
  }
  if (parser.isSet(versionOption)) {
    parsed.action = ParsedCommandLine::Action::ShowVersion;
    return parsed;
  }

  FetchOptions& options = parsed.options;
  RequestSettings& request = options.request;
  options.json = parser.isSet(jsonOption);
  options.crlf = parser.isSet(crlfOption);
  options.outputDirectory = parser.value(outputOption);
  if (parser.isSet(outputOption) && options.outputDirectory.isEmpty()) {
    return usageError("-o needs a directory.");
  }

  if (parser.isSet(timeoutOption)) {
    bool isNumber = false;
    const int seconds = parser.value(timeoutOption).toInt(&isNumber);
    if (!isNumber || seconds < 1 || seconds > kLargestTimeoutSeconds) {
      return usageError(QString("--timeout needs a whole number of seconds from 1 to %1.").arg(kLargestTimeoutSeconds));
    }
    request.timeoutSeconds = seconds;
  }
  request.proxy = FromCommandLine(parser.value(proxyOption));
  if (parser.isSet(proxyUserOption) &&
      !SplitCredentials(parser.value(proxyUserOption), request.proxyUserName, request.proxyPassword)) {
    return usageError("--proxy-user needs user:pass.");
  }
  if (parser.isSet(userOption) && !SplitCredentials(parser.value(userOption), request.userName, request.password)) {
    return usageError("--user needs user:pass.");
  }
  request.cookies = FromCommandLine(parser.value(cookieOption));
  request.requestHeaders = FromCommandLine(parser.values(headerOption).join("\r\n"));
  request.forbidRedirect = parser.isSet(noRedirectOption);
  request.postText = FromCommandLine(parser.value(dataOption));
  if (parser.isSet(methodOption)) {
    request.method = MethodIndex(parser.value(methodOption));
    if (request.method < 0) return usageError("Unknown method: " + parser.value(methodOption));
  } else if (parser.isSet(dataOption)) {
    request.method = MethodIndex("POST");  // a body is almost always meant to be posted
  }

  options.addresses = parser.positionalArguments();
  if (options.addresses.isEmpty()) return usageError("No URL given.");
  options.readStandardInput = options.addresses == QStringList{"-"};
  parsed.action = ParsedCommandLine::Action::Fetch;
  return parsed;
}
