// quireon-fetch: the window's fetch for scripts and terminals. For each address it runs the same
// request and article steps as the window and prints what the window would show, as text, JSON
// Lines or Markdown, optionally saving each article.

#include <cstdio>

#include <QCoreApplication>

#include "cli/fetch_options.h"
#include "cli/fetch_run.h"
#include "cli/terminal_text.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName("quireon-fetch");
  QCoreApplication::setApplicationVersion(QUIREON_VERSION);

  const ParsedCommandLine parsed = ParseCommandLine(QCoreApplication::arguments());
  switch (parsed.action) {
    case ParsedCommandLine::Action::ShowHelp:
      std::fputs(parsed.helpText.toUtf8().constData(), stdout);
      return 0;
    case ParsedCommandLine::Action::ShowVersion:
      std::fputs("quireon-fetch " QUIREON_VERSION "\n", stdout);
      return 0;
    case ParsedCommandLine::Action::UsageError: {
      const std::string error = VisibleOnTerminal(parsed.error.toStdString(), /*keepLineBreaks=*/false);
      std::fprintf(stderr, "quireon-fetch: %s (see quireon-fetch --help)\n", error.c_str());
      return 2;
    }
    case ParsedCommandLine::Action::Fetch:
      break;
  }
  return RunFetch(parsed.options);
}
