/*
 * Byte-string operations on Text, where a byte that char_scan::IsLeadByte accepts starts a
 * two-byte character with the byte after it. Positions are 1-based ints, lengths and counts are
 * bytes, and searching goes through char_scan's FindAtStart and FindLastAtStart. Every result is
 * built through a Text constructor, which cuts at the first zero byte.
 */
#include "base/text.h"

#include <cmath>
#include <cstring>

#include "base/char_scan.h"
#include "base/text_array.h"

using char_scan::IsLeadByte;

namespace {

std::string_view UpToZero(std::string_view bytes) {
  const size_t zero = bytes.find('\0');
  return zero == std::string_view::npos ? bytes : bytes.substr(0, zero);
}

// Lengths and positions arrive as ints; compute in 64 bits so INT_MIN/INT_MAX can't overflow.
int64_t Length(const Text& text) { return static_cast<int64_t>(text.view().size()); }

unsigned char ByteAt(std::string_view text, size_t i) { return static_cast<unsigned char>(text[i]); }

// Width of the character at i in a scan: 1, 2, or 1 for a lead byte with nothing after it.
size_t CharWidth(std::string_view text, size_t i) {
  return (IsLeadByte(ByteAt(text, i)) && i + 1 < text.size()) ? 2 : 1;
}

// One comparison unit of TextCompare: a byte, or a two-byte character with its lead byte high.
unsigned CompareUnit(std::string_view text, size_t i, bool caseSensitive) {
  const unsigned first = ByteAt(text, i);
  if (!IsLeadByte(static_cast<unsigned char>(first))) {
    if (!caseSensitive && first >= 'a' && first <= 'z') return first - 32;
    return first;
  }
  unsigned unit = first << 8;
  // A lead byte at the very end compares with a zero low byte.
  if (i + 1 < text.size()) unit |= ByteAt(text, i + 1);
  if (caseSensitive) return unit;
  // GBK's lower-case full-width Latin, Greek and Cyrillic letters, folded to upper case.
  if (unit >= 0xA3E1 && unit <= 0xA3FA) return unit - 0x20;
  if (unit >= 0xA6C1 && unit <= 0xA6D8) return unit - 0x20;
  // Each range moves onto its upper-case block, e.g. 0xA3E1 becomes 0xA3C1 and 0xA7D1 becomes
  // 0xA7A1.
  if (unit >= 0xA7D1 && unit <= 0xA7F1) return unit - 0x30;
  return unit;
}

bool IsBlankAt(std::string_view text, size_t i, size_t width) {
  if (width == 1) return text[i] == ' ';
  // The two-byte blank is GBK's ideographic space, bytes A1 A1.
  return ByteAt(text, i) == 0xA1 && ByteAt(text, i + 1) == 0xA1;
}

}  // namespace

Text::Text(const char* zeroTerminated) {
  // A null pointer gives an empty Text.
  if (zeroTerminated != nullptr) bytes_ = zeroTerminated;
}

Text::Text(std::string_view bytes) : bytes_(UpToZero(bytes)) {}

Text::Text(std::string&& bytes) : bytes_(std::move(bytes)) {
  const size_t zero = bytes_.find('\0');
  if (zero != std::string::npos) bytes_.resize(zero);
}

Text operator+(const Text& a, const Text& b) { return TextConcat(a, b); }

int TextLength(const Text& text) { return text.size(); }

// Bytes must match exactly, so case counts.
bool TextEquals(const Text& a, const Text& b) { return a.view() == b.view(); }

int TextCompare(const Text& a, const Text& b, bool caseSensitive) {
  const std::string_view left = a.view(), right = b.view();
  size_t i = 0, j = 0;
  // Each side steps by its own character width, so a two-byte character is never compared against
  // half of one.
  while (i < left.size() && j < right.size()) {
    const unsigned l = CompareUnit(left, i, caseSensitive);
    const unsigned r = CompareUnit(right, j, caseSensitive);
    if (l != r) return l < r ? -1 : 1;
    i += CharWidth(left, i);
    j += CharWidth(right, j);
  }
  // When one side runs out first, it sorts first: "ab" against "abc" gives -1.
  if (i < left.size()) return 1;
  if (j < right.size()) return -1;
  return 0;
}

Text TextLeft(const Text& text, int n) {
  if (n <= 0) return Text();
  // n counts bytes, and substr clamps an n past the end to the whole text.
  return Text(text.view().substr(0, static_cast<size_t>(n)));
}

Text TextRight(const Text& text, int n) {
  if (n <= 0) return Text();
  if (n >= Length(text)) return text;
  // "hello" with n = 2 starts at 5 - 2 = 3, giving "lo".
  return Text(text.view().substr(text.view().size() - static_cast<size_t>(n)));
}

Text TextMid(const Text& text, int start, int n) {
  if (start < 1 || start > Length(text) || n <= 0) return Text();
  // "hello" with start 2 and n 3 gives "ell", and an n running past the end is clamped.
  return Text(text.view().substr(static_cast<size_t>(start - 1), static_cast<size_t>(n)));
}

