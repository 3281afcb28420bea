/*
 * Works out the style of one element the way the rendering needs it: the user-agent defaults for
 * its HTML or SVG tag, changed by the hidden and popover attributes, then the page's cascaded
 * values from PageStyles laid on top, with inherited properties taken from the parent's computed
 * style. ComputeStyle handles one element and needs its parent's result, so callers go down the
 * tree in order. ComputeStyleWithAncestors does that walk itself, from the top of the flat tree.
 * DetailsGroups reads each tree once to find the open <details> elements that a same-named group
 * keeps closed.
 */
#include "html/style/computed_style.h"

#include <string_view>
#include <vector>

#include "html/html_node_access.h"

namespace {

// What the user-agent rules give an element before the page's own CSS.
struct DefaultStyle {
  // The initial CSS display; every tag the switches below do not name keeps it.
  CssDisplay display = CssDisplay::kInline;
  CssWhiteSpace whiteSpace = CssWhiteSpace::kNotSet;  // not set: inherited
  // Which child nodes get boxes; content-visibility:hidden can later set this to none.
  ChildBoxes children = ChildBoxes::kAll;
  // A replaced box, drawn by the element itself; Skippable and atomicInline treat an inline
  // replaced box like a block.
  bool replaced = false;
  // The rendering rules say `!important`: no author value changes the display.
  bool displayFixed = false;
};

// The attributes the user-agent rules look at, read in one pass.
struct StyleAttributes {
  bool hidden = false;
  bool untilFound = false;  // hidden=until-found
  bool popover = false;
  bool open = false;
  bool controls = false;
  bool nowrap = false;
  bool wrap = false;
  bool hasLang = false;
  bool hiddenInput = false;  // type=hidden, for <input>
  // A view of the attribute's value, not a copy.
  std::string_view lang;
};

// Where an attribute appears more than once, the last one read wins, so for lang and xml:lang
// together the later of the two gives the language.
StyleAttributes ReadAttributes(const lxb_dom_node_t* element) {
  StyleAttributes result;
  for (lxb_dom_attr_t* attribute =
           FirstAttribute(element);
       attribute != nullptr; attribute = attribute->next) {
    const std::string_view name = AttributeName(attribute);
    if (name == "hidden") {
      result.hidden = true;
      // Compared after AsciiLower, so "UNTIL-FOUND" also counts; any other value, the empty one
      // included, is plain hidden.
      result.untilFound = AsciiLower(AttributeValue(attribute)) == "until-found";
    } else if (name == "popover") {
      result.popover = true;
    } else if (name == "open") {
      result.open = true;
    } else if (name == "controls") {
      result.controls = true;
    } else if (name == "nowrap") {
      result.nowrap = true;
    } else if (name == "wrap") {
      result.wrap = true;
    } else if (name == "type") {
      // Read for every element, but HtmlDefault uses it only for <input>.
      result.hiddenInput = AsciiLower(AttributeValue(attribute)) == "hidden";
    } else if (name == "lang" || name == "xml:lang") {
      result.hasLang = true;
      result.lang = AttributeValue(attribute);
    }
  }
  return result;
}

// SVG draws text only inside its text elements and shows nothing of its resources
// (<defs>, <stop>, gradients, <style>, <title>...).
DefaultStyle SvgDefault(const lxb_dom_node_t* element) {
  DefaultStyle style;
  const std::string_view name = LocalNameOf(element);
  if (name == "svg" || name == "g" || name == "switch") {
    // Text placed directly in these gives no box; only their child elements do.
    style.children = ChildBoxes::kElementsOnly;
    style.replaced = name == "svg";
  } else if (name == "text" || name == "foreignObject") {
    // Laid out as blocks of their own: each begins and ends a line.
    style.display = CssDisplay::kBlock;
  } else if (name == "tspan" || name == "textPath" || name == "a") {
    // Drawn, with their text, inline.
  } else if (name == "path" || name == "rect" || name == "circle" || name == "ellipse" ||
             name == "line" || name == "polyline" || name == "polygon" || name == "image" ||
             name == "use") {
    style.children = ChildBoxes::kNone;  // drawn shapes: any text inside is not
  } else {
    style.display = CssDisplay::kNone;
  }
  return style;
}

// The hidden and popover attributes are applied afterwards in ComputeStyle, not here.
DefaultStyle HtmlDefault(const lxb_dom_node_t* element, const StyleAttributes& attributes) {
  DefaultStyle style;
  switch (element->local_name) {
    case LXB_TAG_HEAD:
    case LXB_TAG_SCRIPT:
    case LXB_TAG_STYLE:
    case LXB_TAG_TITLE:
    case LXB_TAG_AREA:
    case LXB_TAG_BASE:
    case LXB_TAG_BASEFONT:
    case LXB_TAG_DATALIST:
    case LXB_TAG_LINK:
    case LXB_TAG_META:
    case LXB_TAG_NOEMBED:
    case LXB_TAG_NOFRAMES:
    case LXB_TAG_PARAM:
    case LXB_TAG_RP:
    case LXB_TAG_SOURCE:
    case LXB_TAG_TRACK:
      style.display = CssDisplay::kNone;
      break;
    case LXB_TAG_TEMPLATE:
      // Its contents belong to another document, whatever its display.
      style.display = CssDisplay::kNone;
      style.children = ChildBoxes::kNone;
      break;
    case LXB_TAG_NOSCRIPT:
      // Browsers run scripts, so they never show it; its content is left out here too.
      style.display = CssDisplay::kNone;
      // displayFixed makes ComputeStyle ignore the author's display, so a page rule such as
      // noscript{display:block} still hides it.
      style.displayFixed = true;
      break;
    case LXB_TAG_DIALOG:
      style.display = attributes.open ? CssDisplay::kBlock : CssDisplay::kNone;
      break;
    case LXB_TAG_PRE:
    case LXB_TAG_LISTING:
    case LXB_TAG_XMP:
    case LXB_TAG_PLAINTEXT:
      style.display = CssDisplay::kBlock;
      // The wrap attribute counts only on <pre>; <listing>, <xmp> and <plaintext> are always pre.
      style.whiteSpace = element->local_name == LXB_TAG_PRE && attributes.wrap
                             ? CssWhiteSpace::kPreWrap
                             : CssWhiteSpace::kPre;
      break;
    case LXB_TAG_FORM:
      // The parser leaves a <form> met among table rows empty there; the rendering rules never
      // draw it, so it adds no line.
      style.display = CssDisplay::kBlock;
      // Only the immediate parent is checked; a <form> nested deeper inside a table stays a block.
      if (element->parent != nullptr &&
          (IsHtmlTag(element->parent, LXB_TAG_TABLE) || IsHtmlTag(element->parent, LXB_TAG_THEAD) ||
           IsHtmlTag(element->parent, LXB_TAG_TBODY) || IsHtmlTag(element->parent, LXB_TAG_TFOOT) ||
           IsHtmlTag(element->parent, LXB_TAG_TR))) {
        style.display = CssDisplay::kNone;
        style.displayFixed = true;
      }
      break;
    case LXB_TAG_HTML:
    case LXB_TAG_BODY:
    case LXB_TAG_ADDRESS:
    case LXB_TAG_BLOCKQUOTE:
    case LXB_TAG_CENTER:
    case LXB_TAG_DIV:
    case LXB_TAG_FIGURE:
    case LXB_TAG_FIGCAPTION:
    case LXB_TAG_FOOTER:
    case LXB_TAG_HEADER:
    case LXB_TAG_HR:
    case LXB_TAG_LEGEND:
    case LXB_TAG_MAIN:
    case LXB_TAG_SUMMARY:
    case LXB_TAG_ARTICLE:
    case LXB_TAG_ASIDE:
    case LXB_TAG_H1:
    case LXB_TAG_H2:
    case LXB_TAG_H3:
    case LXB_TAG_H4:
    case LXB_TAG_H5:
    case LXB_TAG_H6:
    case LXB_TAG_HGROUP:
    case LXB_TAG_NAV:
    case LXB_TAG_SECTION:
    case LXB_TAG_DIR:
    case LXB_TAG_DD:
    case LXB_TAG_DL:
    case LXB_TAG_DT:
    case LXB_TAG_MENU:
    case LXB_TAG_OL:
    case LXB_TAG_UL:
    case LXB_TAG_FIELDSET:
    case LXB_TAG_OPTION:
    case LXB_TAG_FRAMESET:
    case LXB_TAG_FRAME:
    case LXB_TAG_P:
      style.display = CssDisplay::kBlock;
      break;
    case LXB_TAG_DETAILS:
      style.display = CssDisplay::kBlock;
      // A closed <details> gives a box only to its first <summary>.
      if (!attributes.open) style.children = ChildBoxes::kFirstSummary;
      break;
    case LXB_TAG_LI:
      style.display = CssDisplay::kListItem;
      break;
    case LXB_TAG_OPTGROUP:
      // Its label is drawn from an attribute; text inside it is never shown.
      style.display = CssDisplay::kBlock;
      style.children = ChildBoxes::kOptions;
      break;
    case LXB_TAG_SELECT:
      style.children = ChildBoxes::kOptionsAndGroups;
      break;
    case LXB_TAG_TABLE:
      style.display = CssDisplay::kTable;
      break;
    case LXB_TAG_CAPTION:
      style.display = CssDisplay::kTableCaption;
      break;
    case LXB_TAG_COLGROUP:
      style.display = CssDisplay::kTableColumnGroup;
      break;
    case LXB_TAG_COL:
      style.display = CssDisplay::kTableColumn;
      break;
    case LXB_TAG_THEAD:
      style.display = CssDisplay::kTableHeaderGroup;
      break;
    case LXB_TAG_TBODY:
      style.display = CssDisplay::kTableRowGroup;
      break;
    case LXB_TAG_TFOOT:
      style.display = CssDisplay::kTableFooterGroup;
      break;
    case LXB_TAG_TR:
      style.display = CssDisplay::kTableRow;
      break;
    case LXB_TAG_TD:
    case LXB_TAG_TH:
      style.display = CssDisplay::kTableCell;
      if (attributes.nowrap) style.whiteSpace = CssWhiteSpace::kNowrap;
      break;
    case LXB_TAG_NOBR:
      style.whiteSpace = CssWhiteSpace::kNowrap;
      break;
    case LXB_TAG_TEXTAREA:
      style.display = CssDisplay::kInlineBlock;
      style.whiteSpace = CssWhiteSpace::kPreWrap;
      style.children = ChildBoxes::kNone;
      style.replaced = true;
      break;
    case LXB_TAG_BUTTON:
    case LXB_TAG_METER:
    case LXB_TAG_PROGRESS:
      style.display = CssDisplay::kInlineBlock;
      // A <button> shows its content; <meter> and <progress> show none of theirs.
      if (element->local_name != LXB_TAG_BUTTON) style.children = ChildBoxes::kNone;
      break;
    case LXB_TAG_AUDIO:
      // Without controls an <audio> is never drawn, whatever the page says.
      if (!attributes.controls) {
        style.display = CssDisplay::kNone;
        style.displayFixed = true;
      }
      style.children = ChildBoxes::kNone;
      style.replaced = true;
      break;
    case LXB_TAG_INPUT:
      if (attributes.hiddenInput) {
        style.display = CssDisplay::kNone;
        style.displayFixed = true;
      }
      style.children = ChildBoxes::kNone;
      style.replaced = true;
      break;
    case LXB_TAG_MARQUEE:
      style.display = CssDisplay::kInlineBlock;
      break;
    case LXB_TAG_IMG:
    case LXB_TAG_IFRAME:
    case LXB_TAG_VIDEO:
    case LXB_TAG_CANVAS:
    case LXB_TAG_EMBED:
    case LXB_TAG_OBJECT:
    case LXB_TAG_APPLET:
      style.children = ChildBoxes::kNone;
      style.replaced = true;
      break;
    case LXB_TAG_SLOT:
      style.display = CssDisplay::kContents;
      break;
    case LXB_TAG_RUBY:
      style.display = CssDisplay::kRuby;
      break;
    case LXB_TAG_RT:
      style.display = CssDisplay::kRubyText;
      break;
    default:
      break;
  }
  return style;
}

// Only the primary subtag counts, cut at the first '-': "TR-cy" gives "tr" and Turkic casing. With
// no '-', find gives npos and the whole value is used, so "tr_TR" falls to the default. An empty
// lang also gives the default.
CaseLanguage CasingOf(std::string_view lang) {
  const std::string primary = AsciiLower(lang.substr(0, lang.find('-')));
  if (primary == "tr" || primary == "az") return CaseLanguage::kTurkic;
  if (primary == "el") return CaseLanguage::kGreek;
  if (primary == "lt") return CaseLanguage::kLithuanian;
  return CaseLanguage::kDefault;
}

// Whether content-visibility can skip the contents of a box of this display: it needs size
// containment, which has no effect on inline boxes, tables and the boxes inside tables and ruby.
bool Skippable(CssDisplay display, bool replaced) {
  switch (display) {
    case CssDisplay::kBlock:
    case CssDisplay::kFlowRoot:
    case CssDisplay::kListItem:
    case CssDisplay::kFlex:
    case CssDisplay::kGrid:
    case CssDisplay::kInlineBlock:
    case CssDisplay::kInlineFlex:
    case CssDisplay::kInlineGrid:
    case CssDisplay::kTableCaption:
    case CssDisplay::kWebkitBox:
    case CssDisplay::kWebkitInlineBox:
      return true;
    case CssDisplay::kInline:
      return replaced;
    default:
      return false;
  }
}

// CSS blockification: the block-level equivalent of a display.
CssDisplay Blockified(CssDisplay display) {
  switch (display) {
    case CssDisplay::kNone:
    case CssDisplay::kContents:
    case CssDisplay::kBlock:
    case CssDisplay::kFlowRoot:
    case CssDisplay::kListItem:
    case CssDisplay::kTable:
    case CssDisplay::kFlex:
    case CssDisplay::kGrid:
    case CssDisplay::kWebkitBox:
      return display;
    case CssDisplay::kWebkitInlineBox:
      return CssDisplay::kWebkitBox;
    case CssDisplay::kInlineTable:
      return CssDisplay::kTable;
    case CssDisplay::kInlineFlex:
      return CssDisplay::kFlex;
    case CssDisplay::kInlineGrid:
      return CssDisplay::kGrid;
    default:
      return CssDisplay::kBlock;
  }
}

// Resolves an author keyword. kNotSet gives `fallback`: the parent's value for the plain inherited
// properties, the tag's own default for white-space. inherit and unset both give the parent's
// value, so callers use this only for inherited properties.
template <typename Value>
Value Inherited(Value author, Value parent, Value initial, Value fallback) {
  switch (author) {
    case Value::kNotSet:
      return fallback;
    case Value::kInherit:
    case Value::kUnset:
      return parent;
    case Value::kInitial:
      return initial;
    default:
      return author;
  }
}

}  // namespace

