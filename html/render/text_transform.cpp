#include "html/render/text_transform.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/utf8.h"

namespace {

// One code point read from UTF-8; a byte that begins no well-formed sequence reads as itself
// with `valid` false and is copied through untouched.
struct Decoded {
  char32_t codePoint;
  size_t length;
  bool valid;
};

Decoded DecodeAt(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};
  size_t length = 0;
  char32_t codePoint = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  } else {
    return {lead, 1, false};
  }
  if (at + length > text.size()) return {lead, 1, false};
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) return {lead, 1, false};
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return {lead, 1, false};
  }
  return {codePoint, length, true};
}

// The C library's Unicode case tables; null if the UTF-8 locale is missing (ASCII only then).
locale_t UnicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

char32_t SimpleUpper(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
  const locale_t locale = UnicodeLocale();
  return locale != static_cast<locale_t>(0) ? towupper_l(static_cast<wint_t>(c), locale) : c;
}

char32_t SimpleLower(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
  const locale_t locale = UnicodeLocale();
  return locale != static_cast<locale_t>(0) ? towlower_l(static_cast<wint_t>(c), locale) : c;
}

bool IsLetter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  const locale_t locale = UnicodeLocale();
  return locale != static_cast<locale_t>(0) && iswalpha_l(static_cast<wint_t>(c), locale);
}

// Ideographs, kana and the scripts written without spaces between words: Unicode's word
// boundaries put a boundary on both sides of each (or leave them to a dictionary), never
// joining them to a following Latin letter.
bool IsStandaloneLetter(char32_t c) {
  return (c >= 0x0E00 && c <= 0x0EFF) ||   // Thai, Lao
         (c >= 0x1000 && c <= 0x109F) ||   // Myanmar
         (c >= 0x1780 && c <= 0x17FF) ||   // Khmer
         (c >= 0x1950 && c <= 0x19DF) ||   // Tai Le, New Tai Lue
         (c >= 0x1A20 && c <= 0x1AAF) ||   // Tai Tham
         (c >= 0x2E80 && c <= 0x2FDF) ||   // CJK radicals
         (c >= 0x3005 && c <= 0x3007) || (c >= 0x3021 && c <= 0x3029) ||
         (c >= 0x3031 && c <= 0x303C) ||   // ideographic iteration marks and numbers, kana marks
         (c >= 0x3040 && c <= 0x30FF) ||   // Hiragana, Katakana
         (c >= 0x31F0 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA9E0 && c <= 0xA9FF) ||
         (c >= 0xAA60 && c <= 0xAADF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF66 && c <= 0xFF9F) ||   // half-width Katakana
         (c >= 0x1B000 && c <= 0x1B16F) || (c >= 0x20000 && c <= 0x3FFFF);
}

// What a character is to the word boundaries `capitalize` follows.
enum class WordRole : uint8_t {
  kLetter,
  kDigit,
  kJoiner,     // `_` and its kin: joins letters and digits on either side
  kMidLetter,  // between two letters, inside the word (· and the like)
  kMidNum,     // between two digits (, ;)
  kMidBoth,    // either (' . and the typographic apostrophe)
  kMark,       // combining marks and joiners: part of the character before
  kOther,
};

