#include "base/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/text_array.h"

namespace {

std::vector<std::string> Pieces(const TextArray& array) {
  std::vector<std::string> pieces;
  for (const Text& piece : array) pieces.push_back(piece.str());
  return pieces;
}

// One search and the position it must give.
struct SearchCase {
  const char* text;
  const char* sought;
  int start;
  bool ignoreCase;
  int want;
};

TEST(Text, StopsAtZeroByteAndNullIsEmpty) {
  EXPECT_EQ(Text(std::string_view("AB\0C", 4)).str(), "AB");
  EXPECT_EQ(Text(std::string("\0x", 2)).size(), 0);
  EXPECT_TRUE(TextEquals(Text(static_cast<const char*>(nullptr)), Text("")));
  EXPECT_TRUE(TextEquals(Text(), Text("")));
  EXPECT_FALSE(TextEquals(Text("gbk"), Text("GBK")));
  EXPECT_EQ(TextConcat(Text("a"), Text(), Text("bc")).str(), "abc");
  EXPECT_EQ((Text("a") + Text("b")).str(), "ab");
}

TEST(TextFind, StartCaseAndCharacterBoundaries) {
  const SearchCase cases[] = {
      {"User-Agent: ", "agent", 1, true, 6},
      {"User-Agent: ", "agent", 1, false, -1},
      {"keep-alive", "e", 4, false, 10},
      {"keep-alive", "e", 0, false, 2},
      {"keep-alive", "e", INT_MIN, false, 2},
      {"keep-alive", "e", 11, false, -1},
      {"keep-alive", "e", INT_MAX, false, -1},
      {"keep-alive", "", 4, false, 1},
      {"keep-alive", "", 11, false, -1},
      {"", "", 1, false, -1},
      {"", "a", 1, false, -1},
      {"ab", "abc", 1, false, -1},
      {"\xD6\xD0\xD0\xC4", "\xD0\xD0", 1, false, -1},  // straddles two characters
      {"\xD6\xD0\xD0\xC4", "\xD0\xC4", 1, false, 3},
      // Starting on a second byte counts characters from there.
      {"\xD6\xD0\xD0\xC4", "\xD0\xD0", 2, false, 2},
      // A second byte in the letter range folds too.
      {"\x81\x61", "\x81\x41", 1, true, 1},
      {"\x81\x61", "\x81\x41", 1, false, -1},
      // A lone lead byte at the end is no character: no match begins there, but one may
      // begin before it and take it in.
      {"ab\xB0", "\xB0", 1, false, -1},
      {"ab\xB0", "\xB0", 3, true, -1},
      {"ab\xB0", "b\xB0", 1, false, 2},
      {"\xB0\xB0\xB0", "\xB0", 1, false, 1},
      {"b\x81\x41", "A", 1, true, -1},  // the 0x41 is a second byte
      // Only A-Z fold: full-width letters do not.
      {"\xA3\xC1", "\xA3\xE1", 1, true, -1},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.sought + " / " + std::to_string(c.start));
    EXPECT_EQ(TextFind(Text(c.text), Text(c.sought), c.start, c.ignoreCase), c.want);
  }
}

TEST(TextFind, SkipsCandidatesOnSecondBytesOverLongRuns) {
  // Every byte-level occurrence of the sought text lies on a second byte except the last one,
  // which exercises the fallback scan after many misaligned candidates.
  std::string text;
  for (int i = 0; i < 500; ++i) text += "\x81\x41";
  text += "\x41\x81";
  std::string sought = "\x41\x81";
  EXPECT_EQ(TextFind(Text(text), Text(sought), 1, false), 1001);
  EXPECT_EQ(TextFind(Text(text), Text("\x41\x81\x41"), 1, false), -1);
  EXPECT_EQ(TextFindLast(Text(text), Text(sought), INT_MAX, false), 1001);
}