// Inline-level displays, contents, none and the table-internal ones are not block-level.
bool ComputedStyle::blockLevel() const {
  switch (display) {
    case CssDisplay::kBlock:
    case CssDisplay::kFlowRoot:
    case CssDisplay::kListItem:
    case CssDisplay::kTable:
    case CssDisplay::kFlex:
    case CssDisplay::kGrid:
    case CssDisplay::kWebkitBox:
      return true;
    default:
      return false;
  }
}

// inline, ruby and ruby-text count as atomic only for replaced elements.
bool ComputedStyle::atomicInline() const {
  switch (display) {
    case CssDisplay::kWebkitInlineBox:
    case CssDisplay::kInlineBlock:
    case CssDisplay::kInlineTable:
    case CssDisplay::kInlineFlex:
    case CssDisplay::kInlineGrid:
      return true;
    case CssDisplay::kInline:
    case CssDisplay::kRuby:
    case CssDisplay::kRubyText:
      return replaced;
    default:
      return false;
  }
}

bool ComputedStyle::tableBox() const {
  return display == CssDisplay::kTable || display == CssDisplay::kInlineTable;
}

// Stands in as the parent of the topmost element, so inherited values start from ComputedStyle's
// defaults.
ComputedStyle RootParentStyle() { return ComputedStyle{}; }

