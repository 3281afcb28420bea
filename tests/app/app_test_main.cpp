// The window tests' main: one application object for every test, drawing off screen unless the
// caller chose a platform, so no display is needed. The off-screen desktop has two screens: a
// full-HD one, where the window fits, and beside it one of 960 x 540 (full HD at 200 % scaling),
// where it does not. Another platform chosen by the caller is left as it is.

#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtGlobal>
#include <QtWidgets/QApplication>

int main(int argc, char* argv[]) {
  QTemporaryDir folder;
  // Plain "offscreen" (what scripts/test.sh sets) gets the two screens too.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen") {
    const QString screens = folder.filePath(QStringLiteral("screens.json"));
    QFile file(screens);
    if (folder.isValid() && file.open(QIODevice::WriteOnly)) {
      file.write(R"({"screens": [
  {"name": "full-hd", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96,
   "logicalBpp": 32, "dpr": 1},
  {"name": "small", "x": 1920, "y": 0, "width": 960, "height": 540, "logicalDpi": 96,
   "logicalBpp": 32, "dpr": 1}]})");
      file.close();
      qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.toLocal8Bit());
    } else {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
  }
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
