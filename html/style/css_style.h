#pragma once
// PageStyles: the page's own CSS (its <style> sheets and `style` attributes), reduced to the
// properties that change rendered text, cascaded per element for the author origin:
// `!important`, then specificity, then source order, a `style` attribute above every sheet.
//
// Only what the author declared is recorded. The user-agent defaults (each element's own
// display, `hidden`, <pre>'s white space...) and inheritance stay with the reader of the tree,
// which walks it top-down anyway: a property an author did not set reads kNotSet, and the
// CSS-wide keywords come through as kInherit, kInitial and kUnset (`revert` and
// `revert-layer` read as kNotSet: back to the user-agent default).
//
// Sheets are taken in document order; @media blocks for `all` and `screen` apply, others do
// not; @import and <link rel=stylesheet> are never fetched. Ill-formed CSS is skipped as CSS
// error recovery skips it. Pseudo-elements give no declarations but the text-transform of
// ::first-line and ::first-letter; user-action and visited states (:hover, :focus,
// :focus-within, :visited...) never match.
//
// Declarative shadow trees (<template shadowrootmode>) have their own sheets, which style only
// their own elements, their host (:host, :host(), :host-context()) and the nodes their slots
// take (::slotted(), for nodes a slot takes directly). Where two trees' rules meet on a host
// or a slotted node, the outer tree's normal declarations win and the inner tree's !important
// ones. Shadow trees with the same sheets share one reading of them; the distinct shadow
// sheets read are bounded (past the bound the styles are incomplete()). @property counts in
// the document's sheets only. Custom properties pass from a host to its shadow tree, and to a
// slotted node from its host rather than from its slot. Rules are indexed by the id, class and tag
// of their rightmost compound, so each element is matched only against rules that can apply.
// Media queries are judged for a desktop screen of 1280 x 800 CSS pixels.
//
// Bounds for hostile sheets: only rules that set one of these properties are read further;
// at most 20,000 of their selectors are kept; a selector nesting brackets more than 16 deep,
// with more than 32 compounds, or that does not parse drops only itself, not the rest of its
// rule's list; and matching the whole page stops after a fixed amount of work (the `style`
// attributes still apply).

#include "html/html_node_access.h"

class HtmlTree;

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// Each property's cascaded author value. The first four entries are shared by every property.
// clang-format off
enum class CssDisplay : uint8_t {
  kNotSet, kInherit, kInitial, kUnset,
  kNone, kContents,
  kBlock, kFlowRoot, kListItem, kTable, kFlex, kGrid,         // block-level outside
  kInline,                                                    // inline, text flows through
  kInlineBlock, kInlineTable, kInlineFlex, kInlineGrid,       // atomic inline boxes
  kTableRowGroup, kTableHeaderGroup, kTableFooterGroup, kTableRow, kTableCell,
  kTableCaption, kTableColumn, kTableColumnGroup,
  kRuby, kRubyText,
  kWebkitBox, kWebkitInlineBox,  // legacy boxes: block-level / atomic inline, children unchanged
};
enum class CssVisibility : uint8_t { kNotSet, kInherit, kInitial, kUnset, kVisible, kHidden, kCollapse };
enum class CssWhiteSpace : uint8_t {
  kNotSet, kInherit, kInitial, kUnset,
  kNormal, kNowrap, kPre, kPreWrap, kPreLine, kBreakSpaces,
  kPreserveSpaces,  // blanks kept, line breaks become spaces
};
enum class CssTextTransform : uint8_t {
  kNotSet, kInherit, kInitial, kUnset,
  kNone, kUppercase, kLowercase, kCapitalize, kFullWidth,
};
enum class CssContentVisibility : uint8_t {
  kNotSet, kInherit, kInitial, kUnset,
  kVisible, kAuto, kHidden,
};
enum class CssFloat : uint8_t { kNotSet, kInherit, kInitial, kUnset, kNone, kFloating };
enum class CssPosition : uint8_t {
  kNotSet, kInherit, kInitial, kUnset,
  kStatic, kRelative, kSticky, kAbsolute, kFixed,
};
// clang-format on

struct CascadedStyle {
  CssDisplay display = CssDisplay::kNotSet;
  CssVisibility visibility = CssVisibility::kNotSet;
  // How white space collapses: `white-space-collapse`, or the collapsing half of the
  // `white-space` shorthand (its wrapping half, `text-wrap-mode`, changes no text).
  CssWhiteSpace whiteSpace = CssWhiteSpace::kNotSet;
  CssTextTransform textTransform = CssTextTransform::kNotSet;
  CssFloat floating = CssFloat::kNotSet;
  CssPosition position = CssPosition::kNotSet;
  CssContentVisibility contentVisibility = CssContentVisibility::kNotSet;
  // `text-transform` of the element's ::first-line and ::first-letter, for the text they
  // cover (the only declarations of pseudo-elements that change the text).
  CssTextTransform firstLineTextTransform = CssTextTransform::kNotSet;
  CssTextTransform firstLetterTextTransform = CssTextTransform::kNotSet;
};

class PageStyles {
 public:
  // Reads every <style> element of `tree` (document order) and every `style` attribute, and
  // cascades them. Never fails: CSS it cannot read contributes nothing.
  static std::unique_ptr<const PageStyles> Build(const HtmlTree& tree);

  // The author's cascaded values for `element`, or null when no author declaration of these
  // properties applies to it (the common case: callers skip the element quickly).
  const CascadedStyle* Find(const lxb_dom_node_t* element) const;

  // The sheets asked for more matching work than any page gets, or shadow trees held more
  // distinct sheets than are read (hostile sheets): styling stopped there, so what is shown
  // may include text the page hides.
  bool incomplete() const { return incomplete_; }

  // Whether some element has a ::first-line or ::first-letter text-transform (a walk that
  // finds none need not follow first lines).
  bool firstLineOrLetter() const { return firstLineOrLetter_; }

  // The bytes of the page's text (of every tree, outside inert <template>s, <noscript> and
  // <style>), and whether it declares a shadow tree: read on the walk that collects the sheets,
  // so that a rendering need not walk its subtree once more to learn them.
  size_t textBytes() const { return textBytes_; }
  bool shadowTrees() const { return shadowTrees_; }

  // The parent element of `element` in the flat tree, as styles inherit: the slot that takes a
  // host's child (null when none does), the host of a shadow tree's top element, else its
  // parent element (null at the top). Constant time: the slots were assigned while styling.
  lxb_dom_node_t* FlatParent(const lxb_dom_node_t* element) const;

  virtual ~PageStyles() = default;

 protected:
  PageStyles() = default;

 private:
  // The elements with an author declaration of these properties, in an open-addressing
  // table (linear probing, at most half full; a null element marks a free slot): Find runs
  // for every element of every rendering.
  struct Slot {
    const lxb_dom_node_t* element = nullptr;
    CascadedStyle style;
  };
  std::vector<Slot> slots_;
  bool incomplete_ = false;
  bool firstLineOrLetter_ = false;
  size_t textBytes_ = 0;
  bool shadowTrees_ = false;
  // The flat parent of each child of a shadow host (its slot, or null).
  std::unordered_map<const lxb_dom_node_t*, lxb_dom_node_t*> slotOf_;
  // One bit per hash of the elements in the table, small enough to stay in cache: most
  // elements have no author style and are turned away here without touching the table.
  std::vector<uint64_t> present_;
  size_t SlotOf(const lxb_dom_node_t* element) const;
  size_t BitOf(const lxb_dom_node_t* element) const;
};
