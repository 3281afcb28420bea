// HtmlDocument: loading, finding nodes, node questions and texts.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "html/html_document.h"
#include "tests/html/text_printer.h"

namespace {

// kPage packs the edge cases the tests probe: a title padded with whitespace, two elements sharing
// id "a", a comment inside #a, name=n on both a p and an a, an escaped ampersand in href, and a
// class "Y x" that differs in case from "y".
constexpr const char* kPage =
    "<!DOCTYPE html><html><head><title>\n  The  Title \t</title></head>"
    "<body class=\"main\">"
    "<div id=\"a\" class=\"x y\" title=\"tip\" data-k=\"v\">first<!--note--><p>para</p></div>"
    "<div id=\"a\">second</div>"
    "<p class=\"y\" name=\"n\">one</p><a href=\"/rel?x=1&amp;y\" name=\"n\">link</a>"
    "<section><p class=\"Y x\">two</p></section>"
    "</body></html>";

// The load result is checked, but the page is returned either way, so the test keeps running and
// reports the failure through its later expectations.
HtmlDocument LoadPage(const char* html = kPage) {
  HtmlDocument page;
  EXPECT_TRUE(page.LoadHtml(html));
  return page;
}

// Tag names of a list's members, in list order.
std::vector<std::string> TagNames(const HtmlElementList& list) {
  // HtmlElementList is 1-based, so the loop runs from 1 to Length inclusive.
  std::vector<std::string> names;
  for (int i = 1; i <= list.Length(); ++i) names.push_back(list.Item(i).TagName().str());
  return names;
}

// Title trims the text and collapses inner whitespace, so "\n  The  Title \t" becomes "The Title".
// In InnerText, #a's comment adds nothing, and its p comes after a blank line made of CRLF pairs.
// NodeType 9 is the DOM's document type.
TEST(HtmlDocument, LoadsAPageAndFindsTheArticle) {
  HtmlDocument page = LoadPage();
  EXPECT_EQ(page.NodeType(), 9);
  EXPECT_EQ(page.Title(), Text("The Title"));
  HtmlDocument article = page.GetElementById("a");
  EXPECT_EQ(article.InnerText(), Text("first\r\n\r\npara"));  // the first of two with that id
  EXPECT_EQ(article.Title(), Text("tip"));                     // an element's title attribute
  EXPECT_EQ(article.Id(), Text("a"));
  EXPECT_EQ(article.ClassName(), Text("x y"));
  EXPECT_TRUE(page.GetElementById("A").IsEmpty());  // ids match case and all
  EXPECT_TRUE(page.GetElementById("").IsEmpty());
}

// Even empty markup yields html, head and body elements, so the document is not empty and Body
// exists. Create builds the same three-element skeleton with no source.
TEST(HtmlDocument, EmptyMarkupGivesAnEmptyDocument) {
  HtmlDocument page = LoadPage("");
  EXPECT_FALSE(page.IsEmpty());
  EXPECT_EQ(page.Title(), Text());
  EXPECT_TRUE(page.GetElementById("a").IsEmpty());
  EXPECT_EQ(page.Body().TagName(), Text("BODY"));

  HtmlDocument created;
  EXPECT_TRUE(created.Create());
  EXPECT_EQ(created.Body().OuterHtml(), Text("<body></body>"));
  EXPECT_EQ(created.All().Length(), 3);  // html, head, body
}

TEST(HtmlDocument, LoadingAgainReplacesThePage) {
  HtmlDocument page = LoadPage("<title>one</title><p id=\"p\">first page</p>");
  HtmlDocument fromFirst = page.GetElementById("p");
  page.LoadHtml("<title>two</title>");
  EXPECT_EQ(page.Title(), Text("two"));
  EXPECT_TRUE(page.GetElementById("p").IsEmpty());
  EXPECT_EQ(fromFirst.InnerText(), Text("first page"));  // still backed by the first page
}

// Handles taken from the page keep the parsed tree alive after page leaves scope. Three ParentNode
// steps go from div to body to html to the document. The third p in document order is "two", after
// "para" and "one".
TEST(HtmlDocument, ElementOutlivesItsDocument) {
  HtmlDocument article;
  HtmlElementList paragraphs;
  {
    HtmlDocument page = LoadPage();
    article = page.GetElementById("a");
    paragraphs = page.GetElementsByTagName("p");
  }
  EXPECT_EQ(article.InnerText(), Text("first\r\n\r\npara"));
  EXPECT_EQ(article.ParentNode().ParentNode().ParentNode().NodeType(), 9);
  EXPECT_EQ(paragraphs.Item(3).TextContent(), Text("two"));
}

// Copying a handle shares the node, so resetting article leaves copy intact. NewEmpty returns a
// fresh empty handle and leaves page unchanged.
TEST(HtmlDocument, CopiesShareTheNode) {
  HtmlDocument page = LoadPage();
  HtmlDocument article = page.GetElementById("a");
  HtmlDocument copy = article;
  article = HtmlDocument();
  EXPECT_EQ(copy.Id(), Text("a"));
  EXPECT_EQ(copy.ParentNode().TagName(), Text("BODY"));
  EXPECT_TRUE(page.NewEmpty().IsEmpty());
  EXPECT_FALSE(page.IsEmpty());
}

// With no node held, every accessor returns a neutral value instead of failing: NodeType 0, false,
// empty Text, a zero-length list or an empty handle.
TEST(HtmlDocument, HoldingNothingGivesEmptyValues) {
  const HtmlDocument empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.NodeType(), 0);
  EXPECT_FALSE(empty.HasAttribute("id"));
  EXPECT_FALSE(empty.HasAttributes());
  EXPECT_FALSE(empty.HasChildNodes());
  const std::vector<std::function<Text()>> texts = {
      [&] { return empty.GetAttribute("id"); }, [&] { return empty.TagName(); },
      [&] { return empty.Title(); },            [&] { return empty.Id(); },
      [&] { return empty.ClassName(); },        [&] { return empty.Href(); },
      [&] { return empty.OuterText(); },        [&] { return empty.InnerText(); },
      [&] { return empty.TextContent(); },      [&] { return empty.InnerHtml(); },
      [&] { return empty.OuterHtml(); }};
  for (const auto& text : texts) EXPECT_EQ(text(), Text());
  const std::vector<std::function<HtmlElementList()>> lists = {
      [&] { return empty.GetElementsByTagName("*"); },
      [&] { return empty.GetElementsByName("n"); },
      [&] { return empty.GetElementsByClassName("x"); },
      [&] { return empty.ChildNodes(); },
      [&] { return empty.All(); },
      [&] { return empty.QuerySelectorAll("*"); },
      [&] { return empty.QuerySelectorAllInOuterHtml("*"); }};
  for (const auto& list : lists) EXPECT_EQ(list().Length(), 0);
  const std::vector<std::function<HtmlDocument()>> nodes = {
      [&] { return empty.QuerySelector("*"); }, [&] { return empty.GetElementById("a"); },
      [&] { return empty.ParentNode(); },       [&] { return empty.Body(); }};
  for (const auto& node : nodes) EXPECT_TRUE(node().IsEmpty());
}

