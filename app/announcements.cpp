/*
 * Raises a control's accessibility event, then passes the same control and event to the observer
 * held in one function-local static.
 */
#include "app/announcements.h"

#include <QtCore/QObject>

namespace {
AnnouncementObserver& Observer() {
  static AnnouncementObserver observer;
  return observer;
}
}  // namespace

void Announce(QObject& control, QAccessible::Event what) {
  QAccessibleEvent event(&control, what);
  QAccessible::updateAccessibility(&event);
  // The observer is copied first, so an observer that replaces itself still runs to the end of
  // this call.
  if (const AnnouncementObserver observer = Observer()) observer(control, what);
}

AnnouncementObserver SetAnnouncementObserver(AnnouncementObserver observer) {
  AnnouncementObserver previous = std::move(Observer());
  Observer() = std::move(observer);
  return previous;
}
