#include "html/render/html_markdown.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "html/html_selector.h"
#include "tests/html/markdown_render_check.h"

extern "C" {
int cmark_utf8proc_is_punctuation(int32_t codePoint);
int cmark_utf8proc_is_space(int32_t codePoint);
}

namespace {

// The article's Markdown; every page is also checked by rendering that Markdown with cmark-gfm,
// whose text must read as the article's own rendered text (but for tables too large for
// cmark-gfm, which pads every row to the header's width).
std::string Markdown(const std::string& article, const char* base = "http://example.test/a/b/page.html?q=1",
                     bool checkRendering = true) {
  const std::string page =
      "<html><head><title>t</title></head><body><div id=artContent>" + article + "</div></body></html>";
  const std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse(page);
  std::vector<lxb_dom_node_t*> found;
  if (tree == nullptr || !SelectNodes(tree->document(), "#artContent", /*firstOnly=*/true, found) || found.empty()) {
    ADD_FAILURE() << "no article";
    return {};
  }
  const HtmlNode element{tree, found.front()};
  const std::string markdown = ElementMarkdown(element, base);
  EXPECT_EQ(markdown, PageMarkdown(page, "#artContent", base));
  if (checkRendering) {
    EXPECT_EQ(MarkdownReadsAsElement(element, markdown), "") << article;
  }
  return markdown;
}

// An article's markup and the Markdown written for it.
struct MarkdownCase {
  const char* html;
  const char* want;
};

template <size_t N>
void ExpectMarkdown(const MarkdownCase (&cases)[N]) {
  for (const MarkdownCase& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(Markdown(c.html), c.want);
  }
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

// Declarative shadow trees are written as the rendered text reads them: the shadow tree in
// place of the host's children, which show where its slots take them, styled by its own sheet.
TEST(HtmlMarkdown, ShadowTreesAsTheRenderedTextReadsThem) {
  EXPECT_EQ(Markdown("<p>before</p><div><template shadowrootmode=open><style>b{display:none}</style>"
                     "<h2>Shadow <b>hidden</b><slot name=t></slot></h2><slot></slot><b>gone</b></template>"
                     "<span slot=t>title</span><p>light <em>text</em></p><i slot=none>unslotted</i></div>"),
            "before\n\n## Shadow title\n\nlight *text*\n");
}

TEST(HtmlMarkdown, EscapesAndBreaks) {
  const MarkdownCase cases[] = {
      {"<p>a*b_c [d] `e` \\ &lt;f&gt;</p>", "a\\*b\\_c \\[d\\] \\`e\\` \\\\ \\<f\\>\n"},
      {"<p># not a heading</p>", "\\# not a heading\n"},
      {"<p>- not a list</p><p>2. not a list</p>", "\\- not a list\n\n2\\. not a list\n"},
      {"<p>  spaced \n  out  </p>", "spaced out\n"},
      {"<em> </em><p><b></b>x</p>", "x\n"},
      {"<p>a<br></p><p>b<br><br>c<br>d</p>", "a\n\nb\n\nc\\\nd\n"},
  };
  ExpectMarkdown(cases);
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
  const std::string markdown = Markdown(wide + "</table>", "", /*checkRendering=*/false);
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

// CommonMark reads "*", "**" and "~~" as emphasis only where they flank the text: blanks go
// outside; where punctuation inside meets a letter outside (CJK punctuation most often) or a
// marker would touch another, the HTML element stands in, so no marker is left showing.
TEST(HtmlMarkdown, EmphasisAlwaysCloses) {
  const MarkdownCase cases[] = {
      {"<p>a<b> bold </b>b <i>it</i>.</p>", "a **bold** b *it*.\n"},
      {"<p><b>Note:</b> text, <b>(x)</b>, <s>gone</s></p>", "**Note:** text, **(x)**, ~~gone~~\n"},
      {"<p><b>注意：</b>内容</p>", "<strong>注意：</strong>内容\n"},
      {"<p>中<b>“引”</b>文</p>", "中<strong>“引”</strong>文\n"},
      {"<p>文<s>删。</s>字 <i>“x”</i>。</p>", "文<del>删。</del>字 *“x”*。\n"},
      {"<p><b>a</b><b>b</b> <i>c</i><i>d</i></p>", "**a**<strong>b</strong> *c*<em>d</em>\n"},
      {"<p><b><i>x</i></b> <i>a<b>b</b></i> <i>a<em>x</em> b</i></p>", "<strong>*x*</strong> <em>a**b**</em> <em>a*x* b</em>\n"},
      {"<p>x<b>*y</b> <b>&nbsp;z\u3000</b>w</p>", "x<strong>\\*y</strong> \u00a0**z**\u3000w\n"},
      {"<div><b>a<br>b</b> <b>c<div>d</div></b></div>", "**a\\\nb** c\n\nd\n"},
      {"<ul><li><b>x</b> y</li></ul><p>z</p><p><i>w</i></p>", "- **x** y\n\nz\n\n*w*\n"},
      {"<p><code>a`b</code> <code>c<br>d</code> <b><code>e</code></b> <code><b>f</b></code></p>",
       "`` a`b `` `c`\\\n`d` **`e`** `f`\n"},
  };
  ExpectMarkdown(cases);
}

// Text that Markdown would read as markup of its own, in the places where it would.
TEST(HtmlMarkdown, TextThatLooksLikeMarkup) {
  const MarkdownCase cases[] = {
      {"<p>1) x ~y~ a|b AT&amp;T &amp;copy; &amp;#32; &amp;</p>", "1\\) x \\~y\\~ a\\|b AT&T \\&copy; \\&#32; \\&\n"},
      {"<p>a<br>:-</p>", "a\\\n\\:-\n"},
      // An ordered list right after a paragraph's line must begin at 1.
      {"<ul><li>a<ol start=3><li>b</li><li>c</li></ol></li></ul>", "- a\n\n  3. b\n  4. c\n"},
      {"<ul><li>a<ol><li></li><li>b</li></ol></li></ul>", "- a\n\n  2. b\n"},
      {"<h2>C # <br>and F#</h2>", "## C \\#<br>and F\\#\n"},
      {"<p><a href='a\\b(1) <x>'>t</a></p>", "[t](http://example.test/a/b/a%5Cb%281%29%20%3Cx%3E)\n"},
      {"<p style='white-space: pre'>  *a*\n   b  </p>", "\\*a\\*\\\nb\n"},
      {"<p style='text-transform: uppercase'>abc <b>d</b></p>", "ABC **D**\n"},
      {"<p>Hi!<a href=x>t</a> <img alt='x|`y\n# z' src=i></p>", "Hi\\![t](http://example.test/a/b/x) ![x\\|\\`y # z](http://example.test/a/b/i)\n"},
      {"<div>a<hr>b<span style='display: block'>c</span>d</div>", "a\n\n---\n\nb\n\nc\n\nd\n"},
      {"<b style='display: inline-block; content-visibility: hidden'>x</b><i>y</i>", "*y*\n"},
      {"<p>a<x:br>b<x:div>c</x:div><x:i>d</x:i></p>", "abcd\n"},  // elements of their own
  };
  ExpectMarkdown(cases);
}

TEST(HtmlMarkdown, CodeBlocksAndLinksKeepTheirLines) {
  const MarkdownCase cases[] = {
      {"<pre>a<br>b</pre>", "```\na\nb\n```\n"},
      {"<pre>x\n```\ny ````</pre>", "`````\nx\n```\ny ````\n`````\n"},
      {"<pre><b>*k*</b><div>d</div><ul><li>i</li></ul><h2>h</h2><a href=x>l</a></pre>", "```\n*k*\nd\ni\nh\nl\n```\n"},
      {"<ul><li>x<pre>a\n b</pre></li></ul>", "- x\n\n  ```\n  a\n   b\n  ```\n"},
      {"<p><a href=/x>one<br>two</a> <a href=/y><b>b</b> c</a></p>",
       "[one\\\ntwo](http://example.test/x) [**b** c](http://example.test/y)\n"},
      {"<div><a href=/y>t<div>wo</div></a></div>", "t\n\nwo\n"},
      {"<p><code>a</code><tt>*|b</tt></p><table><tr><td><code>c</code><tt>|d</tt></td></tr></table>",
       "`a`\\*\\|b\n\n| `c`\\|d |\n| --- |\n"},
      {"<p>a <code>x<table><tr><td>t|d</td></tr></table>y<pre>p<div>q</div></pre>z</code></p>",
       "a `x`\n\n| t\\|d |\n| --- |\n\n`y`\n\n```\np\nq\n```\n\n`z`\n"},
      {"<blockquote>q<b><blockquote></blockquote>x</b></blockquote>", "> q\n>\n>\n> **x**\n"},
      // Spans opened before a line's prefix begin after it, a code span split at a break too.
      {"<h2>H<pre>p</pre><a href=c><kbd><img src=i.png>k<br>l</kbd></a></h2>", "## H\n\n```\np\n```\n\n## [`k`<br>`l`](http://example.test/a/b/c)\n"},
  };
  ExpectMarkdown(cases);
}

// Cells spanned by a cell above or beside leave empty cells, so later cells keep their columns.
TEST(HtmlMarkdown, TableSpansKeepColumns) {
  const MarkdownCase cases[] = {
      {"<table><tr><th rowspan=2>A</th><th colspan=2>B</th><th>C</th></tr>"
       "<tr><td>b1</td><td>b2</td><td>c</td></tr><tr><td>x</td><td>y</td></tr></table>",
       "| A | B |  | C |\n| --- | --- | --- | --- |\n|  | b1 | b2 | c |\n| x | y |\n"},
      // rowspan=0 reaches the end of its row group only; a bad or zero colspan is 1.
      {"<table><tbody><tr><td rowspan=0>a</td><td colspan=0>b</td><td colspan=x>c</td></tr>"
       "<tr><td>d</td></tr></tbody><tbody><tr><td>e</td><td>f</td></tr></tbody></table>",
       "| a | b | c |\n| --- | --- | --- |\n|  | d |\n| e | f |\n"},
      {"<table><tr><td>a</td></tr><caption>c</caption><tr><td>b</td></tr></table>",
       "| a |\n| --- |\n\nc\n\n| b |\n| --- |\n"},
      {"<table><tr><td>a<pre>p|q</pre></td><td><hr><h3>h</h3></td></tr></table>",
       "| a<br>p\\|q | h |\n| --- | --- |\n"},
  };
  ExpectMarkdown(cases);
}

// What spans and markers a page controls costs output in proportion to its cells and text:
// cells that span every row and column ever allowed, and closers that are all rewritten.
TEST(HtmlMarkdown, HostileSpansAndMarkersStayLinear) {
  std::string spans = "<table><tr>";
  for (int i = 0; i < 2000; ++i) spans += "<td rowspan=99999 colspan=99999>h</td>";
  spans += "</tr>";
  for (int i = 0; i < 2000; ++i) spans += "<tr><td>b</td></tr>";
  const std::string table = Markdown(spans + "</table>", "", /*checkRendering=*/false);
  EXPECT_LT(table.size(), 200'000u);
  EXPECT_NE(table.find("\n| b |\n| b |\n"), std::string::npos);

  std::string closers;
  for (int i = 0; i < 20000; ++i) closers += "<b>a.</b>b";
  EXPECT_EQ(PageMarkdown("<p>" + closers, "p", ""), [] {
    std::string want;
    for (int i = 0; i < 20000; ++i) want += "<strong>a.</strong>b";
    return want + "\n";
  }());
}

TEST(HtmlMarkdown, DeepNestingInsideCodeStaysLinear) {
  // Each break splits the code span, under 30,000 open spans: the writer must not walk them all.
  std::string deep = "<p><code>";
  for (int i = 0; i < 30000; ++i) deep += "<i>a";
  for (int i = 0; i < 30000; ++i) deep += "x<br>";
  const std::string markdown = PageMarkdown(deep, "p", "");
  EXPECT_EQ(markdown.substr(0, 8), "`aaaaaaa");
  EXPECT_NE(markdown.find("`x`\\\n`x`\\\n"), std::string::npos);
}

TEST(HtmlMarkdown, CharacterClassesAsCommonMarkHasThem) {
  int wrong = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    const auto codePoint = static_cast<int32_t>(c);
    if (IsMarkdownPunctuation(c) != (cmark_utf8proc_is_punctuation(codePoint) != 0) ||
        IsMarkdownWhitespace(c) != (cmark_utf8proc_is_space(codePoint) != 0)) {
      if (++wrong < 5) ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c);
    }
  }
  EXPECT_EQ(wrong, 0);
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
