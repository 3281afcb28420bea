#pragma once
// ComputedStyle: what an element's style means for its rendered text, worked out top-down:
// the user-agent defaults of the HTML rendering rules (each element's display, `hidden`,
// <pre>'s white space...), the page's own cascaded values (PageStyles), inheritance, and the
// blockification CSS applies to floats, absolutely positioned boxes and the children of flex
// and grid containers. Internal to html/: the rendered-text walk and the Markdown writer use
// it, so both hide exactly what a browser hides.
//
// ComputeStyle(element, parent, styles): the style of `element` given its parent element's
// computed style (RootParentStyle() above the document element); `styles` may be null (user-
// agent defaults only). Never fails; any values give some style.
// ComputeStyleWithAncestors(element, styles): the same, computing every ancestor in the flat
// tree first (iteratively), for a walk that starts in the middle of a tree.

#include "html/html_node_access.h"

#include <cstdint>
#include <string>
#include <unordered_set>

#include "html/style/css_style.h"

// Which children of an element have boxes of their own, whatever their style.
enum class ChildBoxes : uint8_t {
  kAll,
  kNone,              // replaced or never-rendered contents (<img>, <video>, <textarea>...)
  kOptionsAndGroups,  // <select>: only its <option> and <optgroup> children
  kOptions,           // <optgroup>: only its <option> children
  kFirstSummary,      // closed <details>: only its first <summary>
  kElementsOnly,      // SVG containers: text outside a text element is not drawn
};

// Languages whose case mappings differ from the default ones (`lang`, inherited).
enum class CaseLanguage : uint8_t {
  kDefault,
  kTurkic,      // Turkish, Azerbaijani: dotted and dotless i
  kGreek,       // upper case drops the accents
  kLithuanian,  // a dot above kept on i and j under other accents
};

struct ComputedStyle {
  // The used display: never kNotSet or a CSS-wide keyword; blockified where CSS says so.
  CssDisplay display = CssDisplay::kInline;
  CssVisibility visibility = CssVisibility::kVisible;        // kVisible, kHidden or kCollapse
  CssWhiteSpace whiteSpace = CssWhiteSpace::kNormal;         // never a keyword
  CssTextTransform textTransform = CssTextTransform::kNone;  // never a keyword
  ChildBoxes children = ChildBoxes::kAll;
  // An image, control or other element drawn as one box: on a line it takes the place of
  // text, so the white space on either side of it stays.
  bool replaced = false;
  // The element's children are flex or grid items (passed through display:contents).
  bool blockifiesChildren = false;
  CaseLanguage casing = CaseLanguage::kDefault;
  // content-visibility: hidden applies (set by the page, or by hidden=until-found): the box
  // stays, its contents are skipped (`children` is kNone; `unskippedChildren` what it was).
  bool contentSkipped = false;
  ChildBoxes unskippedChildren = ChildBoxes::kAll;

  bool rendered() const { return display != CssDisplay::kNone; }
  bool visible() const { return visibility == CssVisibility::kVisible; }
  // Block-level outside: begins and ends on its own line.
  bool blockLevel() const;
  // One box on its parent's line (inline-block and its kin, or an inline replaced element).
  bool atomicInline() const;
  // A table box (display table or inline-table), whose rows a walk numbers.
  bool tableBox() const;
};

// What is inherited above the document element: the initial values.
ComputedStyle RootParentStyle();

ComputedStyle ComputeStyle(const lxb_dom_node_t* element, const ComputedStyle& parent,
                           const PageStyles* styles);

ComputedStyle ComputeStyleWithAncestors(const lxb_dom_node_t* element,
                                        const PageStyles* styles);

// The exclusive <details> groups: of the open <details> elements sharing a non-empty `name`
// in one tree (the document, or one shadow tree), only the first in tree order stays open, as
// the page's parser closes the others on insertion. Each tree is read once, when first asked.
class DetailsGroups {
 public:
  // Whether `details`, an open <details> of the tree whose root node is `treeRoot`, was closed
  // by an earlier open one of its group.
  bool ClosedByGroup(const lxb_dom_node_t* details, lxb_dom_node_t* treeRoot);

 private:
  std::unordered_set<const lxb_dom_node_t*> readTrees_;
  std::unordered_set<const lxb_dom_node_t*> closed_;
};

// Whether an open <details> takes part in a group (has a non-empty name), so that asking
// DetailsGroups is worth it.
bool InDetailsGroup(const lxb_dom_node_t* details);