ComputedStyle ComputeStyle(const lxb_dom_node_t* element, const ComputedStyle& parent,
                           const PageStyles* styles) {
  const StyleAttributes attributes = ReadAttributes(element);
  DefaultStyle defaults;
  if (element->ns == LXB_NS_HTML) {
    defaults = HtmlDefault(element, attributes);
    // Hidden until found: the box stays, its contents are skipped (below). An <embed> is
    // never hidden this way. A popover is never open in a page as loaded.
    const bool embed = element->local_name == LXB_TAG_EMBED;
    // Only the default display changes here and displayFixed stays unset, so a page rule that
    // gives the element a display still shows it.
    if (attributes.hidden && !attributes.untilFound && !embed) defaults.display = CssDisplay::kNone;
    // A popover is hidden unless it is a <dialog> with open.
    if (attributes.popover && !(element->local_name == LXB_TAG_DIALOG && attributes.open)) {
      defaults.display = CssDisplay::kNone;
    }
  } else if (element->ns == LXB_NS_SVG) {
    defaults = SvgDefault(element);
  }
  // Without page styles, a default-constructed CascadedStyle stands in, so the defaults and
  // inheritance decide alone.
  const CascadedStyle* author = styles != nullptr ? styles->Find(element) : nullptr;
  const CascadedStyle none;
  const CascadedStyle& cascaded = author != nullptr ? *author : none;

  ComputedStyle style;
  style.children = defaults.children;
  style.replaced = defaults.replaced;
  style.visibility =
      Inherited(cascaded.visibility, parent.visibility, CssVisibility::kVisible, parent.visibility);
  // For <pre>, with no author value, the fallback is kPre and not the parent's value; an author
  // `initial` still gives normal.
  style.whiteSpace = Inherited(
      cascaded.whiteSpace, parent.whiteSpace, CssWhiteSpace::kNormal,
      defaults.whiteSpace == CssWhiteSpace::kNotSet ? parent.whiteSpace : defaults.whiteSpace);
  style.textTransform = Inherited(cascaded.textTransform, parent.textTransform,
                                  CssTextTransform::kNone, parent.textTransform);
  // A lang attribute replaces the inherited language even when empty: lang="" gives kDefault, not
  // the parent's casing.
  style.casing = attributes.hasLang ? CasingOf(attributes.lang) : parent.casing;
  // display is not inherited: `unset` means its initial value.
  CssDisplay display = defaults.display;
  if (!defaults.displayFixed) {
    switch (cascaded.display) {
      case CssDisplay::kNotSet:
        break;
      case CssDisplay::kInherit:
        display = parent.display;
        break;
      case CssDisplay::kInitial:
      case CssDisplay::kUnset:
        // The UA default does not count here: div{display:unset} makes a <div> inline.
        display = CssDisplay::kInline;
        break;
      default:
        display = cascaded.display;
        break;
    }
  }
  const bool floating = cascaded.floating == CssFloat::kFloating;
  // A popover is fixed-positioned by the rendering rules unless the page positions it.
  const bool uaFixed = attributes.popover && element->ns == LXB_NS_HTML;
  // A popover with no author position counts as fixed, so it is blockified like any out-of-flow
  // box.
  const bool outOfFlow =
      cascaded.position == CssPosition::kAbsolute || cascaded.position == CssPosition::kFixed ||
      (cascaded.position == CssPosition::kNotSet && uaFixed);
  // (A shadow tree's top elements have a fragment above them, and a host's style.)
  const bool documentElement =
      element->parent == nullptr || element->parent->type == LXB_DOM_NODE_TYPE_DOCUMENT;
  // Applied after the author's display, so display:inline on a float or on the root element still
  // computes to block.
  if (floating || outOfFlow || parent.blockifiesChildren || documentElement) {
    display = Blockified(display);
  }
  style.display = display;
  switch (display) {
    case CssDisplay::kFlex:
    case CssDisplay::kGrid:
    case CssDisplay::kInlineFlex:
    case CssDisplay::kInlineGrid:
      style.blockifiesChildren = true;
      break;
    case CssDisplay::kContents:
      // display:contents passes its parent's blockification on, so children of a contents element
      // inside a flex container are blockified too.
      style.blockifiesChildren = parent.blockifiesChildren;
      break;
    default:
      break;
  }
  // content-visibility is not inherited; hidden=until-found sets it to hidden below the page's
  // own rules.
  if (!attributes.untilFound && cascaded.contentVisibility == CssContentVisibility::kNotSet) {
    return style;
  }
  // until-found gives a base of hidden that any author content-visibility value replaces; an
  // <embed> never gets it.
  CssContentVisibility visibility = attributes.untilFound && element->ns == LXB_NS_HTML &&
                                            element->local_name != LXB_TAG_EMBED
                                        ? CssContentVisibility::kHidden
                                        : CssContentVisibility::kVisible;
  switch (cascaded.contentVisibility) {
    case CssContentVisibility::kNotSet:
      break;
    case CssContentVisibility::kInherit:
      // Reads the parent's contentSkipped, so a parent whose hidden was ignored because its
      // display cannot skip passes on visible.
      visibility = parent.contentSkipped ? CssContentVisibility::kHidden : CssContentVisibility::kVisible;
      break;
    case CssContentVisibility::kInitial:
    case CssContentVisibility::kUnset:
      visibility = CssContentVisibility::kVisible;
      break;
    default:
      visibility = cascaded.contentVisibility;
      break;
  }
  // The children the box would have had are kept in unskippedChildren before the box is emptied.
  if (visibility == CssContentVisibility::kHidden && Skippable(display, style.replaced)) {
    style.contentSkipped = true;
    style.unskippedChildren = style.children;
    style.children = ChildBoxes::kNone;
  }
  return style;
}