// Body, GetElementById and GetElementsByName answer only on the document. Called on an element
// they return empty. On the document, name=n finds the p and the a, which gives 2. The document
// itself has no parent, no tag name and no outer markup.
TEST(HtmlDocument, DocumentOnlyMembersFailQuietlyOnElements) {
  HtmlDocument page = LoadPage();
  HtmlDocument body = page.Body();
  EXPECT_TRUE(body.Body().IsEmpty());
  EXPECT_TRUE(body.GetElementById("a").IsEmpty());
  EXPECT_EQ(body.GetElementsByName("n").Length(), 0);
  EXPECT_EQ(page.GetElementsByName("n").Length(), 2);
  EXPECT_TRUE(page.ParentNode().IsEmpty());
  EXPECT_EQ(page.TagName(), Text());
  EXPECT_EQ(page.OuterHtml(), Text());
}

// The document's children are the doctype (10) and html. #a's children are its text (3), its
// comment (8), whose TextContent is the comment data, and the p element (1).
TEST(HtmlDocument, NodeTypesAndChildNodes) {
  HtmlDocument page = LoadPage();
  HtmlElementList top = page.ChildNodes();
  ASSERT_EQ(top.Length(), 2);
  EXPECT_EQ(top.Item(1).NodeType(), 10);  // doctype
  EXPECT_EQ(top.Item(2).TagName(), Text("HTML"));
  EXPECT_EQ(top.Item(2).ParentNode().NodeType(), 9);

  HtmlElementList children = page.GetElementById("a").ChildNodes();
  ASSERT_EQ(children.Length(), 3);
  EXPECT_EQ(children.Item(1).NodeType(), 3);
  EXPECT_EQ(children.Item(1).TextContent(), Text("first"));
  EXPECT_FALSE(children.Item(1).HasChildNodes());
  EXPECT_EQ(children.Item(2).NodeType(), 8);
  EXPECT_EQ(children.Item(2).TextContent(), Text("note"));
  EXPECT_EQ(children.Item(3).NodeType(), 1);
  EXPECT_EQ(children.Item(1).ParentNode().Id(), Text("a"));
}

