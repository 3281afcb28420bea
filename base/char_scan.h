#pragma once
// Internal to base/: the character-start rule and the searches built on it, shared by the
// Text operations. A byte below 0x80 completes a character (alone, or as the second byte of a
// pair), so the byte after one always starts a character; a run of lead-range bytes after such
// a point is read in pairs. That lets a candidate position be checked without walking every
// character before it.

#include <cstddef>
#include <string_view>

namespace char_scan {

inline bool IsLeadByte(unsigned char byte) { return byte >= 0x80; }

inline unsigned char FoldAsciiCase(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + 32) : byte;
}

// Answers "does a character start here?" for increasing positions of one scan, whose first
// byte is a character start by definition. Each byte is looked at a bounded number of times.
class StartTracker {
 public:
  StartTracker(const unsigned char* bytes, size_t scanStart) : bytes_(bytes), known_(scanStart) {}
  // `position` must not be below the previous position asked about.
  bool IsStart(size_t position);

 private:
  const unsigned char* bytes_;
  size_t known_;  // a character start at or before every position still to come
};

// First position at or after `from` (a character start) where `sought` begins at a character
// start and ends within text; npos when none. A lead byte alone at the very end of text is no
// character, so no match begins there. ignoreCase folds A-Z with a-z byte by byte.
size_t FindAtStart(std::string_view text, std::string_view sought, size_t from, bool ignoreCase);

// Last such position with the match ending within the first `window` bytes, scanning from the
// first byte of text; npos when none.
size_t FindLastAtStart(std::string_view text, std::string_view sought, size_t window,
                       bool ignoreCase);

}  // namespace char_scan
