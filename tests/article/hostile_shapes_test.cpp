// The shapes of bench/hostile_scaling_bench.cpp, small, through the article path: what each gives
// (the benchmark checks how time and memory grow with them). Each shape is built with the part
// that matters last, so a stage that gave up early would show in the text.
#include <gtest/gtest.h>

#include <string>

#include "article/article_fetch.h"
#include "html/render/html_markdown.h"
#include "tests/html/repeat.h"

namespace {

// Sizes every shape. The markdown test's bounds also follow from it: kCount + 1 to kCount + 3
// lines, and fewer than 40 bytes per row.
constexpr int kCount = 3000;

// The body goes inside the div that the "#artContent" selector picks out, and the style goes into
// the page's only style element.
std::string Page(const std::string& style, const std::string& body) {
  return "<!DOCTYPE html><title>t</title><style>" + style + "</style><div id=artContent>" + body +
         "</div>";
}

// For example, Numbered("c", 3, " ") gives "c0 c1 c2 ", and a count of 0 gives an empty string.
std::string Numbered(const std::string& prefix, int count, const std::string& between) {
  std::string out;
  for (int i = 0; i < count; ++i) out += prefix + std::to_string(i) + between;
  return out;
}

TEST(HostileShapes, EachGivesWhatTheStandardsSay) {
  // The substring rule looks for 200 a's followed by a b. That occurs only in the last paragraph's
  // value, so the other kCount / 10 = 300 paragraphs stay, joined by blank lines.
  const std::string longValue(400, 'a');
  struct Case {
    const char* name;
    std::string page;
    std::string selector;
    std::string text;
  } cases[] = {
      {"unclosed url( in one declaration: the declaration is dropped",
       Page(".x{display:none;display:" + Repeat("url(\"x\" ", kCount) + "}", "<p class=x>a</p>"), "#artContent", ""},
      {"many classes, the one that matters last",
       Page(".a.zz{display:none}", "<p class='a " + Numbered("c", kCount, " ") + "zz'>a</p><p>b</p>"),
       "#artContent", "b"},
      {"a long selector list", Page(Repeat("q,", kCount) + "p{display:none}", "<p>a</p>b"), "#artContent", "b"},
      {":not() with a long list",
       Page("p:not(" + Numbered(".c", kCount, ",") + ".last){display:none}", "<p class=last>a</p><p>b</p>"),
       "#artContent", "a"},
      {"rules that are dropped",
       Page(Repeat("p::before{display:none} q:has(a){display:none} ", kCount), "<p>a</p>"), "#artContent", "a"},
      {"many attributes, a rule for the last",
       Page("[a" + std::to_string(kCount - 1) + "]{display:none}",
            "<p" + Numbered(" a", kCount, "=x") + ">a</p><p>b</p>"),
       "#artContent", "b"},
      {"distinct element names", Page("", Numbered("<x", kCount, ">") + "a"), "#artContent", "a"},
      {"attributes merged into <html>",
       "<html" + Numbered(" a", kCount, "") + ">" +
           Page("html[b1] .x{display:none}", Numbered("<html b", kCount, ">") + "<p class=x>a</p>b"),
       "#artContent", "b"},
      {"substring selectors against long values",
       Page("[x*=\"" + std::string(200, 'a') + "b\"]{display:none}",
            Repeat("<p x=\"" + longValue + "\">a</p>", kCount / 10) + "<p x=\"" + longValue + "b\">b</p>"),
       "#artContent", Repeat("a\n\n", kCount / 10 - 1) + "a"},
      {"stray end tags", Page("", Repeat("</x>", kCount) + "a"), "#artContent", "a"},
      {":has() over nested elements", Page("", Repeat("<div>", kCount) + "<h1>x</h1>"), "div:has(h1)", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must find its article without the page being cut or the work being marked too
    // complex, and the text must be exactly what is expected.
    const ArticleContent article = ReadArticleUtf8(c.page, c.selector);
    ASSERT_TRUE(article.hasArticle);
    EXPECT_FALSE(article.pageCut);
    EXPECT_FALSE(article.tooComplex);
    EXPECT_EQ(article.text, c.text);
  }
}

// One row kCount cells wide, then kCount rows of one cell each.
TEST(HostileShapes, MarkdownTableOfAWideRowThenNarrowRows) {
  const std::string page = Page("", "<table><tr>" + Repeat("<td>a</td>", kCount) + "</tr>" +
                                        Repeat("<tr><td>b</td></tr>", kCount) + "</table>");
  const std::string markdown = PageMarkdown(page, "#artContent", "");
  // The header row at full width, then one line per narrow row.
  size_t lines = 0;
  for (const char c : markdown) lines += c == '\n' ? 1 : 0;
  EXPECT_GE(lines, static_cast<size_t>(kCount + 1));
  EXPECT_LE(lines, static_cast<size_t>(kCount + 3));
  // The output stays under 120000 bytes, far less than kCount narrow rows would take if each were
  // padded to the wide row's 3000 columns.
  EXPECT_LT(markdown.size(), static_cast<size_t>(kCount) * 40);
}

}  // namespace
