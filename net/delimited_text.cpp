/*
 * Cuts a text at occurrences of a delimiter and returns the part after, before or between them, or
 * the empty text when a search fails. Each function turns its `start` argument into a 1-based
 * position for TextFind or TextFindLast. The offset arithmetic is done in 64 bits and clamped back
 * to int.
 */
#include "net/delimited_text.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// "#引号" in GBK.
const Text kQuotePlaceholder("#\xD2\xFD\xBA\xC5");

// Positions are worked out in 64 bits so that starts near INT_MIN or INT_MAX can't overflow;
// the clamped value gives the same search result as the unbounded one.
int ClampToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace

Text TextRightOf(const Text& text, const Text& delimiter, int start, bool ignoreCase) {
  const int64_t length = TextLength(text);
  // For start 0 on a 10-byte text this passes 11, one past the end, so the whole text is searched
  // backwards.
  const int position =
      start >= 0 ? TextFindLast(text, delimiter, ClampToInt(length - start + 1), ignoreCase)
                 : TextFind(text, delimiter, ClampToInt(-static_cast<int64_t>(start)), ignoreCase);
  if (position == -1) return Text();
  // Example: for "a=b", the "=" is found at 2, and 3 - 1 - 2 + 1 = 1 keeps "b".
  return TextRight(text, ClampToInt(length - TextLength(delimiter) - position + 1));
}

Text TextLeftOf(const Text& text, const Text& delimiter, int start, bool ignoreCase) {
  const int64_t length = TextLength(text);
  int position;
  if (start >= 0) {
    position = TextFind(text, delimiter, start == 0 ? 1 : start, ignoreCase);
  } else if (start == -1) {
    position = TextFindLast(text, delimiter, ClampToInt(length + 1), ignoreCase);
  } else {
    position = TextFindLast(text, delimiter, ClampToInt(length + start + 1), ignoreCase);
  }
  if (position == -1) return Text();
  // A delimiter found at position 1 leaves nothing before it.
  return TextLeft(text, position - 1);
}

Text TextBetween(const Text& text, const Text& left, const Text& right, int start,
                 bool ignoreCase) {
  // The placeholder is replaced case-sensitively, whatever `ignoreCase` says.
  const Text leftDelimiter = TextReplace(left, kQuotePlaceholder, "\"", /*caseSensitive=*/true);
  const Text rightDelimiter = TextReplace(right, kQuotePlaceholder, "\"", /*caseSensitive=*/true);
  const int leftPosition = TextFind(text, leftDelimiter, start, ignoreCase);
  if (leftPosition == -1) return Text();
  const int64_t inside = static_cast<int64_t>(leftPosition) + TextLength(leftDelimiter);
  // Example: a 3-byte left delimiter at position 8 of a 10-byte text gives 11.
  if (inside > TextLength(text)) return Text();  // nothing can follow the left delimiter
  const int rightPosition =
      TextFind(text, rightDelimiter, static_cast<int>(inside), ignoreCase);
  if (rightPosition == -1) return Text();
  // Touching delimiters give a count of 0.
  return TextMid(text, static_cast<int>(inside), ClampToInt(rightPosition - inside));
}
