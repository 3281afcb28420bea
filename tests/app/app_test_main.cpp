// The window tests' main: one application object for every test, drawing off screen unless the
// caller chose a platform, so no display is needed.

#include <gtest/gtest.h>

#include <QtCore/QtGlobal>
#include <QtWidgets/QApplication>

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
