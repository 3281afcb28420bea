#include "base/encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "base/code_page.h"

namespace {

struct Case {
  Encoding encoding;
  std::string_view bytes;
  std::string_view utf8;  // what the Encoding Standard's decoder gives
};

void ExpectDecodes(const Case& c) {
  SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
  EXPECT_EQ(DecodeToUtf8(c.encoding, c.bytes), c.utf8);
  // Text conversions go through the same decoders; a Text ends at U+0000.
  const std::string_view upToNul = c.utf8.substr(0, c.utf8.find('\0'));
  EXPECT_EQ(TextToUtf8(DecodeToText(c.encoding, c.bytes)), upToNul);
}

using std::string_view_literals::operator""sv;

TEST(Decoders, Utf8OneReplacementPerInvalidSequence) {
  const Case cases[] = {
      {Encoding::kUtf8, "a\0b"sv, "a\0b"sv},
      {Encoding::kUtf8, "\xE4\xB8\xAD\xF0\x9F\x98\x80", "中😀"},
      {Encoding::kUtf8, "\xE4\xB8\x41", "\uFFFDA"},  // a cut sequence is one error
      {Encoding::kUtf8, "\xF0\x9F\x98", "\uFFFD"},
      {Encoding::kUtf8, "\xC0\x80", "\uFFFD\uFFFD"},                // overlong lead
      {Encoding::kUtf8, "\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD"},      // below E0's range
      {Encoding::kUtf8, "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},      // a surrogate
      {Encoding::kUtf8, "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {Encoding::kUtf8, "\x80\xBF\xFE\xFF", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {Encoding::kUtf8, "\xEF\xBB\xBFx", "\uFEFFx"},  // no BOM handling here
      {Encoding::kUtf8, "", ""},
  };
  for (const Case& c : cases) ExpectDecodes(c);
}

TEST(Decoders, SingleByteTablesAsTheStandardHasThem) {
  const Case cases[] = {
      // The character before an invalid byte stays.
      {Encoding::kWindows1255, "\xF9\xEC\xE5\xED\xFB", "שלום\uFFFD"},
      // Combining marks stay as they are, not composed with the letter before.
      {Encoding::kWindows1258, "a\xEC", "a\u0301"},
      {Encoding::kWindows1258, "A\xD2", "A\u0309"},
      // Bytes the tables give C1 controls are those controls.
      {Encoding::kWindows874, "\x81", "\u0081"},
      {Encoding::kWindows1250, "\x81", "\u0081"},
      {Encoding::kWindows1252, "\x80\x81\xE9", "€\u0081é"},
      {Encoding::kKoi8U, "\xAE\xBE", "ўЎ"},
      {Encoding::kMacintosh, "\xDB", "€"},
      {Encoding::kXMacCyrillic, "\xA2\xB6\xFF", "Ґґ€"},
      {Encoding::kIso8859_8I, "\xE0", "א"},
      {Encoding::kIso8859_6, "\xA1", "\uFFFD"},  // unassigned
      {Encoding::kIbm866, "\x80 \x0D", "А \r"},
      {Encoding::kXUserDefined, "\x80\xFF" "A", "\uF780\uF7FF" "A"},
      {Encoding::kReplacement, "anything", "\uFFFD"},
      {Encoding::kReplacement, "", ""},
  };
  for (const Case& c : cases) ExpectDecodes(c);
}

TEST(Decoders, Gb18030AndGbk) {
  const Case cases[] = {
      {Encoding::kGb18030, "\xD6\xD0\xCE\xC4", "中文"},
      {Encoding::kGb18030, "\x80", "€"},
      {Encoding::kGb18030, "\xA2\xE3", "€"},
      {Encoding::kGb18030, "\xFE\x51", "\uE816"},
      {Encoding::kGb18030, "\xA6\xD9\xFE\x59", "\uFE10\u9FB4"},  // the 2022 mapping
      {Encoding::kGb18030, "\xA8\xBC", "\u1E3F"},
      {Encoding::kGb18030, "\x81\x35\xF4\x37", "\uE7C7"},  // the one pointer outside the ranges
      {Encoding::kGb18030, "\x81\x30\x81\x30", "\u0080"},
      {Encoding::kGb18030, "\x84\x31\xA4\x39", "\uFFFF"},
      {Encoding::kGb18030, "\x84\x31\xA5\x30", "\uFFFD"},  // between BMP and U+10000: one error
      {Encoding::kGb18030, "\x90\x30\x81\x30\x94\x39\xFC\x36", "\U00010000😀"},
      {Encoding::kGb18030, "\xE3\x32\x9A\x35", "\U0010FFFF"},
      {Encoding::kGb18030, "\xE3\x32\x9A\x36", "\uFFFD"},
      {Encoding::kGbk, "\x94\x39\xFC\x36", "😀"},  // GBK reads four-byte sequences too
      {Encoding::kGbk, "\x80", "€"},
      // Errors: an ASCII byte after a lead is read again; a four-byte sequence broken in its
      // third or fourth byte costs only its first byte.
      {Encoding::kGb18030, "\x81 ", "\uFFFD "},
      {Encoding::kGb18030, "\x81\x7F", "\uFFFD\x7F"},
      {Encoding::kGb18030, "\x81\xFF", "\uFFFD"},
      {Encoding::kGb18030, "\x81\x30" "A", "\uFFFD" "0A"},
      {Encoding::kGb18030, "\x81\x30\x81" "A", "\uFFFD" "0丄"},
      {Encoding::kGb18030, "\x81\x30\x81", "\uFFFD"},  // cut at the end: one error
      {Encoding::kGb18030, "\x81\x30", "\uFFFD"},
      {Encoding::kGb18030, "\x81", "\uFFFD"},
      {Encoding::kGb18030, "\xFF", "\uFFFD"},
      {Encoding::kGb18030, "a\0\xD6\xD0"sv, "a\0中"sv},
  };
  for (const Case& c : cases) ExpectDecodes(c);
}

TEST(Decoders, Big5) {
  const Case cases[] = {
      {Encoding::kBig5, "\xA4\xA4\xA4\xE5", "中文"},
      {Encoding::kBig5, "\xA1\x40", "\u3000"},
      {Encoding::kBig5, "\x88\x62\x88\x64\x88\xA3\x88\xA5", "Ê̄Ê̌ê̄ê̌"},  // two code points each
      {Encoding::kBig5, "\x87\x40", "\u43F0"},
      {Encoding::kBig5, "\xFE\xFE", "\u79D4"},
      {Encoding::kBig5, "\x80", "\uFFFD"},
      {Encoding::kBig5, "\xA4 ", "\uFFFD "},
      {Encoding::kBig5, "\xA4\x80", "\uFFFD"},
      {Encoding::kBig5, "\xA4", "\uFFFD"},
  };
  for (const Case& c : cases) ExpectDecodes(c);
}

TEST(Decoders, Japanese) {
  const Case cases[] = {
      {Encoding::kShiftJis, "\x82\xA0\x93\xFA", "あ日"},
      {Encoding::kShiftJis, "\x80\xA1\xDF", "\u0080｡ﾟ"},
      {Encoding::kShiftJis, "\x87\x40", "①"},
      {Encoding::kShiftJis, "\xF0\x40", "\uE000"},  // user-defined rows
      {Encoding::kShiftJis, "\xA0\xFD", "\uFFFD\uFFFD"},
      {Encoding::kShiftJis, "\x81 ", "\uFFFD "},
      {Encoding::kShiftJis, "\x81", "\uFFFD"},
      {Encoding::kEucJp, "\xA4\xA2\xC6\xFC", "あ日"},
      {Encoding::kEucJp, "\x8E\xA1", "｡"},
      {Encoding::kEucJp, "\x8F\xB0\xA1", "丂"},  // JIS X 0212
      {Encoding::kEucJp, "\xA4" "A", "\uFFFDA"},
      {Encoding::kEucJp, "\x8F\xA1", "\uFFFD"},  // cut at the end: one error
      {Encoding::kEucJp, "\x8F\xB0" "A", "\uFFFDA"},
      {Encoding::kEucJp, "\x8E\xE0", "\uFFFD"},
      {Encoding::kIso2022Jp, "A\x1B$B0!\x1B(BB", "A亜B"},
      {Encoding::kIso2022Jp, "\x1B(I!_\x1B(B", "｡ﾟ"},  // katakana
      {Encoding::kIso2022Jp, "\x1B(J\\~", "¥‾"},       // Roman
      {Encoding::kIso2022Jp, "\x0E" "a\x0F", "\uFFFD" "a\uFFFD"},
      {Encoding::kIso2022Jp, "\x1B" "A", "\uFFFD" "A"},
      {Encoding::kIso2022Jp, "\x1B(B\x1B(B" "a", "\uFFFD" "a"},  // an escape that shows nothing
      {Encoding::kIso2022Jp, "\x1B$B0", "\uFFFD"},
      {Encoding::kIso2022Jp, "\x1B$B0\x1B(Ba", "\uFFFD" "a"},
      {Encoding::kIso2022Jp, "\x1B", "\uFFFD"},
      {Encoding::kIso2022Jp, "\x1B$", "\uFFFD$"},
      {Encoding::kIso2022Jp, "\x80", "\uFFFD"},
  };
  for (const Case& c : cases) ExpectDecodes(c);
}

TEST(Decoders, KoreanAndUtf16) {
  const Case cases[] = {
      {Encoding::kEucKr, "\xB0\xA1\x81\x41", "가갂"},
      {Encoding::kEucKr, "\x80", "\uFFFD"},
      {Encoding::kEucKr, "\xB0 ", "\uFFFD "},
      {Encoding::kEucKr, "\xB0", "\uFFFD"},
      {Encoding::kUtf16Le, "\x2D\x4E\x3D\xD8\x00\xDE"sv, "中😀"},
      {Encoding::kUtf16Be, "\x4E\x2D\xD8\x3D\xDE\x00"sv, "中😀"},
      {Encoding::kUtf16Le, "\x00\xD8" "A\0"sv, "\uFFFD" "A"},  // the unit after it is read again
      {Encoding::kUtf16Le, "\x00\xDC"sv, "\uFFFD"},
      {Encoding::kUtf16Le, "A", "\uFFFD"},
      {Encoding::kUtf16Le, "\x00\xD8"sv, "\uFFFD"},
      {Encoding::kUtf16Le, "\x00\xD8\x00"sv, "\uFFFD"},  // one error for the whole cut end
      {Encoding::kUtf16Be, "\0a\0"sv, "a\uFFFD"},
      {Encoding::kUtf16Le, "\0\0"sv, "\0"sv},
  };
  for (const Case& c : cases) ExpectDecodes(c);
}

TEST(Decoders, OutputGrowsBeyondItsEstimate) {
  // Every byte an error: three bytes out for each one in, far past the reserved size.
  const std::string utf8 = DecodeToUtf8(Encoding::kShiftJis, std::string(100000, '\xA0') + "x");
  EXPECT_EQ(utf8.size(), 100000u * 3 + 1);
  EXPECT_EQ(DecodeToUtf8(Encoding::kBig5, std::string(70000, '\xFF')).size(), 70000u * 3);
}

TEST(ValidUtf8Length, StopsBeforeTheFirstInvalidSequence) {
  EXPECT_EQ(ValidUtf8Length(""), 0u);
  EXPECT_EQ(ValidUtf8Length("plain ascii text, longer than a word"), 36u);
  EXPECT_EQ(ValidUtf8Length("中文\xE4\xB8"), 6u);
  EXPECT_EQ(ValidUtf8Length("abcdefgh\x80"), 8u);
  EXPECT_EQ(ValidUtf8Length("\xF0\x9F\x98\x80"), 4u);
}

}  // namespace
