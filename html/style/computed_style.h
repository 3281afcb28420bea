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
// ComputeStyleWithAncestors(element, styles): the same, computing every ancestor first
// (iteratively), for a walk that starts in the middle of a tree.

#include "html/html_node_access.h"

#include <cstdint>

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
  // The content language is Turkish or Azerbaijani (`lang`, inherited): dotted and dotless
  // i change case differently.
  bool turkicCasing = false;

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
