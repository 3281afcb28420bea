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

// Writes the gb18030 bytes of `codePoint` to `out` (room for 4 bytes) and returns how many:
// 1, 2 or 4. Returns 0 for what gb18030 does not encode: U+E5E5 (whose bytes read as U+3000),
// surrogates and values beyond U+10FFFF.
size_t Encode(char32_t codePoint, char* out);

}  // namespace gb18030
