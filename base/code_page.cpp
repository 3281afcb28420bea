/*
 * Converts between Text and UTF-16 or UTF-8 through the shared decoders: Text is read as GB18030
 * into UTF-16 code units, and UTF-16LE or UTF-8 input goes through DecodeToText. UTF-16 strings
 * are passed on as raw bytes, which needs a little-endian machine.
 */
#include "base/code_page.h"

#include <bit>
#include <cstring>

#include "base/decoders.h"
#include "base/encoding.h"
#include "base/utf_sinks.h"

static_assert(std::endian::native == std::endian::little,
              "UTF-16LE buffers are read as char16_t directly");

namespace {

std::string_view AsBytes(std::u16string_view units) {
  return {reinterpret_cast<const char*>(units.data()), units.size() * 2};
}

}  // namespace

Bytes AnsiToUnicode(const Text& text, bool dropTerminator) {
  if (text.empty()) return Bytes();
  std::u16string units = TextToUtf16(text);
  // The terminator is a u'\0' unit, so it becomes two zero bytes in the result.
  if (!dropTerminator) units.push_back(u'\0');
  return Bytes(AsBytes(units));
}

Text UnicodeToAnsi(const Bytes& wide) {
  std::string_view units = wide.view();
  units = units.substr(0, units.size() / 2 * 2);
  // The text ends at the first zero code unit; converting past it would be wasted work.
  for (size_t i = 0; i < units.size(); i += 2) {
    // Only a unit with both bytes zero ends the text; 'A' is 41 00, so a zero byte at an odd
    // offset does not.
    if (units[i] == '\0' && units[i + 1] == '\0') {
      units = units.substr(0, i);
      break;
    }
  }
  return DecodeToText(Encoding::kUtf16Le, units);
}

std::u16string TextToUtf16(const Text& text) {
  std::u16string units;
  units.reserve(text.view().size());
  Utf16Sink sink(units);
  const std::string_view bytes = text.view();
  decoders::DecodeGb18030(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                          sink);
  return units;
}

Text Utf16ToText(std::u16string_view utf16) { return DecodeToText(Encoding::kUtf16Le, AsBytes(utf16)); }

std::string TextToUtf8(const Text& text) { return DecodeToUtf8(Encoding::kGb18030, text.view()); }

Text Utf8ToText(std::string_view utf8) { return DecodeToText(Encoding::kUtf8, utf8); }
