#pragma once
// Internal to base/: gb18030 as the Encoding Standard defines it (the GB 18030-2022 mapping),
// in both directions. The page decoders and Text's conversions share it, so a page and a Text
// read the same bytes as the same characters.

#include <cstddef>
#include <cstdint>

namespace gb18030 {

// Number of two-byte pointers: (lead - 0x81) * 190 + (trail - (trail < 0x7F ? 0x40 : 0x41)).
inline constexpr uint32_t kTwoBytePointers = 23940;

// The code point of a four-byte sequence's pointer, or 0 when the standard maps it to none.
char32_t RangesCodePoint(uint32_t pointer);

// The UTF-8 form of each two-byte pointer's code point, packed as Utf8Sink::PutPacked takes
// it (every pointer has one: the two-byte area is fully mapped).
const uint32_t* PackedUtf8ByPointer();

// For each BMP code point from U+0080 on: its two bytes (lead high) in the low 16 bits, or its
// four bytes (first byte highest), or 0 when gb18030 does not encode it: U+E5E5 (whose bytes
// read as U+3000) and the surrogates.
const uint32_t* BmpBytes();

// The gb18030 bytes of code points beyond the BMP, packed as BmpBytes packs four bytes.
inline uint32_t SupplementaryBytes(char32_t codePoint) {
  uint32_t pointer = 189000 + (codePoint - 0x10000);
  const uint32_t b1 = pointer / 12600 + 0x81;
  pointer %= 12600;
  const uint32_t b2 = pointer / 1260 + 0x30;
  pointer %= 1260;
  return (b1 << 24) | (b2 << 16) | ((pointer / 10 + 0x81) << 8) | (pointer % 10 + 0x30);
}

// Writes the gb18030 bytes of `codePoint` to `out` (room for 4 bytes) and returns how many:
// 1, 2 or 4; 0 for what gb18030 does not encode (see BmpBytes, and values beyond U+10FFFF).
// `bmp` is BmpBytes().
inline size_t Encode(char32_t codePoint, char* out, const uint32_t* bmp) {
  if (codePoint < 0x80) {
    out[0] = static_cast<char>(codePoint);
    return 1;
  }
  uint32_t bytes;
  if (codePoint < 0x10000) {
    bytes = bmp[codePoint];
    if (bytes <= 0xFFFF) {
      if (bytes == 0) return 0;
      out[0] = static_cast<char>(bytes >> 8);
      out[1] = static_cast<char>(bytes & 0xFF);
      return 2;
    }
  } else if (codePoint <= 0x10FFFF) {
    bytes = SupplementaryBytes(codePoint);
  } else {
    return 0;
  }
  out[0] = static_cast<char>(bytes >> 24);
  out[1] = static_cast<char>((bytes >> 16) & 0xFF);
  out[2] = static_cast<char>((bytes >> 8) & 0xFF);
  out[3] = static_cast<char>(bytes & 0xFF);
  return 4;
}

}  // namespace gb18030