TEST(TextFindLast, WindowAndBoundaries) {
  const SearchCase cases[] = {
      {"=deleted", "e", 9, false, 7},
      {"=deleted", "e", 7, false, 5},  // only the first 6 bytes count
      {"=deleted", "e", 1, false, -1},
      {"=deleted", "e", INT_MIN, false, -1},
      {"=deleted", "e", INT_MAX, false, 7},
      {"=deleted", "E", 100, true, 7},
      {"=deleted", "ted", 8, false, -1},  // would end past the window
      {"=deleted", "", 2, false, 1},
      {"=deleted", "", 1, false, -1},
      {"a; b; c", "; ", INT_MAX, false, 5},
      {"\xD6\xD0\xD0\xC4", "\xD0\xD0", INT_MAX, false, -1},
      {"aaaa", "aa", INT_MAX, false, 3},  // overlapping occurrences count
      {"\xB0\xB0\xB0", "\xB0", INT_MAX, false, 1},  // the third byte stands alone
      {"a\x81", "\x81", INT_MAX, true, -1},
      {"a\x81\x41", "\x81", 3, false, 2},  // the window's end is not the text's
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.sought + " / " + std::to_string(c.start));
    EXPECT_EQ(TextFindLast(Text(c.text), Text(c.sought), c.start, c.ignoreCase), c.want);
  }
}

TEST(TextReplace, CaseStartCountAndNoRescan) {
  EXPECT_EQ(TextReplace("keep-alive", "E", "-", true).str(), "keep-alive");
  EXPECT_EQ(TextReplace("keep-alive", "E", "-", false).str(), "k--p-aliv-");
  EXPECT_EQ(TextReplace("Set-Cookie: a=1", "set-COOKIE:", Text(), false).str(), " a=1");
  EXPECT_EQ(TextReplace("aaa", "a", "aa", true).str(), "aaaaaa");  // never rescans
  EXPECT_EQ(TextReplace("aaaa", "aa", "b", true).str(), "bb");      // no overlaps
  EXPECT_EQ(TextReplace("a-b-c-d", "-", "+", 4, 1, true).str(), "a-b+c-d");
  EXPECT_EQ(TextReplace("a-b-c-d", "-", "+", -5, 2, true).str(), "a+b+c-d");
  EXPECT_EQ(TextReplace("a-b-c-d", "-", "+", 1, 0, true).str(), "a-b-c-d");
  EXPECT_EQ(TextReplace("a-b", "-", "+", 4, kEveryOccurrence, true).str(), "a-b");
  EXPECT_EQ(TextReplace("", "-", "+", true).str(), "");
  EXPECT_EQ(TextReplace("a-b", "", "+", true).str(), "a-b");
  EXPECT_EQ(TextReplace("\xD6\xD0\xD0\xC4", "\xD0\xD0", "x", true).str(), "\xD6\xD0\xD0\xC4");
  EXPECT_EQ(TextReplace("a\x81", "\x81", "X", true).str(), "a\x81");  // a lone lead at the end
  EXPECT_EQ(TextReplace("a\x81", "\x81", "X", false).str(), "a\x81");
  EXPECT_EQ(TextReplace("#\xD2\xFD\xBA\xC5x#\xD2\xFD\xBA\xC5", "#\xD2\xFD\xBA\xC5", "\"", true).str(),
            "\"x\"");
}

TEST(TextSplit, LeadingAdjacentAndTrailingSeparators) {
  struct Case {
    const char* text;
    const char* separator;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"a\r\n\r\nb\r\n", "\r\n", {"a", "", "b"}},
      {"\r\na", "\r\n", {"", "a"}},
      {"", "\r\n", {}},
      {"abc", "\r\n", {"abc"}},
      {"abc", "", {"abc"}},
      {"a,b", ",", {"a", "b"}},
      {"\r\n", "\r\n", {""}},
      {"a; b;c", "; ", {"a", "b;c"}},
      {"A\xB0\x3B\x3B" "B", ";", {"A\xB0;", "B"}},  // the first ';' is a second byte
      {"ab\xB0", "\xB0", {"ab\xB0"}},  // a lone lead byte at the end separates nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Pieces(TextSplit(Text(c.text), Text(c.separator))), c.want);
  }
  EXPECT_EQ(Pieces(TextSplit(Text("x,y"))), (std::vector<std::string>{"x", "y"}));
}

TEST(TextTrim, OnlySpaceAndFullWidthSpaceAreBlanks) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"  x\xA1\xA1", "x"},
      {"\tx\r", "\tx\r"},
      {"\xA1\xA1 a b \xA1\xA1 ", "a b"},
      {"   ", ""},
      {"", ""},
      {"a \xB0", "a "},          // a half character at the end goes alone
      {"  \xB0", ""},
      {"\xB0\xA1\xA1", "\xB0\xA1"},  // scanned by characters: (B0 A1) then a half A1
      {"\xC4\xA1 ", "\xC4\xA1"},    // A1 as a second byte is no blank
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextTrim(Text(c.text)).str(), c.want);
  }
}

