#include "app/event_pumps.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QThread>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

#include "app/article_job.h"

namespace {

bool OnWindowThread() {
  const QCoreApplication* application = QCoreApplication::instance();
  return application != nullptr && QThread::currentThread() == application->thread();
}

}  // namespace

// processEvents never blocks and never leaves a loop: QCoreApplication::quit() only marks the
// running exec() loops to end, so a close handled here ends the main loop afterwards.
ScopedEventPumps::ScopedEventPumps()
    : previousProcessEvents_(SetProcessEventsHook([] {
        if (!OnWindowThread()) return NoteArticleJobEventPoint();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
      })),
      previousTransferProgress_(SetTransferProgressHook([] {
        if (OnWindowThread()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      })) {}

ScopedEventPumps::~ScopedEventPumps() {
  // Jobs the window gave up on may still reach the hooks from their threads.
  WaitForAbandonedArticleJobs();
  SetProcessEventsHook(std::move(previousProcessEvents_));
  SetTransferProgressHook(std::move(previousTransferProgress_));
}

BusyCursor::BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

BusyCursor::~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
