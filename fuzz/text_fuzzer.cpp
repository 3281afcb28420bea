// Checks every Text operation against a plain reference written straight from its contract:
// walk the characters one by one, try a match at each start. Slow and obviously right.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/text_array.h"
#include "fuzz/fuzz_check.h"

namespace {

using Str = std::string;

// Character width in bytes. A byte of 0x80 or above starts a two-byte character when another byte
// follows it. A high byte in the last position counts as one byte. For "a\x81b", the walk visits
// 0, 1 and then 3.
size_t Width(const Str& s, size_t i) {
  return (static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size()) ? 2 : 1;
}

// Folds only A..Z, to a..z by adding 32. MatchAt applies it to every byte, trail bytes included.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// A bytewise comparison at byte p. It does not check that p is a character start; its callers step
// only by Width.
bool MatchAt(const Str& s, const Str& t, size_t p, bool ignoreCase) {
  if (p + t.size() > s.size()) return false;
  for (size_t k = 0; k < t.size(); ++k) {
    char a = s[p + k], b = t[k];
    if (ignoreCase) a = Fold(a), b = Fold(b);
    if (a != b) return false;
  }
  return true;
}

// A match may begin at a character start, but not on a lead byte alone at the very end.
bool MatchStartsAt(const Str& s, const Str& t, size_t p, bool ignoreCase) {
  if (p + 1 == s.size() && static_cast<unsigned char>(s[p]) >= 0x80) return false;
  return MatchAt(s, t, p, ignoreCase);
}

long long Clamp(long long v, long long lo, long long hi) { return v < lo ? lo : v > hi ? hi : v; }

// Positions are 1-based. A start below 1 acts as 1, and a start past the end gives -1. An empty
// needle is found at 1 whenever the start is in range, so ("abc", "", 3) gives 1. The walk begins
// at byte start-1, even when that byte is a trail byte.
int RefFind(const Str& s, const Str& t, int start, bool ic) {
  long long from = start < 1 ? 1 : start;
  if (from > static_cast<long long>(s.size())) return -1;
  if (t.empty()) return 1;
  for (size_t p = static_cast<size_t>(from - 1); p < s.size(); p += Width(s, p)) {
    if (MatchStartsAt(s, t, p, ic)) return static_cast<int>(p) + 1;
  }
  return -1;
}

// A match counts only if it ends within the first start-1 bytes. For "abab", "ab" and start 4 the
// window is 3: the match at byte 0 fits, the one at byte 2 does not, and the result is 1.
int RefFindLast(const Str& s, const Str& t, int start, bool ic) {
  if (start <= 1) return -1;
  const size_t window = static_cast<size_t>(Clamp(start - 1LL, 0, static_cast<long long>(s.size())));
  if (t.empty()) return window > 0 ? 1 : -1;
  int last = -1;
  for (size_t p = 0; p < s.size(); p += Width(s, p)) {
    if (p + t.size() <= window && MatchStartsAt(s, t, p, ic)) last = static_cast<int>(p) + 1;
  }
  return last;
}

// The last flag means case-sensitive, so its negation is passed on as ignoreCase. Bytes before
// start-1 are copied as they are. A negative count means no limit. Matches never overlap: "aaa"
// with "aa" replaced by "b" gives "ba".
Str RefReplace(const Str& s, const Str& t, const Str& r, int start, int count, bool cs) {
  if (s.empty() || t.empty() || start > static_cast<long long>(s.size()) || count == 0) return s;
  const size_t from = start < 1 ? 0 : static_cast<size_t>(start - 1);
  Str out = s.substr(0, from);
  int done = 0;
  size_t p = from;
  while (p < s.size()) {
    if ((count < 0 || done < count) && MatchStartsAt(s, t, p, !cs)) {
      out += r;
      p += t.size();
      ++done;
    } else {
      const size_t w = Width(s, p);
      out += s.substr(p, w);
      p += w;
    }
  }
  return out;
}

// Case-sensitive. A leading separator gives an empty first piece, but a trailing one adds no empty
// last piece: ",a" gives {"", "a"} and "a,b," gives {"a", "b"}.
std::vector<Str> RefSplit(const Str& s, const Str& sep) {
  std::vector<Str> out;
  if (s.empty()) return out;
  if (sep.empty()) return {s};
  size_t p = 0, pieceStart = 0;
  while (p < s.size()) {
    if (MatchStartsAt(s, sep, p, false)) {
      out.push_back(s.substr(pieceStart, p - pieceStart));
      p += sep.size();
      pieceStart = p;
    } else {
      p += Width(s, p);
    }
  }
  if (pieceStart < s.size()) out.push_back(s.substr(pieceStart));
  return out;
}

// A blank is an ASCII space or the two-byte pair A1 A1.
bool IsBlank(const Str& s, size_t i, size_t w) {
  return w == 1 ? s[i] == ' ' : (s[i] == '\xA1' && s[i + 1] == '\xA1');
}

// When the text ends in a lone high byte, leading blanks are trimmed, that byte is dropped and the
// blanks before it are kept. So "  x \x81" gives "x ".
Str RefTrim(const Str& s) {
  std::vector<size_t> starts;
  for (size_t p = 0; p < s.size(); p += Width(s, p)) starts.push_back(p);
  const bool halfAtEnd = !starts.empty() && Width(s, starts.back()) == 1 &&
                         static_cast<unsigned char>(s[starts.back()]) >= 0x80;
  size_t first = 0;
  while (first < starts.size() && !(halfAtEnd && first + 1 == starts.size()) &&
         IsBlank(s, starts[first], Width(s, starts[first])))
    ++first;
  if (halfAtEnd) {
    const size_t begin = first < starts.size() ? starts[first] : s.size();
    return s.substr(begin, starts.back() - begin);
  }
  size_t last = starts.size();
  while (last > first && IsBlank(s, starts[last - 1], Width(s, starts[last - 1]))) --last;
  // A text of blanks only trims to empty.
  if (first >= last) return "";
  const size_t end = starts[last - 1] + Width(s, starts[last - 1]);
  return s.substr(starts[first], end - starts[first]);
}


// Half of the draws fall near the valid range, -2 to length+2. A quarter are arbitrary ints, and a
// quarter are extremes.
int PickPosition(FuzzedDataProvider& data, size_t length) {
  switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0: return data.ConsumeIntegral<int>();
    case 1: return data.PickValueInArray({INT_MIN, INT_MAX, -1, 0, 1});
    default: return data.ConsumeIntegralInRange<int>(-2, static_cast<int>(length) + 2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  // Small alphabets make matches, lead bytes and blanks common.
  auto consumeText = [&](size_t maxLength) {
    Str raw = data.ConsumeRandomLengthString(maxLength);
    // The reference works on the bytes that Text keeps for raw, so both sides start from the same
    // input.
    return Str(Text(raw).view());
  };
  const Str sought = consumeText(8);
  const Str replacement = consumeText(8);
  // The start is drawn against a nominal length of 64, because the text has not been read yet.
  const int start = PickPosition(data, 64);
  const int count = data.ConsumeIntegralInRange(-1, 4);
  const bool flag = data.ConsumeBool();
  const Str text = consumeText(4096);
  const Text t(text), s(sought), r(replacement);

  // flag serves as ignoreCase for the find checks and as case-sensitive for TextReplace.
  FuzzCheck(TextFind(t, s, start, flag) == RefFind(text, sought, start, flag), "TextFind");
  FuzzCheck(TextFindLast(t, s, start, flag) == RefFindLast(text, sought, start, flag), "TextFindLast");
  FuzzCheck(TextReplace(t, s, r, start, count, flag).str() ==
            RefReplace(text, sought, replacement, start, count, flag),
        "TextReplace");
  std::vector<Str> pieces;
  for (const Text& piece : TextSplit(t, s)) pieces.push_back(piece.str());
  FuzzCheck(pieces == RefSplit(text, sought), "TextSplit");
  FuzzCheck(TextTrim(t).str() == RefTrim(text), "TextTrim");

  const long long length = static_cast<long long>(text.size());
  const int n = PickPosition(data, text.size());
  // These checks are byte-based. A count of zero or less gives empty, and a larger count is
  // clamped to the length. For TextMid, substr clips the count, so "hello" with start 4 and n 10
  // gives "lo".
  FuzzCheck(TextLeft(t, n).str() == (n <= 0 ? "" : text.substr(0, static_cast<size_t>(Clamp(n, 0, length)))),
        "TextLeft");
  FuzzCheck(TextRight(t, n).str() == (n <= 0 ? "" : text.substr(static_cast<size_t>(length - Clamp(n, 0, length)))),
        "TextRight");
  const Str mid = (start < 1 || start > length || n <= 0)
                      ? ""
                      : text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(n));
  FuzzCheck(TextMid(t, start, n).str() == mid, "TextMid");
  Str upper = text;
  // Only ASCII lowercase bytes at character starts are raised, and trail bytes are left alone.
  for (size_t p = 0; p < upper.size(); p += Width(upper, p)) {
    if (upper[p] >= 'a' && upper[p] <= 'z') upper[p] = static_cast<char>(upper[p] - 32);
  }
  FuzzCheck(TextUpper(t).str() == upper, "TextUpper");
  // Only agreement on equality is checked, not the order of unequal texts.
  FuzzCheck((TextCompare(t, s, true) == 0) == (text == sought), "TextCompare");
  return 0;
}
