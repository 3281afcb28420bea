#pragma once
// Text: an immutable GB18030 byte string (GBK and its superset). It never holds a zero byte:
// every constructor stops at the first one. Positions count bytes from 1; empty and null are
// the same value. A byte below 0x80 is a one-byte character; a byte 0x80 or above starts a
// character together with the byte after it (GB18030's four-byte sequences are read as two
// such pairs, which keeps every scan below valid for them).
//
// Every operation returns a new value and leaves its arguments alone. Positions and lengths
// out of range are clamped or give the empty result as each function states; nothing fails.
// Texts are limited to INT_MAX bytes, as positions are 32-bit.

#include <climits>
#include <string>
#include <string_view>

class Text {
 public:
  Text() = default;
  // Reads up to the first zero byte; a null pointer is the empty text.
  Text(const char* zeroTerminated);  // NOLINT: implicit on purpose, literals are texts
  // Keeps the bytes before the first zero byte.
  explicit Text(std::string_view bytes);
  explicit Text(std::string&& bytes);

  const char* c_str() const { return bytes_.c_str(); }
  const char* data() const { return bytes_.data(); }
  std::string_view view() const { return bytes_; }
  const std::string& str() const { return bytes_; }
  int size() const { return static_cast<int>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }

  friend bool operator==(const Text& a, const Text& b) { return a.bytes_ == b.bytes_; }

 private:
  std::string bytes_;
};

// The texts one after the other; what "a + b" means for texts.
Text operator+(const Text& a, const Text& b);

template <typename... Texts>
Text TextConcat(const Texts&... parts) {
  std::string joined;
  joined.reserve((std::string_view(parts.view()).size() + ... + 0));
  (joined.append(parts.view()), ...);
  return Text(std::move(joined));
}

// Number of bytes; 0 for the empty text.
int TextLength(const Text& text);

// Same length and bytes; case matters; empty equals null.
bool TextEquals(const Text& a, const Text& b);

// 0 when equal, negative when a sorts first, positive otherwise. Compares character by
// character, a two-byte character as one 16-bit unit with the lead byte high. With
// caseSensitive false, A-Z fold to a-z, and the full-width Latin, Greek and Cyrillic letters
// of GBK fold to their lower-case forms.
int TextCompare(const Text& a, const Text& b, bool caseSensitive);

// Byte cuts; a cut may split a two-byte character.
// The first n bytes; empty when n <= 0; all of text when n >= its length.
Text TextLeft(const Text& text, int n);
// The last n bytes; empty when n <= 0; all of text when n >= its length.
Text TextRight(const Text& text, int n);
// n bytes from position start; empty when start < 1, start > length or n <= 0; the rest of
// text when fewer than n remain.
Text TextMid(const Text& text, int start, int n);

// Searches scan by characters: a match is tried only where a character begins, counting
// characters from the scan's first byte. A lead byte alone at the very end of the text is no
// character (the scan ends there), so no match begins on it. ignoreCase folds A-Z with a-z byte by byte (the
// second byte of a two-byte character included) and nothing else.

// Position of the first `sought` that begins at or after `start` (below 1 counts as 1), or -1.
// A start beyond the length gives -1. An empty `sought` gives 1 (not start) when any byte lies
// at or after start, else -1.
int TextFind(const Text& text, const Text& sought, int start = 1, bool ignoreCase = false);

// Position of the last `sought` lying wholly within the first start - 1 bytes of text (all of
// it when start - 1 >= length), scanning from the first byte; -1 when none, and always -1 when
// start <= 1. An empty `sought` gives 1 when that window is not empty, else -1.
int TextFindLast(const Text& text, const Text& sought, int start = INT_MAX,
                 bool ignoreCase = false);

// Replacement count meaning "every occurrence".
inline constexpr int kEveryOccurrence = -1;

// A copy of text with occurrences of sought replaced, scanning by characters from `start`
// (below 1 counts as 1; the bytes before it are copied unchanged). The scan resumes after each
// replaced occurrence, so replacements never overlap and are never rescanned. At most `count`
// replacements (negative: no limit; 0: none). Text comes back unchanged when text or sought
// is empty or start > length.
Text TextReplace(const Text& text, const Text& sought, const Text& replacement, int start,
                 int count, bool caseSensitive);
Text TextReplace(const Text& text, const Text& sought, const Text& replacement,
                 bool caseSensitive);

class TextArray;
// The pieces between occurrences of separator (bytes equal, case matters), scanning by
// characters. A leading separator gives an empty first piece, adjacent ones an empty piece
// between them; the piece after the last separator is kept only when not empty. The empty
// text gives no pieces; an empty separator, or one not found, gives the whole text.
TextArray TextSplit(const Text& text, const Text& separator = ",");

// Text without leading and trailing blanks: the space 0x20 and the full-width space A1 A1 only.
// Leading blanks are skipped by characters. When text ends in a lead byte without its second
// byte, that byte alone is removed and the blanks before it stay.
Text TextTrim(const Text& text);

// a-z to A-Z, scanning by characters: both bytes of a two-byte character stay as they are.
Text TextUpper(const Text& text);

// The first byte as a signed 8-bit value (-128..127); 0 for the empty text.
int CharCode(const Text& text);

// A one-byte text holding `code` (taken modulo 256); code 0 gives the empty text.
Text CharFromCode(int code);

// x truncated toward zero; NaN gives 0 and values beyond the int range are clamped.
int ToInt(double x);
