// Selectors: reading (lexbor's parser one complex selector at a time, with the pseudo-classes
// answered here), matching (querySelectorAll's walk and the cascade's right-to-left matcher),
// and the bounds on hostile selectors and trees. No timing: deep trees are checked through the
// work budget, which a quadratic walk would run out of and then stop matching.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/html_node_access.h"
#include "html/html_selector.h"
#include "html/html_tree.h"
#include "html/style/css_selector_match.h"
#include "html/style/css_style.h"
#include "html/style/selector_syntax.h"
#include "tests/html/repeat.h"

namespace {

// The ids of the nodes the selector finds in the document, space-separated, or "error".
std::string Select(const HtmlTree& tree, std::string_view selector) {
  std::vector<lxb_dom_node_t*> found;
  if (!SelectNodes(tree.document(), selector, /*firstOnly=*/false, found)) return "error";
  std::string ids;
  for (lxb_dom_node_t* node : found) {
    if (!ids.empty()) ids += ' ';
    ids += AttributeValueOf(node, "id");
  }
  return ids;
}

lxb_dom_node_t* ById(const HtmlTree& tree, std::string_view id) {
  lxb_dom_node_t* document = tree.document();
  for (lxb_dom_node_t* node = document->first_child; node != nullptr;
       node = NextInSubtree(node, document)) {
    if (IsElement(node) && AttributeValueOf(node, "id") == id) return node;
  }
  return nullptr;
}

constexpr const char* kPage =
    "<!doctype html><html lang=en><body id=b>"
    "<div id=d1 class='Box x' title='Hello World'>"
    "<p id=p1>one</p><p id=p2 lang=fr-CA>two <span id=s1>x</span></p><h1 id=h1>t</h1></div>"
    "<div id=d2 dir=rtl><p id=p3>three</p><input id=i1 type=CHECKBOX checked>"
    "<input id=i2 disabled placeholder=x></div>"
    "<section id=sec><p id=p4 class=x></p><p id=p5></p><p id=p6 class=x></p></section>"
    "<a id=a1 href=/x>link</a><svg id=g1><foreignObject id=f1></foreignObject></svg>"
    "</body></html>";

TEST(SelectNodes, SelectorsTheOldEngineRefusedNowMatch) {
  auto tree = HtmlTree::Parse(kPage);
  ASSERT_NE(tree, nullptr);
  struct Case {
    const char* selector;
    const char* ids;
  };
  const Case cases[] = {
      {":is(div, section) > p.x", "p4 p6"},
      {"div :where(p, h1)", "p1 p2 h1 p3"},
      {"div/* c */:where(/* c */p)/**/, /**/ #h1", "h1"},  // div:where(p): one compound
      {"p:not(div > p)", "p4 p5 p6"},
      {"p:not(.x, #p5)", "p1 p2 p3"},
      {":is(a, 1x, #p1)", "p1 a1"},  // forgiving: the bad argument drops alone
      {"[title='hello world' i]", "d1"},
      {"[title='hello world']", ""},
      {"[type=checkbox]", "i1"},  // `type` values compare case-insensitively in HTML
      {"[type=checkbox s]", ""},
      {"div:has(h1)", "d1"},
      {"div:has(> p > span)", "d1"},
      {"p:has(+ h1)", "p2"},
      {"p:has(~ h1)", "p1 p2"},
      {"section:has(p.x ~ p:not(.x))", "sec"},
      {":has(> input[checked])", "d2"},
      {":nth-child(2 of .x)", "p6"},
      {":nth-last-child(1 of p)", "p2 p3 p6"},
      {"p:nth-of-type(2n)", "p2 p5"},
      {":lang(fr)", "p2 s1"},
      {"p:lang(en)", "p1 p3 p4 p5 p6"},
      {":lang(\"*-CA\")", "p2 s1"},
      {"span:lang(fr-FR, de)", ""},
      {":dir(rtl)", "d2 p3 i1 i2"},
      {"p:dir(ltr)", "p1 p2 p4 p5 p6"},
      {":focus-within, #h1", "h1"},  // a user-action state keeps the rest of its list
      {"a:hover, a:visited, a:focus-visible", ""},
      {"a:link", "a1"},
      {"a::before, #p1", "p1"},  // a pseudo-element is never a node
      {":scope > body", "b"},
      {"div + div > p:first-child", "p3"},
      {"h1:only-of-type, p:empty", "h1 p4 p5 p6"},
      {":checked", "i1"},
      {":disabled", "i2"},
      {"input:enabled", "i1"},
      {":placeholder-shown", "i2"},
      {".\\62 ox", ""},  // an escaped b: classes match case-sensitively outside quirks mode
      {".\\42ox, .Bo\\x", "d1"},
      {"foreignObject, foreignobject", "f1"},
      {"*|p#p1, |p", "p1"},
      {"[*|title], [ *|placeholder=x]", "d1 i2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(Select(*tree, c.selector), c.ids);
  }
}

TEST(SelectNodes, EscapedClassNamesOfUtilityFrameworks) {
  auto tree = HtmlTree::Parse(
      "<!doctype html><p id=a class='md:hidden'></p><p id=b class='!block'></p>"
      "<p id=c class='w-[10px]'></p><p id=d class='a/b'></p><p id=e class='2xl:flex'></p>"
      "<p id=f class='hover:underline'></p>");
  ASSERT_NE(tree, nullptr);
  struct Case {
    const char* selector;
    const char* ids;
  };
  const Case cases[] = {
      {".md\\:hidden", "a"},
      {".\\!block", "b"},
      {".w-\\[10px\\]", "c"},
      {".a\\/b", "d"},
      {".\\32 xl\\:flex", "e"},
      {".\\32xl\\:flex", "e"},  // the escape ends at the first character not a hex digit
      {".hover\\:underline:hover, .hover\\:underline", "f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(Select(*tree, c.selector), c.ids);
  }
}

TEST(SelectNodes, QuirksModeFoldsIdsAndClasses) {
  auto tree = HtmlTree::Parse("<div id=Main class=Box><p id=p>x</p></div>");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Select(*tree, "#main.box > p, .BOX"), "Main p");
}

TEST(SelectNodes, MalformedSelectorsFailWithTheirOffset) {
  auto tree = HtmlTree::Parse(kPage);
  ASSERT_NE(tree, nullptr);
  struct Case {
    const char* selector;
    size_t offset;
  };
  const Case cases[] = {
      {"", 0},
      {"a,,b", 2},
      {"a, ", 3},
      {"p, p:not(, h1", 3},
      {"div >", 0},
      {"[]]", 0},
      {"h1, :lang()", 4},
      {":dir(\"rtl\")", 0},
      {"a || b", 0},
      {"svg|rect", 0},
      {":nth-col(1)", 0},
      {"p{}", 0},
      {":host()", 0},
      {"p, :host(div p)", 3},  // one compound only
      {"::slotted(:host)", 0},
      {":host-context", 0},
      {"::before p", 0},
      {"p:not(::before)", 0},
      {"p/**/p", 0},  // a comment separates nothing
      {"[\\/q0]", 0},  // spelled like the rewrite's own marker
      {"p:lang(en) [\\/q0]", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(Select(*tree, c.selector), "error");
    size_t offset = 999;
    EXPECT_FALSE(SelectorParses(c.selector, &offset));
    EXPECT_EQ(offset, c.offset);
  }
  size_t offset = 999;
  EXPECT_TRUE(SelectorParses("a, :is(b, 1x), c:lang(de)::first-line", &offset));
  // Shadow-tree selectors read, and select nothing in the document's own tree.
  EXPECT_EQ(Select(*tree, ":host, :host(.box), :host-context(div) p, ::slotted(p)"), "");
}

TEST(SelectNodes, HostileNestingAndLengthAreRefusedOrBounded) {
  auto tree = HtmlTree::Parse(kPage);
  ASSERT_NE(tree, nullptr);
  const std::string selectors[] = {
      Repeat(":not(", 100000) + "a" + Repeat(")", 100000),
      Repeat(":is(", 17) + "p" + Repeat(")", 17),
      Repeat("div ", 33) + "p",
      Repeat("[", 100000),
      Repeat(":has(", 5000),
      "\"" + Repeat("\\", 100001),
      "/*" + Repeat("*", 100000),
  };
  for (const std::string& selector : selectors) {
    SCOPED_TRACE(selector.substr(0, 40));
    EXPECT_EQ(Select(*tree, selector), "error");
  }
  EXPECT_EQ(Select(*tree, Repeat(":is(", 15) + "#p1" + Repeat(")", 15)), "p1");
  EXPECT_EQ(Select(*tree, Repeat("#p1,", 10000) + "#p2"), "p1 p2");
}

// Reading after a failed read and after a reader's memory was cleared must not touch memory
// already given back (lexbor's parser keeps pointers into the memory of its last result; run
// under AddressSanitizer to see a fault here).
TEST(SelectorReader, ReadingAgainAfterEachResultIsReleased) {
  const char* const texts[] = {"div > p.x", "p:not(", ":is(a b, c) ~ d", "[]]", ":lang(en) a",
                               "a:has(> b)", "::before", "{", "h1"};
  for (int round = 0; round < 3; ++round) {
    SelectorReader reader;
    for (const char* text : texts) {
      ComplexSelector selector;
      reader.ReadComplex(text, selector);
    }
    ComplexSelector last;
    ASSERT_TRUE(reader.ReadComplex("section > h1", last));
    EXPECT_EQ(last.compounds.size(), 2u);
  }
  // Rule selectors through the per-thread reader, which outlives every result.
  for (int i = 0; i < 3; ++i) {
    std::vector<CssCompiledSelector> compiled;
    EXPECT_FALSE(CompileRuleSelectors("p:not(", /*quirks=*/false, compiled));
    EXPECT_TRUE(CompileRuleSelectors("a, b c, ::after, [x", /*quirks=*/false, compiled));
    EXPECT_EQ(compiled.size(), 2u);
  }
}

TEST(CompileSelector, SpecificityKeyAndPseudoElement) {
  SelectorReader reader;
  struct Case {
    const char* text;
    uint32_t specificity;
    CssCompiledSelector::KeyKind key;
    PseudoElement pseudoElement;
  };
  const Case cases[] = {
      {"div#a.b", 1 << 20 | 1 << 10 | 1, CssCompiledSelector::KeyKind::kId, PseudoElement::kNone},
      {":where(#a) p", 1, CssCompiledSelector::KeyKind::kTag, PseudoElement::kNone},
      {":is(#a, p) .c", 1 << 20 | 1 << 10, CssCompiledSelector::KeyKind::kClass,
       PseudoElement::kNone},
      {"li:nth-child(2 of .x, #y)", 1 << 20 | 1 << 10 | 1, CssCompiledSelector::KeyKind::kTag,
       PseudoElement::kNone},
      {":not(.a, .b.c):lang(en)", 3 << 10, CssCompiledSelector::KeyKind::kUniversal,
       PseudoElement::kNone},
      {"p::first-line", 2, CssCompiledSelector::KeyKind::kTag, PseudoElement::kFirstLine},
      {"p:first-letter", 2, CssCompiledSelector::KeyKind::kTag, PseudoElement::kFirstLetter},
      // A pseudo-class or pseudo-element with its argument's weight added.
      {":host(div.a) p", 2 << 10 | 2, CssCompiledSelector::KeyKind::kTag, PseudoElement::kNone},
      {":host-context(#x)", 1 << 20 | 1 << 10, CssCompiledSelector::KeyKind::kUniversal,
       PseudoElement::kNone},
      {"slot::slotted(b.c)", 1 << 10 | 3, CssCompiledSelector::KeyKind::kTag,
       PseudoElement::kSlotted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CssCompiledSelector compiled;
    const CssCompileResult result = CompileSelector(reader, c.text, /*quirks=*/false, compiled);
    EXPECT_EQ(result, c.pseudoElement == PseudoElement::kNone ? CssCompileResult::kUsable
                                                              : CssCompileResult::kPseudoElement);
    EXPECT_EQ(compiled.specificity, c.specificity);
    EXPECT_EQ(compiled.keyKind, c.key);
    EXPECT_EQ(compiled.pseudoElement, c.pseudoElement);
  }
}

// Each of these would be quadratic in the depth if walks were not remembered per node: the
// budget (linear in the page) would run out and most elements would be missed.
TEST(CssMatcher, DeepTreesStayLinear) {
  constexpr int kDepth = 75000;
  struct Case {
    std::string page;
    const char* selector;
    const char* tag;  // every element with this tag must match
  };
  const Case cases[] = {
      {"<article>" + Repeat("<span>", kDepth), "article span", "span"},
      {"<article>" + Repeat("<span>", kDepth), "article > span span", "span"},
      {Repeat("<div>", kDepth) + "<h1>x</h1>", "div:has(h1)", "div"},
      {Repeat("<div>", kDepth) + "<h1>x</h1>", "div:has(div h1)", "div"},
      {"<div lang=de>" + Repeat("<b>", kDepth), "b:lang(de)", "b"},
      {"<div dir=rtl>" + Repeat("<i>", kDepth), "i:dir(rtl)", "i"},
      {"<p>" + Repeat("<i></i>", kDepth), "i ~ i", "i"},
      {"<section>" + Repeat("<div>", kDepth), "section :is(section div) div", "div"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    auto tree = HtmlTree::Parse(c.page);
    ASSERT_NE(tree, nullptr);
    std::vector<CssCompiledSelector> compiled;
    ASSERT_TRUE(CompileRuleSelectors(c.selector, tree->quirks(), compiled));
    CssMatcher matcher(tree->quirks(), 4'000'000 + 400LL * (kDepth + 10));
    lxb_dom_node_t* document = tree->document();
    int elements = 0, matched = 0;
    for (lxb_dom_node_t* node = document->first_child; node != nullptr;
         node = NextInSubtree(node, document)) {
      if (!IsElement(node) || LocalNameOf(node) != c.tag) continue;
      ++elements;
      if (matcher.Matches(compiled[0], node)) ++matched;
    }
    // `i ~ i` spares the first; the others all match.
    EXPECT_GE(matched, elements - 1);
    EXPECT_GE(elements, kDepth - 1);
    // querySelectorAll's walk is linear by its own construction, and agrees.
    std::vector<lxb_dom_node_t*> found;
    ASSERT_TRUE(SelectNodes(document, c.selector, /*firstOnly=*/false, found));
    EXPECT_EQ(static_cast<int>(found.size()), matched);
  }
}

TEST(CssMatcher, HasAndNthOfOnWideParentsStayLinear) {
  constexpr int kWidth = 50000;
  auto tree = HtmlTree::Parse("<ul>" + Repeat("<li class=x><b></b></li><li></li>", kWidth) +
                              "</ul>");
  ASSERT_NE(tree, nullptr);
  const struct {
    const char* selector;
    size_t count;
  } cases[] = {
      {"li:has(~ li.x)", 2 * kWidth - 2},
      {"li:nth-child(odd of :has(b))", kWidth / 2},
      {"li:nth-last-child(n+2)", 2 * kWidth - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    std::vector<lxb_dom_node_t*> found;
    ASSERT_TRUE(SelectNodes(tree->document(), c.selector, /*firstOnly=*/false, found));
    EXPECT_EQ(found.size(), c.count);
  }
}

TEST(CssMatcher, ScopeIsTheGivenElement) {
  auto tree = HtmlTree::Parse(kPage);
  ASSERT_NE(tree, nullptr);
  std::vector<lxb_dom_node_t*> found;
  ASSERT_TRUE(SelectNodes(ById(*tree, "d1"), ":scope > p, :scope", false, found));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(AttributeValueOf(found[0], "id"), "p1");
  EXPECT_EQ(AttributeValueOf(found[1], "id"), "p2");
}

// The cascade with the same selectors: rules that the old engine dropped now apply, a selector
// that does not parse costs only itself, and :where() weighs nothing.
TEST(PageStylesSelectors, RulesWithLevelFourSelectorsApply) {
  const std::string page =
      "<!doctype html><html lang=en><style>"
      "div:is(.a, .b) > p { display: none }"
      ".c :where(#w) { display: none } .c p { display: block }"
      ".d :is(#i) { display: none } .d p { display: block }"
      "p:not(.e p, .x) { text-transform: uppercase }"
      "[data-k='ON' i] { visibility: hidden } [data-k='ON' s] { float: left }"
      "section:has(> h1) { position: absolute }"
      "li:nth-child(2 of .m) { display: none }"
      "p:lang(de) { white-space: pre }"
      "a:focus-within, a:hover, #f { display: none }"
      "p:unknown-state, p::before, #g { display: none }"
      "</style>"
      "<div class=a><p id=p1>x</p></div>"
      "<div class=c><p id=w>x</p></div><div class=d><p id=i>x</p></div>"
      "<div class=e><p id=n1>x</p></div><p id=n2>x</p>"
      "<span id=k data-k=on>x</span>"
      "<section id=s><h1>t</h1></section>"
      "<ul><li class=m>1</li><li>2</li><li id=l2 class=m>3</li></ul>"
      "<div lang=de-AT><p id=de>x</p></div>"
      "<a id=f>x</a><p id=g>x</p>";
  auto tree = HtmlTree::Parse(page);
  ASSERT_NE(tree, nullptr);
  auto styles = PageStyles::Build(*tree);
  ASSERT_NE(styles, nullptr);
  const auto style = [&](std::string_view id) {
    const CascadedStyle* found = styles->Find(ById(*tree, id));
    return found == nullptr ? CascadedStyle() : *found;
  };
  EXPECT_EQ(style("p1").display, CssDisplay::kNone);
  EXPECT_EQ(style("w").display, CssDisplay::kBlock);  // (0,0,1) each: the later rule wins
  EXPECT_EQ(style("i").display, CssDisplay::kNone);   // :is(#i) weighs as an id
  EXPECT_EQ(style("n1").textTransform, CssTextTransform::kNotSet);
  EXPECT_EQ(style("n2").textTransform, CssTextTransform::kUppercase);
  EXPECT_EQ(style("k").visibility, CssVisibility::kHidden);
  EXPECT_EQ(style("k").floating, CssFloat::kNotSet);
  EXPECT_EQ(style("s").position, CssPosition::kAbsolute);
  EXPECT_EQ(style("l2").display, CssDisplay::kNone);
  EXPECT_EQ(style("de").whiteSpace, CssWhiteSpace::kPre);
  EXPECT_EQ(style("f").display, CssDisplay::kNone);
  EXPECT_EQ(style("g").display, CssDisplay::kNone);
}

}  // namespace