WordRole RoleOf(char32_t c) {
  if (c < 0x80) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return WordRole::kLetter;
    if (c >= '0' && c <= '9') return WordRole::kDigit;
    if (c == '_') return WordRole::kJoiner;
    if (c == '\'' || c == '.') return WordRole::kMidBoth;
    if (c == ',' || c == ';') return WordRole::kMidNum;
    return WordRole::kOther;
  }
  if (c == 0x2018 || c == 0x2019 || c == 0x2024 || c == 0xFE52 || c == 0xFF07 || c == 0xFF0E) {
    return WordRole::kMidBoth;
  }
  if (c == 0x00B7 || c == 0x0387 || c == 0x05F4 || c == 0x2027 || c == 0xFE13) {
    return WordRole::kMidLetter;
  }
  if (c == 0x037E || c == 0x0589 || c == 0x060C || c == 0x060D || c == 0x066C || c == 0x2044 ||
      c == 0xFE10 || c == 0xFE14 || c == 0xFE50 || c == 0xFE54 || c == 0xFF0C || c == 0xFF1B) {
    return WordRole::kMidNum;
  }
  if (c == 0x202F || c == 0x203F || c == 0x2040 || c == 0x2054 || c == 0xFE33 || c == 0xFE34 ||
      (c >= 0xFE4D && c <= 0xFE4F) || c == 0xFF3F) {
    return WordRole::kJoiner;
  }
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
      (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
      (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x00AD ||
      c == 0x200C || c == 0x200D || c == 0x3099 || c == 0x309A) {
    return WordRole::kMark;
  }
  if (IsStandaloneLetter(c)) return WordRole::kOther;
  const locale_t locale = UnicodeLocale();
  if (locale == static_cast<locale_t>(0)) return WordRole::kOther;
  if (iswalpha_l(static_cast<wint_t>(c), locale)) return WordRole::kLetter;
  if (iswalnum_l(static_cast<wint_t>(c), locale)) return WordRole::kDigit;
  return WordRole::kOther;
}

// Follows the word boundaries through a text, one character at a time.
class WordBoundaries {
 public:
  explicit WordBoundaries(bool inWord)
      : last_(inWord ? WordRole::kLetter : WordRole::kOther), beforeLast_(WordRole::kOther) {}

  // Takes the next character; whether it continues the word of the characters before it.
  bool Next(WordRole role) {
    if (role == WordRole::kMark) return true;
    bool continues = false;
    const bool wordBefore = last_ == WordRole::kLetter || last_ == WordRole::kDigit ||
                            last_ == WordRole::kJoiner;
    switch (role) {
      case WordRole::kLetter:
        continues = wordBefore || (beforeLast_ == WordRole::kLetter &&
                                   (last_ == WordRole::kMidLetter || last_ == WordRole::kMidBoth));
        break;
      case WordRole::kDigit:
        continues = wordBefore || (beforeLast_ == WordRole::kDigit &&
                                   (last_ == WordRole::kMidNum || last_ == WordRole::kMidBoth));
        break;
      case WordRole::kJoiner:
        continues = wordBefore;
        break;
      default:
        break;
    }
    beforeLast_ = last_;
    last_ = role;
    return continues;
  }

 private:
  WordRole last_;
  WordRole beforeLast_;
};

// Full mappings where one character becomes several (Unicode's SpecialCasing, the
// unconditional part): upper case, and title case for `capitalize` where it differs.
struct SpecialCase {
  char32_t codePoint;
  const char* upper;
  const char* title;  // null: the same as upper
};
constexpr SpecialCase kSpecialCases[] = {
    {0x00DF, "SS", "Ss"},
    {0x0149, "\u02BCN", nullptr},
    {0x01F0, "J\u030C", nullptr},
    {0x0390, "\u0399\u0308\u0301", nullptr},
    {0x03B0, "\u03A5\u0308\u0301", nullptr},
    {0x0587, "\u0535\u0552", "\u0535\u0582"},
    {0x1E96, "H\u0331", nullptr},
    {0x1E97, "T\u0308", nullptr},
    {0x1E98, "W\u030A", nullptr},
    {0x1E99, "Y\u030A", nullptr},
    {0x1E9A, "A\u02BE", nullptr},
    {0x1FB3, "\u0391\u0399", "\u1FBC"},
    {0x1FBC, "\u0391\u0399", "\u1FBC"},
    {0x1FC3, "\u0397\u0399", "\u1FCC"},
    {0x1FCC, "\u0397\u0399", "\u1FCC"},
    {0x1FF3, "\u03A9\u0399", "\u1FFC"},
    {0x1FFC, "\u03A9\u0399", "\u1FFC"},
    {0xFB00, "FF", "Ff"},
    {0xFB01, "FI", "Fi"},
    {0xFB02, "FL", "Fl"},
    {0xFB03, "FFI", "Ffi"},
    {0xFB04, "FFL", "Ffl"},
    {0xFB05, "ST", "St"},
    {0xFB06, "ST", "St"},
    {0xFB13, "\u0544\u0546", "\u0544\u0576"},
    {0xFB14, "\u0544\u0535", "\u0544\u0565"},
    {0xFB15, "\u0544\u053B", "\u0544\u056B"},
    {0xFB16, "\u054E\u0546", "\u054E\u0576"},
    {0xFB17, "\u0544\u053D", "\u0544\u056D"},
};