// Attribute names match in any case, and values come back with entities decoded, so href's "&amp;"
// reads as "&". Item(3) of #a's children is the p, which has no attributes.
TEST(HtmlDocument, Attributes) {
  HtmlDocument article = LoadPage().GetElementById("a");
  EXPECT_TRUE(article.HasAttributes());
  EXPECT_TRUE(article.HasAttribute("DATA-K"));  // HTML attribute names ignore case
  EXPECT_EQ(article.GetAttribute("data-k"), Text("v"));
  EXPECT_FALSE(article.HasAttribute("missing"));
  EXPECT_EQ(article.GetAttribute("missing"), Text());
  EXPECT_FALSE(article.ChildNodes().Item(3).HasAttributes());
  EXPECT_EQ(article.Href(), Text());  // a div has no href

  HtmlDocument link = LoadPage().GetElementsByTagName("a").Item(1);
  EXPECT_EQ(link.Href(), Text("/rel?x=1&y"));
}

// Element names in the SVG namespace keep their case, while HTML elements, custom ones included,
// come back uppercased. All on body lists only its descendants, not body itself.
TEST(HtmlDocument, TagNames) {
  HtmlDocument page = LoadPage("<svg><foreignObject><custom-tag>x</custom-tag></foreignObject></svg>");
  EXPECT_EQ(TagNames(page.Body().All()),
            (std::vector<std::string>{"svg", "foreignObject", "CUSTOM-TAG"}));
}

// Tag-name lookup ignores case. The 11 elements are html, head, title, body, div, p, div, p, a,
// section and p. GetElementsByClassName trims its argument and requires every listed class, so "y
// x" matches only #a. An empty argument matches nothing.
TEST(HtmlDocument, SetsComeInDocumentOrder) {
  HtmlDocument page = LoadPage();
  EXPECT_EQ(TagNames(page.GetElementsByTagName("P")), (std::vector<std::string>{"P", "P", "P"}));
  EXPECT_EQ(page.GetElementsByTagName("*").Length(), page.All().Length());
  EXPECT_EQ(page.All().Length(), 11);
  EXPECT_EQ(page.GetElementById("a").All().Length(), 1);
  EXPECT_EQ(page.GetElementsByTagName("nothing").Length(), 0);

  HtmlElementList classY = page.GetElementsByClassName(" y ");
  ASSERT_EQ(classY.Length(), 2);  // "Y" differs in case in a standards-mode page
  EXPECT_EQ(classY.Item(1).Id(), Text("a"));
  EXPECT_EQ(classY.Item(2).TextContent(), Text("one"));
  EXPECT_EQ(page.GetElementsByClassName("y x").Length(), 1);
  EXPECT_EQ(page.GetElementsByClassName("").Length(), 0);
  EXPECT_EQ(page.Body().GetElementsByClassName("main").Length(), 0);  // descendants only
}

// Without a doctype, "note" matches class "Note".
TEST(HtmlDocument, QuirksModePagesMatchClassesIgnoringCase) {
  HtmlDocument page = LoadPage("<p class=\"Note\">a</p>");  // no doctype: quirks mode
  EXPECT_EQ(page.GetElementsByClassName("note").Length(), 1);
}

TEST(HtmlDocument, SelectorsMatchLikeTheDom) {
  HtmlDocument page = LoadPage();
  struct Case {
    const char* selector;
    std::vector<std::string> ids;  // text content of each match, in order
  };
  // Matches come in document order, not selector order. #a's text content "firstpara" leaves out
  // its comment, and "#a" matches both elements that share the id.
  const Case cases[] = {
      {"p, div", {"firstpara", "para", "second", "one", "two"}},
      {"section > p.x", {"two"}},
      {"div + div", {"second"}},
      {"div ~ p", {"one"}},
      {"body p:not(.y)", {"para", "two"}},
      {"[name=n]", {"one", "link"}},
      {"#a", {"firstpara", "second"}},
      {"div#a p", {"para"}},
      {"li", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    HtmlElementList found = page.QuerySelectorAll(c.selector);
    std::vector<std::string> texts;
    for (int i = 1; i <= found.Length(); ++i) texts.push_back(found.Item(i).TextContent().str());
    EXPECT_EQ(texts, c.ids);
  }
  EXPECT_EQ(page.QuerySelector("p").TextContent(), Text("para"));
  EXPECT_TRUE(page.QuerySelector("li").IsEmpty());
}

// QuerySelectorAll searches only below outer, so outer itself is not returned. From #i, "body >
// div" would need a descendant div, and there is none, so the empty handle's Id is empty text.
TEST(HtmlDocument, SelectorScopeExcludesTheNodeButSeesItsAncestors) {
  HtmlDocument page = LoadPage("<div id=\"o\"><div id=\"i\"><p>x</p></div></div>");
  HtmlDocument outer = page.GetElementById("o");
  HtmlElementList divs = outer.QuerySelectorAll("div");
  ASSERT_EQ(divs.Length(), 1);
  EXPECT_EQ(divs.Item(1).Id(), Text("i"));
  // The ancestor part of a selector may match above the scope, as in the DOM.
  EXPECT_EQ(page.GetElementById("i").QuerySelectorAll("body div p").Length(), 1);
  EXPECT_EQ(page.GetElementById("i").QuerySelector("body > div").Id(), Text());
}

TEST(HtmlDocument, BadSelectorsFindNothing) {
  HtmlDocument page = LoadPage();
  // A namespace bar without a name once crashed the finder ("|" was found by fuzzing).
  for (const char* selector : {"", "p[", "!!", "a || b", "div >", ",", "p:nth-child(", "|", "*|",
                               "div |", "p, |"}) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(page.QuerySelectorAll(selector).Length(), 0);
    EXPECT_TRUE(page.QuerySelector(selector).IsEmpty());
  }
}

