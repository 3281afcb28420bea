#pragma once
// Two hooks through which long-running routines hand control to whatever drives the user
// interface. base/ knows no toolkit: the window installs the real functions at start-up and
// tests install counters. Both hooks do nothing until set. Single-threaded by design.

#include <functional>

using EventHook = std::function<void()>;

// Lets the user interface handle every event already waiting, then returns; never waits.
// Handlers may run inside the call, so a caller must expect shared state to have changed.
void ProcessEvents();

// Installs the pump behind ProcessEvents; returns the previous one. An empty hook removes it.
EventHook SetProcessEventsHook(EventHook hook);

// Called repeatedly while a network transfer runs, so the interface can repaint itself. It must
// not run event handlers (no user input), only keep the window alive.
void ReportTransferProgress();

// Installs the hook behind ReportTransferProgress; returns the previous one.
EventHook SetTransferProgressHook(EventHook hook);

// Installs a ProcessEvents hook for one scope and puts the previous one back after it.
class ScopedProcessEventsHook {
 public:
  explicit ScopedProcessEventsHook(EventHook hook) : previous_(SetProcessEventsHook(std::move(hook))) {}
  ~ScopedProcessEventsHook() { SetProcessEventsHook(std::move(previous_)); }
  ScopedProcessEventsHook(const ScopedProcessEventsHook&) = delete;
  ScopedProcessEventsHook& operator=(const ScopedProcessEventsHook&) = delete;

 private:
  EventHook previous_;
};