const SpecialCase* FindSpecialCase(char32_t c) {
  const auto* found = std::lower_bound(
      std::begin(kSpecialCases), std::end(kSpecialCases), c,
      [](const SpecialCase& entry, char32_t sought) { return entry.codePoint < sought; });
  return found != std::end(kSpecialCases) && found->codePoint == c ? found : nullptr;
}

void AppendUpper(std::string& out, char32_t c, bool turkic, bool title) {
  if (turkic && c == 'i') return AppendUtf8(out, 0x0130);
  // Greek letters with a subscript iota: the capital and a capital iota, in upper case.
  if (c >= 0x1F80 && c <= 0x1FAF) {
    constexpr char32_t kCapitals[] = {0x1F08, 0x1F28, 0x1F68};
    const char32_t base = kCapitals[(c - 0x1F80) / 16] + (c & 0x7);
    if (title) return AppendUtf8(out, c | 0x8);
    AppendUtf8(out, base);
    return AppendUtf8(out, 0x0399);
  }
  if (const SpecialCase* special = FindSpecialCase(c)) {
    out += title && special->title != nullptr ? special->title : special->upper;
    return;
  }
  if (title) {
    // Digraphs have a title-case form of their own.
    if (c >= 0x01C4 && c <= 0x01CC) return AppendUtf8(out, 0x01C5 + ((c - 0x01C4) / 3) * 3);
    if (c >= 0x01F1 && c <= 0x01F3) return AppendUtf8(out, 0x01F2);
  }
  AppendUtf8(out, SimpleUpper(c));
}

void AppendLower(std::string& out, std::string_view text, size_t at, char32_t c, bool turkic,
                 bool afterLetter) {
  if (c == 0x0130) {
    if (turkic) return AppendUtf8(out, 'i');
    AppendUtf8(out, 'i');
    return AppendUtf8(out, 0x0307);
  }
  if (turkic && c == 'I') return AppendUtf8(out, 0x0131);
  if (c == 0x03A3) {
    // Sigma ends a word as final sigma.
    const Decoded next = at < text.size() ? DecodeAt(text, at) : Decoded{' ', 1, true};
    if (afterLetter && !IsLetter(next.codePoint)) return AppendUtf8(out, 0x03C2);
  }
  AppendUtf8(out, SimpleLower(c));
}

// Greek upper case (lang=el): letters lose their accents and breathings; a diaeresis stays,
// and one is added to an ι or υ after an accented vowel (the accent marked the two as
// separate vowels, not a diphthong); an iota subscript becomes a capital iota after the
// letter; the disjunctive ή keeps its accent when it stands alone.
enum GreekFlag : uint8_t {
  kGreekVowel = 1,
  kGreekAccent = 2,
  kGreekDiaeresis = 4,
  kGreekIotaSubscript = 8,
  kGreekOther = 16,  // breathings, length marks: dropped, no other effect
};

struct GreekLetter {
  char32_t upper = 0;  // 0: not a Greek letter this handles
  uint8_t flags = 0;
};

