/*
 * Decodes bytes in one of the standard's encodings into UTF-8, or into Text, by handing them to
 * decoders::Decode with a sink that writes the wanted form. UTF-8 input that is already
 * well-formed is copied as it is, and otherwise only what follows the valid prefix goes through
 * the decoder. Other encodings reserve an estimated size first.
 */
#include "base/encoding.h"

#include "base/decoders.h"
#include "base/utf_sinks.h"

namespace {

using decoders::Byte;

const Byte* Unsigned(std::string_view bytes) { return reinterpret_cast<const Byte*>(bytes.data()); }

// What the UTF-8 text of `bytes` needs, exactly for the single-byte encodings, and for the
// others what well-formed text needs (two bytes become at most three), so the string is
// allocated once and touched only where written.
size_t Utf8SizeEstimate(Encoding encoding, std::string_view bytes) {
  const auto index = static_cast<int>(encoding);
  const bool singleByte = index >= static_cast<int>(Encoding::kIbm866) &&
                          index <= static_cast<int>(Encoding::kXMacCyrillic);
  // Multi-byte input, e.g. 10 bytes, reserves 10 / 2 * 3 + 4 = 19.
  if (!singleByte && encoding != Encoding::kXUserDefined) return bytes.size() / 2 * 3 + 4;
  size_t size = bytes.size();
  for (const char byte : bytes) {
    const auto b = static_cast<Byte>(byte);
    if (b < 0x80) continue;
    // x-user-defined maps every high byte into U+F780..U+F7FF, which takes three bytes. A 0 entry
    // becomes U+FFFD, also three. So both add 2 to the byte's own 1, while a code point below
    // U+0800 adds 1.
    const char32_t c = singleByte ? encoding_index::kSingleByte[index - 1][b - 0x80] : 0xF780;
    size += (c == 0 || c >= 0x800) ? 2 : 1;
  }
  return size;
}

}  // namespace

void AppendDecodedUtf8(Encoding encoding, std::string_view bytes, std::string& out) {
  if (encoding == Encoding::kUtf8) {
    const size_t valid = ValidUtf8Length(bytes);
    if (valid == bytes.size()) {
      out.append(bytes);
      return;
    }
    // Dropping the valid prefix leaves the decoder starting between two characters, at the first
    // bad byte.
    out.reserve(out.size() + bytes.size() + 16);
    out.append(bytes.substr(0, valid));
    bytes.remove_prefix(valid);
  } else {
    out.reserve(out.size() + Utf8SizeEstimate(encoding, bytes));
  }
  Utf8Sink sink(out);
  decoders::Decode(encoding, Unsigned(bytes), bytes.size(), sink);
}

std::string DecodeToUtf8(Encoding encoding, std::string_view bytes) {
  std::string utf8;
  AppendDecodedUtf8(encoding, bytes, utf8);
  return utf8;
}

Text DecodeToText(Encoding encoding, std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + 16);
  {
    Gb18030Sink sink(text);
    decoders::Decode(encoding, Unsigned(bytes), bytes.size(), sink);
  }
  return Text(std::move(text));
}

size_t ValidUtf8Length(std::string_view bytes) {
  return decoders::ValidUtf8Prefix(Unsigned(bytes), bytes.size());
}
