#include "base/char_scan.h"

#include <string.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace char_scan {
namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ULL;

bool AllLeadBytes(const unsigned char* eight) {
  uint64_t word;
  memcpy(&word, eight, sizeof word);
  return (word & kHighBits) == kHighBits;
}

// Knuth-Morris-Pratt over (optionally case-folded) bytes: linear whatever the input, so a
// periodic pattern over a periodic text can't make a scan quadratic.
class KmpScanner {
 public:
  KmpScanner(std::string_view sought, bool ignoreCase)
      : sought_(reinterpret_cast<const unsigned char*>(sought.data())),
        length_(sought.size()),
        ignoreCase_(ignoreCase),
        failure_(sought.size(), 0) {
    for (size_t i = 1, k = 0; i < length_; ++i) {
      while (k > 0 && Fold(sought_[i]) != Fold(sought_[k])) k = failure_[k - 1];
      if (Fold(sought_[i]) == Fold(sought_[k])) ++k;
      failure_[i] = k;
    }
  }

  // Calls onMatch(start) for every occurrence (overlapping ones included) in [from, end), in
  // increasing order, until it returns true. Returns the position it accepted, or npos.
  template <typename OnMatch>
  size_t Scan(const unsigned char* text, size_t from, size_t end, OnMatch onMatch) const {
    size_t k = 0;
    for (size_t i = from; i < end; ++i) {
      const unsigned char byte = Fold(text[i]);
      while (k > 0 && byte != Fold(sought_[k])) k = failure_[k - 1];
      if (byte == Fold(sought_[k])) ++k;
      if (k == length_) {
        if (onMatch(i + 1 - length_)) return i + 1 - length_;
        k = failure_[k - 1];
      }
    }
    return std::string_view::npos;
  }

 private:
  unsigned char Fold(unsigned char byte) const { return ignoreCase_ ? FoldAsciiCase(byte) : byte; }

  const unsigned char* sought_;
  size_t length_;
  bool ignoreCase_;
  std::vector<size_t> failure_;
};

const unsigned char* Unsigned(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

bool StartTracker::IsStart(size_t position) {
  if (position < known_) return false;  // asked again about a second byte
  // Walk back over the lead-range bytes just before `position`; the first byte after a byte
  // below 0x80 (or the known start) begins a character, and the run from there goes in pairs.
  size_t runStart = position;
  while (runStart > known_) {
    if (runStart - known_ >= 8 && AllLeadBytes(bytes_ + runStart - 8)) {
      runStart -= 8;
      continue;
    }
    if (!IsLeadByte(bytes_[runStart - 1])) break;
    --runStart;
  }
  const bool start = (position - runStart) % 2 == 0;
  known_ = start ? position : position + 1;
  return start;
}

namespace {

// A character start where a match may begin: not a lead byte alone at the very end, which is
// no character (the scan ends there).
bool IsMatchStart(StartTracker& starts, const unsigned char* bytes, size_t size, size_t position) {
  if (!starts.IsStart(position)) return false;
  return position + 1 < size || !IsLeadByte(bytes[position]);
}

}  // namespace

size_t FindAtStart(std::string_view text, std::string_view sought, size_t from, bool ignoreCase) {
  const size_t npos = std::string_view::npos;
  if (sought.empty() || from >= text.size() || sought.size() > text.size() - from) return npos;
  const unsigned char* bytes = Unsigned(text);
  StartTracker starts(bytes, from);
  const auto isMatchStart = [&](size_t position) {
    return IsMatchStart(starts, bytes, text.size(), position);
  };
  if (!ignoreCase) {
    // memmem is far faster than any byte loop; fall back to the linear scanner only when
    // candidates keep landing on second bytes, where repeated memmem calls could go quadratic.
    size_t candidate = from;
    for (int misses = 0; misses < 64; ++misses) {
      const void* hit = memmem(text.data() + candidate, text.size() - candidate, sought.data(),
                               sought.size());
      if (hit == nullptr) return npos;
      const size_t position = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
      if (isMatchStart(position)) return position;
      candidate = position + 1;
    }
    from = candidate;
  }
  KmpScanner scanner(sought, ignoreCase);
  return scanner.Scan(bytes, from, text.size(), isMatchStart);
}

size_t FindLastAtStart(std::string_view text, std::string_view sought, size_t window,
                       bool ignoreCase) {
  const size_t npos = std::string_view::npos;
  window = std::min(window, text.size());
  if (sought.empty() || sought.size() > window) return npos;
  const unsigned char* bytes = Unsigned(text);
  StartTracker starts(bytes, 0);
  size_t last = npos;
  KmpScanner scanner(sought, ignoreCase);
  scanner.Scan(bytes, 0, window, [&](size_t position) {
    if (IsMatchStart(starts, bytes, text.size(), position)) last = position;
    return false;
  });
  return last;
}

}  // namespace char_scan
