// The expression language: each rule where the dialect differs from PCRE2's defaults, with the
// match list it must give.

#include <gtest/gtest.h>

#include "regex_test_support.h"

namespace {

struct Options {
  bool caseSensitive = false;
  bool multiline = true;
  bool global = true;
};
constexpr Options kDefaults{};
constexpr Options kCaseSensitive{.caseSensitive = true};
constexpr Options kSingleLine{.multiline = false};
constexpr Options kFirstOnly{.global = false};

struct DialectCase {
  const char8_t* pattern;
  const char8_t* subject;
  Options options;
  std::vector<std::u8string_view> want;
};

void ExpectMatches(const std::vector<DialectCase>& cases) {
  for (const DialectCase& c : cases) {
    SCOPED_TRACE(std::string(reinterpret_cast<const char*>(c.pattern)));
    RegexEngine engine;
    ASSERT_TRUE(engine.Search(G(c.pattern), G(c.subject), c.options.caseSensitive,
                              c.options.multiline, c.options.global));
    std::vector<std::string> want;
    for (const std::u8string_view piece : c.want) want.push_back(G(piece).str());
    EXPECT_EQ(MatchTexts(engine), want);
  }
}

TEST(RegexDialect, LinesDotAndAnchors) {
  ExpectMatches({
      {u8"a.c", u8"a\nc a\rc", kDefaults, {u8"a\rc"}},       // dot stops only at a line feed
      {u8"^b", u8"a\nb", kDefaults, {u8"b"}},                // multiline is on by default
      {u8"^b", u8"a\nb", kSingleLine, {}},
      {u8"^b", u8"a\rb", kDefaults, {}},                     // only a line feed ends a line
      {u8"a$", u8"a\nb", kDefaults, {u8"a"}},
      {u8"a$", u8"a\n", kSingleLine, {}},                    // $ is the very end, not before \n
      {u8"a$", u8"ba", kSingleLine, {u8"a"}},
      {u8"^", u8"x\ny\n", kDefaults, {u8"", u8"", u8""}},
  });
}

TEST(RegexDialect, ShorthandClassesStayAscii) {
  ExpectMatches({
      {u8R"(\w+)", u8"é_a1ж", kDefaults, {u8"_a1"}},
      {u8R"(\d+)", u8"１２٣3", kDefaults, {u8"3"}},               // full-width and Arabic digits
      {u8R"(\s)", u8"a\u3000b\u00A0c d\ve", kDefaults, {u8" ", u8"\v"}},
      {u8R"(\W)", u8"aé_", kDefaults, {u8"é"}},
      {u8R"(\bb)", u8"жb xb b", kDefaults, {u8"b", u8"b"}},      // ж is no word character
      {u8R"(\Bb)", u8"жb xb b", kDefaults, {u8"b"}},
      // The same sets inside classes, where PCRE2_UCP would widen them as well.
      {u8R"([\w]+)", u8"éa_1ж", kDefaults, {u8"a_1"}},
      {u8R"([^\w]+)", u8"éa_1ж", kDefaults, {u8"é", u8"ж"}},
      {u8R"([\d]+)", u8"１2", kDefaults, {u8"2"}},
      {u8R"([\D]+)", u8"ab12é", kDefaults, {u8"ab", u8"é"}},
      {u8R"([\s]+)", u8"a\u3000 b", kDefaults, {u8" "}},
      {u8R"([\S]+)", u8"a\u3000 b", kDefaults, {u8"a\u3000", u8"b"}},
      // Ignoring case must not let k and s into \W through the Kelvin sign and long s.
      {u8R"([\W]+)", u8"ks !?kS", kDefaults, {u8" !?"}},
      {u8R"([\W]+)", u8"ks !?kS", kCaseSensitive, {u8" !?"}},
      // A hyphen beside a class escape is an ordinary member, as in the charset pattern.
      {u8R"([-\w]+)", u8"utf-8;x", kDefaults, {u8"utf-8", u8"x"}},
      {u8R"([\w-]+)", u8"utf-8;x", kDefaults, {u8"utf-8", u8"x"}},
      {u8R"([\d-z]+)", u8"1-z9y", kDefaults, {u8"1-z9"}},
      {u8R"([a-c-e]+)", u8"b-ed", kDefaults, {u8"b-e"}},
  });
}

TEST(RegexDialect, CaseFoldingBeyondAscii) {
  ExpectMatches({
      {u8"ABC", u8"xabc", kDefaults, {u8"abc"}},
      {u8"ABC", u8"xabc", kCaseSensitive, {}},
      {u8"αβγ", u8"ΑΒΓ", kDefaults, {u8"ΑΒΓ"}},
      {u8"привет", u8"ПРИВЕТ", kDefaults, {u8"ПРИВЕТ"}},
      {u8"ａｂｃ", u8"ＡＢＣ", kDefaults, {u8"ＡＢＣ"}},
      {u8"[а-я]+", u8"ЖЕЛТЫЙ", kDefaults, {u8"ЖЕЛТЫЙ"}},
      {u8"αβγ", u8"ΑΒΓ", kCaseSensitive, {}},
      // Folding and the ASCII shorthands together: é and Ж stay outside \w however case goes.
      {u8R"(\w+)", u8"ÉaЖ", kDefaults, {u8"a"}},
  });
}

TEST(RegexDialect, Escapes) {
  ExpectMatches({
      {u8R"(\u4E2D)", u8"中文", kDefaults, {u8"中"}},
      {u8R"(\x41\x62)", u8"Ab", kCaseSensitive, {u8"Ab"}},
      {u8R"([\u0430-\u044F]+)", u8"xабв", kCaseSensitive, {u8"абв"}},
      {u8R"(\x4g)", u8"x4g", kDefaults, {u8"x4g"}},              // \x without two hex digits
      {u8R"(\u12)", u8"u12", kDefaults, {u8"u12"}},
      {u8R"(\v)", u8"\n\v", kDefaults, {u8"\v"}},                // a vertical tab, not a class
      {u8R"(\cJ)", u8"a\nb", kDefaults, {u8"\n"}},
      {u8R"(\A\z\p\k\h)", u8"Azpkh", kCaseSensitive, {u8"Azpkh"}},  // no meaning: the letter
      {u8R"([\b])", u8"a\bb", kDefaults, {u8"\b"}},              // backspace inside a class
      {u8R"([[:a]+)", u8"x[:a]", kDefaults, {u8"[:a"}},          // no POSIX classes
      {u8"a{,2}", u8"a{,2}", kDefaults, {u8"a{,2}"}},            // not a quantifier
      {u8"x{2}", u8"xxx", kDefaults, {u8"xx"}},
  });
}

TEST(RegexDialect, ClassesGroupsAndBackreferences) {
  ExpectMatches({
      {u8"a[]", u8"a", kDefaults, {}},                 // [] matches nothing
      {u8"a[^]b", u8"a\nb", kDefaults, {u8"a\nb"}},    // [^] matches anything
      {u8"a[]?b", u8"ab", kDefaults, {u8"ab"}},        // nothing, zero times
      {u8"a[]*", u8"ba", kDefaults, {u8"a"}},
      {u8"a[^]*", u8"a\nb", kDefaults, {u8"a\nb"}},
      {u8R"((a)?b\1)", u8"b", kDefaults, {u8"b"}},     // unset group: empty backreference
      {u8R"((a)\1)", u8"aA", kDefaults, {u8"aA"}},
      // Backreferences fold beyond ASCII as literals do, and only with case ignored.
      {u8R"((п)\1)", u8"пП", kDefaults, {u8"пП"}},
      {u8R"((σ)\1)", u8"σΣ σς", kDefaults, {u8"σΣ", u8"σς"}},
      {u8R"((ａ)\1)", u8"ａＡ", kDefaults, {u8"ａＡ"}},
      {u8R"((п)\1)", u8"пП", kCaseSensitive, {}},
      {u8"a(?=b)", u8"ac ab", kDefaults, {u8"a"}},
      {u8"a(?!b).", u8"ab ac", kDefaults, {u8"ac"}},
      {u8"(?<=x)a", u8"ya xa", kDefaults, {u8"a"}},
      {u8"<.+?>", u8"<a><b>", kDefaults, {u8"<a>", u8"<b>"}},
      {u8"<.+>", u8"<a><b>", kDefaults, {u8"<a><b>"}},
      {u8"(?:ab)+", u8"ababa", kDefaults, {u8"abab"}},
  });
}

TEST(RegexDialect, GlobalSearchResumesAfterEachMatch) {
  ExpectMatches({
      {u8"b", u8"abcb", kDefaults, {u8"b", u8"b"}},
      {u8"b", u8"abcb", kFirstOnly, {u8"b"}},
      {u8"aa", u8"aaaaa", kDefaults, {u8"aa", u8"aa"}},
      // An empty match moves the next search one code unit on, where anything may match.
      {u8"a*", u8"baa", kDefaults, {u8"", u8"aa", u8""}},
      {u8"x*|b", u8"ab", kDefaults, {u8"", u8"", u8""}},
      {u8"", u8"中a", kDefaults, {u8"", u8"", u8""}},
      {u8"a*", u8"", kDefaults, {u8""}},
  });
}

TEST(RegexDialect, ConstructsOutsideTheDialectAreRejected) {
  for (const char* pattern : {"(", "a)", "[a", "a**", "a*+", "a++", "a?+", "a*??", "a{2}{3}",
                              "(?i)a", "(?<name>a)", "(?>a)", "(*UTF)a", "(?#x)a", "\\"}) {
    SCOPED_TRACE(pattern);
    RegexEngine engine;
    EXPECT_FALSE(engine.Search(pattern, "a"));
    EXPECT_EQ(engine.MatchCount(), 0);
  }
  for (const char* pattern : {"a*?", "a+?b", "a{1,2}?", "(?:a)", "(?=a)", "(?!b)a", "(?<!b)a"}) {
    SCOPED_TRACE(pattern);
    RegexEngine engine;
    EXPECT_TRUE(engine.Search(pattern, "a"));
  }
}

}  // namespace