// Gathers elements from `element` upward, passing over non-element nodes without stopping, then
// computes from the top down; the cost grows with the depth.
ComputedStyle ComputeStyleWithAncestors(const lxb_dom_node_t* element,
                                        const PageStyles* styles) {
  // Up the flat tree, as styles inherit: a slotted node from its slot, a shadow tree's top
  // elements from the host (without page styles, up the document's own tree).
  std::vector<const lxb_dom_node_t*> chain;
  for (const lxb_dom_node_t* node = element; node != nullptr;
       node = styles != nullptr ? styles->FlatParent(node) : node->parent) {
    if (IsElement(node)) chain.push_back(node);
  }
  ComputedStyle style = RootParentStyle();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) style = ComputeStyle(*it, style, styles);
  return style;
}

// Only an open <details> with a non-empty name belongs to a group.
bool InDetailsGroup(const lxb_dom_node_t* details) {
  return IsHtmlTag(details, LXB_TAG_DETAILS) && !AttributeValueOf(details, "name").empty() &&
         FindAttribute(details, "open") != nullptr;
}

// Each tree root is scanned once, on its first call. Among open same-named <details> in tree
// order, the first stays open and every later one is put in closed_. With a null treeRoot, only
// trees already read decide the answer.
bool DetailsGroups::ClosedByGroup(const lxb_dom_node_t* details, lxb_dom_node_t* treeRoot) {
  if (treeRoot != nullptr && readTrees_.insert(treeRoot).second) {
    std::unordered_set<std::string_view> openNames;
    for (lxb_dom_node_t* node = treeRoot->first_child; node != nullptr;
         node = NextInSubtree(node, treeRoot)) {
      if (!InDetailsGroup(node)) continue;
      if (!openNames.insert(AttributeValueOf(node, "name")).second) closed_.insert(node);
    }
  }
  return closed_.count(details) != 0;
}
