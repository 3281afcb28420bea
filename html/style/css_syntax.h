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

#include <string>
#include <string_view>
#include <vector>

// A style rule of the sheet: its selector text and its block's text (without the braces).
struct CssStyleRule {
  std::string_view prelude;
  std::string_view block;
};

// Appends the sheet's style rules in source order. Rules inside @media blocks whose media
// query list holds for this reader's screen are taken as if they stood at the top; every
// other at-rule (@import, @font-face, @supports, @media print...) is skipped whole.
void ReadStyleRules(std::string_view sheet, std::vector<CssStyleRule>& rules);

// Whether a media query list (a @media prelude or a `media` attribute) holds for a desktop
// screen of 1280 x 800 CSS pixels. An empty list holds; a query that does not parse fails.
bool MediaQueryListMatches(std::string_view queries);

// One declaration of a block: `name` lower case with escapes undone, `keywords` the value's
// identifiers the same way, each lower case. `keywordsOnly` is false when the value holds
// anything but identifiers (numbers, strings, functions...); `important` when it ended in
// `!important`.
struct CssDeclaration {
  std::string name;
  std::vector<std::string> keywords;
  bool keywordsOnly = true;
  bool important = false;
};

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