bool IsGreekVowelCapital(char32_t c) {
  return c == 0x391 || c == 0x395 || c == 0x397 || c == 0x399 || c == 0x39F || c == 0x3A5 ||
         c == 0x3A9;
}

GreekLetter GreekLetterOf(char32_t c) {
  constexpr char32_t kVowels[] = {0x391, 0x395, 0x397, 0x399, 0x39F, 0x3A5, 0x3A9};
  const auto vowel = [](char32_t upper, uint8_t flags) {
    return GreekLetter{upper, static_cast<uint8_t>(kGreekVowel | flags)};
  };
  if (c >= 0x391 && c <= 0x3A9) return {c, static_cast<uint8_t>(IsGreekVowelCapital(c) ? kGreekVowel : 0)};
  if (c >= 0x3B1 && c <= 0x3C9) {
    const char32_t upper = c == 0x3C2 ? 0x3A3 : c - 0x20;
    return {upper, static_cast<uint8_t>(IsGreekVowelCapital(upper) ? kGreekVowel : 0)};
  }
  switch (c) {
    case 0x386: case 0x3AC: return vowel(0x391, kGreekAccent);
    case 0x388: case 0x3AD: return vowel(0x395, kGreekAccent);
    case 0x389: case 0x3AE: return vowel(0x397, kGreekAccent);
    case 0x38A: case 0x3AF: return vowel(0x399, kGreekAccent);
    case 0x38C: case 0x3CC: return vowel(0x39F, kGreekAccent);
    case 0x38E: case 0x3CD: return vowel(0x3A5, kGreekAccent);
    case 0x38F: case 0x3CE: return vowel(0x3A9, kGreekAccent);
    case 0x390: return vowel(0x399, kGreekAccent | kGreekDiaeresis);
    case 0x3B0: return vowel(0x3A5, kGreekAccent | kGreekDiaeresis);
    case 0x3AA: case 0x3CA: return vowel(0x399, kGreekDiaeresis);
    case 0x3AB: case 0x3CB: return vowel(0x3A5, kGreekDiaeresis);
    default: break;
  }
  if (c >= 0x1F00 && c <= 0x1F6F) {
    // Seven vowels, eight forms each in lower then upper case: breathing, then an accent.
    const uint8_t accent = (c & 7) >= 2 ? kGreekAccent : 0;
    return vowel(kVowels[(c - 0x1F00) >> 4], static_cast<uint8_t>(kGreekOther | accent));
  }
  if (c >= 0x1F70 && c <= 0x1F7D) return vowel(kVowels[(c - 0x1F70) >> 1], kGreekAccent);
  if (c >= 0x1F80 && c <= 0x1FAF) {
    constexpr char32_t kSubscripted[] = {0x391, 0x397, 0x3A9};
    const uint8_t accent = (c & 7) >= 2 ? kGreekAccent : 0;
    return vowel(kSubscripted[(c - 0x1F80) >> 4],
                 static_cast<uint8_t>(kGreekOther | kGreekIotaSubscript | accent));
  }
  switch (c) {
    case 0x1FB0: case 0x1FB1: case 0x1FB8: case 0x1FB9: return vowel(0x391, kGreekOther);
    case 0x1FB2: case 0x1FB4: case 0x1FB7: return vowel(0x391, kGreekAccent | kGreekIotaSubscript);
    case 0x1FB3: case 0x1FBC: return vowel(0x391, kGreekIotaSubscript);
    case 0x1FB6: case 0x1FBA: case 0x1FBB: return vowel(0x391, kGreekAccent);
    case 0x1FC2: case 0x1FC4: case 0x1FC7: return vowel(0x397, kGreekAccent | kGreekIotaSubscript);
    case 0x1FC3: case 0x1FCC: return vowel(0x397, kGreekIotaSubscript);
    case 0x1FC6: case 0x1FCA: case 0x1FCB: return vowel(0x397, kGreekAccent);
    case 0x1FC8: case 0x1FC9: return vowel(0x395, kGreekAccent);
    case 0x1FD0: case 0x1FD1: case 0x1FD8: case 0x1FD9: return vowel(0x399, kGreekOther);
    case 0x1FD2: case 0x1FD3: case 0x1FD7: return vowel(0x399, kGreekAccent | kGreekDiaeresis);
    case 0x1FD6: case 0x1FDA: case 0x1FDB: return vowel(0x399, kGreekAccent);
    case 0x1FE0: case 0x1FE1: case 0x1FE8: case 0x1FE9: return vowel(0x3A5, kGreekOther);
    case 0x1FE2: case 0x1FE3: case 0x1FE7: return vowel(0x3A5, kGreekAccent | kGreekDiaeresis);
    case 0x1FE6: case 0x1FEA: case 0x1FEB: return vowel(0x3A5, kGreekAccent);
    case 0x1FE4: case 0x1FE5: case 0x1FEC: return {0x3A1, kGreekOther};
    case 0x1FF2: case 0x1FF4: case 0x1FF7: return vowel(0x3A9, kGreekAccent | kGreekIotaSubscript);
    case 0x1FF3: case 0x1FFC: return vowel(0x3A9, kGreekIotaSubscript);
    case 0x1FF6: case 0x1FFA: case 0x1FFB: return vowel(0x3A9, kGreekAccent);
    case 0x1FF8: case 0x1FF9: return vowel(0x39F, kGreekAccent);
    default: return {};
  }
}

