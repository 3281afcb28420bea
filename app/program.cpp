#include "app/program.h"

#include <QtWidgets/QApplication>

#include <memory>

#include "app/event_pumps.h"
#include "app/main_window.h"
#include "html/html_document.h"

int RunProgram(QApplication& application) {
  const ScopedEventPumps pumps;
  // The fetch command's document: made before the window, destroyed after the event loop.
  auto globalDocument = std::make_unique<HtmlDocument>();
  int exitCode = 0;
  {
    MainWindow window(*globalDocument);
    window.show();
    exitCode = application.exec();
  }
  globalDocument.reset();
  return exitCode;
}
