#include "html/html_selector.h"

#include <lexbor/dom/interfaces/document.h>

#include <cstdint>

#include "html/html_node_access.h"
#include "html/style/css_selector_match.h"
#include "html/style/selector_syntax.h"

namespace {

// Matching work allowed: a base plus a share per element visited, the share growing with the
// selector's size, so the bound is linear in the tree for any one selector.
constexpr long long kMatchBudgetBase = 4'000'000;
constexpr long long kMatchBudgetPerElement = 400;
constexpr long long kMatchBudgetPerElementAndSimple = 16;

// What the walk remembers about a parent while visiting its children, per complex selector:
// bit i of a mask stands for "compounds 0..i match, ending at that node".
struct SelectorState {
  uint64_t parent = 0;           // the parent's own mask
  uint64_t ancestors = 0;        // union over the parent and all its ancestors
  uint64_t previousSibling = 0;  // the element child visited last
  uint64_t earlierSiblings = 0;  // union over all element children visited so far
};
static_assert(kMaxCompounds <= 64, "one bit per compound");

uint64_t MaskFor(CssMatcher& matcher, lxb_dom_node_t* node, const ComplexSelector& complex,
                 const SelectorState& state) {
  uint64_t mask = 0;
  for (size_t i = 0; i < complex.compounds.size(); ++i) {
    bool linked = true;
    if (i > 0) {
      const uint64_t before = uint64_t{1} << (i - 1);
      switch (complex.compounds[i].combinator) {
        case SelectorCombinator::kChild:
          linked = (state.parent & before) != 0;
          break;
        case SelectorCombinator::kNextSibling:
          linked = (state.previousSibling & before) != 0;
          break;
        case SelectorCombinator::kLaterSibling:
          linked = (state.earlierSiblings & before) != 0;
          break;
        case SelectorCombinator::kDescendant:
          linked = (state.ancestors & before) != 0;
          break;
      }
    }
    if (linked && matcher.CompoundMatches(complex.compounds[i], node)) mask |= uint64_t{1} << i;
  }
  return mask;
}

}  // namespace

bool SelectorParses(std::string_view selectorUtf8, size_t* errorOffset) {
  SelectorList selectors;
  return ParseSelectorList(selectorUtf8, selectors, errorOffset);
}

bool SelectNodes(lxb_dom_node_t* scope, std::string_view selectorUtf8, bool firstOnly,
                 std::vector<lxb_dom_node_t*>& found) {
  found.clear();
  if (scope == nullptr || scope->owner_document == nullptr) return false;
  SelectorList selectors;
  if (!ParseSelectorList(selectorUtf8, selectors, nullptr)) return false;
  long long perElement = kMatchBudgetPerElement;
  for (const ComplexSelector& selector : selectors) {
    // A pseudo-element is never a node.
    if (selector.pseudoElement != PseudoElement::kNone) continue;
    for (const CompoundSelector& compound : selector.compounds)
      perElement += kMatchBudgetPerElementAndSimple * static_cast<long long>(compound.simples.size() + 1);
  }
  lxb_dom_document_t* const owner = scope->owner_document;
  lxb_dom_node_t* const document = lxb_dom_interface_node(owner);
  CssMatcher matcher(owner->compat_mode == LXB_DOM_DOCUMENT_CMODE_QUIRKS, kMatchBudgetBase);
  matcher.SetScope(scope == document ? nullptr : scope);

  // Top-down over the whole tree: a node's state needs its ancestors and earlier siblings,
  // which may lie outside the scope. One frame of states per open parent.
  const size_t count = selectors.size();
  std::vector<SelectorState> frames(count);  // the document's frame
  std::vector<uint64_t> masks(count);
  bool insideScope = scope == document;
  size_t depth = 0;
  lxb_dom_node_t* node = document->first_child;
  while (node != nullptr) {
    bool descend = false;
    if (IsElement(node)) {
      matcher.Grant(perElement);
      SelectorState* states = &frames[depth * count];
      bool matches = false;
      for (size_t i = 0; i < count; ++i) {
        const ComplexSelector& selector = selectors[i];
        masks[i] = selector.pseudoElement != PseudoElement::kNone
                       ? 0
                       : MaskFor(matcher, node, selector, states[i]);
        if (masks[i] & (uint64_t{1} << (selector.compounds.size() - 1))) matches = true;
      }
      if (matches && insideScope) {
        found.push_back(node);
        if (firstOnly) return true;
      }
      for (size_t i = 0; i < count; ++i) {
        states[i].previousSibling = masks[i];
        states[i].earlierSiblings |= masks[i];
      }
      if (node->first_child != nullptr) {
        frames.resize((depth + 2) * count);
        states = &frames[depth * count];
        SelectorState* childStates = &frames[(depth + 1) * count];
        for (size_t i = 0; i < count; ++i) {
          childStates[i] = SelectorState{masks[i], states[i].ancestors | masks[i], 0, 0};
        }
        descend = true;
      }
    }
    if (node == scope) {
      // Only the scope's subtree can hold results: done when it has no children to visit.
      if (!descend) return true;
      insideScope = true;
    }
    if (descend) {
      node = node->first_child;
      ++depth;
      continue;
    }
    // Climb to the next sibling, leaving finished parents behind.
    while (node->next == nullptr) {
      node = node->parent;
      // Back at the scope (or the top): its subtree is done.
      if (node == nullptr || node == scope || node == document || depth == 0) return true;
      --depth;
    }
    node = node->next;
  }
  return true;
}
