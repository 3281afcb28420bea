// quireon-fetch: the window's fetch for scripts and terminals. For each address it runs the same
// request and document steps as the window and prints what the window would show.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include <QCoreApplication>

#include "base/code_page.h"
#include "cli/article_file.h"
#include "cli/article_output.h"
#include "cli/fetch_options.h"
#include "cli/page_fetch.h"
#include "html/html_document.h"

namespace {

void Write(std::FILE* stream, const QByteArray& bytes) {
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
  std::fflush(stream);
}

Text FromUtf8(const QByteArray& utf8) {
  return Utf8ToText(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

// UTF-8 for standard error, control characters shown as "?" so that an address read from a
// file or a server's status line cannot send escape sequences to the terminal.
QByteArray Printable(QByteArray utf8) {
  for (char& byte : utf8) {
    if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) byte = '?';
  }
  return utf8;
}

// One address per line; blank lines and the blanks around an address are left out.
QList<Text> ReadAddresses(std::istream& input) {
  QList<Text> addresses;
  std::string line;
  while (std::getline(input, line)) {
    const QByteArray address = QByteArray::fromStdString(line).trimmed();
    if (!address.isEmpty()) addresses.append(FromUtf8(address));
  }
  return addresses;
}

// Why an address failed, for standard error; empty when it did not.
QByteArray FailureMessage(const FetchedArticle& article) {
  if (article.ok) return {};
  const QByteArray status = ToQString(article.status).toUtf8();
  if (!article.requestSucceeded) return status.isEmpty() ? QByteArray("the request failed") : status;
  return "the page has no element \"" + QByteArray(kArticleElementId) + "\" (" + status + ")";
}

int RunFetch(const FetchOptions& options) {
  QList<Text> addresses;
  if (options.readStandardInput) {
    addresses = ReadAddresses(std::cin);
  } else {
    for (const QString& address : options.addresses) addresses.append(FromUtf8(address.toUtf8()));
  }
  const bool showProgress = addresses.size() > 1 && isatty(STDERR_FILENO);
  const QByteArray clearLine = "\r\x1b[K";

  HtmlDocument document;
  bool allSucceeded = true;
  for (qsizetype i = 0; i < addresses.size(); ++i) {
    if (showProgress) {
      Write(stderr, clearLine + QString("[%1/%2] ").arg(i + 1).arg(addresses.size()).toUtf8() +
                        Printable(ToQString(addresses[i]).toUtf8()));
    }
    const FetchedArticle article = FetchArticle(document, addresses[i], options.request);
    if (showProgress) Write(stderr, clearLine);

    QByteArray failure = FailureMessage(article);
    if (options.json) {
      Write(stdout, FormatJsonRecord(article));
    } else if (article.ok) {
      Write(stdout, FormatPlainRecord(article.view, options.crlf));
    }
    if (article.ok && !options.outputDirectory.isEmpty()) {
      const WrittenFile file = WriteArticleFile(options.outputDirectory, article.view, options.crlf);
      if (file.path.isEmpty()) failure = file.error.toUtf8();
    }
    if (!failure.isEmpty()) {
      allSucceeded = false;
      Write(stderr, "quireon-fetch: " + Printable(ToQString(article.url).toUtf8() + ": " + failure) + "\n");
    }
  }
  return allSucceeded ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName("quireon-fetch");
  QCoreApplication::setApplicationVersion(QUIREON_VERSION);

  const ParsedCommandLine parsed = ParseCommandLine(QCoreApplication::arguments());
  switch (parsed.action) {
    case ParsedCommandLine::Action::ShowHelp:
      Write(stdout, parsed.helpText.toUtf8());
      return 0;
    case ParsedCommandLine::Action::ShowVersion:
      Write(stdout, "quireon-fetch " QUIREON_VERSION "\n");
      return 0;
    case ParsedCommandLine::Action::UsageError:
      Write(stderr, "quireon-fetch: " + parsed.error.toUtf8() + "\n\n" + parsed.helpText.toUtf8());
      return 2;
    case ParsedCommandLine::Action::Fetch:
      break;
  }
  return RunFetch(parsed.options);
}