// QuerySelectorAllInOuterHtml reparses the node's outer markup as a separate document. The node's
// own copy can therefore match, which makes 2 divs where the in-place query finds 1. An ancestor
// such as section is not part of that markup, so it never matches.
TEST(HtmlDocument, SelectorInOuterHtmlRunsOnASeparateCopy) {
  HtmlDocument page = LoadPage("<section><div id=\"d\"><div>inner</div></div></section>");
  HtmlDocument div = page.GetElementById("d");
  EXPECT_EQ(div.QuerySelectorAll("div").Length(), 1);
  HtmlElementList copies = div.QuerySelectorAllInOuterHtml("div");
  ASSERT_EQ(copies.Length(), 2);
  EXPECT_EQ(copies.Item(1).OuterHtml(), div.OuterHtml());
  // The copy's parent is the separate document's body, not the section.
  EXPECT_EQ(copies.Item(1).ParentNode().TagName(), Text("BODY"));
  EXPECT_EQ(div.ParentNode().TagName(), Text("SECTION"));
  HtmlDocument inner = copies.Item(2);
  copies = HtmlElementList();
  EXPECT_EQ(inner.ParentNode().Id(), Text("d"));  // the copy stays alive through its node
  EXPECT_EQ(div.QuerySelectorAllInOuterHtml("section").Length(), 0);
}

// Serialising quotes unquoted attributes and escapes quotes, ampersands and non-breaking spaces in
// attribute values. Text is escaped for <, > and &. Script content is written raw, textarea
// content is escaped, and void elements get no end tag. TextContent decodes the entities, leaves
// out the comment, and keeps the script and textarea text.
TEST(HtmlDocument, MarkupSerialisesAsTheStandardSays) {
  HtmlDocument page = LoadPage(
      "<div id=\"d\" title='a\"b&amp;c&nbsp;'>1 &lt; 2 &amp;&amp; 3 &gt; 2&nbsp;<br>"
      "<img src=x><script>if (a < b && c) {}</script><!--c--><textarea>&lt;t&gt;</textarea>"
      "</div>");
  HtmlDocument div = page.GetElementById("d");
  EXPECT_EQ(div.InnerHtml(),
            Text("1 &lt; 2 &amp;&amp; 3 &gt; 2&nbsp;<br><img src=\"x\">"
                 "<script>if (a < b && c) {}</script><!--c--><textarea>&lt;t&gt;</textarea>"));
  EXPECT_EQ(div.OuterHtml(),
            TextConcat(Text("<div id=\"d\" title=\"a&quot;b&amp;c&nbsp;\">"), div.InnerHtml(),
                       Text("</div>")));
  EXPECT_EQ(div.TextContent(), Text("1 < 2 && 3 > 2\x81\x30\x84\x32"
                                    "if (a < b && c) {}<t>"));
}

// Text carries GB18030 bytes both ways: markup is read from it, and ids, class names and the title
// are matched and returned in it, including a four-byte character.
TEST(HtmlDocument, TextsConvertFromAndToGb18030) {
  // "中文" in GBK, and U+20000, which needs GB18030's four-byte form.
  HtmlDocument page = LoadPage(
      "<title>\xD6\xD0\xCE\xC4</title><p id=\"\xD6\xD0\" class=\"\x95\x32\x82\x36\">"
      "\xD6\xD0\xCE\xC4 \x95\x32\x82\x36</p>");
  EXPECT_EQ(page.Title(), Text("\xD6\xD0\xCE\xC4"));
  HtmlDocument p = page.GetElementById("\xD6\xD0");
  EXPECT_EQ(p.InnerText(), Text("\xD6\xD0\xCE\xC4 \x95\x32\x82\x36"));
  EXPECT_EQ(page.GetElementsByClassName("\x95\x32\x82\x36").Length(), 1);
}

}  // namespace
