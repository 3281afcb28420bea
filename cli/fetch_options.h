#pragma once
// The command line of quireon-fetch: request options that map onto the request core's
// settings, batch, output and saving options, and where the addresses come from. Parsing never
// exits the process; the caller decides what to print and which status to return.

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "base/text.h"
#include "cli/cookie_file.h"

// What every request is given. Texts are already converted from the command line's UTF-8.
struct RequestSettings {
  int method = 0;  // the routine's method index: 0 GET ... 7 CONNECT
  Text postText;
  Text cookies;         // -b as a cookie string: the same starting cookies for every address
  std::vector<CookieFileEntry> cookieFile;  // -b as a cookie file: chosen per address
  Text requestHeaders;  // the -H lines (and -A, --compressed) joined with CR LF
  bool forbidRedirect = false;
  Text userName;
  Text password;
  Text proxy;
  Text proxyUserName;
  Text proxyPassword;
  int timeoutSeconds = 0;  // 0: the routine's own default
};

enum class OutputFormat { kText, kJson, kMarkdown };

// What happens to an address the folder's manifest already lists with its file present.
enum class SaveMode {
  kSkipExisting,  // not fetched again (the default)
  kOverwrite,     // fetched again and its file replaced
};

// Where addresses come from, in the order they are read.
struct AddressSource {
  enum class Kind { kArgument, kStandardInput, kFile };
  Kind kind = Kind::kArgument;
  QString value;  // the address, or the file name
};

struct FetchOptions {
  RequestSettings request;
  OutputFormat format = OutputFormat::kText;
  bool crlf = false;        // CR LF line breaks in plain text and files instead of LF
  bool frontMatter = false; // Markdown starts with YAML front matter (title, address, page metadata)
  bool quiet = false;       // no progress line, no notes on standard error (errors still)
  bool verbose = false;     // request and response header lines to standard error
  std::string selector = "#artContent";  // the element read as the article (CSS, first match)
  QString outputDirectory;  // empty: write no files
  QString nameTemplate = "{title}";
  SaveMode saveMode = SaveMode::kSkipExisting;
  QString cookieJarFile;    // -c: where the responses' cookies are written; empty: nowhere
  int parallel = 1;         // transfers at once
  int perHost = 0;          // cap on transfers at once to one host (scheme, name and port); 0: none
  double delaySeconds = 0;  // pause between the starts of two requests to one host
  int retries = 0;          // further attempts after a failure worth retrying
  double connectTimeoutSeconds = 0;  // a connection not made by then ends the attempt; 0: --timeout alone
  double maxTimeSeconds = 0;         // an attempt still running then is ended; 0: no such limit
  std::vector<AddressSource> sources;
};

struct ParsedCommandLine {
  enum class Action { Fetch, ShowHelp, ShowVersion, UsageError };
  Action action = Action::UsageError;
  QString error;      // for UsageError: what was wrong, one line
  QString helpText;   // the whole help, for ShowHelp
  FetchOptions options;
};

// Parses arguments (the program name first, as QCoreApplication::arguments() gives them).
// Usage errors: no address source, an unknown option, a bad number, a method name outside the
// routine's table, a USER:PASS value without a colon, a header without a colon or a header,
// cookie or user agent holding CR or LF, an unknown --format, a -b cookie file that cannot be
// read, an -o value that names a file (an existing one, or a name with a file extension that is
// no existing folder; a trailing "/" makes it a folder). An -i file that cannot be opened is the
// run's to report, before any request.
ParsedCommandLine ParseCommandLine(const QStringList& arguments);

// The index the routine uses for an HTTP method name (any case), or -1 for a name it does not know.
int MethodIndex(const QString& name);
