#include "html/render/html_markdown.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Markdown(const std::string& article, const char* base = "http://example.test/a/b/page.html?q=1") {
  return PageMarkdown("<html><head><title>t</title></head><body><div id=artContent>" + article + "</div></body></html>",
                      "#artContent", base);
}

TEST(HtmlMarkdown, ArticleWithListsTableLinksImagesAndHiddenParts) {
  const std::string article =
      "<h2>Heading <em>one</em></h2>"
      "<p>First <strong>bold</strong> and <a href='../x.html#top'>a link</a>.<br>Next line "
      "<code>a*b</code><span hidden>secret</span><span style='display: none'>gone</span></p>"
      "<ul><li>one<ul><li>inner <i>two</i></li></ul></li><li>three</li></ul>"
      "<ol start=3><li>third</li><li>fourth</li></ol>"
      "<table><tr><th>Name</th><th>Note</th></tr>"
      "<tr><td>a|b</td><td>line<br>break</td></tr><tr><td>only</td></tr></table>"
      "<p><img src='/img/p.png' alt='a picture'> <img src='x.png' hidden alt='no'></p>"
      "<script>var hidden = 1;</script><style>.ad { display: none }</style><template>t</template>"
      "<p class=ad>advert</p><p style='visibility: hidden'>invisible</p>"
      "<pre>keep   *this*\n  as is</pre>"
      "<blockquote>quoted</blockquote>";
  const std::string want =
      "## Heading *one*\n"
      "\n"
      "First **bold** and [a link](http://example.test/a/x.html#top).\\\n"
      "Next line `a*b`\n"
      "\n"
      "- one\n"
      "  - inner *two*\n"
      "- three\n"
      "\n"
      "3. third\n"
      "4. fourth\n"
      "\n"
      "| Name | Note |\n"
      "| --- | --- |\n"
      "| a\\|b | line<br>break |\n"
      "| only |\n"
      "\n"
      "![a picture](http://example.test/img/p.png)\n"
      "\n"
      "```\n"
      "keep   *this*\n"
      "  as is\n"
      "```\n"
      "\n"
      "> quoted\n";
  EXPECT_EQ(Markdown(article), want);
}

TEST(HtmlMarkdown, EscapesAndBreaks) {
  struct Case { const char* html; const char* want; };
  const Case cases[] = {
      {"<p>a*b_c [d] `e` \\ &lt;f&gt;</p>", "a\\*b\\_c \\[d\\] \\`e\\` \\\\ \\<f\\>\n"},
      {"<p># not a heading</p>", "\\# not a heading\n"},
      {"<p>- not a list</p><p>2. not a list</p>", "\\- not a list\n\n2\\. not a list\n"},
      {"<p>  spaced \n  out  </p>", "spaced out\n"},
      {"<em> </em><p><b></b>x</p>", "x\n"},
      {"<p>a<br></p><p>b<br><br>c<br>d</p>", "a\n\nb\n\nc\\\nd\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(Markdown(c.html), c.want);
  }
}

// Numbers and shapes a page controls: a list start beyond any machine word is brought into
// Markdown's nine digits; a wide first row beside many one-cell rows writes each row's own cells
// (a pipe table fills short rows itself), so the output grows with the table, not its square.
TEST(HtmlMarkdown, HostileNumbersAndShapesStayBounded) {
  EXPECT_EQ(Markdown("<ol start=9223372036854775807><li>a<li>b</ol>"), "999999999. a\n999999999. b\n");
  EXPECT_EQ(Markdown("<ol start=-5><li>a</ol>"), "0. a\n");
  EXPECT_EQ(Markdown("<ol start=' 7x'><li>a</ol>"), "7. a\n");
  std::string wide = "<table><tr>";
  for (int i = 0; i < 2000; ++i) wide += "<td>h</td>";
  wide += "</tr>";
  for (int i = 0; i < 2000; ++i) wide += "<tr><td>b</td></tr>";
  const std::string markdown = Markdown(wide + "</table>");
  EXPECT_LT(markdown.size(), 40'000u);
  EXPECT_NE(markdown.find("\n| b |\n| b |\n"), std::string::npos);
}

TEST(HtmlMarkdown, DeepNestingIsSafe) {
  std::string deep;
  for (int i = 0; i < 30000; ++i) deep += "<em><div>";
  deep += "x";
  const std::string markdown = Markdown(deep);
  EXPECT_NE(markdown.find('x'), std::string::npos);
  EXPECT_LT(markdown.size(), 1000u);
}

TEST(ResolveUrl, References) {
  struct Case { const char* href; const char* want; };
  const char* base = "https://h.test:8443/a/b/c.html?q#f";
  const Case cases[] = {
      {"http://other.test/x", "http://other.test/x"},
      {"mailto:me@h.test", "mailto:me@h.test"},
      {"//cdn.test/i.png", "https://cdn.test/i.png"},
      {"/root.png", "https://h.test:8443/root.png"},
      {"d.png", "https://h.test:8443/a/b/d.png"},
      {"../../../up.png", "https://h.test:8443/up.png"},
      {"./e/./f/../g.html?x#y", "https://h.test:8443/a/b/e/g.html?x#y"},
      {"?page=2", "https://h.test:8443/a/b/c.html?page=2"},
      {"#note", "https://h.test:8443/a/b/c.html?q#note"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.href);
    EXPECT_EQ(ResolveUrl(base, c.href), c.want);
  }
  EXPECT_EQ(ResolveUrl("", "a.png"), "a.png");
}

}  // namespace
