#include "base/code_page.h"

#include <bit>
#include <cstring>

#include "base/iconv_converter.h"

static_assert(std::endian::native == std::endian::little,
              "UTF-16LE buffers are read as char16_t directly");

namespace {

// U+FFFD in each encoding that a conversion here writes.
constexpr std::string_view kReplacementUtf16 = "\xFD\xFF";
constexpr std::string_view kReplacementGb18030 = "\x84\x31\xA4\x37";
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// One descriptor per direction for the whole thread: opening one costs more than converting a
// typical header block.
IconvConverter& Converter(const char* to, const char* from) {
  struct Converters {
    IconvConverter textToUtf16{"UTF-16LE", "GB18030"};
    IconvConverter utf16ToText{"GB18030", "UTF-16LE"};
    IconvConverter textToUtf8{"UTF-8", "GB18030"};
    IconvConverter utf8ToText{"GB18030", "UTF-8"};
  };
  thread_local Converters converters;
  if (std::strcmp(to, "UTF-16LE") == 0) return converters.textToUtf16;
  if (std::strcmp(to, "UTF-8") == 0) return converters.textToUtf8;
  return std::strcmp(from, "UTF-16LE") == 0 ? converters.utf16ToText : converters.utf8ToText;
}

std::string TextToUtf16Bytes(const Text& text) {
  std::string wide;
  Converter("UTF-16LE", "GB18030").Convert(text.view(), wide, kReplacementUtf16, 1);
  return wide;
}

// Text ends before the first zero byte; iconv output needs no other clean-up.
Text FromGb18030(std::string&& bytes) { return Text(std::move(bytes)); }

}  // namespace

Bytes AnsiToUnicode(const Text& text, bool dropTerminator) {
  if (text.empty()) return Bytes();
  std::string wide = TextToUtf16Bytes(text);
  if (!dropTerminator) wide.append(2, '\0');
  return Bytes(std::move(wide));
}

Text UnicodeToAnsi(const Bytes& wide) {
  std::string_view units = wide.view();
  units = units.substr(0, units.size() / 2 * 2);
  // The text ends at the first zero code unit; converting past it would be wasted work.
  for (size_t i = 0; i < units.size(); i += 2) {
    if (units[i] == '\0' && units[i + 1] == '\0') {
      units = units.substr(0, i);
      break;
    }
  }
  std::string text;
  Converter("GB18030", "UTF-16LE").Convert(units, text, kReplacementGb18030, 2);
  return FromGb18030(std::move(text));
}

std::u16string TextToUtf16(const Text& text) {
  const std::string wide = TextToUtf16Bytes(text);
  std::u16string units(wide.size() / 2, u'\0');
  std::memcpy(units.data(), wide.data(), units.size() * 2);
  return units;
}

Text Utf16ToText(std::u16string_view utf16) {
  return UnicodeToAnsi(
      Bytes(std::string_view(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2)));
}

std::string TextToUtf8(const Text& text) {
  std::string utf8;
  Converter("UTF-8", "GB18030").Convert(text.view(), utf8, kReplacementUtf8, 1);
  return utf8;
}

Text Utf8ToText(std::string_view utf8) {
  std::string text;
  Converter("GB18030", "UTF-8").Convert(utf8, text, kReplacementGb18030, 1);
  return FromGb18030(std::move(text));
}

bool DecodeToText(std::string_view bytes, const char* iconvEncoding, Text& out) {
  IconvConverter converter("GB18030", iconvEncoding);
  if (!converter.valid()) return false;
  std::string text;
  // Multi-byte sources resynchronise best one byte on; two-byte units must step by two.
  const bool wideUnits = std::string_view(iconvEncoding).starts_with("UTF-16");
  converter.Convert(bytes, text, kReplacementGb18030, wideUnits ? 2 : 1);
  out = FromGb18030(std::move(text));
  return true;
}
