// Broken, deep and large pages: every operation must finish and give sane results.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "html/html_document.h"
#include "tests/html/text_printer.h"
#include "tests/html/repeat.h"

namespace {

// Runs every reading operation over the whole page and its body.
void ExerciseEverything(const HtmlDocument& page) {
  HtmlDocument body = page.Body();
  HtmlDocument html = page.ChildNodes().Item(page.ChildNodes().Length());
  (void)page.Title();
  (void)body.InnerText();
  (void)body.TextContent();
  (void)html.OuterHtml();
  (void)html.InnerText();
  (void)page.QuerySelectorAll("div p, b ~ i, * + *");
  (void)page.GetElementsByTagName("*").Length();
  (void)page.GetElementsByClassName("c").Length();
  (void)html.QuerySelectorAllInOuterHtml("p").Length();
}

TEST(HostileInput, DeepNestingNeitherOverflowsNorStalls) {
  const std::string end = "<span id=\"deep\">bottom</span>";
  const std::string shapes[] = {
      Repeat("<div>", 50000) + end,
      Repeat("<b><i><u>", 20000) + end,
      Repeat("<font color=red>", 50000) + end,
      Repeat("<table><tr><td>", 50000) + end,
      Repeat("<svg>", 50000) + end,
      Repeat("<ul><li>", 50000) + end,
      Repeat("<div></span>", 50000) + end,
      Repeat("<b id=x><div>", 50000) + end,
  };
  for (const std::string& markup : shapes) {
    SCOPED_TRACE(markup.substr(0, 30));
    HtmlDocument page;
    page.LoadHtml(Text(markup));
    HtmlDocument deep = page.GetElementById("deep");
    EXPECT_EQ(deep.InnerText(), Text("bottom"));
    EXPECT_NE(TextFind(page.Body().InnerText(), "bottom"), -1);
    EXPECT_NE(TextFind(page.Body().OuterHtml(), "<span id=\"deep\">bottom</span>"), -1);
    ExerciseEverything(page);
  }
}

TEST(HostileInput, MalformedMarkupOfEveryKind) {
  const char* pieces[] = {
      "<", "</", "<<>>", "<div <p", "<!--", "<!-- -- --!>", "<![CDATA[x", "<svg><![CDATA[x]]>",
      "&#0;", "&#xFFFFFFFF;", "&#xD800;", "&", "&amp", "<table><td>x<tr>y", "</table></td>",
      "<a href='x", "<p title=\"unclosed>", "<script>", "<style>", "<textarea>", "<plaintext>",
      "<title>", "<template><td>", "<frameset>", "<select><table>", "<math><mi><svg>",
      "\xFF\xFE\x80", "\x81", "<\x81\x30>", "<b><p></b></p>", "<a><a><a>", "<form><form>",
      "<html><html>", "<body><body>", "<head></head><head>", "<!DOCTYPE", "<?xml ?>", "</ p>",
  };
  for (const char* piece : pieces) {
    SCOPED_TRACE(piece);
    HtmlDocument page;
    page.LoadHtml(TextConcat(Text(piece), Text("<p id=\"after\">ok</p>")));
    ExerciseEverything(page);
  }

  // Seeded soup of tag fragments, attributes and stray bytes.
  const char* soup[] = {"<div>", "</div>", "<p", ">", "\"", "'", "=", " ", "<table>", "<td>",
                        "</tr>", "<b>", "</i>", "<!--", "-->", "&lt", "\x81", "\xFF", "<br/>",
                        "<select>", "<svg>", "</svg>", "<script>", "</script>", "x", "\n"};
  std::mt19937 random(12345);
  for (int page = 0; page < 50; ++page) {
    std::string markup;
    for (int i = 0; i < 400; ++i) markup += soup[random() % std::size(soup)];
    HtmlDocument document;
    document.LoadHtml(Text(markup));
    ExerciseEverything(document);
  }
}

TEST(HostileInput, DeeplyNestedSelectorsAreRefusedNotRecursedInto) {
  HtmlDocument page;
  page.LoadHtml("<div><p>x</p></div>");
  const std::string deep = Repeat(":not(", 100000) + "b" + Repeat(")", 100000);
  EXPECT_EQ(page.QuerySelectorAll(deep.c_str()).Length(), 0);
  EXPECT_EQ(page.QuerySelector(deep.c_str()).OuterHtml(), Text());
  // Ordinary nesting still works, strings and escapes are not counted as brackets.
  EXPECT_EQ(page.QuerySelectorAll("p:not(b)").Length(), 1);
  EXPECT_EQ(page.QuerySelectorAll("p:not([title=\"((((((((((((((((((\"])").Length(), 1);
}

// Malformed selectors (once loops and null pointers in the engine before this one) are invalid
// CSS and match nothing; valid ones around them match as the DOM's querySelectorAll does.
TEST(HostileInput, SelectorsThatWouldHangOrCrashTheParserMatchNothing) {
  HtmlDocument page;
  page.LoadHtml("<div id=a class=b><p x=y>a<a>b</a></p><p>c</p></div>");
  const char* const broken[] = {
      // loops in the parser
      "p:not(a{)", "p:not({})", "p:not([x={])", "p:nth-child(2n of {)", "[]]",
      "a[]]", "[+]\\]", "[*=even]\\]", "\\[1$=\\)=\\]\\]", "[\\7b i]\\]#", "[\\28 i].\\]",
      // null pointers in the finder, or frees of memory malloc never gave
      "p:not(", "*:not(", ":has(", ":not(:not(", ":not(p,", "p:contains(", "p:contains(~[x=y]=]",
      // invalid, but matched everything
      "p:not(;)", "p:not(!)", "p:not(})",
  };
  for (const char* selector : broken) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(page.QuerySelectorAll(selector).Length(), 0);
    EXPECT_TRUE(page.QuerySelector(selector).IsEmpty());
  }
  // What the checks must let through.
  const struct {
    const char* selector;
    int matches;
  } sound[] = {
      {"p[x]", 1}, {"[x=y]", 1}, {"[x=\"y\"]", 1}, {"[*|x]", 1}, {"[x|=y]", 1},
      {"a[href$=\".pdf\"]", 0}, {"p:not([title=\"[((\"])", 2}, {".w-\\[10px\\]", 0},
      {"#a > p:nth-child(2n+1)", 1}, {"p:not(.b)", 2}, {"div p:has(a)", 1},
      // an escaped brace is an ordinary name character; both paragraphs are left to right
      {"p:not(\\{)", 2}, {"p:dir(ltr)", 2}, {"p:dir(rtl)", 0},
  };
  for (const auto& c : sound) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(page.QuerySelectorAll(c.selector).Length(), c.matches);
  }
}

