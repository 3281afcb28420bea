#pragma once
// Matching selectors (selector_syntax.h) against lexbor's DOM nodes, for style rules (one
// element at a time, from the rightmost compound leftwards, as browser engines match them)
// and for querySelectorAll (html_selector.h, one compound at a time). Internal to html/.
//
// Cost: every step is charged to a budget shared by the whole page, so no sheet or selector
// can make a page cost more than a fixed amount of work: once it is spent nothing more
// matches. Within it, matching stays linear in the tree whatever its shape: what a walk over
// ancestors, earlier siblings or (for :has()) a subtree has found is remembered per node, so
// `article span` over 75,000 nested elements or `div:has(h1)` over as many nested divs visits
// each node a bounded number of times. Nothing recurses deeper than a selector's own nesting
// (kMaxSelectorNesting functions of at most kMaxCompounds compounds each).
//
// What holds for a page as loaded: no element is hovered, focused, active, visited or a
// target; links are unvisited; form controls are in the state their attributes give.
// :disabled follows the element's own attribute and its <optgroup>, not an enclosing
// <fieldset>. :dir(auto) text with no strong right-to-left character reads as ltr.
//
// Shadow trees: a rule of a shadow tree's sheet is matched in that tree's context
// (SetShadowContext): the tree's top elements have the host as parent, the host has neither
// parent nor siblings and is featureless (only :host, :host() and :host-context() match it;
// their argument looks at the host as its own tree sees it). :host-context() walks the host's
// ancestors across shadow roots. ::slotted(compound) rules match the nodes assigned to a slot
// (MatchesSlotted); :lang() and :dir() inherit into shadow trees through their hosts.

#include <lexbor/dom/interfaces/node.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "html/style/selector_syntax.h"

// Hash of a tag name, id or class for the ancestor filter (ASCII case folded, so it may only
// err towards "maybe present").
enum class CssNameKind : uint32_t { kTag = 0x9E3779B9u, kId = 0x85EBCA6Bu, kClass = 0xC2B2AE35u };
uint32_t CssNameHash(CssNameKind kind, std::string_view name);

// A style rule's complex selector with what the cascade files and filters it by.
struct CssCompiledSelector {
  std::shared_ptr<const ComplexSelector> selector;
  uint32_t specificity = 0;  // ids << 20 | classes << 10 | types, each part capped at 1023
  PseudoElement pseudoElement = PseudoElement::kNone;

  // Where the rule is filed: by the rightmost compound's id, else a class, else its tag.
  enum class KeyKind { kId, kClass, kTag, kUniversal };
  KeyKind keyKind = KeyKind::kUniversal;
  std::string key;  // tags lower case; ids and classes lower case in quirks mode

  // Names that some ancestor of a matching element must carry (up to four).
  uint32_t ancestorHashes[4] = {};
  int ancestorHashCount = 0;
};

enum class CssCompileResult {
  kUsable,
  kPseudoElement,  // valid, but styles a pseudo-element (compiled.pseudoElement says which)
  kUnsupported,    // does not parse, or nothing here can match it
};

// Prepares one complex selector's text (no top-level comma).
CssCompileResult CompileSelector(SelectorReader& reader, std::string_view text, bool quirks,
                                 CssCompiledSelector& compiled);

// Prepares each complex selector of a rule's prelude that parses, in order, appending those
// that style elements to `compiled`; one that does not parse drops only itself, and
// pseudo-element selectors give nothing. False when none of them parses.
bool CompileRuleSelectors(SelectorReader& reader, std::string_view prelude, bool quirks,
                          std::vector<CssCompiledSelector>& compiled);
// The same with a reader kept per thread.
bool CompileRuleSelectors(std::string_view prelude, bool quirks,
                          std::vector<CssCompiledSelector>& compiled);

class CssMatcher {
 public:
  // `quirks`: the document is in quirks mode (ids and classes match ASCII case-insensitively).
  CssMatcher(bool quirks, long long budget);
  ~CssMatcher();
  CssMatcher(const CssMatcher&) = delete;
  CssMatcher& operator=(const CssMatcher&) = delete;

  void Grant(long long units) { budget_ += units; }
  bool Exhausted() const { return budget_ <= 0; }
  // Charges work done outside the matcher (looking at a candidate); false once all is spent.
  bool Spend(long long units) { return (budget_ -= units) > 0; }

  // The element :scope stands for; by default (and when null) the root element.
  void SetScope(lxb_dom_node_t* scope) { scope_ = scope; }

