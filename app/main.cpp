// quireon: the window program. Fetches an article page and shows its title and text.

#include <QtCore/QtGlobal>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstring>

#include "app/program.h"

namespace {

// Without a display the toolkit aborts with a message about platform plugins; say instead what
// to do. A platform chosen by the caller (variable or -platform) is left to the toolkit.
bool HasDisplayOrChosenPlatform(int argc, char* argv[]) {
  if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
      !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    return true;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!HasDisplayOrChosenPlatform(argc, argv)) {
    std::fputs(
        "quireon: no display (DISPLAY and WAYLAND_DISPLAY are not set).\n"
        "Run it in a desktop session or over ssh -X; xvfb-run runs it unseen. Without a\n"
        "window, quireon-fetch prints the same title and text.\n",
        stderr);
    return 1;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quireon"));
  // Ties the window to the installed desktop entry, for its icon and name in the task bar.
  QGuiApplication::setDesktopFileName(QStringLiteral("quireon"));
  return RunProgram(application);
}
