// quireon: the window program. Fetches an article page and shows its title and text.

#include <QtWidgets/QApplication>

#include "app/program.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quireon"));
  return RunProgram(application);
}
