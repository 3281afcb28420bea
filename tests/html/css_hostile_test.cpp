// PageStyles on sheets and pages built to make styling slow or crash it. No timing here: a
// hang or a crash is the failure (the benchmarks measure speed).

#include <gtest/gtest.h>

#include <string>

#include "html/style/css_style.h"
#include "html/html_node_access.h"
#include "html/html_tree.h"
#include "tests/html/repeat.h"

namespace {

// The style of the first element with the given id (null when none applies).
const CascadedStyle* StyleOf(const HtmlTree& tree, const PageStyles& styles, std::string_view id) {
  lxb_dom_node_t* document = tree.document();
  for (lxb_dom_node_t* node = document->first_child; node != nullptr;
       node = NextInSubtree(node, document)) {
    if (IsElement(node) && AttributeValueOf(node, "id") == id) return styles.Find(node);
  }
  return nullptr;
}

TEST(PageStylesHostile, DeepTreesAndLongDescendantChains) {
  // Backtracking matchers take exponential time on this; the whole page stays bounded here.
  const std::string sheet = "<style>" + Repeat("div ", 20) + "span{display:none} " +
                            Repeat("div > ", 10) + "p ~ div + i{visibility:hidden}</style>";
  const std::string page = sheet + Repeat("<div>", 20000) + "<span id=s>x</span>" +
                           Repeat("<p></p><div><i>y</i></div>", 100) + Repeat("</div>", 20000);
  auto tree = HtmlTree::Parse(page);
  auto styles = PageStyles::Build(*tree);
  const CascadedStyle* span = StyleOf(*tree, *styles, "s");
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(span->display, CssDisplay::kNone);
}

TEST(PageStylesHostile, SheetsThatNestOrRepeatWithoutEnd) {
  const std::string sheets[] = {
      Repeat(":not(", 100000) + "a" + Repeat(")", 100000) + "{display:none}",
      Repeat("@media screen{", 100000) + ".c{display:none}",
      Repeat("{", 100000) + Repeat("(", 100000) + Repeat("[", 100000),
      Repeat(".c{display:none}", 100000),
      Repeat("div ", 100000) + "{display:none}",
      "/*" + Repeat("*", 100000),
      Repeat(".c,", 100000) + ".c{display:none}",
      Repeat("*:nth-child(2n+1):not(.x) ", 30) + "{display:block}",
      "@media " + Repeat("(", 100000) + "{.c{display:none}}",
      "\"" + Repeat("\\", 100001) + "{.c{display:none}}",
      // unclosed functions in one declaration: once read again for each of them
      ".c{background:" + Repeat("url(\"x\" ", 100000) + "}",
      ".c{background:" + Repeat("url(x ", 100000) + "}",
  };
  for (const std::string& sheet : sheets) {
    SCOPED_TRACE(sheet.substr(0, 40));
    const std::string page =
        "<style>" + sheet + "</style>" + Repeat("<div class=c><p>x</p></div>", 2000);
    auto tree = HtmlTree::Parse(page);
    ASSERT_NE(tree, nullptr);
    auto styles = PageStyles::Build(*tree);
    EXPECT_NE(styles, nullptr);
  }
}

// A sheet that hides .c, with `selector` somewhere in it: the element only the selector could
// match keeps its display, the one .c matches is hidden.
void ExpectOnlyTheSelectorDropped(const std::string& sheet) {
  SCOPED_TRACE(sheet);
  auto tree = HtmlTree::Parse("<style>" + sheet + "</style><p id=p>x</p><p id=c class=c>y</p>");
  auto styles = PageStyles::Build(*tree);
  const CascadedStyle* kept = StyleOf(*tree, *styles, "p");
  EXPECT_TRUE(kept == nullptr || kept->display != CssDisplay::kNone);
  const CascadedStyle* hidden = StyleOf(*tree, *styles, "c");
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->display, CssDisplay::kNone);
}

