#pragma once
// Internal to base/: the Encoding Standard's index tables, generated into encoding_indexes.cpp
// by generate_encoding_indexes.py. Each table maps a pointer (its position) to a code point;
// 0 marks a pointer the index leaves out (no index maps a pointer to U+0000). A pointer at or
// beyond a table's size has no code point either.

#include <cstddef>
#include <cstdint>

namespace encoding_index {

// Bytes 0x80..0xFF of each single-byte encoding, in the order of Encoding's single-byte values.
inline constexpr int kSingleByteCount = 28;
extern const uint16_t kSingleByte[kSingleByteCount][128];

extern const uint16_t kGb18030[23940];

// The four-byte ranges of gb18030: from `pointer` on, code points run on from `codePoint`.
struct Gb18030Range {
  uint32_t pointer;
  uint32_t codePoint;
};
extern const Gb18030Range kGb18030Ranges[207];

extern const uint32_t kBig5[19782];
extern const uint16_t kJis0208[11104];
extern const uint16_t kJis0212[7211];
extern const uint16_t kEucKr[23750];

// The code point at `pointer` of `table`, or 0.
template <typename T, size_t N>
inline uint32_t At(const T (&table)[N], size_t pointer) {
  return pointer < N ? table[pointer] : 0;
}

}  // namespace encoding_index
