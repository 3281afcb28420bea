// PageStyles: the author cascade read from small pages, checked through Find.

#include "html/style/css_style.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "html/html_node_access.h"
#include "html/html_tree.h"

namespace {

// StyledPage parses one page and builds its PageStyles once, so every lookup in a test reads the
// same cascade. The members are initialized in declaration order, tree_ before styles_. That order
// is what lets PageStyles::Build dereference a parsed tree. Swapping the two declarations would
// read tree_ before it is constructed.
class StyledPage {
 public:
  explicit StyledPage(std::string_view html)
      : tree_(HtmlTree::Parse(html)), styles_(PageStyles::Build(*tree_)) {}

  // The cascaded style of the element with the given id; all kNotSet when Find gives null.
  CascadedStyle Of(std::string_view id) const {
    // Find is keyed by node pointer, and a null result means the element has no entry. Of returns
    // a copy, so a test may keep the style after the StyledPage is gone.
    const CascadedStyle* style = styles_->Find(ById(id));
    return style == nullptr ? CascadedStyle() : *style;
  }
  // Declared separates "no entry at all" from an entry whose fields are all kNotSet. The revert
  // and ::first-line cases need that difference, because Of cannot show it.
  bool Declared(std::string_view id) const { return styles_->Find(ById(id)) != nullptr; }

 private:
  // ById walks every node under the document in order, starting at its first child, and
  // NextInSubtree stays bounded by the document. It returns the first element whose id attribute
  // equals id exactly, case included. If nothing matches, it records a non-fatal failure and
  // returns the document node instead of null, so the test keeps running after the reported
  // failure.
  lxb_dom_node_t* ById(std::string_view id) const {
    lxb_dom_node_t* document = tree_->document();
    for (lxb_dom_node_t* node = document->first_child; node != nullptr;
         node = NextInSubtree(node, document)) {
      // The IsElement check comes first so that attributes are read only from element nodes and
      // never from text, comment or doctype nodes.
      if (IsElement(node) && AttributeValueOf(node, "id") == id) return node;
    }
    ADD_FAILURE() << "no element #" << id;
    return document;
  }

