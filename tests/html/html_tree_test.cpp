// The parse itself: deep nesting gives the tree of an unbounded stack of open elements, the
// node budget cuts hostile pages and says so, raw text and NUL bytes follow the tokenizer.

#include "html/html_tree.h"

#include <gtest/gtest.h>
#include <lexbor/dom/interfaces/text.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "html/html_document.h"
#include "html/html_open_elements.h"
#include "html/html_serializer.h"
#include "tests/html/repeat.h"

namespace {

std::string Serialize(const std::shared_ptr<const HtmlTree>& tree) {
  return SerializeChildren(tree->document());
}

// The tree the builder makes on its own, with its whole stack of open elements (quadratic in
// the depth, so only for pages of a few thousand levels).
std::string SerializeWithUnboundedStack(const std::string& page) {
  OpenElementWindow::UnboundedForTesting unbounded;
  return Serialize(HtmlTree::Parse(page));
}

void ExpectSameTreeAsUnboundedStack(const std::string& page) {
  std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse(page);
  ASSERT_NE(tree, nullptr);
  EXPECT_FALSE(tree->cut());
  const std::string ours = Serialize(tree);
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

// Hostile shapes of nesting, each `n` levels deep (or long): the shapes the builder's scans of
// its stack of open elements and of its active formatting list would make quadratic.
struct NestingShape {
  const char* name;
  std::function<std::string(int n)> page;
  bool tables = false;  // quirks mode changes the tree: tried in both modes at scale
};

std::string Numbered(const char* before, const char* after, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += before + std::to_string(i) + after;
  return out;
}

const std::vector<NestingShape>& NestingShapes() {
  static const std::vector<NestingShape> shapes = {
      {"div", [](int n) { return Repeat("<div>", n) + "x" + Repeat("</div>", n) + "<p>after"; }},
      {"span", [](int n) { return Repeat("<span>", n) + "x" + Repeat("</span>", n) + "<p>y"; }},
      {"b", [](int n) { return Repeat("<b>", n) + "x" + Repeat("</b>", n) + "<p>after"; }},
      {"a", [](int n) { return Repeat("<a>", n) + "x" + Repeat("</a>", n) + "<p>after"; }},
      {"table/tr/td",
       [](int n) { return Repeat("<table><tr><td>", n) + "x" + Repeat("</td></tr></table>", n); },
       true},
      {"div/span/b",
       [](int n) { return Repeat("<div><span><b>", n) + "x" + Repeat("</b></span></div>", n); }},
      {"div/table/tr/td/span/b/a",
       [](int n) {
         return Repeat("<div><table><tr><td><span><b><a>", n) + "x" +
                Repeat("</a></b></span></td></tr></table></div>", n) + "<p>after";
       },
       true},
      {"stray </i> after spans", [](int n) { return Repeat("<span>", n) + Repeat("</i>", n) + "x"; }},
      {"stray </div> after spans",
       [](int n) { return Repeat("<span>", n) + Repeat("</div>", n) + "x"; }},
      {"stray </p> after divs", [](int n) { return Repeat("<div>", n) + Repeat("</p>", n) + "x"; }},
      {"p behind a button", [](int n) { return "<p><button>" + Repeat("<div>", n) + "x</p>y"; }},
      {"p behind a cell",
       [](int n) { return "<p><table><tr><td>" + Repeat("<div>", n) + "x</p>y</table>z"; },
       true},
      {"li and dd behind divs",
       [](int n) {
         return "<ul><li>" + Repeat("<div>", n) + "x<li>y</ul><dl><dd>" + Repeat("<span>", n) +
                "<dt>z</dl>";
       }},
      {"adoption agency, misnested a/b/i",
       [](int n) { return Repeat("<a><b><i>x</a></b></i>", n) + Repeat("<div>", n) + "y"; }},
      {"adoption agency under deep divs",
       [](int n) { return Repeat("<div>", n) + Repeat("<b><div>x</b>", n); }},
      // Blanks in the tags keep the page within the tree's byte budget: each <a> is cloned.
      {"adoption agency, <a> in <a>", [](int n) { return Repeat("<a   ><div     >", n) + "x"; }},
      {"formatting elements all different", [](int n) { return Numbered("<i id=i", ">x", n); }},
      {"foster parenting at depth",
       [](int n) { return Repeat("<div>", n) + "<table>" + Repeat("x<b>y</b>", n); }, true},
      {"foster parenting, nested tables", [](int n) { return Repeat("<table>x<tr><td>", n) + "y"; },
       true},
      {"options at depth",
       [](int n) { return "<select>" + Repeat("<div>", n) + Repeat("<option>x", n); }},
  };
  return shapes;
}

// Whether the document is in quirks mode decides whether a <table> closes an open <p>.
constexpr const char* kModes[] = {"<!DOCTYPE html>", ""};

TEST(HtmlTree, DeepNestingKeepsTheTreeOfAnUnboundedStack) {
  // Every hostile shape, deeper than the builder's window of open elements.
  for (const NestingShape& shape : NestingShapes()) {
    for (const char* mode : kModes) {
      for (int n : {40, 700, 2500}) {
        SCOPED_TRACE(std::string(shape.name) + (*mode ? "" : ", quirks") + ", " + std::to_string(n));
        ExpectSameTreeAsUnboundedStack(mode + shape.page(n));
      }
    }
  }

  // End and start tags that must reach past the window, and what must stop them there.
  const std::string cases[] = {
      "<div id=a>" + Repeat("<div>", 3000) + "deep" + Repeat("</div>", 3000) + "<p>after</p>",
      "<div id=a><section>" + Repeat("<span>", 1000) + "x</section><p>after</p></div>",
      "<div id=a><p>" + Repeat("<span>", 1000) + "x<div>y</div>z</div>",
      "<div id=a>" + Repeat("<span>", 1000) + "<p>" + Repeat("<i>", 300) + "x<div>y</div>",
      "<div id=a><h2>" + Repeat("<span>", 1000) + "x</h3>y</div>",
      "<div id=a><span>" + Repeat("<div>", 1000) + "x</span>y</div>",
      "<div id=a><b>" + Repeat("<div>", 1000) + "x</b>y</div>",
      "<div id=a><button>" + Repeat("<span>", 1000) + "<p>x" + Repeat("<em>", 500) + "</p>y",
      "<div id=a><button>" + Repeat("<span>", 1000) + "<button>x</button>y",
      "<div id=a><table><tr><td><button>" + Repeat("<span>", 1000) + "<button>x",
      "<div id=a>" + Repeat("<div><span>", 1000) + "x" + Repeat("</p>", 10) + "y</div>",
      "<div id=a>" + Repeat("<table><tr><td><div><b>", 400) + "x" + Repeat("</div>", 400),
      "<div id=a>" + Repeat("<div>", 500) + "<form>" + Repeat("<div>", 1000) + "x" +
          Repeat("</div>", 1600) + "<p>after",
      "<div id=a>" + Repeat("<svg><g>", 600) + "x" + Repeat("</g></svg>", 300) + "<p>y",
      "<template>" + Repeat("<div>", 1000) + "x<table>y" + Repeat("</div>", 20) + "</template>z",
      Repeat("<div>", 100) + "<template><p>" + Repeat("<span>", 1000) + "<div>x</template><p>y",
      "<select>" + Repeat("<div>", 1000) + "<option>x<optgroup>y</select>z<option>w",
      Repeat("<object>", 100) + Repeat("<b><span>", 500) + "x</object><p>y",
      // A paragraph, item or button below the floor of the window, hidden elements in between
      // that end the builder's search for it.
      Repeat("<span>", 10) + "<p>" + Repeat("<span>", 100) + "<table><tr><td>" +
          Repeat("<div>", 1000) + "x",
      Repeat("<span>", 10) + "<p>" + Repeat("<span>", 100) + "<button>" +
          Repeat("<span>", 1000) + "</p>x<div>y",
      "<li>" + Repeat("<span>", 10) + "<ul>" + Repeat("<div>", 1000) + "<li>x",
      "<dd>" + Repeat("<span>", 10) + "<ol>" + Repeat("<span>", 1000) + "<dt>x<dd>y",
      "<button>" + Repeat("<span>", 10) + "<table><tr><td>" + Repeat("<span>", 1000) +
          "<button>x",
  };
  for (const std::string& page : cases) {
    for (const char* mode : kModes) {
      SCOPED_TRACE(mode + page.substr(0, 60));
      ExpectSameTreeAsUnboundedStack(mode + page);
    }
  }

  // Seeded soups of start tags, their end tags and stray end tags, drifting some 2,000 deep.
  const char* tags[] = {"div", "span", "p", "b", "i", "a", "li", "ul", "h2", "dd", "dl",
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

// What a tree holds, in sums that grow in step with a nesting shape's count.
struct TreeSums {
  long long elements = 0;
  long long textBytes = 0;
  long long deepest = 0;  // levels below the document
};

TreeSums SumsOf(const HtmlTree& tree) {
  TreeSums sums;
  lxb_dom_node_t* root = tree.document();
  lxb_dom_node_t* node = root->first_child;
  long long depth = 1;
  while (node != nullptr) {
    sums.deepest = std::max(sums.deepest, depth);
    if (node->type == LXB_DOM_NODE_TYPE_ELEMENT) ++sums.elements;
    if (node->type == LXB_DOM_NODE_TYPE_TEXT) {
      sums.textBytes += static_cast<long long>(lxb_dom_interface_text(node)->char_data.data.length);
    }
    if (node->first_child != nullptr) {
      node = node->first_child;
      ++depth;
      continue;
    }
    while (node != root && node->next == nullptr) {
      node = node->parent;
      --depth;
    }
    node = node == root ? nullptr : node->next;
  }
  return sums;
}

TEST(HtmlTree, HostileNestingAtScaleGoesOnAsAtSmallScale) {
  // Each shape's tree at 25k, 50k and 100k continues, in size, depth and text, the line its
  // unbounded tree draws at 100 and 200 (every shape here grows its tree linearly).
  for (const NestingShape& shape : NestingShapes()) {
    for (const char* mode : kModes) {
      if (!*mode && !shape.tables) continue;
      SCOPED_TRACE(std::string(shape.name) + (*mode ? "" : ", quirks"));
      TreeSums small;
      TreeSums twice;
      {
        OpenElementWindow::UnboundedForTesting unbounded;
        small = SumsOf(*HtmlTree::Parse(mode + shape.page(100)));
        twice = SumsOf(*HtmlTree::Parse(mode + shape.page(200)));
      }
      for (int n : {25'000, 50'000, 100'000}) {
        SCOPED_TRACE(n);
        std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse(mode + shape.page(n));
        ASSERT_NE(tree, nullptr);
        EXPECT_FALSE(tree->cut());
        const TreeSums sums = SumsOf(*tree);
        const long long steps = (n - 100) / 100;
        EXPECT_EQ(sums.elements, small.elements + steps * (twice.elements - small.elements));
        EXPECT_EQ(sums.textBytes, small.textBytes + steps * (twice.textBytes - small.textBytes));
        EXPECT_EQ(sums.deepest, small.deepest + steps * (twice.deepest - small.deepest));
      }
    }
  }
}

TEST(HtmlTree, FormattingElementsClosedBehindTheWindowKeepThePage) {
  // Formatting elements that all differ, each around a block, closed by as many end tags: the
  // adoption agency restructures them in the unbounded tree, which the window cannot follow for
  // the ones it hides (see html_open_elements.h). The page still parses whole, its text in order.
  for (int n : {2'000, 100'000}) {
    SCOPED_TRACE(n);
    std::string page = "<!DOCTYPE html><body>";
    for (int i = 0; i < n; ++i) page += "<b id=b" + std::to_string(i) + "><div>";
    page += "x" + Repeat("</b>", n) + "y";
    std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse(page);
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(tree->cut());
    EXPECT_EQ(DocumentOf(tree).Body().TextContent(), Text("xy"));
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

TEST(HtmlTree, AttributesKeepTheFirstOfEachNameAtAnyCount) {
  std::string many;  // past the count where names are compared pairwise
  for (int i = 0; i < 40; ++i) many += " a" + std::to_string(i) + "=" + std::to_string(i);
  std::string manyKept;
  for (int i = 0; i < 40; ++i) manyKept += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  struct Case {
    std::string page;
    std::string html;
  } cases[] = {
      {"<p a=1 b=2 a=3 B=4>", "<html><head></head><body><p a=\"1\" b=\"2\"></p></body></html>"},
      {"<p" + many + " a5=x a39=y>", "<html><head></head><body><p" + manyKept + "></p></body></html>"},
      // Later <html> and <body> tags add the names the first ones lack.
      {"<html a=1><body b=1><html a=2 c=3><body b=2 d=4>",
       "<html a=\"1\" c=\"3\"><head></head><body b=\"1\" d=\"4\"></body></html>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(Serialize(HtmlTree::Parse(c.page)), c.html);
  }

  // Tens of thousands of distinct tag and attribute names, then names in mixed case: each is
  // still found by its name.
  std::string names;
  for (int i = 0; i < 50'000; ++i) {
    names += "<x" + std::to_string(i) + " y" + std::to_string(i) + "=v></x" + std::to_string(i) + ">";
  }
  std::shared_ptr<const HtmlTree> tree =
      HtmlTree::Parse(names + "<svg viewBox=\"0 0 1 1\"><foreignObject/></svg><X49999 Y7=w>");
  ASSERT_NE(tree, nullptr);
  EXPECT_FALSE(tree->cut());
  HtmlDocument page = DocumentOf(tree);
  EXPECT_EQ(page.GetElementsByTagName("x49999").Length(), 2);
  EXPECT_EQ(page.GetElementsByTagName("foreignObject").Length(), 1);
  const std::string html = Serialize(tree);
  EXPECT_NE(html.find("<svg viewBox=\"0 0 1 1\"><foreignObject></foreignObject></svg><x49999 y7=\"w\">"),
            std::string::npos);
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
