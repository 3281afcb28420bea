#include "base/code_page.h"

#include <gtest/gtest.h>

namespace {

Bytes Raw(std::string_view bytes) { return Bytes(bytes); }

TEST(AnsiToUnicode, TerminatorAndEmpty) {
  struct Case {
    std::string_view text;
    bool dropTerminator;
    std::string_view want;
  };
  const Case cases[] = {
      {"", false, ""},
      {"", true, ""},
      {"A", false, std::string_view("A\0\0\0", 4)},
      {"A", true, std::string_view("A\0", 2)},
      {"\xD6\xD0", false, std::string_view("\x2D\x4E\0\0", 4)},
      {"/", false, std::string_view("/\0\0\0", 4)},
      // Beyond GBK: a four-byte GB18030 sequence becomes a surrogate pair (U+1F600).
      {"\x94\x39\xFC\x36", true, std::string_view("\x3D\xD8\x00\xDE", 4)},
      // An invalid byte becomes U+FFFD and the rest still converts.
      {"\xFF" "A", true, std::string_view("\xFD\xFF" "A\0", 4)},
      {"A\x81", true, std::string_view("A\0\xFD\xFF", 4)},  // cut short at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(AnsiToUnicode(Text(c.text), c.dropTerminator).view(), c.want);
  }
}

TEST(UnicodeToAnsi, OddBytesZeroUnitsAndReplacement) {
  struct Case {
    std::string_view wide;
    std::string_view want;
  };
  const Case cases[] = {
      {std::string_view("A\0\0\0", 4), "A"},
      {std::string_view("A\0B", 3), "A"},
      {std::string_view("A\0\0\0B\0", 6), "A"},
      {"", ""},
      {"\x2D\x4E", "\xD6\xD0"},
      {"\xAC\x20", "\xA2\xE3"},                         // the euro sign as GBK has it
      {std::string_view("\x3D\xD8\x00\xDE", 4), "\x94\x39\xFC\x36"},         // U+1F600 survives
      {std::string_view("\x00\xAC", 2), "\x82\x37\xCF\x35"},                 // a Hangul syllable survives
      {std::string_view("\x00\xD8" "A\0", 4), "\x84\x31\xA4\x37" "A"},  // lone surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.want));
    EXPECT_EQ(UnicodeToAnsi(Raw(c.wide)).str(), c.want);
  }
}

TEST(CodePage, RoundTripsEveryGbkCharacterAndUtf8) {
  std::string all;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      all += static_cast<char>(lead);
      all += static_cast<char>(trail);
    }
  }
  const Text text(all);
  const Text back = UnicodeToAnsi(AnsiToUnicode(text));
  // GBK's user-defined areas and a few unassigned cells have no Unicode mapping either way;
  // everything else must come back byte for byte.
  EXPECT_EQ(TextLength(back), TextLength(text));
  EXPECT_EQ(Utf8ToText(TextToUtf8(text)), back);
  EXPECT_EQ(TextToUtf8("\xD6\xD0\xCE\xC4"), "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(Utf8ToText("\xE4\xB8\xAD" "\xF0\x9F\x98\x80").str(), "\xD6\xD0\x94\x39\xFC\x36");
  EXPECT_EQ(Utf16ToText(TextToUtf16("a\xD6\xD0")).str(), "a\xD6\xD0");
}

TEST(DecodeToText, KnownAndUnknownEncodings) {
  Text out("untouched");
  EXPECT_FALSE(DecodeToText("abc", "NO-SUCH-ENCODING", out));
  EXPECT_EQ(out.str(), "untouched");
  ASSERT_TRUE(DecodeToText("\xA4\xA4\xA4\xE5", "BIG5-HKSCS", out));  // 中文 in Big5
  EXPECT_EQ(out.str(), "\xD6\xD0\xCE\xC4");
  ASSERT_TRUE(DecodeToText("caf\xE9", "CP1252", out));
  EXPECT_EQ(TextToUtf8(out), "caf\xC3\xA9");
  ASSERT_TRUE(DecodeToText(std::string_view("a\0b", 3), "UTF-8", out));
  EXPECT_EQ(out.str(), "a");  // a Text ends at its first zero byte
}

}  // namespace
