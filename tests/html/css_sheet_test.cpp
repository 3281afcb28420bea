// The rule reader alone: what it makes of nesting, layers, @scope and conditional rules, and
// how media queries and @supports conditions are judged for the screen it assumes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "html/style/css_syntax.h"

namespace {

// The rules of a sheet, one per line as "[layer rank] prelude { declarations }".
std::string Rules(std::string_view sheet, const CssSupportsChecks& supports = {}) {
  // A fresh layer order and rule list are made on every call, so the ranks printed belong to this
  // one sheet alone.
  CssLayerOrder layers;
  CssSheetRules read;
  ReadStyleRules(sheet, layers, read, supports);
  // Ranks maps the index stored in rule.layer to that layer's place in cascade order. Printing
  // ranks rather than indices is what lets a sublayer show before its parent: "@layer a{.a{}
  // @layer c{.c{}}}" prints .c as [0] and .a as [1].
  const std::vector<uint32_t> ranks = layers.Ranks();
  std::string text;
  for (const CssStyleRule& rule : read.rules) {
    // Unlayered rules are printed with no prefix at all.
    if (rule.layer != CssLayerOrder::kUnlayered)
      text += "[" + std::to_string(ranks[rule.layer]) + "] ";
    // The block is copied and its spaces at both ends are dropped, so the expected strings do not
    // depend on how the reader spaces a block.
    std::string block(rule.block);
    while (!block.empty() && block.back() == ' ') block.pop_back();
    while (!block.empty() && block.front() == ' ') block.erase(0, 1);
    // prelude is the selector after nesting has been resolved, as in ".a .b" for ".a{.b{}}".
    text += std::string(rule.prelude) + " {" + block + "}\n";
  }
  return text;
}

// A nested selector without & becomes a descendant of its parent, and & is replaced where it
// stands. A parent list is wrapped in :is(), and declarations that follow a nested rule start a
// new rule, so their order in the cascade matches the source.
TEST(CssRuleReader, NestingIsWrittenOutAsPlainRules) {
  struct Case {
    const char* name;
    const char* sheet;
    const char* want;
  };
  const Case cases[] = {
      {"plain rules pass through", ".a{x:1} .b{y:2}", ".a {x:1}\n.b {y:2}\n"},
      {"nested without &: a descendant", ".a{x:1; .b{y:2}}", ".a {x:1}\n.a .b {y:2}\n"},
      {"& joined to the parent", ".a{&.b{y:2} &:hover{z:3}}", ".a.b {y:2}\n.a:hover {z:3}\n"},
      {"& after a type selector wraps the parent", ".a{div&{y:2}}", "div:is(.a) {y:2}\n"},
      {"relative selectors", ".a{> .b{y:2} + .c{z:3}}", ".a > .b {y:2}\n.a + .c {z:3}\n"},
      {"a parent list is wrapped in :is()", ".a, .b{.c{y:2}}", ":is(.a, .b) .c {y:2}\n"},
      {"a nested list", ".a{.b, &.c{y:2}}", ".a .b, .a.c {y:2}\n"},
      {"& inside a function", ".a{:not(&){y:2}}", ":not(:is(.a)) {y:2}\n"},
      {"two levels", ".a{.b{.c{y:2}}}", ".a .b .c {y:2}\n"},
      {"declarations after a nested rule come after it", ".a{x:1; .b{y:2} z:3}",
       ".a {x:1}\n.a .b {y:2}\n.a {z:3}\n"},
      {"nested @media applies to the parent", ".a{x:1; @media screen{y:2; .b{z:3}}}",
       ".a {x:1}\n.a {y:2}\n.a .b {z:3}\n"},
      {"nested @media that does not hold", ".a{@media print{y:2}} .b{z:3}", ".b {z:3}\n"},
      {"an empty part drops only itself", ".a{.b,{y:2} z:3}", ".a .b {y:2}\n.a {z:3}\n"},
      {"nothing left drops the nested rule", ".a{ ,{y:2} z:3}", ".a {z:3}\n"},
      {"a nested rule in a string is not one", ".a{content:\"{.b{y:2}}\"; z:3}",
       ".a {content:\"{.b{y:2}}\"; z:3}\n"},
      {"a custom property's value may hold braces", ".a{--x:{y:2}; z:3}", ".a {--x:{y:2}; z:3}\n"},
      {"escapes are kept whole", ".md\\:hidden{.w-\\[10px\\]{y:2}}",
       ".md\\:hidden .w-\\[10px\\] {y:2}\n"},
      {"an escaped & is not the parent", ".a{.b\\&c{y:2}}", ".a .b\\&c {y:2}\n"},
      {"a block left open at the end", ".a{x:1; .b{y:2", ".a {x:1}\n.a .b {y:2}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sheet itself is printed beside the case name when a case fails.
    EXPECT_EQ(Rules(c.sheet), c.want) << c.sheet;
  }
}

TEST(CssRuleReader, NestingIsBounded) {
  // Deeper than the reader keeps: the innermost blocks are skipped, nothing recurses.
  std::string deep;
  // Only the innermost block holds x:1. Unbounded, its selector would repeat ".a " 100000 times,
  // about 300000 bytes, so output under 100000 bytes shows that block was dropped.
  for (int i = 0; i < 100000; ++i) deep += ".a{";
  deep += "x:1";
  const std::string rules = Rules(deep);
  EXPECT_LT(rules.size(), 100000u);
  // A selector that doubles at every level stops growing at the bound: its rules drop.
  std::string doubling = ".a{x:1}";
  // "& &" repeats the parent twice, so the selector length doubles at each of the 30 levels.
  // Unbounded, it would grow about 2^30 times, far past the 200000 bytes allowed here.
  for (int i = 0; i < 30; ++i) doubling = ".a{& &{y:1} " + doubling + "}";
  EXPECT_LT(Rules(doubling).size(), 200000u);
  // Many nested rules under a long parent list: what is written out stays within a few times
  // the sheet.
  std::string parent;
  // The 300 parts ".p0" to ".p299", with their ", " separators, come to about 2000 bytes. Copying
  // that list into each of the 20000 nested rules would write some 40 MB, against a sheet of about
  // 142000 bytes.
  for (int i = 0; i < 300; ++i) parent += (i ? ", .p" : ".p") + std::to_string(i);
  std::string wide = parent + "{";
  for (int i = 0; i < 20000; ++i) wide += ".c{x:1}";
  wide += "}";
  CssLayerOrder layers;
  CssSheetRules read;
  ReadStyleRules(wide, layers, read);
  size_t written = 0;
  for (const std::string& text : read.texts) written += text.size();
  // All the text in read.texts is summed and must stay within 8 times the sheet plus one selector
  // of kMaxWrittenSelector.
  EXPECT_LE(written, 8 * wide.size() + kMaxWrittenSelector);
  // More than 10 rules must still come out, so the bound cannot be met by dropping everything.
  EXPECT_GT(read.rules.size(), 10u);
}

// In the dotted case the order is a.c, then a itself, then b. That puts .c at rank 0 and .b at
// rank 2, leaving rank 1 to a's own rules even though a has none. A repeated name such as A reuses
// its first rank.
TEST(CssRuleReader, Layers) {
  struct Case {
    const char* name;
    const char* sheet;
    const char* want;
  };
  const Case cases[] = {
      {"block layers in order, unlayered last", "@layer a{.a{x:1}} @layer b{.b{x:2}} .c{x:3}",
       "[0] .a {x:1}\n[1] .b {x:2}\n.c {x:3}\n"},
      {"the statement form fixes the order", "@layer b, a; @layer a{.a{x:1}} @layer b{.b{x:2}}",
       "[1] .a {x:1}\n[0] .b {x:2}\n"},
      {"sub-layers before their parent's own rules",
       "@layer a{.a{x:1} @layer c{.c{x:2}}} @layer b{.b{x:3}}",
       "[1] .a {x:1}\n[0] .c {x:2}\n[2] .b {x:3}\n"},
      {"a dotted name reaches into its parent",
       "@layer a, b; @layer a.c{.c{x:1}} @layer b{.b{x:2}}", "[0] .c {x:1}\n[2] .b {x:2}\n"},
      {"anonymous layers are distinct", "@layer{.a{x:1}} @layer{.b{x:2}}",
       "[0] .a {x:1}\n[1] .b {x:2}\n"},
      {"a layer inside a style rule", ".a{@layer l{x:1}}", "[0] .a {x:1}\n"},
      {"names are case-sensitive", "@layer A{.a{x:1}} @layer a{.b{x:2}} @layer A{.c{x:3}}",
       "[0] .a {x:1}\n[1] .b {x:2}\n[0] .c {x:3}\n"},
      {"a list in the block form is not a layer", "@layer a, b{.a{x:1}} .b{x:2}", ".b {x:2}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rules(c.sheet), c.want) << c.sheet;
  }
}

// @scope roots are wrapped in :where() so they add no specificity, while :scope and & become :is()
// of the root. A "to" limit becomes a :not() that excludes the limit and everything inside it.
// Conditional at-rules keep their rules only when their condition holds, and the rules of skipped
// at-rules vanish while the rules after them stay.
TEST(CssRuleReader, ScopeSupportsContainerAndOtherAtRules) {
  struct Case {
    const char* name;
    const char* sheet;
    const char* want;
  };
  const Case cases[] = {
      {"scope root without specificity", "@scope (.card){.t{x:1}}", ":where(.card) .t {x:1}\n"},
      {":scope and & are the root", "@scope (.card){:scope > .t{x:1} &.u{y:2}}",
       ":is(.card) > .t {x:1}\n:is(.card).u {y:2}\n"},
      {"a limit is excluded", "@scope (.card) to (.inner){.t{x:1}}",
       ":where(.card) .t:not(:where(.card) :where(.inner), :where(.card) :where(.inner) *) "
       "{x:1}\n"},
      {"declarations straight in @scope style the root", "@scope (.card){x:1}",
       ":where(.card) {x:1}\n"},
      {"@supports that holds", "@supports (--x: 1){.a{x:1}}", ".a {x:1}\n"},
      {"@supports that does not", "@supports (unknown-property: 1){.a{x:1}} .b{y:2}", ".b {y:2}\n"},
      {"@container never holds", "@container (min-width: 1px){.a{x:1}} .b{y:2}", ".b {y:2}\n"},
      {"named @container neither", "@container card (width > 0){.a{x:1}} .b{y:2}", ".b {y:2}\n"},
      {"@import is not followed", "@import url(x.css) layer(l); .a{x:1}", ".a {x:1}\n"},
      {"@font-face and @keyframes skipped whole",
       "@font-face{font-family:x} @keyframes k{from{x:1} to{x:2}} .a{x:3}", ".a {x:3}\n"},
      {"@starting-style does not apply", "@starting-style{.a{x:1}} .b{y:2}", ".b {y:2}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rules(c.sheet), c.want) << c.sheet;
  }
}

// Queries are judged for a 1280 by 800 screen at 1 dppx, light scheme, fine hovering pointer and
// landscape. 80em is 1280px at 16px to the em, so min-width 80em holds. 1280/800 is 16/10, which
// is below 16/9, so min-aspect-ratio 16/9 fails. An unknown feature is false and so is its not,
// yet another branch of an or can still make the query hold.
TEST(CssRuleReader, MediaQueriesForA1280By800DesktopScreen) {
  struct Case {
    const char* query;
    bool holds;
  };
  const Case cases[] = {
      {"", true},
      {"screen", true},
      {"print", false},
      {"only screen and (min-width: 768px)", true},
      {"not print", true},
      {"not screen", false},
      {"print, screen", true},
      {"(width >= 768px)", true},
      {"(width < 768px)", false},
      {"(400px <= width < 1200px)", false},
      {"(400px <= width < 1400px)", true},
      {"(1280px <= width <= 1280px)", true},
      {"(height > 800px)", false},
      {"(max-width: 1279.5px)", false},
      {"(min-width: 80em)", true},
      {"(prefers-color-scheme: light)", true},
      {"(prefers-color-scheme: dark)", false},
      {"(prefers-reduced-motion: no-preference)", true},
      {"(prefers-reduced-motion: reduce)", false},
      {"(prefers-reduced-motion)", false},
      {"(hover: hover) and (pointer: fine)", true},
      {"(hover: none)", false},
      {"(pointer: coarse)", false},
      {"(any-pointer: fine)", true},
      {"(orientation: landscape)", true},
      {"(orientation: portrait)", false},
      {"(min-resolution: 1dppx)", true},
      {"(min-resolution: 2dppx)", false},
      {"(min-resolution: 96dpi)", true},
      {"(-webkit-min-device-pixel-ratio: 2)", false},
      {"(resolution >= 1.5x)", false},
      {"(min-aspect-ratio: 16/10)", true},
      {"(min-aspect-ratio: 16/9)", false},
      {"not (width < 600px)", true},
      {"(width < 600px) or (hover)", true},
      {"((width < 600px) or (orientation: landscape)) and (color)", true},
      {"(width < 600px) and (hover) or (color)", false},  // and/or mixed: does not parse
      {"(unknown-feature: 1)", false},
      {"not (unknown-feature: 1)", false},
      {"(unknown-feature: 1) or (hover)", true},
      {"screen and (unknown)", false},
      {"screen and", false},
      {"and (hover)", false},
      {"screen and (hover) or (color)", false},
      {"tv, (hover)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // Each query is passed as a whole list, so "tv, (hover)" holds because one of its queries
    // holds.
    EXPECT_EQ(MediaQueryListMatches(c.query), c.holds);
  }
}

// The checks given here decide what is supported. Only display grid or flex pass, and every
// selector but :unknown passes. A custom property such as --anything holds without them, and
// property names match regardless of case.
TEST(CssRuleReader, SupportsConditions) {
  CssSupportsChecks checks;
  checks.declaration = [](std::string_view name, std::string_view value) {
    return name == "display" && (value == "grid" || value == "flex");
  };
  checks.selector = [](std::string_view selector) { return selector != ":unknown"; };
  struct Case {
    const char* condition;
    bool holds;
  };
  const Case cases[] = {
      {"(display: grid)", true},
      {"(display: grid-lanes)", false},
      {"(DISPLAY: grid)", true},
      {"(--anything: at all)", true},
      {"(color: red)", false},
      {"not (display: grid)", false},
      {"not (display: nope)", true},
      {"(display: grid) and (display: flex)", true},
      {"(display: grid) and (display: nope)", false},
      {"(display: nope) or (display: flex)", true},
      {"(display: grid) and (display: flex) or (display: nope)", false},
      {"((display: nope) or (display: grid)) and (not (display: nope))", true},
      {"selector(:is(a, b))", true},
      {"selector(:unknown)", false},
      {"not selector(:unknown)", true},
      {"selector()", false},
      {"font-tech(color-COLRv1)", false},
      {"(display: grid) and not (display: nope)", false},  // `not` only at the start
      {"display: grid", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    // The same checks are passed to every case, so each expected result follows from the two rules
    // above.
    EXPECT_EQ(SupportsConditionHolds(c.condition, checks), c.holds);
  }
  // Deeply nested parentheses are refused, never recursed into.
  std::string deep(100000, '(');
  deep += "display: grid";
  deep += std::string(100000, ')');
  EXPECT_FALSE(SupportsConditionHolds(deep, checks));
}

}  // namespace
