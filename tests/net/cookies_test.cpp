#include "net/cookies.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CookieMerge, ResultAndCookiesArgument) {
  struct Case {
    const char* cookies;
    const char* newCookies;
    const char* want;
  };
  const Case cases[] = {
      {"a=1; b=2", "b=3; c=4", "b=3; c=4; a=1"},
      {"a=1; b=2", "b=deleted", "a=1"},  // the old value goes with the deleted cookie
      {"a=1; a=2", "", "a=1"},           // of one name only the first old item survives
      {"a=1;", "c=3;", "c=3; a=1"},      // a final ";" adds no item
      {"a=1; ", " c=3; ", "c=3; a=1"},
      {"a=1", "c=3; c=3", "c=3; a=1"},         // exact repeats removed
      {"a=1", "c=3; c=4", "c=3; c=4; a=1"},    // new items sharing a name all stay
      {"SID=1", "sid=2", "sid=2; SID=1"},      // names are case-sensitive
      {"a =1", "a=2", "a=2"},                  // names are trimmed for comparison
      {"\xA1\xA1" "a=1", "a=2", "a=2"},        // the full-width space is a blank too
      {"flag", "flag=1", "flag=1"},
      {"x=deleted", "", ""},
      {"", "x=deleted; y=1", "y=1"},
      {"a=1;b=2", "b=3", "b=3; a=1;b=2"},      // no blank after ";": one item named a
      {"a=1;  b=2", "", "a=1;  b=2"},          // an item keeps a further blank
      {"a=1; ; b=2", "", "a=1; ; b=2"},        // an empty item passes through
      {"a; ; ; b", "", "a; ; b"},              // ... once: its name is the empty name
      {"", "a=1; ; ; ", "a=1"},                // an empty last item leaves no final "; "
      {"", "", ""},
      {"a=1", "", "a=1"},
      {"", "a=1", "a=1"},
      {"\xD6\xD0=\xCE\xC4", "\xD6\xD0=1", "\xD6\xD0=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cookies << " | " << c.newCookies);
    Text cookies(c.cookies);
    EXPECT_EQ(CookieMerge(cookies, c.newCookies).str(), c.want);
    EXPECT_EQ(cookies.str(), c.want);
  }
}

TEST(CookieMerge, SameVariableForBothArguments) {
  Text cookies("a=1; b=2; a=3");
  EXPECT_EQ(CookieMerge(cookies, cookies).str(), "a=1; b=2; a=3");
  EXPECT_EQ(cookies.str(), "a=1; b=2; a=3");
}

TEST(CookieMerge, ManyItemsKeepOrderAndRules) {
  // 10,000 old items, each name twice with new values for every other name.
  std::string old, fresh, want;
  for (int i = 0; i < 5000; ++i) {
    old += "k" + std::to_string(i) + "=old; k" + std::to_string(i) + "=again; ";
    if (i % 2 == 0) fresh += "k" + std::to_string(i) + "=new; ";
  }
  for (int i = 0; i < 5000; i += 2) want += "k" + std::to_string(i) + "=new; ";
  for (int i = 1; i < 5000; i += 2) want += "k" + std::to_string(i) + "=old; ";
  want.resize(want.size() - 2);
  Text cookies(old);
  EXPECT_EQ(CookieMerge(cookies, Text(fresh)).str(), want);
}

TEST(CookieName, BeforeFirstEqualsTrimmed) {
  struct Case {
    const char* item;
    const char* want;
  };
  const Case cases[] = {
      {"a=1", "a"},
      {" a =1=2", "a"},
      {"flag", "flag"},
      {" flag ", "flag"},
      {"=x", ""},
      {"", ""},
      {"\xA1\xA1sid\xA1\xA1=1", "sid"},
      {"\tsid=1", "\tsid"},  // a tab is not a blank
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(CookieName(c.item).str(), c.want);
  }
}

TEST(DistinctItems, FirstOccurrencesInOrder) {
  struct Case {
    const char* list;
    const char* separator;
    const char* want;
  };
  const Case cases[] = {
      {"a,b,a,c,b", ",", "a,b,c"},
      {"a; b; a", "; ", "a; b"},
      {"a,,b,,", ",", "a,,b"},  // one empty item kept, the trailing separator adds none
      {",a,", ",", ",a"},
      {"A,a", ",", "A,a"},     // byte for byte: case matters
      {"a ,a", ",", "a ,a"},   // and blanks too
      {"a,a", "", "a,a"},      // an empty separator keeps the list whole
      {"", ",", ""},
      {"\xD6\xD0,\xD6\xD0", ",", "\xD6\xD0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(DistinctItems(c.list, c.separator).str(), c.want);
  }
}

TEST(DistinctItems, TenThousandItems) {
  std::string list, want;
  for (int i = 0; i < 10000; ++i) list += std::to_string(i % 2500) + ";";
  for (int i = 0; i < 2500; ++i) want += std::to_string(i) + ";";
  want.pop_back();
  EXPECT_EQ(DistinctItems(Text(list), ";").str(), want);
}

}  // namespace
