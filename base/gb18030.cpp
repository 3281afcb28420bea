#include "base/gb18030.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "base/encoding_indexes.h"
#include "base/utf_sinks.h"

namespace gb18030 {
namespace {

using encoding_index::kGb18030;
using encoding_index::kGb18030Ranges;

// GB 18030-2022 gave standard characters to bytes that used to map into the private use area;
// the old private-use code points still encode to those bytes (they decode to the new ones).
constexpr struct {
  char16_t codePoint;
  uint16_t bytes;
} kFormerPrivateUse[] = {
    {0xE78D, 0xA6D9}, {0xE78E, 0xA6DA}, {0xE78F, 0xA6DB}, {0xE790, 0xA6DC}, {0xE791, 0xA6DD},
    {0xE792, 0xA6DE}, {0xE793, 0xA6DF}, {0xE794, 0xA6EC}, {0xE795, 0xA6ED}, {0xE796, 0xA6F3},
    {0xE81E, 0xFE59}, {0xE826, 0xFE61}, {0xE82B, 0xFE66}, {0xE82C, 0xFE67}, {0xE832, 0xFE6D},
    {0xE843, 0xFE7E}, {0xE854, 0xFE90}, {0xE864, 0xFEA0},
};

// Pointer 7457 is the one four-byte sequence the ranges do not describe.
constexpr uint32_t kSpecialPointer = 7457;
constexpr char32_t kSpecialCodePoint = 0xE7C7;
constexpr char32_t kNotEncodable = 0xE5E5;

uint32_t FourBytes(uint32_t pointer) {
  const uint32_t b1 = pointer / 12600 + 0x81;
  pointer %= 12600;
  const uint32_t b2 = pointer / 1260 + 0x30;
  pointer %= 1260;
  return (b1 << 24) | (b2 << 16) | ((pointer / 10 + 0x81) << 8) | (pointer % 10 + 0x30);
}

struct EncodeTable {
  uint32_t bytes[0x10000] = {};
  EncodeTable() {
    for (uint32_t pointer = 0; pointer < kTwoBytePointers; ++pointer) {
      uint32_t& slot = bytes[kGb18030[pointer]];
      if (slot != 0) continue;  // the first pointer of a code point is the one it encodes to
      const uint32_t trail = pointer % 190;
      slot = ((pointer / 190 + 0x81) << 8) | (trail + (trail < 0x3F ? 0x40 : 0x41));
    }
    for (const auto& entry : kFormerPrivateUse) bytes[entry.codePoint] = entry.bytes;
    // The rest of the BMP goes by the ranges, walked in step with the code points.
    size_t range = 0;
    for (char32_t c = 0x80; c < 0x10000; ++c) {
      while (range + 1 < std::size(kGb18030Ranges) && kGb18030Ranges[range + 1].codePoint <= c) {
        ++range;
      }
      if (bytes[c] != 0 || (c >= 0xD800 && c <= 0xDFFF) || c == kNotEncodable) continue;
      const uint32_t pointer =
          c == kSpecialCodePoint
              ? kSpecialPointer
              : kGb18030Ranges[range].pointer + (c - kGb18030Ranges[range].codePoint);
      bytes[c] = FourBytes(pointer);
    }
  }
};

struct Utf8Table {
  uint32_t packed[kTwoBytePointers];
  Utf8Table() {
    for (uint32_t pointer = 0; pointer < kTwoBytePointers; ++pointer) {
      packed[pointer] = PackUtf8(kGb18030[pointer]);
    }
  }
};

}  // namespace

char32_t RangesCodePoint(uint32_t pointer) {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  if (pointer == kSpecialPointer) return kSpecialCodePoint;
  const auto* after =
      std::upper_bound(std::begin(kGb18030Ranges), std::end(kGb18030Ranges), pointer,
                       [](uint32_t p, const encoding_index::Gb18030Range& r) { return p < r.pointer; });
  const auto& range = *(after - 1);  // the first range starts at pointer 0
  return range.codePoint + (pointer - range.pointer);
}

const uint32_t* PackedUtf8ByPointer() {
  static const std::unique_ptr<const Utf8Table> table = std::make_unique<Utf8Table>();
  return table->packed;
}

const uint32_t* BmpBytes() {
  static const std::unique_ptr<const EncodeTable> table = std::make_unique<EncodeTable>();
  return table->bytes;
}

}  // namespace gb18030
