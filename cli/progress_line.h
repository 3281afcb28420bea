#pragma once
// The one-line progress report on a terminal's standard error, redrawn in place: for a batch,
// addresses done and failed of the total, bytes, rate and the time left; for a single address,
// the bytes of the download. Drawn only after the first half second, so quick runs show none.

#include <chrono>
#include <string>

class ProgressLine {
 public:
  explicit ProgressLine(bool enabled) : enabled_(enabled), start_(std::chrono::steady_clock::now()) {}

  // Redraws the line. `total` is the addresses read so far, all of them once `totalKnown`;
  // while more may come the count reads "12+" and no time left is given. expected is -1 when
  // unknown (single addresses only).
  // `note`, when not empty, ends the line (a retry under way).
  void Show(size_t done, size_t failed, size_t total, bool totalKnown, long long bytes, long long expected,
            const std::string& note = {});
  // Removes the line, before anything else is written to the terminal.
  void Clear();

 private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
};

// "1.2 MB", "340 KB", "12 B".
std::string HumanBytes(double bytes);
