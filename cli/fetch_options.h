#pragma once
// The command line of quireon-fetch: request options that map one to one onto WebRequest's
// parameters, output options, and the addresses. Parsing never exits the process; the caller
// decides what to print and which status to return.

#include <QString>
#include <QStringList>

#include "base/text.h"

// What WebRequest is given for every address. Texts are already converted from the command
// line's UTF-8.
struct RequestSettings {
  int method = 0;  // WebRequest's method index: 0 GET ... 7 CONNECT
  Text postText;
  Text cookies;         // the same starting cookies for every address
  Text requestHeaders;  // the -H lines joined with CR LF
  bool forbidRedirect = false;
  Text userName;
  Text password;
  Text proxy;
  Text proxyUserName;
  Text proxyPassword;
  int timeoutSeconds = 0;  // 0: the routine's own default
};

struct FetchOptions {
  RequestSettings request;
  bool json = false;        // one JSON object per address instead of plain text
  bool crlf = false;        // CR LF line breaks in plain text and files instead of LF
  QString outputDirectory;  // empty: write no files
  QStringList addresses;    // as given, in order
  bool readStandardInput = false;  // the only address was "-": read them from standard input
};

struct ParsedCommandLine {
  enum class Action { Fetch, ShowHelp, ShowVersion, UsageError };
  Action action = Action::UsageError;
  QString error;      // for UsageError: what was wrong, one line
  QString helpText;   // the usage text, for ShowHelp and UsageError
  FetchOptions options;
};

// Parses arguments (the program name first, as QCoreApplication::arguments() gives them).
// No address, an unknown option, a method name outside the routine's table, a timeout that is
// not a positive whole number, or a USER:PASS value without a colon is a usage error.
ParsedCommandLine ParseCommandLine(const QStringList& arguments);

// The index WebRequest uses for an HTTP method name (any case), or -1 for a name it does not know.
int MethodIndex(const QString& name);
