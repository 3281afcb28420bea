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

bool IsWordCharacter(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  const locale_t locale = UnicodeLocale();
  return locale != static_cast<locale_t>(0) && iswalnum_l(static_cast<wint_t>(c), locale);
}

bool IsLetter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  const locale_t locale = UnicodeLocale();
  return locale != static_cast<locale_t>(0) && iswalpha_l(static_cast<wint_t>(c), locale);
}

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

// ASCII in its full-width forms, the space as the ideographic space.
char32_t FullWidth(char32_t c) {
  if (c == ' ') return 0x3000;
  if (c >= 0x21 && c <= 0x7E) return c - 0x21 + 0xFF01;
  return c;
}

}  // namespace

std::string TransformText(std::string_view text, CssTextTransform transform, bool turkicCasing,
                          bool atWordStart) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  bool previousWord = !atWordStart;
  bool previousLetter = !atWordStart;
  size_t at = 0;
  while (at < text.size()) {
    const Decoded decoded = DecodeAt(text, at);
    at += decoded.length;
    if (!decoded.valid) {
      out += static_cast<char>(decoded.codePoint);
      previousWord = previousLetter = false;
      continue;
    }
    const char32_t c = decoded.codePoint;
    switch (transform) {
      case CssTextTransform::kUppercase:
        AppendUpper(out, c, turkicCasing, /*title=*/false);
        break;
      case CssTextTransform::kLowercase:
        AppendLower(out, text, at, c, turkicCasing, previousLetter);
        break;
      case CssTextTransform::kCapitalize:
        if (!previousWord && IsLetter(c)) {
          AppendUpper(out, c, turkicCasing, /*title=*/true);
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
    // An apostrophe inside a word does not start a new one ("don't" stays one word).
    const bool apostrophe = (c == '\'' || c == 0x2019) && previousWord;
    previousWord = IsWordCharacter(c) || apostrophe;
    previousLetter = IsLetter(c);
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
  return decoded.valid && start + decoded.length == utf8.size() &&
         IsWordCharacter(decoded.codePoint);
}
