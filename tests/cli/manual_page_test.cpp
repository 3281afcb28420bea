// The manual page and the shell completions name exactly the options --help names, and the
// manual gives every exit code.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "cli/fetch_options.h"
#include "cli/fetch_outcome.h"

namespace {

QString ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The long options of --help, from its option lines only.
QSet<QString> HelpOptions() {
  QSet<QString> options;
  QRegularExpressionMatchIterator lines =
      QRegularExpression(R"(^\s+(?:-\w, )?--([a-z][a-z-]*))", QRegularExpression::MultilineOption)
          .globalMatch(ParseCommandLine({"quireon-fetch", "--help"}).helpText);
  while (lines.hasNext()) options.insert(lines.next().captured(1));
  return options;
}

TEST(ManualPage, NamesEveryOptionOfTheHelpAndEveryExitCode) {
  // Hyphens are escaped in the manual's source.
  const QString manual = ReadFile(QUIREON_FETCH_MANUAL).replace("\\-", "-");
  ASSERT_FALSE(manual.isEmpty());
  const QSet<QString> help = HelpOptions();
  ASSERT_GT(help.size(), 20);
  // Options are set in the manual as .B and .BR lines.
  QSet<QString> documented;
  QRegularExpressionMatchIterator entries =
      QRegularExpression(R"(^\.(?:B|BR)\s.*?--([a-z][a-z-]*))", QRegularExpression::MultilineOption)
          .globalMatch(manual);
  while (entries.hasNext()) documented.insert(entries.next().captured(1));
  EXPECT_EQ(documented, help);
  for (const ExitCodeRow& row : ExitCodeTable()) {
    EXPECT_TRUE(manual.contains(QString(".B %1\n").arg(row.code))) << row.code;
  }
}

TEST(Completions, OfferEveryOptionOfTheHelp) {
  const QSet<QString> help = HelpOptions();
  for (const char* file : {"/quireon-fetch.bash", "/_quireon-fetch"}) {
    SCOPED_TRACE(file);
    const QString completion = ReadFile(QString(QUIREON_FETCH_COMPLETIONS) + file);
    ASSERT_FALSE(completion.isEmpty());
    for (const QString& option : help) EXPECT_TRUE(completion.contains("--" + option)) << option.toStdString();
  }
}

}  // namespace