// A combining mark's meaning after a Greek letter (0: not a Greek diacritic).
uint8_t GreekDiacritic(char32_t c) {
  switch (c) {
    case 0x300: case 0x301: case 0x302: case 0x303: case 0x311: case 0x342: return kGreekAccent;
    case 0x308: return kGreekDiaeresis;
    case 0x344: return kGreekAccent | kGreekDiaeresis;
    case 0x345: return kGreekIotaSubscript;
    case 0x313: case 0x314: case 0x343: return kGreekOther;
    default: return 0;
  }
}

class GreekUpper {
 public:
  // Appends the upper case of the Greek letter `letter` at text[..at), taking the Greek
  // diacritics after it (moving `at` past them).
  void Append(std::string& out, std::string_view text, size_t& at, GreekLetter letter) {
    uint8_t flags = letter.flags;
    char32_t upper = letter.upper;
    if ((flags & kGreekVowel) != 0 && afterAccentedVowel_ && (upper == 0x399 || upper == 0x3A5)) {
      flags |= kGreekDiaeresis;
    }
    int subscripts = (flags & kGreekIotaSubscript) != 0 ? 1 : 0;
    const bool precomposedAccent = (flags & kGreekAccent) != 0;
    while (at < text.size()) {
      const Decoded next = DecodeAt(text, at);
      const uint8_t mark = next.valid ? GreekDiacritic(next.codePoint) : 0;
      if (mark == 0) break;
      flags |= mark;
      if ((mark & kGreekIotaSubscript) != 0) ++subscripts;
      at += next.length;
    }
    afterAccentedVowel_ = (flags & (kGreekVowel | kGreekAccent | kGreekDiaeresis)) ==
                          (kGreekVowel | kGreekAccent);
    bool addAccent = false;
    bool diaeresis = (flags & kGreekDiaeresis) != 0;
    if (upper == 0x397 && (flags & kGreekAccent) != 0 && subscripts == 0 && !afterLetter_ &&
        !(at < text.size() && IsLetter(DecodeAt(text, at).codePoint))) {
      // The disjunctive ή, a word of its own.
      if (precomposedAccent) {
        upper = 0x389;
      } else {
        addAccent = true;
      }
    } else if (diaeresis && (upper == 0x399 || upper == 0x3A5)) {
      upper = upper == 0x399 ? 0x3AA : 0x3AB;
      diaeresis = false;
    }
    AppendUtf8(out, upper);
    if (diaeresis) AppendUtf8(out, 0x308);
    if (addAccent) AppendUtf8(out, 0x301);
    for (int i = 0; i < subscripts; ++i) AppendUtf8(out, 0x399);
    afterLetter_ = true;
  }

