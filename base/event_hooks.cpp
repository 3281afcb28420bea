#include "base/event_hooks.h"

namespace {
EventHook& ProcessEventsHook() {
  static EventHook hook;
  return hook;
}
EventHook& TransferProgressHook() {
  static EventHook hook;
  return hook;
}
}  // namespace

void ProcessEvents() {
  // A copy, so a handler that replaces the hook while it runs doesn't destroy the running one.
  if (EventHook hook = ProcessEventsHook()) hook();
}

EventHook SetProcessEventsHook(EventHook hook) {
  EventHook previous = std::move(ProcessEventsHook());
  ProcessEventsHook() = std::move(hook);
  return previous;
}

void ReportTransferProgress() {
  if (EventHook hook = TransferProgressHook()) hook();
}

EventHook SetTransferProgressHook(EventHook hook) {
  EventHook previous = std::move(TransferProgressHook());
  TransferProgressHook() = std::move(hook);
  return previous;
}
