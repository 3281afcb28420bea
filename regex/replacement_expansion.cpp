/*
 * Walks the replacement unit by unit, copying ordinary units to out; each "$" is read with the
 * unit after it and appends a subject span picked through the offset pairs, or a literal dollar
 * sign.
 */
#include "regex/replacement_expansion.h"

namespace {

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

void AppendGroup(std::u16string_view subject, const int* offsets, int group, std::u16string& out) {
  const int start = offsets[2 * group];
  const int end = offsets[2 * group + 1];
  if (start < 0 || end < start) return;  // took no part
  out.append(subject.substr(start, end - start));
}

}  // namespace

void ExpandReplacement(std::u16string_view replacement, std::u16string_view subject,
                       const int* offsets, int groupCount, std::u16string& out) {
  const size_t length = replacement.size();
  size_t i = 0;
  while (i < length) {
    const char16_t unit = replacement[i];
    // A "$" that ends the replacement has nothing to expand and is copied as is.
    if (unit != u'$' || i + 1 == length) {
      out += unit;
      ++i;
      continue;
    }
    const char16_t next = replacement[i + 1];
    if (next == u'$') {
      out += u'$';
      i += 2;
    } else if (next == u'&') {
      AppendGroup(subject, offsets, 0, out);
      i += 2;
    } else if (next == u'`') {
      out.append(subject.substr(0, offsets[0]));
      i += 2;
    } else if (next == u'\'') {
      out.append(subject.substr(offsets[1]));
      i += 2;
    } else if (IsDigit(next)) {
      const int oneDigit = next - u'0';
      // With groupCount 3, "$12" gives twoDigits 12, too high, so group 1 is appended and "2"
      // stays text; with groupCount 12, group 12 is appended.
      const bool hasSecond = i + 2 < length && IsDigit(replacement[i + 2]);
      const int twoDigits = hasSecond ? oneDigit * 10 + (replacement[i + 2] - u'0') : -1;
      if (twoDigits >= 1 && twoDigits <= groupCount) {
        AppendGroup(subject, offsets, twoDigits, out);
        i += 3;
      } else if (oneDigit >= 1 && oneDigit <= groupCount) {
        AppendGroup(subject, offsets, oneDigit, out);
        i += 2;
      } else {
        // Only the "$" is written here; advancing one unit lets the next pass copy the digits.
        out += u'$';  // the digits follow as ordinary text
        ++i;
      }
    } else {
      out += u'$';
      ++i;
    }
  }
}