  // Any other character.
  void Other(char32_t c) {
    afterAccentedVowel_ = false;
    afterLetter_ = IsLetter(c);
  }

  void SetAfterLetter(bool afterLetter) { afterLetter_ = afterLetter; }

 private:
  bool afterAccentedVowel_ = false;
  bool afterLetter_ = false;
};

// Lithuanian: a lower-case i or j keeps its dot when other accents stand above it, so the dot
// is written out; upper case drops it again.
bool IsSoftDotted(char32_t c) {
  return c == 'i' || c == 'j' || c == 0x012F || c == 0x0268 || c == 0x0456 || c == 0x0458 ||
         c == 0x1E2D || c == 0x1ECB;
}

bool IsAccentAbove(char32_t c) {
  return (c >= 0x300 && c <= 0x314) || (c >= 0x33D && c <= 0x344) || c == 0x346 ||
         (c >= 0x34A && c <= 0x34C) || (c >= 0x350 && c <= 0x352) || c == 0x357 || c == 0x35B ||
         (c >= 0x363 && c <= 0x36F);
}

// The Lithuanian lower case of `c`, or false when it is the default one.
bool AppendLithuanianLower(std::string& out, std::string_view text, size_t at, char32_t c) {
  switch (c) {
    case 0x00CC: out += "i\u0307\u0300"; return true;
    case 0x00CD: out += "i\u0307\u0301"; return true;
    case 0x0128: out += "i\u0307\u0303"; return true;
    default: break;
  }
  if (c != 'I' && c != 'J' && c != 0x012E) return false;
  const Decoded next = at < text.size() ? DecodeAt(text, at) : Decoded{' ', 1, true};
  if (!next.valid || !IsAccentAbove(next.codePoint)) return false;
  AppendUtf8(out, c == 'I' ? U'i' : c == 'J' ? U'j' : char32_t{0x012F});
  AppendUtf8(out, 0x0307);
  return true;
}

// ASCII in its full-width forms, the space as the ideographic space.
char32_t FullWidth(char32_t c) {
  if (c == ' ') return 0x3000;
  if (c >= 0x21 && c <= 0x7E) return c - 0x21 + 0xFF01;
  return c;
}

}  // namespace

std::string TransformText(std::string_view text, CssTextTransform transform, CaseLanguage casing,
                          bool atWordStart) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  const bool turkic = casing == CaseLanguage::kTurkic;
  WordBoundaries words(!atWordStart);
  GreekUpper greek;
  greek.SetAfterLetter(!atWordStart);
  bool previousLetter = !atWordStart;
  char32_t previous = atWordStart ? U' ' : U'a';
  size_t at = 0;
  while (at < text.size()) {
    const Decoded decoded = DecodeAt(text, at);
    at += decoded.length;
    if (!decoded.valid) {
      out += static_cast<char>(decoded.codePoint);
      words = WordBoundaries(false);
      previousLetter = false;
      previous = U' ';
      continue;
    }
    const char32_t c = decoded.codePoint;
    const bool continuesWord = words.Next(RoleOf(c));
    switch (transform) {
      case CssTextTransform::kUppercase:
        if (casing == CaseLanguage::kGreek) {
          const GreekLetter letter = GreekLetterOf(c);
          if (letter.upper != 0) {
            greek.Append(out, text, at, letter);
            break;
          }
          greek.Other(c);
        } else if (casing == CaseLanguage::kLithuanian && c == 0x0307 && IsSoftDotted(previous)) {
          break;  // the dot the capital letter does not need
        }
        AppendUpper(out, c, turkic, /*title=*/false);
        break;
      case CssTextTransform::kLowercase:
        if (casing == CaseLanguage::kLithuanian && AppendLithuanianLower(out, text, at, c)) break;
        AppendLower(out, text, at, c, turkic, previousLetter);
        break;
      case CssTextTransform::kCapitalize:
        if (!continuesWord && IsLetter(c)) {
          AppendUpper(out, c, turkic, /*title=*/true);
        } else {
          AppendUtf8(out, c);
        }
        break;
      case CssTextTransform::kFullWidth:
        AppendUtf8(out, FullWidth(c));
        break;
      default:
        AppendUtf8(out, c);
        break;
    }
    previousLetter = IsLetter(c);
    previous = c;
  }
  return out;
}

