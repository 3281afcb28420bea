#pragma once
// The structure of a style sheet as CSS syntax reads it, without interpreting selectors or
// values: rules, declarations and the few tokens a keyword value is made of. Internal to
// html/.
//
// Error recovery follows the CSS syntax rules: strings, comments, escapes and nested
// (), [] and {} blocks are skipped as units; a rule whose block never opens is dropped;
// a block left open at the end of the sheet ends there; a declaration that does not parse
// is skipped up to the next `;` of its block. Every scan is a single loop over the text with
// an explicit stack of open brackets, so no input can make it recurse or go quadratic.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The cascade layers of a page, shared by all its sheets. Layer 0 stands for the rules in no
// layer. A layer's place in the order is set by its first mention; a layer nested in
// another comes before the rules of its parent that are in no sub-layer. Past kMaxLayers,
// further layers are merged into their parent so the count stays bounded.
class CssLayerOrder {
 public:
  static constexpr uint32_t kUnlayered = 0;
  static constexpr size_t kMaxLayers = 4000;

  // The layer `name` (one segment, without dots) inside `parent`, declared if new.
  uint32_t Declare(uint32_t parent, std::string_view name);
  // A fresh anonymous layer inside `parent`.
  uint32_t Anonymous(uint32_t parent);
  // Each layer's rank: higher ranks win for normal declarations, lower for !important; the
  // unlayered rules rank highest.
  std::vector<uint32_t> Ranks() const;
  size_t Count() const { return children_.size(); }

 private:
  uint32_t Add(uint32_t parent);
  std::vector<std::vector<uint32_t>> children_{1};
  std::map<std::pair<uint32_t, std::string>, uint32_t> named_;
};

// A style rule of the sheet: its selector list (with nesting and @scope written out as
// plain selectors) and the text of its declarations (without the braces and without nested
// rules), and its cascade layer.
struct CssStyleRule {
  std::string_view prelude;
  std::string_view block;
  uint32_t layer = CssLayerOrder::kUnlayered;
};

// An @property rule: the custom property's name as written, and its block's text.
struct CssPropertyRule {
  std::string_view name;
  std::string_view block;
};

// The rules of one sheet. Preludes made by writing out nesting live in `texts`.
struct CssSheetRules {
  std::vector<CssStyleRule> rules;
  std::vector<CssPropertyRule> properties;
  std::deque<std::string> texts;
};

// What the reader asks of the rest of the style code for @supports: whether `selector(...)`
// names a selector it can match, and whether it accepts a declaration (`name` lower case).
// A null selector check holds for any balanced non-empty argument; a null declaration check
// holds for custom properties only.
struct CssSupportsChecks {
  std::function<bool(std::string_view selector)> selector;
  std::function<bool(std::string_view name, std::string_view value)> declaration;
};

// Appends the sheet's style rules in source order.
// - @media, @supports and @layer blocks are entered when they hold (layers recorded in
//   `layers`), at the top level and inside style rules alike; @layer statements declare
//   their layers.
// - Nested style rules are written out as plain rules: `&` becomes `:is(parent list)`, and a
//   selector without `&` (relative ones such as `> .x` among them) is put after the parent
//   list as a descendant. Declarations after a nested rule form a rule of their own, after it.
// - @scope (root) to (limit) puts `:where(root)` before each selector (and `:scope` or `&`
//   stand for the root), and excludes elements at or below a limit inside the root.
// - @property rules are listed apart, for the cascade to register.
// - @container never holds (there is no layout to size containers), nor @starting-style;
//   @import is never fetched; every other at-rule is skipped whole.
// Bounds: at most kMaxRuleNesting open blocks (deeper ones are skipped whole), and a
// selector written out to more than kMaxWrittenSelector bytes drops its rule.
inline constexpr int kMaxRuleNesting = 32;
inline constexpr size_t kMaxWrittenSelector = 4096;
void ReadStyleRules(std::string_view sheet, CssLayerOrder& layers, CssSheetRules& out,
                    const CssSupportsChecks& supports = {});

// Whether a media query list (a @media prelude or a `media` attribute) holds for a desktop
// screen of 1280 x 800 CSS pixels at one device pixel per CSS pixel, with a fine pointer
// that hovers, a light colour scheme and no preference for reduced motion. An empty list
// holds; a query that does not parse fails; features it does not know are unknown (neither
// they nor their negation hold).
bool MediaQueryListMatches(std::string_view queries);

// Whether a @supports condition holds: `(property: value)` and `selector(...)` as `supports`
// says, combined with not/and/or; anything else does not hold.
bool SupportsConditionHolds(std::string_view condition, const CssSupportsChecks& supports = {});

// One declaration of a block: `name` lower case with escapes undone, `keywords` the value's
// identifiers the same way, each lower case. `keywordsOnly` is false when the value holds
// anything but identifiers (numbers, strings, functions...); `important` when it ended in
// `!important`.
// `rawName` and `value` are the text as written (a custom property's name is case-sensitive),
// the value trimmed and without `!important`; `hasVar` when the value holds var(). A custom
// property may have an empty value.
struct CssDeclaration {
  std::string name;
  std::vector<std::string> keywords;
  bool keywordsOnly = true;
  bool important = false;
  std::string_view rawName;
  std::string_view value;
  bool hasVar = false;
};

// The names of the custom properties a value's var() functions refer to, fallbacks included,
// in order (repeats kept).
std::vector<std::string_view> CssVarReferences(std::string_view value);

// Writes `value` to `out` with each var() replaced: `lookup(name, found)` gives a custom
// property's value, or false when it has none (the fallback, if any, is used instead). False
// when a var() cannot be replaced, fallbacks nest more than kMaxVarNesting deep or the
// result grows past `limit` bytes: the declaration is then invalid.
inline constexpr size_t kMaxVarNesting = 32;
bool CssSubstituteVars(std::string_view value,
                       const std::function<bool(std::string_view, std::string_view&)>& lookup,
                       size_t limit, std::string& out);

// Calls `take` with each well-formed declaration of a block (a style rule's block or a
// `style` attribute), in source order. Nested rules and at-rules in the block are skipped.
template <typename Take>
void ReadDeclarations(std::string_view block, Take&& take);

// Implementation detail of ReadDeclarations: splits off the next declaration at or after
// `position` and advances it; false at the end of the block. `declaration` is filled when
// `wellFormed` is set.
bool NextDeclaration(std::string_view block, size_t& position, CssDeclaration& declaration,
                     bool& wellFormed);

template <typename Take>
void ReadDeclarations(std::string_view block, Take&& take) {
  size_t position = 0;
  CssDeclaration declaration;
  bool wellFormed = false;
  while (NextDeclaration(block, position, declaration, wellFormed)) {
    if (wellFormed) take(declaration);
  }
}
