// The code-unit to byte-offset map must agree with the conversion itself, invalid input
// included; random byte strings drawn from the bytes that matter to GB18030 check that.

#include "regex/unit_byte_offsets.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/code_page.h"

namespace {

TEST(UnitByteOffsets, KnownTexts) {
  struct Case {
    std::string_view text;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"", {0}},
      {"ab", {0, 1, 2}},
      {"a\xD6\xD0" "b", {0, 1, 3, 4}},
      {"\x94\x39\xFC\x36" "b", {0, 0, 4, 5}},  // a surrogate pair
      {"\x84\x31\xA4\x37", {0, 4}},            // U+FFFD itself, valid
      {"\xFE\x53" "b", {0, 2, 3}},             // U+E818: the 2022 mapping keeps it in the BMP
      {"\xFF\x81\x7F", {0, 1, 2, 3}},          // invalid bytes, one unit each
      {"a\x81\x30\x81", {0, 1, 4}},            // cut short at the end: one unit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(UnitByteOffsets(Text(c.text)), c.want);
  }
}

TEST(UnitByteOffsets, AgreesWithTheConversionOnRandomBytes) {
  // Bytes at the edges of GB18030's lead, trail and four-byte ranges, plus ordinary ones.
  const unsigned char alphabet[] = {0x20, 0x30, 0x31, 0x37, 0x39, 0x41, 0x53, 0x7F, 0x80, 0x81,
                                    0x84, 0x8F, 0x90, 0xA4, 0xD6, 0xE3, 0xFE, 0xFF};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<int> length(1, 12);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    for (int i = length(random); i > 0; --i) bytes += static_cast<char>(alphabet[pick(random)]);
    SCOPED_TRACE(testing::PrintToString(bytes));
    const Text text(bytes);
    const std::u16string units = TextToUtf16(text);
    const std::vector<int> offsets = UnitByteOffsets(text);
    ASSERT_EQ(offsets.size(), units.size() + 1);
    ASSERT_EQ(offsets.front(), 0);
    ASSERT_EQ(offsets.back(), text.size());
    // The bytes tile into pieces of one character each, and each piece converted alone gives
    // exactly its units of the whole conversion. (Prefixes would not do: a prefix can end
    // inside a sequence, which the conversion then reads differently.)
    size_t unit = 0;
    while (unit < units.size()) {
      size_t next = unit + 1;
      while (next < units.size() && offsets[next] == offsets[unit]) ++next;
      ASSERT_LT(offsets[unit], offsets[next]);
      const Text piece = TextMid(text, offsets[unit] + 1, offsets[next] - offsets[unit]);
      ASSERT_EQ(TextToUtf16(piece), units.substr(unit, next - unit)) << "unit " << unit;
      ASSERT_TRUE(next - unit == 1 || (next - unit == 2 && units[unit] >= 0xD800 &&
                                       units[unit] <= 0xDBFF))
          << "unit " << unit;
      unit = next;
    }
  }
}

}  // namespace