bool EndsInWordCharacter(std::string_view utf8) {
  if (utf8.empty()) return false;
  size_t start = utf8.size() - 1;
  while (start > 0 && utf8.size() - start < 4 &&
         (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) {
    --start;
  }
  const Decoded decoded = DecodeAt(utf8, start);
  if (!decoded.valid || start + decoded.length != utf8.size()) return false;
  const WordRole role = RoleOf(decoded.codePoint);
  return role == WordRole::kLetter || role == WordRole::kDigit || role == WordRole::kJoiner;
}

namespace {

// Unicode's punctuation (the P categories) in the scripts pages mostly use.
bool IsPunctuation(char32_t c) {
  if (c < 0x80) {
    return (c >= 0x21 && c <= 0x23) || (c >= 0x25 && c <= 0x2A) || (c >= 0x2C && c <= 0x2F) ||
           c == 0x3A || c == 0x3B || c == 0x3F || c == 0x40 || (c >= 0x5B && c <= 0x5D) ||
           c == 0x5F || c == 0x7B || c == 0x7D;
  }
  return c == 0xA1 || c == 0xA7 || c == 0xAB || c == 0xB6 || c == 0xB7 || c == 0xBB ||
         c == 0xBF || c == 0x037E || c == 0x0387 || (c >= 0x055A && c <= 0x055F) ||
         c == 0x0589 || c == 0x060C || c == 0x061B || c == 0x061F || c == 0x06D4 ||
         (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x2043) ||
         (c >= 0x2045 && c <= 0x2051) || (c >= 0x2053 && c <= 0x205E) ||
         (c >= 0x2E00 && c <= 0x2E4F) || (c >= 0x3001 && c <= 0x3003) ||
         (c >= 0x3008 && c <= 0x3011) || (c >= 0x3014 && c <= 0x301F) || c == 0x30FB ||
         (c >= 0xFE10 && c <= 0xFE19) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF01 && c <= 0xFF03) || (c >= 0xFF05 && c <= 0xFF0A) ||
         (c >= 0xFF0C && c <= 0xFF0F) || c == 0xFF1A || c == 0xFF1B || c == 0xFF1F ||
         c == 0xFF20 || (c >= 0xFF3B && c <= 0xFF3D) || c == 0xFF3F || c == 0xFF5B ||
         c == 0xFF5D || (c >= 0xFF5F && c <= 0xFF65);
}

bool IsSpaceSeparator(char32_t c) {
  return c == ' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

size_t FirstLetterLength(std::string_view utf8, bool& found) {
  found = false;
  size_t at = 0;
  while (at < utf8.size()) {
    const Decoded decoded = DecodeAt(utf8, at);
    if (decoded.valid && (IsPunctuation(decoded.codePoint) || IsSpaceSeparator(decoded.codePoint))) {
      at += decoded.length;
      continue;
    }
    found = true;
    at += decoded.length;
    break;
  }
  if (!found) return at;
  while (at < utf8.size()) {
    const Decoded decoded = DecodeAt(utf8, at);
    if (!decoded.valid) break;
    if (RoleOf(decoded.codePoint) != WordRole::kMark && !IsPunctuation(decoded.codePoint)) break;
    at += decoded.length;
  }
  return at;
}
