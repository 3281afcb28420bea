/*
 * Draws the progress line with a carriage return and the erase-to-end-of-line sequence, so each
 * Show overwrites the last and Clear wipes it. shown_ records whether anything is on screen, so
 * Clear writes nothing on a quiet run.
 */
#include "cli/progress_line.h"

#include <cstdio>

namespace {

constexpr double kQuietSeconds = 0.5;

std::string Duration(double seconds) {
  // Rounds to whole seconds and writes minutes:seconds, with minutes unbounded: 74.6 s gives
  // "1:15".
  const long long whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  return text;
}

}  // namespace

std::string HumanBytes(double bytes) {
  const char* units[] = {"B", "KB", "MB", "GB", "TB"};
  int unit = 0;
  // Divides by 1000 per step, up to TB: 1234567 gives "1.2 MB". Values under 1000 print with no
  // decimals.
  while (bytes >= 1000 && unit < 4) {
    bytes /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

void ProgressLine::Show(size_t done, size_t failed, size_t total, bool totalKnown, long long bytes, long long expected,
                        const std::string& note) {
  if (!enabled_) return;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  if (elapsed < kQuietSeconds) return;
  const double rate = bytes / elapsed;
  std::string line;
  if (total > 1 || !totalKnown) {
    line = "[" + std::to_string(done) + "/" + std::to_string(total) + (totalKnown ? "" : "+") + "] failed " +
           std::to_string(failed) + ", " + HumanBytes(static_cast<double>(bytes)) + ", " + HumanBytes(rate) + "/s";
    // The time left assumes the remaining addresses take the average so far: 4 of 10 done in 10 s
    // is 2.5 s each, so 15 s for the other 6, "0:15 left".
    if (totalKnown && done > 0 && done < total) line += ", " + Duration(elapsed / done * (total - done)) + " left";
  } else {
    line = HumanBytes(static_cast<double>(bytes));
    if (expected > 0) {
      line += " of " + HumanBytes(static_cast<double>(expected)) + " (" + std::to_string(bytes * 100 / expected) + "%)";
      if (rate > 0) line += ", " + Duration((expected - bytes) / rate) + " left";
    }
    line += ", " + HumanBytes(rate) + "/s";
  }
  if (!note.empty()) line += "; " + note;
  std::fprintf(stderr, "\r\x1b[K%s", line.c_str());
  std::fflush(stderr);
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}
