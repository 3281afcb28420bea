#pragma once
// The toolkit's side of the two event hooks of base/event_hooks.h, and the busy cursor.
//
// ProcessEvents: dispatches the events already waiting and returns without waiting for more.
// Handlers (a second fetch included) run inside it, nested. A request to quit is not acted on
// there: it ends the main loop once control returns to it.
//
// ReportTransferProgress: handles only what keeps the window alive while a transfer runs
// (painting, exposure, resizing); mouse and keyboard input stays queued until the next
// ProcessEvents, so no command runs inside a transport call.
//
// Both handle events only on the window's thread. The fetch runs its article path on a thread
// of its own (article_job.h): there ProcessEvents marks the job's stage, and the progress
// report does nothing. The pumps wait for abandoned article jobs before they are removed.

#include "base/event_hooks.h"

// Installs both pumps for its lifetime and puts the previous hooks back afterwards.
class ScopedEventPumps {
 public:
  ScopedEventPumps();
  ~ScopedEventPumps();
  ScopedEventPumps(const ScopedEventPumps&) = delete;
  ScopedEventPumps& operator=(const ScopedEventPumps&) = delete;

 private:
  EventHook previousProcessEvents_;
  EventHook previousTransferProgress_;
};

// Shows the busy cursor over the whole application while it lives. Guards nest: the cursor
// comes back when the outermost one ends.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};
