#include "app/event_pumps.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

// processEvents never blocks and never leaves a loop: QCoreApplication::quit() only marks the
// running exec() loops to end, so a close handled here ends the main loop afterwards.
ScopedEventPumps::ScopedEventPumps()
    : previousProcessEvents_(SetProcessEventsHook(
          [] { QCoreApplication::processEvents(QEventLoop::AllEvents); })),
      previousTransferProgress_(SetTransferProgressHook(
          [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); })) {}

ScopedEventPumps::~ScopedEventPumps() {
  SetProcessEventsHook(std::move(previousProcessEvents_));
  SetTransferProgressHook(std::move(previousTransferProgress_));
}

BusyCursor::BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

BusyCursor::~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