int TextFind(const Text& text, const Text& sought, int start, bool ignoreCase) {
  if (start < 1) start = 1;
  if (start > Length(text)) return -1;
  // An empty `sought` yields 1 whatever `start` was, once `start` is within the text.
  if (sought.empty()) return 1;
  const size_t found =
      char_scan::FindAtStart(text.view(), sought.view(), static_cast<size_t>(start - 1), ignoreCase);
  return found == std::string_view::npos ? -1 : static_cast<int>(found) + 1;
}

int TextFindLast(const Text& text, const Text& sought, int start, bool ignoreCase) {
  if (start <= 1) return -1;
  // The window is start - 1, capped at the length. It is computed in 64 bits, so a start of
  // INT_MAX cannot overflow.
  const int64_t window = std::min<int64_t>(static_cast<int64_t>(start) - 1, Length(text));
  if (sought.empty()) return window > 0 ? 1 : -1;
  const size_t found = char_scan::FindLastAtStart(text.view(), sought.view(),
                                                  static_cast<size_t>(window), ignoreCase);
  return found == std::string_view::npos ? -1 : static_cast<int>(found) + 1;
}

Text TextReplace(const Text& text, const Text& sought, const Text& replacement, int start,
                 int count, bool caseSensitive) {
  // A negative count means no limit. The untouched bytes before `start` are copied first.
  if (text.empty() || sought.empty() || start > Length(text) || count == 0) return text;
  if (start < 1) start = 1;
  const std::string_view source = text.view();
  std::string result(source.substr(0, static_cast<size_t>(start - 1)));
  size_t position = static_cast<size_t>(start - 1);
  for (int done = 0; count < 0 || done < count; ++done) {
    const size_t found = char_scan::FindAtStart(source, sought.view(), position, !caseSensitive);
    if (found == std::string_view::npos) break;
    result.append(source.substr(position, found - position));
    result.append(replacement.view());
    // The search goes on after the inserted text, so replacing "a" with "aa" in "aa" gives "aaaa".
    // In "aaa", "aa" matches only once.
    position = found + sought.view().size();
  }
  result.append(source.substr(position));
  return Text(std::move(result));
}

Text TextReplace(const Text& text, const Text& sought, const Text& replacement,
                 bool caseSensitive) {
  // Replaces from the first byte on, as many times as kEveryOccurrence allows.
  return TextReplace(text, sought, replacement, 1, kEveryOccurrence, caseSensitive);
}

TextArray TextSplit(const Text& text, const Text& separator) {
  TextArray pieces;
  const std::string_view source = text.view();
  if (source.empty()) return pieces;
  if (separator.empty()) {
    TextArrayAppend(pieces, text);
    return pieces;
  }
  size_t position = 0;
  while (true) {
    const size_t found =
        char_scan::FindAtStart(source, separator.view(), position, /*ignoreCase=*/false);
    if (found == std::string_view::npos) break;
    // Adjacent separators yield an empty piece: "a,,b," split on "," gives "a", "", "b".
    TextArrayAppend(pieces, Text(source.substr(position, found - position)));
    position = found + separator.view().size();
  }
  // A trailing separator adds no empty last piece.
  if (position < source.size()) TextArrayAppend(pieces, Text(source.substr(position)));
  return pieces;
}

Text TextTrim(const Text& text) {
  const std::string_view source = text.view();
  size_t i = 0;
  while (i < source.size()) {
    const size_t width = CharWidth(source, i);
    if (width == 1 && IsLeadByte(ByteAt(source, i))) break;  // a lone lead byte at the end
    // Leading blanks are skipped character by character.
    if (!IsBlankAt(source, i, width)) break;
    i += width;
  }
  const size_t begin = i;
  size_t end = begin;  // just after the last character that is not a blank
  while (i < source.size()) {
    const size_t width = CharWidth(source, i);
    if (width == 1 && IsLeadByte(ByteAt(source, i))) {
      // The half character goes, and only it: the blanks before it stay.
      return Text(source.substr(begin, i - begin));
    }
    // `end` moves only past non-blanks, so trailing blanks fall outside the result.
    if (!IsBlankAt(source, i, width)) end = i + width;
    i += width;
  }
  return Text(source.substr(begin, end - begin));
}

Text TextUpper(const Text& text) {
  std::string result(text.view());
  // Stepping by character keeps GBK trail bytes in the a-z range from being changed. Only ASCII
  // letters change.
  for (size_t i = 0; i < result.size(); i += CharWidth(result, i)) {
    if (result[i] >= 'a' && result[i] <= 'z') result[i] = static_cast<char>(result[i] - 32);
  }
  return Text(std::move(result));
}

int CharCode(const Text& text) {
  if (text.empty()) return 0;
  // The first byte is read as signed, so 0xB0 gives -80.
  return static_cast<signed char>(text.view()[0]);
}

Text CharFromCode(int code) {
  // Only the low 8 bits count: 321 gives "A" and -1 gives byte 0xFF.
  const char byte = static_cast<char>(static_cast<unsigned>(code) & 0xFF);
  return Text(std::string_view(&byte, 1));  // a zero byte stops the Text: code 0 is empty
}

int ToInt(double x) {
  if (std::isnan(x)) return 0;
  // Out-of-range values saturate, so 1e10 gives INT_MAX. NaN gives 0, and 3.9 gives 3 while -3.9
  // gives -3.
  if (x >= 2147483647.0) return INT_MAX;
  if (x <= -2147483648.0) return INT_MIN;
  return static_cast<int>(x);  // the conversion truncates toward zero
}
