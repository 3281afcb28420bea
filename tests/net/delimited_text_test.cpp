#include "net/delimited_text.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct Case {
  const char* text;
  const char* delimiter;
  int start;
  bool ignoreCase;
  const char* want;
};

TEST(TextRightOf, StartPositionsCaseAndCharacterBoundaries) {
  const Case cases[] = {
      {"a;b;c", ";", 0, false, "c"},  // the last occurrence by default
      {"a;b;c", ";", 1, false, "c"},
      {"a;b;c", ";", 2, false, "b;c"},  // only the first 3 bytes are searched
      {"a;b;c", ";", 4, false, ""},
      {"a;b;c", ";", INT_MAX, false, ""},
      {"a;b;c", ";", -1, false, "b;c"},  // negative: forwards from -start
      {"a;b;c", ";", -3, false, "c"},
      {"a;b;c", ";", -5, false, ""},
      {"a;b;c", ";", INT_MIN, false, ""},
      {"Name: Value", "name: ", 0, false, ""},
      {"Name: Value", "name: ", 0, true, "Value"},
      {"a;b;", ";", 0, false, ""},  // delimiter at the very end
      {"abc", "x", 0, false, ""},
      {"", ";", 0, false, ""},
      {"\xD6\xD0\xD0\xC4x", "\xD0\xD0", 0, false, ""},  // straddles two characters
      {"\xD6\xD0=\xD0\xC4", "=", 0, false, "\xD0\xC4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " | " << c.delimiter << " | " << c.start);
    EXPECT_EQ(TextRightOf(c.text, c.delimiter, c.start, c.ignoreCase).str(), c.want);
  }
}

TEST(TextLeftOf, StartPositionsCaseAndCharacterBoundaries) {
  const Case cases[] = {
      {"a;b;c", ";", 0, false, "a"},  // the first occurrence by default
      {"a;b;c", ";", 1, false, "a"},
      {"a;b;c", ";", 3, false, "a;b"},
      {"a;b;c", ";", 5, false, ""},
      {"a;b;c", ";", INT_MAX, false, ""},
      {"a;b;c", ";", -1, false, "a;b"},  // the last occurrence in the whole text
      {"a;b;c", ";", -2, false, "a"},    // the last within the first 3 bytes
      {"a;b;c", ";", -4, false, ""},
      {"a;b;c", ";", INT_MIN, false, ""},
      {"Set-Cookie: a=1", ": ", 0, false, "Set-Cookie"},
      {"X: y", "x", 0, false, ""},
      {"X: y", "x", 0, true, ""},  // found at position 1: nothing before it
      {"aXb", "x", 0, true, "a"},
      {"\xD6\xD0\xD0\xC4", "\xD0\xD0", 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " | " << c.delimiter << " | " << c.start);
    EXPECT_EQ(TextLeftOf(c.text, c.delimiter, c.start, c.ignoreCase).str(), c.want);
  }
}

TEST(TextBetween, DelimitersStartAndQuotePlaceholder) {
  struct BetweenCase {
    const char* text;
    const char* left;
    const char* right;
    int start;
    bool ignoreCase;
    const char* want;
  };
  const char* quote = "#\xD2\xFD\xBA\xC5";  // the placeholder for a double quote
  const BetweenCase cases[] = {
      {"Set-Cookie: a=1; path=/", "Set-Cookie:", ";", 0, false, " a=1"},
      {"[a][b]", "[", "]", 0, false, "a"},
      {"[a][b]", "[", "]", 1, false, "a"},
      {"[a][b]", "[", "]", 2, false, "b"},
      {"[a][b]", "[", "]", INT_MIN, false, "a"},
      {"[a][b]", "[", "]", INT_MAX, false, ""},
      {"[]x]", "[", "]", 0, false, ""},  // right follows left directly
      {"[a", "[", "]", 0, false, ""},
      {"a]", "[", "]", 0, false, ""},
      {"a[", "[", "]", 0, false, ""},   // nothing after the left delimiter
      {"]a[", "[", "]", 0, false, ""},  // the right one must come after the left
      {"<B>x</b>", "<b>", "</B>", 0, true, "x"},
      {"<B>x</b>", "<b>", "</B>", 0, false, ""},
      {"href=\"page.html\" x", "href=#\xD2\xFD\xBA\xC5", quote, 0, false, "page.html"},
      {"\xD6\xD0[\xCE\xC4]", "[", "]", 0, false, "\xCE\xC4"},
  };
  for (const BetweenCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " | " << c.left << " | " << c.right);
    EXPECT_EQ(TextBetween(c.text, c.left, c.right, c.start, c.ignoreCase).str(), c.want);
  }
}

}  // namespace