  // The shadow tree whose rules are matched next: its host and its contents (the fragment its
  // top elements hang from); both null for the document's rules.
  void SetShadowContext(lxb_dom_node_t* host, const lxb_dom_node_t* content) {
    shadowHost_ = host;
    shadowContent_ = content;
  }

  bool Matches(const CssCompiledSelector& selector, lxb_dom_node_t* element);
  // A ::slotted(compound) rule of the current shadow tree for `element`, assigned to `slot`:
  // the compound at the element, the rest of the selector at the slot.
  bool MatchesSlotted(const CssCompiledSelector& selector, lxb_dom_node_t* element,
                      lxb_dom_node_t* slot);
  // The whole complex selector, with its rightmost compound at `element`.
  bool Matches(const ComplexSelector& selector, lxb_dom_node_t* element);
  // One compound alone (combinators are the caller's), as querySelectorAll's walk needs.
  bool CompoundMatches(const CompoundSelector& compound, lxb_dom_node_t* element);

 private:
  class Memo;
  enum class Walk : uintptr_t;

  bool ChainMatches(const ComplexSelector& selector, size_t compound, lxb_dom_node_t* element);
  bool LinkMatches(const ComplexSelector& selector, size_t compound, lxb_dom_node_t* element);
  // Walks from `start` by `next` until `test` holds or an answer remembered under `key` is met,
  // and remembers the answer for every node passed: each node is walked over once per key.
  template <typename Next, typename Test>
  bool RememberedWalk(uintptr_t key, lxb_dom_node_t* start, Next next, Test test);
  bool SomeMatchesAlong(const ComplexSelector& selector, size_t compound, lxb_dom_node_t* element,
                        bool ancestors);
  bool ListMatches(const SelectorList& list, lxb_dom_node_t* element);
  bool HasMatches(const ComplexSelector& relative, lxb_dom_node_t* anchor);
  bool RelativeFrom(const ComplexSelector& relative, size_t compound, lxb_dom_node_t* element);
  bool RelativeBelow(const ComplexSelector& relative, size_t compound, lxb_dom_node_t* element);
  bool RelativeAtOrAfter(const ComplexSelector& relative, size_t compound,
                         lxb_dom_node_t* element);
  bool SimpleMatches(const SimpleSelector& simple, lxb_dom_node_t* element);
  // Parent and earlier sibling as the current tree's rules see them.
  lxb_dom_node_t* ParentOf(const lxb_dom_node_t* node) const;
  lxb_dom_node_t* PreviousOf(const lxb_dom_node_t* node) const;
  // An argument of :host(), :host-context() or ::slotted(), outside the shadow context.
  bool ArgumentMatches(const SimpleSelector& simple, lxb_dom_node_t* element);
  bool ArgumentMatches(const CompoundSelector& compound, lxb_dom_node_t* element);
  bool HostContextMatches(const SimpleSelector& simple, lxb_dom_node_t* host);
  bool TypeMatches(const SimpleSelector& simple, lxb_dom_node_t* element);
  bool AttributeMatches(const SimpleSelector& simple, lxb_dom_node_t* element);
  bool PseudoMatches(PseudoClass pseudo, lxb_dom_node_t* element);
  bool NthMatches(const SimpleSelector& simple, lxb_dom_node_t* element);
  bool LangMatches(const SimpleSelector& simple, lxb_dom_node_t* element);
  bool DirMatches(const SimpleSelector& simple, lxb_dom_node_t* element);
  // Positions among element siblings, counted from 1 (first and last) for the whole parent
  // at once: linear however many rules ask.
  uint64_t PlaceOf(lxb_dom_node_t* element, bool ofType);
  uint64_t PlaceAmong(const SimpleSelector& simple, lxb_dom_node_t* element);
  std::string_view LanguageOf(lxb_dom_node_t* element);
  bool RightToLeft(lxb_dom_node_t* element);
  bool TextRightToLeft(lxb_dom_node_t* element);

  std::unique_ptr<Memo> memo_;    // what walks found
  std::unique_ptr<Memo> places_;  // positions among siblings
  bool quirks_;
  long long budget_;
  lxb_dom_node_t* scope_ = nullptr;
  lxb_dom_node_t* shadowHost_ = nullptr;
  const lxb_dom_node_t* shadowContent_ = nullptr;
  std::vector<lxb_dom_node_t*> walk_;  // nodes of the walks in progress, innermost last
  bool pragmaLanguageRead_ = false;
  std::string pragmaLanguage_;
};
