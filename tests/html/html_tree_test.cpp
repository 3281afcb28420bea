// The parse itself: deep nesting gives the tree of an unbounded stack of open elements, the
// node budget cuts hostile pages and says so, raw text and NUL bytes follow the tokenizer.

#include "html/html_tree.h"

#include <gtest/gtest.h>
#include <myhtml/myhtml.h>
#include <myhtml/serialization.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "html/html_document.h"
#include "tests/html/repeat.h"

namespace {

std::string Serialize(myhtml_tree_node_t* document) {
  mycore_string_raw_t raw = {};
  myhtml_serialization_tree_buffer(document, &raw);
  std::string markup(raw.data, raw.length);
  mycore_string_raw_destroy(&raw, false);
  return markup;
}

// The tree the parser builds on its own, with its whole stack of open elements (quadratic in
// the depth, so only for pages of a few thousand levels).
std::string SerializeWithUnboundedStack(const std::string& page) {
  myhtml_t* parser = myhtml_create();
  myhtml_init(parser, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0);
  myhtml_tree_t* tree = myhtml_tree_create();
  myhtml_tree_init(tree, parser);
  myhtml_parse(tree, MyENCODING_UTF_8, page.data(), page.size());
  std::string markup = Serialize(myhtml_tree_get_document(tree));
  myhtml_tree_destroy(tree);
  myhtml_destroy(parser);
  return markup;
}

void ExpectSameTreeAsUnboundedStack(const std::string& page) {
  std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse(page);
  ASSERT_NE(tree, nullptr);
  EXPECT_FALSE(tree->cut());
  const std::string ours = Serialize(tree->document());
  const std::string reference = SerializeWithUnboundedStack(page);
  if (ours != reference) {
    size_t at = 0;
    while (ours[at] == reference[at]) ++at;
    const size_t from = at > 80 ? at - 80 : 0;
    ADD_FAILURE() << "trees differ at " << at << "\n ours: " << ours.substr(from, 200)
                  << "\n want: " << reference.substr(from, 200);
  }
}

HtmlDocument DocumentOf(std::shared_ptr<const HtmlTree> tree) {
  HtmlDocument document;
  document.Attach(HtmlNode{tree, tree->document()});
  return document;
}

TEST(HtmlTree, DeepNestingKeepsTheTreeOfAnUnboundedStack) {
  // Deeper than the parser's window of open elements, with end tags that must reach past it.
  const std::string cases[] = {
      "<div id=a>" + Repeat("<div>", 3000) + "deep" + Repeat("</div>", 3000) + "<p>after</p>",
      "<div id=a><section>" + Repeat("<span>", 1000) + "x</section><p>after</p></div>",
      "<div id=a><p>" + Repeat("<span>", 1000) + "x<div>y</div>z</div>",
      "<div id=a>" + Repeat("<span>", 1000) + "<p>" + Repeat("<i>", 300) + "x<div>y</div>",
      "<div id=a><ul><li>" + Repeat("<div>", 1000) + "x<li>y</ul>z</div>",
      "<div id=a><h2>" + Repeat("<span>", 1000) + "x</h3>y</div>",
      "<div id=a><span>" + Repeat("<div>", 1000) + "x</span>y</div>",
      "<div id=a><b>" + Repeat("<div>", 1000) + "x</b>y</div>",
      "<div id=a><button>" + Repeat("<span>", 1000) + "<p>x" + Repeat("<em>", 500) + "</p>y",
      "<div id=a>" + Repeat("<div><span>", 1000) + "x" + Repeat("</p>", 10) + "y</div>",
      "<div id=a>" + Repeat("<table><tr><td><div><b>", 400) + "x" + Repeat("</div>", 400),
      "<div id=a>" + Repeat("<div><table><tr><td><span><b><a>", 500) + "x" +
          Repeat("</a></b></span></td></tr></table></div>", 500) + "<p>after",
      "<div id=a>" + Repeat("<div>", 500) + "<form>" + Repeat("<div>", 1000) + "x" +
          Repeat("</div>", 1600) + "<p>after",
      "<div id=a>" + Repeat("<svg><g>", 600) + "x" + Repeat("</g></svg>", 300) + "<p>y",
  };
  for (const std::string& page : cases) {
    SCOPED_TRACE(page.substr(0, 40));
    ExpectSameTreeAsUnboundedStack(page);
  }

  // Seeded soups of start tags, their end tags and stray end tags, drifting some 2,000 deep.
  const char* tags[] = {"div", "span", "p", "b", "i", "a", "li", "ul", "h2",
                        "button", "table", "td", "svg", "section", "em", "font"};
  std::mt19937 random(2024);
  for (int page = 0; page < 12; ++page) {
    std::string markup = "<div id=artContent>";
    std::vector<const char*> open;
    for (int step = 0; step < 6000; ++step) {
      const unsigned roll = random() % 100;
      if (roll < 55 || open.empty()) {
        open.push_back(tags[random() % std::size(tags)]);
        markup += std::string("<") + open.back() + ">";
      } else if (roll < 72) {
        markup += std::string("</") + open.back() + ">";
        open.pop_back();
      } else if (roll < 92) {
        markup += std::string("</") + tags[random() % std::size(tags)] + ">";
      } else {
        markup += "t";
      }
    }
    SCOPED_TRACE(page);
    ExpectSameTreeAsUnboundedStack(markup + "<p>end</p></div>");
  }
}

TEST(HtmlTree, ParagraphAfterDeepNestingStaysInTheArticle) {
  const char* shapes[] = {"<div>", "<span>", "<b>", "<div><span><b><a>", "<table><tr><td>"};
  for (const char* shape : shapes) {
    SCOPED_TRACE(shape);
    std::string closing;
    for (std::string_view rest = shape; !rest.empty();) {
      const size_t end = rest.find('>');
      closing = "</" + std::string(rest.substr(1, end - 1)) + ">" + closing;
      rest.remove_prefix(end + 1);
    }
    HtmlDocument page;
    page.LoadHtml(Text("<div id=\"artContent\">" + Repeat(shape, 5000) + "deep" +
                       Repeat(closing, 5000) + "<p id=\"after\">after</p></div>" +
                       "<p id=\"outside\">outside</p>"));
    HtmlDocument article = page.GetElementById("artContent");
    EXPECT_EQ(page.GetElementById("after").ParentNode().Id(), Text("artContent"));
    EXPECT_EQ(page.GetElementById("outside").ParentNode().TagName(), Text("BODY"));
    EXPECT_EQ(TextRight(article.TextContent(), 9), Text("deepafter"));
  }
}

TEST(HtmlTree, NodeBudgetCutsThePageAndSaysSo) {
  EXPECT_GE(HtmlTree::NodeBudget(0), 1000u);
  EXPECT_GE(HtmlTree::NodeBudget(1'000'000), 1'000'000u);
  EXPECT_EQ(HtmlTree::NodeBudget(size_t{1} << 40), HtmlTree::kMaxNodes);

  // Millions of empty elements (the decompressed body of a tiny compressed one).
  const std::string flood = "<title>PO</title><div id=\"artContent\">first" +
                            Repeat("<p>", 5'000'000) + "end</div>";
  std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse(flood, 20'000);
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->cut());
  HtmlDocument page = DocumentOf(tree);
  EXPECT_EQ(page.Title(), Text("PO"));
  EXPECT_EQ(TextLeft(page.GetElementById("artContent").TextContent(), 5), Text("first"));
  const int paragraphs = page.GetElementsByTagName("p").Length();
  EXPECT_GT(paragraphs, 19'000);
  EXPECT_LE(paragraphs, 20'000);
  EXPECT_EQ(TextFind(page.Body().TextContent(), "end", 1, false), -1);

  // A few bytes that make many nodes: formatting elements reopened in every paragraph.
  std::string reopened = "<p>";
  for (int i = 0; i < 300; ++i) reopened += "<b id=b" + std::to_string(i) + ">";
  reopened += "</p>" + Repeat("<p>x</p>", 2000);
  tree = HtmlTree::Parse(reopened);
  EXPECT_TRUE(tree->cut());
  // The token at hand when the budget runs out is finished: here one paragraph's 300.
  EXPECT_LE(DocumentOf(tree).GetElementsByTagName("*").Length(),
            static_cast<int>(HtmlTree::NodeBudget(reopened.size())) + 301);

  // An ordinary page is never cut.
  tree = HtmlTree::Parse("<p>" + Repeat("<a href=\"#\">link</a> text ", 50'000) + "</p>");
  EXPECT_FALSE(tree->cut());
  EXPECT_EQ(DocumentOf(tree).GetElementsByTagName("a").Length(), 50'000);
}

TEST(HtmlTree, RawTextAndEscapableRawTextByTheTokenizer) {
  struct Case {
    const char* markup;
    const char* text;  // the text of the element with id "x"
  };
  const Case cases[] = {
      {"<xmp id=x>a &amp; <b>b</b></xmp>", "a &amp; <b>b</b>"},
      {"<iframe id=x>a &amp; <b>b</b></iframe>", "a &amp; <b>b</b>"},
      {"<noembed id=x>a &amp; <b>b</b></noembed>", "a &amp; <b>b</b>"},
      {"<body><noframes id=x>a &amp; <b>b</b></noframes>", "a &amp; <b>b</b>"},
      {"<style id=x>a &amp; <b>b</b></style>", "a &amp; <b>b</b>"},
      {"<script id=x>a &amp; <b>b</b></script>", "a &amp; <b>b</b>"},
      {"<plaintext id=x>a &amp; <b>b</b></plaintext>x", "a &amp; <b>b</b></plaintext>x"},
      {"<textarea id=x>a &amp; <b>b</b>&lt;</textarea>", "a & <b>b</b><"},
      {"<title id=x>a &amp; <b>b</b>&lt;</title>", "a & <b>b</b><"},
      {"<xmp id=x>a</xmpx>b</XMP >c", "a</xmpx>b"},
      {"<xmp id=x>a &amp; </b>c &lt;</xmp>", "a &amp; </b>c &lt;"},
      {"<style id=x>p::after{content:'</b>&amp;'}</style>", "p::after{content:'</b>&amp;'}"},
      {"<iframe id=x></x>&amp;</iframe>", "</x>&amp;"},
      {"<textarea id=x></b>&amp;</textarea>", "</b>&"},
      {"<xmp id=x><!--</xmp>-->", "<!--"},
      {"<textarea id=x>\nfirst line kept</textarea>", "first line kept"},
      {"<svg><style id=x>a &amp; b</style></svg>", "a & b"},  // foreign content: no raw text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    HtmlDocument page = DocumentOf(HtmlTree::Parse(c.markup));
    EXPECT_EQ(TextToUtf8(page.GetElementById("x").TextContent()), c.text);
  }
  HtmlDocument page = DocumentOf(HtmlTree::Parse("<xmp>a &amp; b</xmp>"));
  EXPECT_EQ(page.Body().InnerText(), Text("a &amp; b"));
}

TEST(HtmlTree, NulBytesAsTheTokenizerTreatsThem) {
  using namespace std::string_literals;
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string markup;
    std::string text;  // of the element with id "artContent", UTF-8
  };
  const Case cases[] = {
      {"<div id=artContent>before\0after</div>"s, "beforeafter"},
      {"<!-- a\0b --><div id=artContent>whole article</div>"s, "whole article"},
      {"<div id=artContent><!-- a\0b -->text</div>"s, "text"},
      {"<textarea id=artContent>a\0b</textarea>"s, "a" + replacement + "b"},
      {"<script id=artContent>a\0b</script>"s, "a" + replacement + "b"},
      {"<div id=artContent>\0\0<p>x\0</p>\0</div>"s, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse(c.markup);
    HtmlDocument article = DocumentOf(tree).GetElementById("artContent");
    ASSERT_FALSE(article.IsEmpty());
    EXPECT_EQ(TextToUtf8(article.TextContent()), c.text);
  }
  HtmlDocument page =
      DocumentOf(HtmlTree::Parse("<!--a\0b--><p id=p title='c\0d'>x</p>"s));
  EXPECT_EQ(TextToUtf8(page.GetElementById("p").GetAttribute("title")), "c" + replacement + "d");
  EXPECT_EQ(TextToUtf8(page.ChildNodes().Item(1).TextContent()), "a" + replacement + "b");
}

}  // namespace