TEST(HostileInput, NulCharacterReferencesDoNotCutTexts) {
  HtmlDocument page;
  page.LoadHtml("<p id=\"p\" title=\"a&#0;b\">x&#0;y</p>");
  HtmlDocument p = page.GetElementById("p");
  const Text text = p.InnerText();
  EXPECT_EQ(TextLeft(text, 1), Text("x"));
  EXPECT_EQ(TextRight(text, 1), Text("y"));
  EXPECT_EQ(TextRight(p.GetAttribute("title"), 1), Text("b"));
}

// The parser merges the text after <html> into the stray text before it with a copy between
// overlapping ranges (found by fuzzing; tests/asan.supp tells AddressSanitizer it is known):
// the merged text must come out whole.
TEST(HostileInput, StrayTextBeforeTheHtmlTagMergesWhole) {
  struct Case {
    const char* markup;
    const char* text;
  };
  const Case cases[] = {
      {"           x<html> abcdefghi", "x abcdefghi"},
      {"\f\f\f\f\f\f\f\f\f\f\f><html>\fTYPE zhl>", ">\fTYPE zhl>"},
      {"\n\n\n\n\n\n\n\n\n\n\nStray text<html lang=zh> and the page after it, long enough",
       "Stray text and the page after it, long enough"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    HtmlDocument page;
    page.LoadHtml(c.markup);
    EXPECT_EQ(page.Body().TextContent(), Text(c.text));
  }
}

TEST(HostileInput, TenMegabytePage) {
  const std::string paragraph =
      "<p class=\"c\">\xD6\xD0\xCE\xC4 text text <b>bold</b> and <a href=\"#\">link</a></p>\n";
  std::string markup = "<html><head><title>big</title></head><body><div id=\"artContent\">";
  markup += Repeat(paragraph, static_cast<int>(10'000'000 / paragraph.size()));
  markup += "</div></body></html>";
  HtmlDocument page;
  page.LoadHtml(Text(markup));
  EXPECT_EQ(page.Title(), Text("big"));
  const Text text = page.GetElementById("artContent").InnerText();
  EXPECT_GT(text.size(), 4'000'000);
  EXPECT_EQ(TextLeft(text, 20), Text("\xD6\xD0\xCE\xC4 text text bold "));
  EXPECT_EQ(page.GetElementsByClassName("c").Length(),
            static_cast<int>(10'000'000 / paragraph.size()));
}

}  // namespace