  std::shared_ptr<const HtmlTree> tree_;
  std::unique_ptr<const PageStyles> styles_;
};

// Page puts the sheet into a single head style element and the markup into body. The leading
// DOCTYPE keeps the parser in standards mode, where class and id names are case-sensitive. The
// quirks-mode test builds its pages by hand to avoid it. An empty sheet still yields an empty
// style element, and the cases that place their own style elements in the body rely on this.
std::string Page(std::string_view sheet, std::string_view body) {
  return "<!DOCTYPE html><html><head><style>" + std::string(sheet) + "</style></head><body>" +
         std::string(body) + "</body></html>";
}

// DisplayCase is one cascade example: the trace label, the author sheet, the body markup, and the
// display expected on #t.
struct DisplayCase {
  const char* name;
  const char* sheet;
  const char* element;  // must carry id="t"
  CssDisplay want;
};

// CheckDisplay builds a fresh page for each case, so no rule leaks from one case into the next.
// SCOPED_TRACE tags any failure with the case name, and the message repeats the sheet and the
// markup.
void CheckDisplay(const DisplayCase* begin, const DisplayCase* end) {
  for (const DisplayCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(StyledPage(Page(c->sheet, c->element)).Of("t").display, c->want)
        << c->sheet << " / " << c->element;
  }
}

// For example, "#t{display:block} .c{display:none} div{display:inline}" ends as block, because one
// id outweighs any number of classes or types. Likewise "div.c" (one class plus one type)
// outweighs ".c" even though it comes first. Both "!important" and "! IMPORTANT" are read as
// important, so in that pair the id wins on specificity. "display:blocky" is dropped while
// parsing, which leaves the earlier block in place.
TEST(PageStyles, CascadeOrder) {
  const char* const plain = "<div id=t class=c>x</div>";
  // This element sets display:inline in its style attribute, which outranks any normal sheet
  // declaration but loses to a sheet !important.
  const char* const inlineBlock = "<div id=t class=c style='display:inline'>x</div>";
  const DisplayCase cases[] = {
      {"id beats class beats type", "#t{display:block} .c{display:none} div{display:inline}", plain,
       CssDisplay::kBlock},
      {"class beats type whatever the order", ".c{display:none} div{display:inline}", plain,
       CssDisplay::kNone},
      {"two classes beat one", "div.c{display:flex} .c{display:grid}", plain, CssDisplay::kFlex},
      {"later rule wins at equal specificity", ".c{display:none} .c{display:table}", plain,
       CssDisplay::kTable},
      {"later declaration of a block wins", ".c{display:none; display:table-cell}", plain,
       CssDisplay::kTableCell},
      {"invalid later value leaves the earlier", ".c{display:block; display:blocky}", plain,
       CssDisplay::kBlock},
      {"!important beats specificity", ".c{display:none!important} #t{display:block}", plain,
       CssDisplay::kNone},
      {"!important beats a later !important of less specificity",
       "#t{display:flex !important} .c{display:grid ! IMPORTANT}", plain, CssDisplay::kFlex},
      {"style attribute beats an id", "#t{display:block}", inlineBlock, CssDisplay::kInline},
      {"sheet !important beats the style attribute", ".c{display:none !important}", inlineBlock,
       CssDisplay::kNone},
      {"style attribute !important beats sheet !important", "#t{display:none !important}",
       "<div id=t style='display:contents!important'>x</div>", CssDisplay::kContents},
      {"sheets in document order", "",
       "<style>.c{display:none}</style><div id=t class=c>x</div>"
       "<style>.c{display:list-item}</style>",
       CssDisplay::kListItem},
      {"two keywords", ".c{display:inline flow-root}", plain, CssDisplay::kInlineBlock},
      {"legacy box", ".c{display:-webkit-box}", plain, CssDisplay::kWebkitBox},
  };
  // The array is handed over as a pointer range, so adding a case needs no other change.
  CheckDisplay(std::begin(cases), std::end(cases));
}

// The expectations fix the environment that media queries are tested against: a screen, where
// min-width:800px and width >= 60em hold and max-width:600px does not. A list of queries applies
// when any single query holds. An unknown type such as tv does not apply, and "not print" does.
TEST(PageStyles, MediaAndStyleElementsThatDoNotApply) {
  const char* const plain = "<div id=t class=c>x</div>";
  // The last three cases drop whole style elements: one with media=print, one with a non-CSS type
  // attribute, and one inside a template, whose contents are inert.
  const DisplayCase cases[] = {
      {"print is ignored", "@media print{.c{display:none}}", plain, CssDisplay::kNotSet},
      {"screen applies", "@media screen{.c{display:none}}", plain, CssDisplay::kNone},
      {"all, nested in screen", "@media screen{@media all{.c{display:none}}}", plain,
       CssDisplay::kNone},
      {"a list holds if one query does",
       "@media print, screen and (min-width:800px){.c{display:none}}", plain, CssDisplay::kNone},
      {"narrow screens only", "@media (max-width:600px){.c{display:none}}", plain,
       CssDisplay::kNotSet},
      {"range syntax", "@media (width >= 60em){.c{display:none}}", plain, CssDisplay::kNone},
      {"not print", "@media not print{.c{display:none}}", plain, CssDisplay::kNone},
      {"unknown media type", "@media tv{.c{display:none}}", plain, CssDisplay::kNotSet},
      {"rules after a skipped block still apply", "@media print{.c{display:none}} .c{display:flex}",
       plain, CssDisplay::kFlex},
      {"print style element", "",
       "<style media=print>.c{display:none}</style>"
       "<div id=t class=c>x</div>",
       CssDisplay::kNotSet},
      {"other style language", "",
       "<style type=text/less>.c{display:none}</style><div id=t class=c>x</div>",
       CssDisplay::kNotSet},
      {"inert template", "",
       "<template><style>.c{display:none}</style></template><div id=t class=c>x</div>",
       CssDisplay::kNotSet},
  };
  CheckDisplay(std::begin(cases), std::end(cases));
}

// For normal declarations, unlayered rules beat every layer, and between layers the one ranked
// later wins no matter the specificity. Layer rank follows first mention, so "@layer a, b;" puts b
// above a even though b's block is written first. For !important the order flips: the earlier
// layer wins, and any layered !important beats an unlayered one, as well as a normal style
// attribute.
TEST(PageStyles, CascadeLayers) {
  const char* const plain = "<div id=t class=c>x</div>";
  // revert-layer rolls the cascade back to the next lower origin or layer. From the unlayered
  // sheet that means the layers. From a style attribute it means the unlayered sheet, which is why
  // ".c{display:none}" wins over layer a's table. With nothing below, the property stays kNotSet.
  const DisplayCase cases[] = {
      {"rules in no layer beat every layer", "@layer base{#t{display:block}} .c{display:none}",
       plain, CssDisplay::kNone},
      {"the later layer wins, by first mention",
       "@layer a, b; @layer b{.c{display:none}} @layer a{#t{display:block}}", plain,
       CssDisplay::kNone},
      {"a layer's own rules beat its sub-layers",
       "@layer a{.c{display:none} @layer x{#t{display:block}}}", plain, CssDisplay::kNone},
      {"!important: the earlier layer wins",
       "@layer a, b; @layer a{.c{display:none!important}} @layer b{#t{display:flex!important}}",
       plain, CssDisplay::kNone},
      {"!important: any layer beats the rules in none",
       "@layer a{.c{display:none!important}} #t{display:block!important}", plain,
       CssDisplay::kNone},
      {"a layered !important beats a normal style attribute",
       "@layer a{.c{display:none!important}}", "<div id=t class=c style='display:flex'>x</div>",
       CssDisplay::kNone},
      {"anonymous layers, in order", "@layer{#t{display:block}} @layer{.c{display:none}}", plain,
       CssDisplay::kNone},
      {"revert-layer goes back to the layer below",
       "@layer a, b; @layer a{.c{display:flex}} @layer b{#t{display:revert-layer}}", plain,
       CssDisplay::kFlex},
      {"revert-layer in no layer goes back to the layers",
       "@layer a{.c{display:grid}} .c{display:none} #t{display:revert-layer}", plain,
       CssDisplay::kGrid},
      {"revert-layer !important rolls back to the normal declarations",
       "@layer a{.c{display:flex}} .c{display:revert-layer!important}", plain, CssDisplay::kFlex},
      {"revert-layer with nothing below", ".c{display:revert-layer}", plain, CssDisplay::kNotSet},
      {"revert-layer in the style attribute", "@layer a{.c{display:table}} .c{display:none}",
       "<div id=t class=c style='display:revert-layer'>x</div>", CssDisplay::kNone},
  };
  CheckDisplay(std::begin(cases), std::end(cases));
}

// inA wraps #t in a div with classes a and b, so ".a" and ".b" nested rules can test descendant
// and sibling relations.
TEST(PageStyles, NestedRules) {
  const char* const inA = "<div class='a b'><div id=t class=c>x</div></div>";
  // In ".a, #x{& .c…}", & weighs as the most specific member of the parent list, #x. That gives
  // (1,1,0) and beats ".b .c" at (0,2,0), even though no element is #x. A nested @layer puts its
  // declarations into layer x, so they lose to the parent's unlayered ones. A declaration written
  // after a nested "&{…}" rule counts as later than it, so flex wins over grid.
  const DisplayCase cases[] = {
      {"nested without &", ".a{.c{display:none}}", inA, CssDisplay::kNone},
      {"nested with &", ".c{&.d{display:block} &#t{display:none}}", inA, CssDisplay::kNone},
      {"relative selector", ".a{> .c{display:none}}", inA, CssDisplay::kNone},
      {"relative selector that does not hold", ".b{+ .c{display:none}}", inA,
       CssDisplay::kNotSet},
      {"& weighs as :is() of the parent list: its id counts",
       ".a, #x{& .c{display:none}} .b .c{display:block}", inA, CssDisplay::kNone},
      {"nested @media", ".c{@media (min-width:600px){display:none}}", inA, CssDisplay::kNone},
      {"nested @supports", ".c{@supports (display:grid){display:grid}}", inA, CssDisplay::kGrid},
      {"nested @layer loses to its parent's own declarations",
       ".c{display:flex; @layer x{display:none}}", inA, CssDisplay::kFlex},
      {"declarations after a nested rule come later",
       ".c{display:none; &{display:grid} display:flex}", inA, CssDisplay::kFlex},
  };
  CheckDisplay(std::begin(cases), std::end(cases));
}

// inCard places #u inside .inner and #t beside .inner, both within .card. This lets the @scope
// limit include one and exclude the other.
TEST(PageStyles, ConditionalAndScopedRules) {
  const char* const plain = "<div id=t class=c>x</div>";
  const char* const inCard =
      "<div class=card><div class=inner><p id=u class=c>x</p></div><div id=t class=c>x</div>"
      "</div>";
  // @supports holds only for declarations and selectors that this engine parses, and @container
  // never applies. An @scope root adds no specificity, so the scoped ".c" (0,1,0) loses to "div.c"
  // (0,1,1). The range query 400px <= width < 1200px does not hold for the screen assumed here.
  const DisplayCase cases[] = {
      {"@supports a display we read", "@supports (display:grid){.c{display:grid}}", plain,
       CssDisplay::kGrid},
      {"@supports a value we do not", "@supports (display:nonsense){.c{display:grid}}", plain,
       CssDisplay::kNotSet},
      {"@supports not", "@supports not (display:nonsense){.c{display:none}}", plain,
       CssDisplay::kNone},
      {"@supports selector()", "@supports selector(:is(a)){.c{display:none}}", plain,
       CssDisplay::kNone},
      {"@supports a selector that does not parse",
       "@supports selector(:nonsense){.c{display:none}}", plain, CssDisplay::kNotSet},
      {"@container never applies", "@container (min-width:1px){.c{display:none}}", plain,
       CssDisplay::kNotSet},
      {"@scope applies inside its root", "@scope (.card){.c{display:none}}", inCard,
       CssDisplay::kNone},
      {"@scope does not apply outside", "@scope (.other){.c{display:none}}", inCard,
       CssDisplay::kNotSet},
      {"@scope's root adds no specificity", "@scope (.card){.c{display:none}} div.c{display:block}",
       inCard, CssDisplay::kBlock},
      {"@scope's limit leaves other elements in", "@scope (.card) to (.inner){.c{display:none}}",
       inCard, CssDisplay::kNone},
      {"media: range syntax", "@media (400px <= width < 1200px){.c{display:none}}", plain,
       CssDisplay::kNotSet},
      {"media: a desktop's preferences",
       "@media (prefers-reduced-motion: no-preference) and (hover: hover) and (pointer: fine)"
       "{.c{display:none}}",
       plain, CssDisplay::kNone},
  };
  CheckDisplay(std::begin(cases), std::end(cases));
  // With "to (.inner)", #u sits under the limit and is left out, while #t is outside .inner and
  // still styled.
  StyledPage limited(Page("@scope (.card) to (.inner){.c{display:none}}", inCard));
  EXPECT_EQ(limited.Of("u").display, CssDisplay::kNotSet);
  EXPECT_EQ(limited.Of("t").display, CssDisplay::kNone);
}

// The "\\32 " form is a CSS hex escape. The following space only ends the escape and is dropped,
// so the selector names the same class as the markup. A non-hex letter also ends an escape without
// being consumed. The id case leaves #t unstyled, and the check that follows shows that the
// element with the escaped id does match.
TEST(PageStyles, EscapedClassAndIdNames) {
  const DisplayCase cases[] = {
      {"colon", ".md\\:hidden{display:none}", "<div id=t class='x md:hidden'>x</div>",
       CssDisplay::kNone},
      {"bang", ".\\!block{display:block}", "<div id=t class='!block'>x</div>", CssDisplay::kBlock},
      {"brackets", ".w-\\[10px\\]{display:none}", "<div id=t class='w-[10px]'>x</div>",
       CssDisplay::kNone},
      {"slash", ".a\\/b{display:none}", "<div id=t class='a/b'>x</div>", CssDisplay::kNone},
      {"hex escape ended by a space", ".\\32 xl\\:flex{display:flex}",
       "<div id=t class='2xl:flex'>x</div>", CssDisplay::kFlex},
      {"hex escape ended by a non-hex letter", ".\\32xl{display:grid}",
       "<div id=t class='2xl'>x</div>", CssDisplay::kGrid},
      {"hex escape in an id", "#\\31 23{display:none}", "<div id=123>x</div><div id=t>x</div>",
       CssDisplay::kNotSet},
      {"escapes in nested rules", ".md\\:p-4{&.\\!block{display:block}}",
       "<div id=t class='md:p-4 !block'>x</div>", CssDisplay::kBlock},
      {"an escaped class is not another", ".md\\:hidden{display:none}",
       "<div id=t class='md'>x</div>", CssDisplay::kNotSet},
  };
  CheckDisplay(std::begin(cases), std::end(cases));
  // ById looks up the unescaped attribute value directly, so Of("123") reaches the element the
  // escaped selector matched.
  StyledPage page(Page("#\\31 23{display:none}", "<div id=123>x</div>"));
  EXPECT_EQ(page.Of("123").display, CssDisplay::kNone);
}

// Custom properties are cascaded like other properties, with the element's own value first and
// otherwise the inherited one, and var() is then substituted. A reference that ends with no value
// and no fallback, a value display rejects, or a self-reference makes display kUnset rather than
// falling back to an earlier declaration. A cycle makes every property in it invalid, so var(--a,
// flex) takes its fallback. Names are case-sensitive, and an empty value or empty fallback
// substitutes as nothing, so "var(--e) none" reads as none.
TEST(PageStyles, CustomPropertiesAndVar) {
  const char* const plain = "<div id=t class=c>x</div>";
  const char* const inA = "<div class='a b'><div id=t class=c>x</div></div>";
  // The @property cases show that a registration supplies an initial value. With inherits:false,
  // .a's --d does not reach .c, so the initial block applies. Without an inherits descriptor
  // nothing is registered, and the fallback grid is used.
  const DisplayCase cases[] = {
      {"declared and used on one element", ".c{--d:none; display:var(--d)}", plain,
       CssDisplay::kNone},
      {"inherited from an ancestor", ".a{--d:none} .c{display:var(--d)}", inA, CssDisplay::kNone},
      {"the cascade picks the value", ".a{--d:none} .b{--d:flex} .c{display:var(--d)}", inA,
       CssDisplay::kFlex},
      {"!important custom value", ".a{--d:none!important} .b{--d:flex} .c{display:var(--d)}", inA,
       CssDisplay::kNone},
      {"the element's own value beats the inherited one",
       ".a{--d:none} .c{--d:grid; display:var(--d)}", inA, CssDisplay::kGrid},
      {"fallback", ".c{display:var(--missing, grid)}", plain, CssDisplay::kGrid},
      {"nested fallback", ".c{display:var(--m1, var(--m2, flex))}", plain, CssDisplay::kFlex},
      {"fallback unused when the value is there", ".c{--d:block; display:var(--d, grid)}", plain,
       CssDisplay::kBlock},
      {"through another custom property", ".a{--base:none; --d:var(--base)} .c{display:var(--d)}",
       inA, CssDisplay::kNone},
      {"two keywords from two properties", ".c{--o:inline; --i:flex; display:var(--o) var(--i)}",
       plain, CssDisplay::kInlineFlex},
      {"the empty value is a value", ".c{--e:; display:var(--e) none}", plain, CssDisplay::kNone},
      {"an empty fallback", ".c{display:var(--m,) flex}", plain, CssDisplay::kFlex},
      // Invalid at computed-value time: unset, not the earlier declaration (display: inline).
      {"no value and no fallback", ".c{display:block} .c{display:var(--missing)}", plain,
       CssDisplay::kUnset},
      {"a value the property does not take", ".c{--d:bogus; display:var(--d)}", plain,
       CssDisplay::kUnset},
      {"a cycle leaves its properties invalid",
       ".c{--a:var(--b); --b:var(--a); display:var(--a, flex)}", plain, CssDisplay::kFlex},
      {"a property referring to itself", ".c{--a:var(--a); display:var(--a)}", plain,
       CssDisplay::kUnset},
      {"names are case-sensitive", ".c{--D:none; display:var(--d, flex)}", plain,
       CssDisplay::kFlex},
      {"in style attributes", "",
       "<div style='--d:none'><div id=t style='display:var(--d)'>x</div></div>",
       CssDisplay::kNone},
      {"an inherited value that is itself invalid",
       ".a{--d:var(--missing)} .c{display:var(--d, table)}", inA, CssDisplay::kTable},
      {"@property gives an initial value",
       "@property --d{syntax:'<custom-ident>'; inherits:true; initial-value:flex} "
       ".c{display:var(--d)}",
       plain, CssDisplay::kFlex},
      {"@property with inherits: false",
       "@property --d{syntax:'<custom-ident>'; inherits:false; initial-value:block} "
       ".a{--d:none} .c{display:var(--d)}",
       inA, CssDisplay::kBlock},
      {"@property without inherits registers nothing",
       "@property --d{syntax:'*'; initial-value:flex} .c{display:var(--d, grid)}", plain,
       CssDisplay::kGrid},
      {"inherit as a custom value", ".a{--d:none} .c{--d:inherit; display:var(--d)}", inA,
       CssDisplay::kNone},
  };
  CheckDisplay(std::begin(cases), std::end(cases));
  // :root declares the values once and .c inherits them, which checks substitution for
  // white-space, text-transform and visibility as well as display.
  StyledPage page(Page(":root{--ws:pre; --tt:uppercase; --v:hidden}"
                       ".c{white-space:var(--ws); text-transform:var(--tt); visibility:var(--v)}"
                       ".d{visibility:var(--nothing)}",
                       plain + std::string("<p id=d class=d>x</p>")));
  EXPECT_EQ(page.Of("t").whiteSpace, CssWhiteSpace::kPre);
  EXPECT_EQ(page.Of("t").textTransform, CssTextTransform::kUppercase);
  EXPECT_EQ(page.Of("t").visibility, CssVisibility::kHidden);
  EXPECT_EQ(page.Of("d").visibility, CssVisibility::kUnset);  // inherits, as unset does
}

TEST(PageStyles, CustomPropertiesAreBounded) {
  // Each property doubles the last: the value outgrows the bound and is invalid.
  std::string doubling = ".c{--a0:x";
  // --a0 is one "x" and each --ai is --a(i-1) written twice, so --ai holds 2^i copies: --a1 has 2,
  // --a10 has 1024, and --a40 would have 2^40. That is past the bound, so --a40 is invalid and
  // display takes the fallback none.
  for (int i = 1; i <= 40; ++i)
    doubling += "; --a" + std::to_string(i) + ":var(--a" + std::to_string(i - 1) + ") var(--a" +
                std::to_string(i - 1) + ")";
  doubling += "; display:var(--a40, none)}";
  EXPECT_EQ(StyledPage(Page(doubling, "<div id=t class=c>x</div>")).Of("t").display,
            CssDisplay::kNone);
  // Fallbacks nested deeper than the bound are invalid, not recursed into.
  std::string deep = ".c{display:";
  // Each --mi is undeclared, so resolving the value would walk 20000 nested fallbacks down to
  // "none". Because the nesting exceeds the bound, the whole value is rejected and display becomes
  // kUnset.
  for (int i = 0; i < 20000; ++i) deep += "var(--m" + std::to_string(i) + ",";
  deep += "none" + std::string(20000, ')') + "}";
  EXPECT_EQ(StyledPage(Page(deep, "<div id=t class=c>x</div>")).Of("t").display,
            CssDisplay::kUnset);
  // A value on every element of a deep tree is held only along the path.
  std::string body;
  // Each of the 5000 nested divs declares --d in terms of itself, which is invalid at every level.
  // The p reads --e, which nothing declares, so its fallback block applies.
  for (int i = 0; i < 5000; ++i) body += "<div class=c>";
  body += "<p id=t>x</p>";
  StyledPage nested(Page(".c{--d:var(--d) x} p{display:var(--e, block)}", body));
  EXPECT_EQ(nested.Of("t").display, CssDisplay::kBlock);
}

// Each case shows which part of ill-formed CSS is skipped. An open block is closed at the end of
// the sheet. A stray "]" spoils only its own rule. A leading "}" joins the next selector and so
// swallows that rule's block. Braces inside strings and comments are ignored, and escaped property
// names are decoded.
TEST(PageStyles, IllFormedCssIsSkippedAsCssSkipsIt) {
  const char* const plain = "<div id=t class=c>x</div>";
  // "display:0", a declaration without a colon, and empty declarations are all dropped, and
  // parsing goes on at the next semicolon. "<!--" and "-->" at the top level of a sheet are
  // skipped. The style-attribute case shows that a bad declaration there is also skipped up to its
  // semicolon.
  const DisplayCase cases[] = {
      {"block left open at the end", ".c{display:none", plain, CssDisplay::kNone},
      {"stray bracket in a block", ".x{ ] } .c{display:none}", plain, CssDisplay::kNone},
      {"stray brace drops only the next rule", "} .c{display:none} .c{visibility:hidden}", plain,
       CssDisplay::kNotSet},
      {"brace in a string", ".c{content:\"}\"; display:none}", plain, CssDisplay::kNone},
      {"comment in the value", ".c{display:/* } */none}", plain, CssDisplay::kNone},
      {"escaped property name", ".c{di\\73 play:none}", plain, CssDisplay::kNone},
      {"@import is not fetched", "@import url(x.css); .c{display:none}", plain, CssDisplay::kNone},
      {"other at-rules skipped whole",
       "@font-face{font-family:x} @supports (x){.c{display:grid}} "
       ".c{display:none}",
       plain, CssDisplay::kNone},
      // Unlike browsers, which drop the whole list, a selector that does not parse drops
      // only itself: a selector this engine cannot read must not cost the others.
      {"a bad selector drops only itself", ".c:nonsense, #t{display:none}", plain,
       CssDisplay::kNone},
      {"a bad selector alone drops its rule", ".c:nonsense{display:none} .c{visibility:hidden}",
       plain, CssDisplay::kNotSet},
      {"a trailing comma drops only the empty part", ".c, {display:none}", plain,
       CssDisplay::kNone},
      {"number value", ".c{display:0}", plain, CssDisplay::kNotSet},
      {"declaration without a colon", ".c{display none; display:flex}", plain, CssDisplay::kFlex},
      {"semicolons only", ".c{;;;}", plain, CssDisplay::kNotSet},
      {"HTML comment markers at the top", "<!-- .c{display:none} -->", plain, CssDisplay::kNone},
      {"style attribute recovers too", "",
       "<div id=t style='color: red; ] ; display : none'>x</div>", CssDisplay::kNone},
  };
  CheckDisplay(std::begin(cases), std::end(cases));
}

TEST(PageStyles, PseudoElementsAndInteractionsGiveNothing) {
  // Rules on ::before or :after, and on interaction states such as :hover, :focus and :active,
  // give the element nothing. :not(:hover) does match, because hover is treated as never holding.
  StyledPage page(
      Page(".c::before{display:block} .c:after{display:block} .c:hover{display:none} "
           "a:visited, .c:focus, .c:active{visibility:hidden} "
           ".c:not(:hover){white-space:pre}",
           "<div id=t class=c>x</div>"));
  const CascadedStyle style = page.Of("t");
  EXPECT_EQ(style.display, CssDisplay::kNotSet);
  EXPECT_EQ(style.visibility, CssVisibility::kNotSet);
  EXPECT_EQ(style.whiteSpace, CssWhiteSpace::kPre);
}

// ::first-line and ::first-letter keep their text-transform apart from the element's own.
TEST(PageStyles, FirstLineAndFirstLetterTextTransform) {
  // #t collects p::first-line's uppercase and the id-weighted ::first-letter lowercase into
  // separate fields. The display:none inside ::first-line is not stored, and ::before is dropped.
  // #d is also a p, so p::first-line reaches it even though .d's own ::first-line rule sets only
  // color. The single-colon form on #e is read the same way. On #f, revert undoes the earlier rule
  // and leaves no entry.
  StyledPage page(Page(
      "p::first-line{text-transform:uppercase; display:none} .c::first-letter{text-transform:"
      "capitalize} #t::first-letter{text-transform:lowercase} .c::before{text-transform:none}"
      ".d::first-line{color:red} .e:first-line{text-transform:uppercase}"
      ".f::first-line{text-transform:uppercase} .f::first-line{text-transform:revert}",
      "<p id=t class=c>x</p><p id=d class=d>x</p><div id=e class=e>x</div>"
      "<div id=f class=f>x</div>"));
  const CascadedStyle t = page.Of("t");
  EXPECT_EQ(t.display, CssDisplay::kNotSet);
  EXPECT_EQ(t.textTransform, CssTextTransform::kNotSet);
  EXPECT_EQ(t.firstLineTextTransform, CssTextTransform::kUppercase);
  EXPECT_EQ(t.firstLetterTextTransform, CssTextTransform::kLowercase);  // the id wins
  EXPECT_EQ(page.Of("d").firstLineTextTransform, CssTextTransform::kUppercase);
  EXPECT_EQ(page.Of("e").firstLineTextTransform, CssTextTransform::kUppercase);  // old syntax
  EXPECT_FALSE(page.Declared("f"));
}

// float:inline-start is stored as kFloating, and CSS-wide keywords are kept as their own enum
// values. all:unset sets every property to unset, but the later ".c{position:fixed}" still
// overrides position. On #d, .d outweighs div, and revert and revert-layer (with no layers) both
// take away the div values, so #d has no entry. #e matches nothing and has no entry either.
TEST(PageStyles, EveryPropertyAndTheCssWideKeywords) {
  StyledPage page(Page(
      ".a{display:inherit; visibility:collapse; white-space:break-spaces; text-transform:uppercase;"
      "   float:inline-start; position:sticky}"
      ".b{display:initial; visibility:unset; white-space:pre-line; text-transform:capitalize;"
      "   float:none; position:absolute}"
      ".c{all:unset} .c{position:fixed}"
      "div{display:block; visibility:hidden} .d{display:revert; visibility:revert-layer}",
      "<p id=a class=a>x</p><p id=b class=b>x</p><p id=c class=c>x</p><div id=d class=d>x</div>"
      "<p id=e>x</p>"));
  const CascadedStyle a = page.Of("a");
  EXPECT_EQ(a.display, CssDisplay::kInherit);
  EXPECT_EQ(a.visibility, CssVisibility::kCollapse);
  EXPECT_EQ(a.whiteSpace, CssWhiteSpace::kBreakSpaces);
  EXPECT_EQ(a.textTransform, CssTextTransform::kUppercase);
  EXPECT_EQ(a.floating, CssFloat::kFloating);
  EXPECT_EQ(a.position, CssPosition::kSticky);
  const CascadedStyle b = page.Of("b");
  EXPECT_EQ(b.display, CssDisplay::kInitial);
  EXPECT_EQ(b.visibility, CssVisibility::kUnset);
  EXPECT_EQ(b.whiteSpace, CssWhiteSpace::kPreLine);
  EXPECT_EQ(b.textTransform, CssTextTransform::kCapitalize);
  EXPECT_EQ(b.floating, CssFloat::kNone);
  EXPECT_EQ(b.position, CssPosition::kAbsolute);
  const CascadedStyle c = page.Of("c");
  EXPECT_EQ(c.display, CssDisplay::kUnset);
  EXPECT_EQ(c.textTransform, CssTextTransform::kUnset);
  EXPECT_EQ(c.position, CssPosition::kFixed);
  // revert wins over the weaker rule and goes back to the browser's own default.
  EXPECT_FALSE(page.Declared("d"));
  EXPECT_FALSE(page.Declared("e"));
}

// Which of the elements a selector picks, through `display:none`.
TEST(PageStyles, SelectorsMatchAsInBrowsers) {
  // The page mixes list items, siblings of several types, two classes in different case, and a
  // lang attribute. This gives each structural pseudo-class and combinator something to tell
  // apart.
  const char* const body =
      "<div id=top class='Box main'><ul id=list><li id=l1>1</li><li id=l2 class=x>2</li>"
      "<li id=l3>3</li><li id=l4>4</li></ul>"
      "<section id=s><h2 id=h>h</h2><p id=p1>a</p><p id=p2 lang=en>b</p><span id=sp>c</span>"
      "<p id=p3>d</p></section></div>";
  struct Case {
    const char* selector;
    const char* hidden;  // ids, space separated, in the order of the list above
  };
  const Case cases[] = {
      {"li:first-child", "l1"},
      {"li:last-child, li:nth-child(2)", "l2 l4"},
      {"li:nth-child(odd)", "l1 l3"},
      {"li:nth-last-child(-n+2)", "l3 l4"},
      {"p:first-of-type, p:last-of-type", "p1 p3"},
      {"span:only-of-type", "sp"},
      {"li:not(.x):not(:first-child)", "l3 l4"},
      {"h2 + p", "p1"},
      {"h2 ~ p", "p1 p2 p3"},
      {"#top > section > p[lang]", "p2"},
      {"div li.x", "l2"},
      {"section > li", ""},
      {".main p ~ span", "sp"},
      {"div > ul > li + li + li", "l3 l4"},
      {":is(#l1, #sp)", "l1 sp"},
      {".box", ""},  // class names are case-sensitive outside quirks mode
      {".Box li", "l1 l2 l3 l4"},
      {":root > body > div", "top"},
  };
  // ids lists every element in document order, so the collected string follows that order and can
  // be compared with each case as plain text.
  const char* const ids[] = {"top", "list", "l1", "l2", "l3", "l4",
                             "s",   "h",    "p1", "p2", "sp", "p3"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    // Each selector gets a page of its own, and only the elements it matches end up with display
    // kNone.
    StyledPage page(Page(std::string(c.selector) + "{display:none}", body));
    std::string hidden;
    for (const char* id : ids) {
      // Matched ids are joined with single spaces, so a selector that matches nothing leaves an
      // empty string, as in "section > li".
      if (page.Of(id).display == CssDisplay::kNone)
        hidden += (hidden.empty() ? "" : " ") + std::string(id);
    }
    EXPECT_EQ(hidden, c.hidden);
  }
}

// Without a DOCTYPE the page parses in quirks mode, where .BOX matches class=box and #Top matches
// id=top. With the DOCTYPE, neither selector matches, so the element has no entry.
TEST(PageStyles, QuirksModeMatchesClassesAndIdsInAnyCase) {
  const std::string sheet = "<style>.BOX{display:none} #Top{visibility:hidden}</style>";
  const std::string body = "<div id=top class=box>x</div>";
  StyledPage quirks("<html><head>" + sheet + "</head><body>" + body + "</body></html>");
  EXPECT_EQ(quirks.Of("top").display, CssDisplay::kNone);
  EXPECT_EQ(quirks.Of("top").visibility, CssVisibility::kHidden);
  StyledPage standards("<!DOCTYPE html><html><head>" + sheet + "</head><body>" + body +
                       "</body></html>");
  EXPECT_FALSE(standards.Declared("top"));
}

}  // namespace
