#include "base/code_page.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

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

TEST(CodePage, EveryGbkCharacterComesBackByteForByte) {
  std::string all, want;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      all += static_cast<char>(lead);
      all += static_cast<char>(trail);
      // A3 A0 reads as U+3000 (as browsers read it), which is A1 A1.
      want += lead == 0xA3 && trail == 0xA0 ? "\xA1\xA1" : all.substr(all.size() - 2);
    }
  }
  const Text text(all);
  EXPECT_EQ(UnicodeToAnsi(AnsiToUnicode(text)).str(), want);
  EXPECT_EQ(Utf8ToText(TextToUtf8(text)).str(), want);
  EXPECT_EQ(TextToUtf8("\xD6\xD0\xCE\xC4"), "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(Utf8ToText("\xE4\xB8\xAD" "\xF0\x9F\x98\x80").str(), "\xD6\xD0\x94\x39\xFC\x36");
  EXPECT_EQ(Utf16ToText(TextToUtf16("a\xD6\xD0")).str(), "a\xD6\xD0");
}

TEST(CodePage, EveryCodePointRoundTripsThroughText) {
  // The private-use code points whose bytes GB 18030-2022 gave to standard characters.
  const std::u32string moved = U"\uE78D\uE78E\uE78F\uE790\uE791\uE792\uE793\uE794\uE795\uE796"
                               U"\uE81E\uE826\uE82B\uE82C\uE832\uE843\uE854\uE864";
  std::string all;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xE5E5 || moved.find(c) != std::u32string::npos) {
      continue;
    }
    AppendUtf8(all, c);
  }
  const Text text = Utf8ToText(all);
  EXPECT_EQ(TextToUtf8(text), all);
  EXPECT_EQ(Utf16ToText(TextToUtf16(text)), text);
  EXPECT_EQ(UnicodeToAnsi(AnsiToUnicode(text)), text);

  // The exceptions: U+E5E5 has no bytes of its own; the moved ones write the bytes that now
  // read as the standard characters.
  EXPECT_EQ(Utf8ToText("\uE5E5").str(), "\x84\x31\xA4\x37");
  EXPECT_EQ(Utf8ToText("\uE78D\uE864").str(), "\xA6\xD9\xFE\xA0");
  EXPECT_EQ(TextToUtf8("\xA6\xD9\xFE\xA0"), "\uFE10\u9FBB");
  EXPECT_EQ(Utf8ToText("\uFE10\u9FBB").str(), "\xA6\xD9\xFE\xA0");
}

}  // namespace
