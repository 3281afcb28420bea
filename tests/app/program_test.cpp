// The quireon executable itself, as a user starts it.

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>

namespace {

TEST(QuireonProgram, WithoutADisplaySaysWhatToDoInsteadOfAborting) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // With all three variables removed, Qt has no display to open. The program must exit normally
  // with code 1 and explain on standard error which tool to use instead; the 30-second wait also
  // catches a hang.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(QString::fromLatin1(name));
  }
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(QUIREON_PROGRAM), {});
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  const QString message = QString::fromUtf8(program.readAllStandardError());
  EXPECT_TRUE(message.contains(QStringLiteral("no display"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("quireon-fetch")));
}

}  // namespace