TEST(TextCuts, ClampAndEmpty) {
  EXPECT_EQ(TextLeft("gbk", 5).str(), "gbk");
  EXPECT_EQ(TextLeft("gbk", 0).str(), "");
  EXPECT_EQ(TextLeft("gbk", INT_MIN).str(), "");
  EXPECT_EQ(TextRight("gbk", 2).str(), "bk");
  EXPECT_EQ(TextRight("gbk", INT_MAX).str(), "gbk");
  EXPECT_EQ(TextRight("gbk", -1).str(), "");
  EXPECT_EQ(TextMid("gb2312", 0, 2).str(), "");
  EXPECT_EQ(TextMid("gb2312", 3, 100).str(), "2312");
  EXPECT_EQ(TextMid("gb2312", 3, INT_MAX).str(), "2312");
  EXPECT_EQ(TextMid("gb2312", 7, 1).str(), "");
  EXPECT_EQ(TextMid("gb2312", 2, -1).str(), "");
  EXPECT_EQ(TextMid("\xD6\xD0", 2, 1).str(), "\xD0");  // cuts may split a character
}

TEST(TextCompare, FoldsAsciiAndFullWidthLetters) {
  EXPECT_EQ(TextCompare("Location: ", "LOCATION: ", false), 0);
  EXPECT_NE(TextCompare("Location: ", "LOCATION: ", true), 0);
  EXPECT_EQ(TextCompare("\xA3\xC1\xA3\xE2", "\xA3\xE1\xA3\xC2", false), 0);  // full-width Ab/aB
  EXPECT_NE(TextCompare("\xA3\xC1", "\xA3\xE1", true), 0);
  EXPECT_EQ(TextCompare("\xA6\xA1", "\xA6\xC1", false), 0);  // Greek alpha
  EXPECT_EQ(TextCompare("\xA7\xA1", "\xA7\xD1", false), 0);  // Cyrillic A
  EXPECT_NE(TextCompare("\x81\x41", "\x81\x61", false), 0);  // second bytes don't fold here
  EXPECT_LT(TextCompare("ab", "abc", false), 0);
  EXPECT_GT(TextCompare("b", "a", false), 0);
  EXPECT_GT(TextCompare("\xB0\xA1", "z", false), 0);  // lead byte high
  EXPECT_EQ(TextCompare("", Text(), false), 0);
}

TEST(TextSmallOperations, UpperCharCodeAndToInt) {
  EXPECT_EQ(TextUpper("gbk").str(), "GBK");
  EXPECT_EQ(TextUpper("\x81\x61x").str(), "\x81\x61X");
  EXPECT_EQ(TextUpper("a\xB0").str(), "A\xB0");
  EXPECT_EQ(CharCode("\xB0\xA1"), -80);
  EXPECT_EQ(CharCode(""), 0);
  EXPECT_EQ(CharCode("A"), 65);
  EXPECT_EQ(CharFromCode(32).str(), " ");
  EXPECT_EQ(CharFromCode(0).str(), "");
  EXPECT_EQ(CharFromCode(0xB0).str(), "\xB0");
  EXPECT_EQ(ToInt(2.9), 2);
  EXPECT_EQ(ToInt(-2.9), -2);
  EXPECT_EQ(ToInt(1e300), INT_MAX);
  EXPECT_EQ(ToInt(-1e300), INT_MIN);
  EXPECT_EQ(ToInt(0.0 / 0.0), 0);
}

TEST(TextArray, NumbersFromOne) {
  TextArray array;
  EXPECT_EQ(array.Count(), 0);
  TextArrayAppend(array, "a");
  TextArrayAppend(array, "b");
  EXPECT_EQ(array.Count(), 2);
  EXPECT_EQ(array.At(1).str(), "a");
  EXPECT_EQ(array.At(2).str(), "b");
  EXPECT_EQ(array.At(0).str(), "");
  EXPECT_EQ(array.At(3).str(), "");
  array.Clear();
  EXPECT_EQ(array.Count(), 0);
}

}  // namespace