TEST(PageStylesHostile, SelectorsThatDoNotParseDropOnlyThemselves) {
  // Text that made the old engine's selector parser loop or crash: the rule applies to nothing
  // and the rest of the sheet still applies. (`p:not(\\{)` was one too, but is a valid
  // selector: an escaped brace is a type name.)
  const char* const garbled[] = {"p:not(.x{)})", "[]]", "[+]\\]",
                                 "[\\7b i]\\]#", "\\[1$=\\)=\\]\\]", "[\\28 i].\\]"};
  for (const char* selector : garbled) {
    ExpectOnlyTheSelectorDropped(std::string(selector) + " {display:none} .c{display:none}");
  }
  // Selectors that do not parse (lexbor's parser refuses them, or nothing here can match them)
  // in a list: only they drop, the list's other selectors apply.
  const char* const invalid[] = {"p:nth-child(of)", "p:dir()", "p:lexbor-contains(x)", "p ||",
                                 "p::", "p:lang(1)", "p:not()", "svg|p", "p:host", "p >"};
  for (const char* selector : invalid) {
    ExpectOnlyTheSelectorDropped(std::string(selector) + ", .c {display:none}");
  }
}

// Components repeat their sheet in every shadow tree: the same sheets are read once, distinct
// ones up to a bound (past it the styles say they are incomplete), and shadow trees nested
// without end are walked without recursion.
TEST(PageStylesHostile, ManyShadowTreesWithSheets) {
  const std::string component =
      "<template shadowrootmode=open><style>:host{display:none} p + p i{text-transform:"
      "uppercase}</style><p></p><p><i>x</i></p></template>";
  auto same = HtmlTree::Parse(Repeat("<div>" + component + "</div>", 20000) + "<div id=last>" +
                              component + "</div>");
  auto sameStyles = PageStyles::Build(*same);
  const CascadedStyle* last = StyleOf(*same, *sameStyles, "last");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->display, CssDisplay::kNone);
  EXPECT_FALSE(sameStyles->incomplete());

  std::string distinct = "<div id=first>" + component + "</div>";
  const std::string padding(2000, 'x');
  for (int i = 0; i < 3000; ++i) {
    distinct += "<div><template shadowrootmode=open><style>:host{display:block} /*" +
                std::to_string(i) + padding + "*/</style></template></div>";
  }
  auto distinctTree = HtmlTree::Parse(distinct);
  auto distinctStyles = PageStyles::Build(*distinctTree);
  const CascadedStyle* first = StyleOf(*distinctTree, *distinctStyles, "first");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->display, CssDisplay::kNone);
  EXPECT_TRUE(distinctStyles->incomplete());

  auto nested = HtmlTree::Parse(
      "<span id=top>" + Repeat("<span><template shadowrootmode=open><style>:host{display:block}"
                               "</style>", 20000));
  auto nestedStyles = PageStyles::Build(*nested);
  EXPECT_FALSE(nestedStyles->incomplete());
}

TEST(PageStylesHostile, ManyRulesForEveryElement) {
  // Every rule can match every element: the work budget ends matching, not the clock.
  std::string sheet;
  for (int i = 0; i < 20000; ++i)
    sheet += "div div *:not(#n" + std::to_string(i) + "){display:block}";
  const std::string page = "<style>" + sheet + "</style>" +
                           Repeat("<div><div><b>x</b></div></div>", 5000) +
                           "<p id=last style='display:inline'>y</p>";
  auto tree = HtmlTree::Parse(page);
  auto styles = PageStyles::Build(*tree);
  // The style attributes still apply once the budget is spent.
  const CascadedStyle* last = StyleOf(*tree, *styles, "last");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->display, CssDisplay::kInline);
}

TEST(PageStylesHostile, LongSiblingListsWithPositionSelectors) {
  const std::string page =
      "<style>li:nth-last-child(3n+1), li:last-of-type, li:only-child{display:none}</style><ul>" +
      Repeat("<li>x</li>", 100000) + "<li id=end>y</li></ul>";
  auto tree = HtmlTree::Parse(page);
  auto styles = PageStyles::Build(*tree);
  const CascadedStyle* end = StyleOf(*tree, *styles, "end");
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->display, CssDisplay::kNone);
}

}  // namespace
