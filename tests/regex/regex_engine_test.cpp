// The engine's operations: counts, match and group texts, byte positions, replacement, the
// placeholder, failures, copies and the bounds on runaway searches.

#include <gtest/gtest.h>

#include <string>

#include "regex_test_support.h"

namespace {

// Before any Search the engine holds no pattern and no matches, so every getter gives empty text
// or zero. A search over an empty subject still returns true and records its pattern: true means
// the pattern compiled and the search ran, not that something matched.
TEST(RegexEngine, EmptyBeforeAnySearchAndOverAnEmptySubject) {
  RegexEngine engine;
  EXPECT_EQ(engine.GetPattern(), Text());
  EXPECT_EQ(engine.ReplaceMatches("x"), Text());
  EXPECT_EQ(engine.MatchCount(), 0);
  EXPECT_EQ(engine.SubmatchCount(), 0);
  // The position starts at 7, not -1, so the test can see that MatchText writes -1 for a match
  // index that does not exist.
  int position = 7;
  EXPECT_EQ(engine.MatchText(1, &position), Text());
  EXPECT_EQ(position, -1);

  ASSERT_TRUE(engine.Search("a(b)", ""));
  EXPECT_EQ(engine.MatchCount(), 0);
  EXPECT_EQ(engine.MatchText(1), Text());
  EXPECT_EQ(engine.SubmatchText(1, 1), Text());
  EXPECT_EQ(engine.SubmatchCount(), 0);
  EXPECT_EQ(engine.GetPattern(), Text("a(b)"));
}

// Match and group indices are both 1-based. With two matches only 1 and 2 give text, and with one
// group only group 1 does; 0, negatives and indices past the end give empty text rather than
// failing.
TEST(RegexEngine, MatchesGroupsAndIndicesOutOfRange) {
  RegexEngine engine;
  ASSERT_TRUE(engine.Search("a(b)?c", "ac abc"));
  EXPECT_EQ(engine.MatchCount(), 2);
  EXPECT_EQ(engine.SubmatchCount(), 1);
  EXPECT_EQ(engine.MatchText(1), Text("ac"));
  EXPECT_EQ(engine.MatchText(2), Text("abc"));
  EXPECT_EQ(engine.SubmatchText(1, 1), Text());  // the group took no part
  EXPECT_EQ(engine.SubmatchText(2, 1), Text("b"));
  for (const int index : {0, -1, 3}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(engine.MatchText(index), Text());
    EXPECT_EQ(engine.SubmatchText(index, 1), Text());
  }
  for (const int group : {0, -1, 2}) {
    SCOPED_TRACE(group);
    EXPECT_EQ(engine.SubmatchText(2, group), Text());
  }
}

// Only capturing groups count, so "(a)(?:b)(c)?" gives 2 even though (c) took no part. A later
// search with no match drops the count to 0, although that pattern also has two groups.
TEST(RegexEngine, SubmatchCountIsThatOfThePatternOnceSomethingMatched) {
  RegexEngine engine;
  ASSERT_TRUE(engine.Search("(a)(?:b)(c)?", "ab"));
  EXPECT_EQ(engine.SubmatchCount(), 2);
  ASSERT_TRUE(engine.Search("(a)(b)", "xyz"));
  EXPECT_EQ(engine.SubmatchCount(), 0);
}

TEST(RegexEngine, FindsTheDeclaredCharset) {
  struct Case {
    const char* head;
    const char* want;
  };
  const Case cases[] = {
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />", "utf-8"},
      {"<head><meta charset=\"GBK\"><title>x</title>", "GBK"},
      {"<META CHARSET=gb2312>", "gb2312"},
      {"<meta name=a>\n<meta charset='big5'>", "big5"},
      {"<title>charset=utf-8</title>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    RegexEngine engine;
    // The lazy ".+?" stops at the first "charset=", "[^\w]?" skips at most one quote, and the
    // hyphen beside \w is literal, so "utf-8" is captured whole. Case is ignored by default, so
    // the upper-case META line matches. The last case has no "<meta", so there are no matches and
    // group 1 of match 1 is empty.
    ASSERT_TRUE(engine.Search("<meta.+?charset=[^\\w]?([-\\w]+)", c.head));
    EXPECT_EQ(engine.SubmatchText(1, 1), Text(c.want));
  }
}

TEST(RegexEngine, ReplacementReferences) {
  struct Case {
    const char8_t* pattern;
    const char8_t* subject;
    const char8_t* replacement;
    bool global;
    const char8_t* want;
  };
  // "$01|$10" with one group: "$01" names group 1 and gives "b", while "$10" has no group 10, so
  // it reads as "$1" followed by the text "0", giving "b0". The ten-group case makes "$10" group
  // 10 ("j"). "x*" over "ab" matches empty at bytes 0, 1 and 2, so "-" lands around each letter.
  const Case cases[] = {
      {u8"b", u8"abcb", u8"X", true, u8"aXcX"},
      {u8"b", u8"abcb", u8"X", false, u8"aXcb"},
      {u8"b", u8"abcb", u8"", true, u8"ac"},
      {u8R"((\w+) (\w+))", u8"john smith", u8"$2, $1", true, u8"smith, john"},
      {u8"b", u8"abc", u8"[$`|$&|$']", true, u8"a[a|b|c]c"},
      {u8"b", u8"abc", u8"$$", true, u8"a$c"},
      {u8"b", u8"abc", u8"$", true, u8"a$c"},
      {u8"b", u8"abc", u8"$x$", true, u8"a$x$c"},
      // $0, $00 and groups the pattern lacks stay as written.
      {u8"(b)", u8"abc", u8"$0$00$2", true, u8"a$0$00$2c"},
      // Two digits when that group exists, else one digit and the other as text.
      {u8"(b)", u8"abc", u8"$01|$10", true, u8"ab|b0c"},
      {u8"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", u8"abcdefghij", u8"$10$1", true, u8"ja"},
      {u8"(x)?b", u8"abc", u8"[$1]", true, u8"a[]c"},
      {u8"x*", u8"ab", u8"-", true, u8"-a-b-"},
      {u8"中", u8"中文中", u8"「$&」", true, u8"「中」文「中」"},
      {u8"c", u8"abc", u8"", true, u8"ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(reinterpret_cast<const char*>(c.pattern)) + " / " +
                 reinterpret_cast<const char*>(c.replacement));
    RegexEngine engine;
    // Case is ignored and multiline is on; only the global flag varies, and it decides whether
    // every match or only the first is replaced.
    ASSERT_TRUE(engine.Search(G(c.pattern), G(c.subject), false, true, c.global));
    EXPECT_EQ(engine.ReplaceMatches(G(c.replacement)), G(c.want));
  }
}

TEST(RegexEngine, ReplacementWithoutMatchesGivesTheSubject) {
  RegexEngine engine;
  ASSERT_TRUE(engine.Search("z", G(u8"中文")));
  // With no matches, the replacement gives back the whole subject. A search that failed gives
  // empty text instead.
  EXPECT_EQ(engine.ReplaceMatches("x"), G(u8"中文"));
}

TEST(RegexEngine, BytePositionsOfMatchesAndGroups) {
  struct Case {
    const char* pattern;
    std::string_view subject;
    int matchIndex;
    int groupIndex;  // 0: the whole match
    const char* wantText;
    int wantPosition;
  };
  // Positions are 0-based byte offsets into the subject, not UTF-16 units. In "a\xD6\xD0b" the b
  // follows one byte and a two-byte character, so it is at 3. The four bytes that become a
  // surrogate pair put b at 4. Each invalid byte counts as one byte. "$" reports the end of the
  // subject, 3. A group captured by a lookbehind can start before its match, here at 1. Every
  // missing match or group gives -1.
  const Case cases[] = {
      {"b", "abcb", 2, 0, "b", 3},
      {"b", "a\xD6\xD0" "b", 1, 0, "b", 3},                  // after a two-byte character
      {"b", "\x94\x39\xFC\x36" "b", 1, 0, "b", 4},           // after a surrogate pair
      {"b", "\xFF" "b", 1, 0, "b", 1},                       // after an invalid byte
      {"b", "\x81\x7F" "b", 1, 0, "b", 2},                   // lead byte, then DEL
      {"b", "\x81\x30\x20" "b", 1, 0, "b", 3},               // broken four-byte sequence
      {"$", "b\x81\x30", 1, 0, "", 3},                       // cut short at the end
      {"a(b)", "\xD6\xD0" "ab", 1, 1, "b", 3},
      {"(?<=(\xD6\xD0))a", "x\xD6\xD0" "a", 1, 1, "\xD6\xD0", 1},  // group before the match
      {"a(x)?", "\xD6\xD0" "a", 1, 1, "", -1},               // group took no part
      {"a", "a", 2, 0, "", -1},                              // no such match
      {"a", "a", 1, 1, "", -1},                              // no such group
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " in " + std::string(c.subject));
    RegexEngine engine;
    ASSERT_TRUE(engine.Search(c.pattern, Text(c.subject)));
    // The position starts at 99 so the -1 cases prove it was overwritten.
    int position = 99;
    const Text text = c.groupIndex == 0 ? engine.MatchText(c.matchIndex, &position)
                                        : engine.SubmatchText(c.matchIndex, c.groupIndex,
                                                              &position);
    EXPECT_EQ(text, Text(c.wantText));
    EXPECT_EQ(position, c.wantPosition);
  }
}

TEST(RegexEngine, EveryPositionOfALongGlobalSearch) {
  std::string subject;
  for (int i = 0; i < 2000; ++i) subject += i % 3 == 0 ? "\xD6\xD0x" : "ax";
  RegexEngine engine;
  ASSERT_TRUE(engine.Search("x", Text(subject)));
  ASSERT_EQ(engine.MatchCount(), 2000);
  int expected = 0;
  for (int index = 1; index <= 2000; ++index) {
    // Each match index's block is "\xD6\xD0x" (three bytes) when (index-1)%3 is 0, else "ax" (two
    // bytes), and the x is that block's last byte. Trace: index 1 gives 0+2=2 and then steps to 3;
    // index 2 gives 4 and steps to 5; index 3 gives 6; index 4 gives 7+2=9.
    expected += (index - 1) % 3 == 0 ? 2 : 1;
    int position = -1;
    engine.MatchText(index, &position);
    ASSERT_EQ(position, expected) << index;
    ++expected;
  }
}

TEST(RegexEngine, QuotePlaceholder) {
  const Text pattern = "#\xD2\xFD\xBA\xC5(.*?)#\xD2\xFD\xBA\xC5";  // #引号(.*?)#引号
  RegexEngine engine;
  // With the flag, each placeholder in the pattern becomes a double quote before compiling, and
  // GetPattern reports the rewritten pattern. The lazy ".*?" then yields one match per quoted
  // word.
  ASSERT_TRUE(engine.Search(pattern, "say \"hi\" and \"bye\"", false, true, true,
                            /*quotePlaceholder=*/true));
  EXPECT_EQ(engine.GetPattern(), Text("\"(.*?)\""));
  EXPECT_EQ(MatchTexts(engine), (std::vector<std::string>{"\"hi\"", "\"bye\""}));
  EXPECT_EQ(engine.SubmatchText(2, 1), Text("bye"));

  ASSERT_TRUE(engine.Search(pattern, "say \"hi\""));  // without the flag: taken literally
  EXPECT_EQ(engine.GetPattern(), pattern);
  EXPECT_EQ(engine.MatchCount(), 0);
}

// A pattern that fails to compile wipes the earlier results, including the pattern. ReplaceMatches
// then gives empty text rather than the subject.
TEST(RegexEngine, FailedSearchLeavesNothingBehind) {
  RegexEngine engine;
  ASSERT_TRUE(engine.Search("b", "abc"));
  ASSERT_EQ(engine.MatchCount(), 1);
  EXPECT_FALSE(engine.Search("(", "abc"));
  EXPECT_EQ(engine.MatchCount(), 0);
  EXPECT_EQ(engine.SubmatchCount(), 0);
  EXPECT_EQ(engine.MatchText(1), Text());
  EXPECT_EQ(engine.GetPattern(), Text());
  EXPECT_EQ(engine.ReplaceMatches("x"), Text());
}

// A copy answers from the original's results. Searching with the copy replaces only the copy's
// results, and the original keeps its two matches and its pattern. Assignment behaves the same
// way: "$1$1" doubles each b in "abcb".
TEST(RegexEngine, CopiesShareResultsUntilOneSearchesAgain) {
  RegexEngine original;
  ASSERT_TRUE(original.Search("(b)", "abcb"));
  RegexEngine copy(original);
  EXPECT_EQ(copy.MatchCount(), 2);
  int position = -1;
  EXPECT_EQ(copy.SubmatchText(2, 1, &position), Text("b"));
  EXPECT_EQ(position, 3);

  ASSERT_TRUE(copy.Search("c", "abcb"));
  EXPECT_EQ(copy.MatchCount(), 1);
  EXPECT_EQ(original.MatchCount(), 2);
  EXPECT_EQ(original.GetPattern(), Text("(b)"));

  RegexEngine assigned;
  assigned = original;
  EXPECT_EQ(assigned.ReplaceMatches("$1$1"), Text("abbcbb"));
}

TEST(RegexEngine, RunawayBacktrackingEndsAsAFailedSearch) {
  struct Case {
    const char* pattern;
    std::string subject;
  };
  const Case cases[] = {
      // Exponential at one start position: the match limit ends it.
      {"(a+)+!", std::string(5000, 'a') + "x!"},
      // A little under the limit at every start position of a long subject: the time budget.
      {"(?:a|a){1,10}!", std::string(1 << 20, 'a') + "x!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    RegexEngine engine;
    // The earlier successful search shows that a search stopped by its bounds also clears old
    // results, just as a compile failure does.
    ASSERT_TRUE(engine.Search("a", "a"));
    EXPECT_FALSE(engine.Search(c.pattern, Text(c.subject)));
    EXPECT_EQ(engine.MatchCount(), 0);
  }
}

TEST(RegexEngine, DeepBacktrackingOverALongSubjectStillMatches) {
  // Each repetition of the group leaves a backtracking point; the JIT's default stack is
  // too small for this subject.
  const std::string subject = std::string(200000, 'a') + "b";
  RegexEngine engine;
  ASSERT_TRUE(engine.Search("(a|c)*b", Text(subject)));
  ASSERT_EQ(engine.MatchCount(), 1);
  // One match covers all 200000 a's plus the b, so its text is 200001 bytes long.
  EXPECT_EQ(engine.MatchText(1).size(), 200001);
}

}  // namespace
