#include "html/html_inner_text.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "html/html_node_access.h"
#include "html/html_tree.h"

namespace {


// How an element takes part in the rendered text: its CSS display, reduced to what the
// collection steps look at.
enum class Box {
  kNone,        // not rendered: neither it nor anything inside gives text
  kInline,      // text flows through
  kBlock,       // block-level: own lines
  kRowGroup,    // thead, tbody, tfoot: no breaks of their own
  kRow,         // line break after, unless last row of its table
  kCell,        // tab after, unless last cell of its row
  kReplaced,    // an image or control: takes space on the line, gives no text
  kLineBreak,   // <br>
};

enum class WhiteSpace { kCollapse, kPreserve, kPreserveNewlines };

struct InlineStyle {
  std::optional<Box> box;
  std::optional<WhiteSpace> whiteSpace;
};

std::string_view TrimAscii(std::string_view text) {
  while (!text.empty() && IsAsciiWhitespace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiWhitespace(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<Box> BoxFromDisplay(std::string_view value) {
  if (value == "none") return Box::kNone;
  if (value == "block" || value == "flow-root" || value == "flex" || value == "grid" ||
      value == "list-item" || value == "table" || value == "table-caption" ||
      value == "-webkit-box") {
    return Box::kBlock;
  }
  if (value == "inline" || value == "inline-block" || value == "inline-flex" ||
      value == "inline-grid" || value == "inline-table" || value == "contents") {
    return Box::kInline;
  }
  if (value == "table-row") return Box::kRow;
  if (value == "table-cell") return Box::kCell;
  if (value == "table-row-group" || value == "table-header-group" ||
      value == "table-footer-group") {
    return Box::kRowGroup;
  }
  return std::nullopt;  // unknown or unsupported: the element keeps its default
}

std::optional<WhiteSpace> WhiteSpaceFromValue(std::string_view value) {
  if (value == "normal" || value == "nowrap") return WhiteSpace::kCollapse;
  if (value == "pre" || value == "pre-wrap" || value == "break-spaces") return WhiteSpace::kPreserve;
  if (value == "pre-line") return WhiteSpace::kPreserveNewlines;
  return std::nullopt;
}

// Reads `display` and `white-space` from a style attribute; the last valid declaration wins,
// as in CSS.
InlineStyle ParseInlineStyle(std::string_view style) {
  InlineStyle result;
  while (!style.empty()) {
    const size_t end = std::min(style.find(';'), style.size());
    const std::string_view declaration = style.substr(0, end);
    style.remove_prefix(std::min(end + 1, style.size()));
    const size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = AsciiLower(TrimAscii(declaration.substr(0, colon)));
    if (name != "display" && name != "white-space") continue;
    std::string value = AsciiLower(TrimAscii(declaration.substr(colon + 1)));
    if (const size_t bang = value.find('!'); bang != std::string::npos) {
      value = std::string(TrimAscii(std::string_view(value).substr(0, bang)));
    }
    if (name == "display") {
      if (auto box = BoxFromDisplay(value)) result.box = box;
    } else if (auto whiteSpace = WhiteSpaceFromValue(value)) {
      result.whiteSpace = whiteSpace;
    }
  }
  return result;
}

// The user-agent style sheet's display for an element that has no style of its own.
Box DefaultBox(const myhtml_tree_node_t* element, bool hasOpen) {
  if (element->ns == MyHTML_NAMESPACE_SVG) {
    switch (element->tag_id) {
      case MyHTML_TAG_SCRIPT:
      case MyHTML_TAG_STYLE:
      case MyHTML_TAG_TITLE:
      case MyHTML_TAG_DESC:
      case MyHTML_TAG_METADATA:
      case MyHTML_TAG_DEFS:
        return Box::kNone;
      default:
        return Box::kInline;
    }
  }
  if (element->ns != MyHTML_NAMESPACE_HTML) return Box::kInline;
  switch (element->tag_id) {
    case MyHTML_TAG_HEAD:
    case MyHTML_TAG_SCRIPT:
    case MyHTML_TAG_STYLE:
    case MyHTML_TAG_TEMPLATE:
    case MyHTML_TAG_TITLE:
    case MyHTML_TAG_NOSCRIPT:
    case MyHTML_TAG_AREA:
    case MyHTML_TAG_BASE:
    case MyHTML_TAG_BASEFONT:
    case MyHTML_TAG_DATALIST:
    case MyHTML_TAG_LINK:
    case MyHTML_TAG_META:
    case MyHTML_TAG_NOEMBED:
    case MyHTML_TAG_NOFRAMES:
    case MyHTML_TAG_PARAM:
    case MyHTML_TAG_RP:
    case MyHTML_TAG_COL:
    case MyHTML_TAG_COLGROUP:
    case MyHTML_TAG_SOURCE:
    case MyHTML_TAG_TRACK:
      return Box::kNone;
    case MyHTML_TAG_DIALOG:
      return hasOpen ? Box::kBlock : Box::kNone;
    case MyHTML_TAG_HTML:
    case MyHTML_TAG_BODY:
    case MyHTML_TAG_ADDRESS:
    case MyHTML_TAG_BLOCKQUOTE:
    case MyHTML_TAG_CENTER:
    case MyHTML_TAG_DIV:
    case MyHTML_TAG_FIGURE:
    case MyHTML_TAG_FIGCAPTION:
    case MyHTML_TAG_FOOTER:
    case MyHTML_TAG_FORM:
    case MyHTML_TAG_HEADER:
    case MyHTML_TAG_HR:
    case MyHTML_TAG_LEGEND:
    case MyHTML_TAG_LISTING:
    case MyHTML_TAG_MAIN:
    case MyHTML_TAG_PLAINTEXT:
    case MyHTML_TAG_PRE:
    case MyHTML_TAG_XMP:
    case MyHTML_TAG_DETAILS:
    case MyHTML_TAG_SUMMARY:
    case MyHTML_TAG_ARTICLE:
    case MyHTML_TAG_ASIDE:
    case MyHTML_TAG_H1:
    case MyHTML_TAG_H2:
    case MyHTML_TAG_H3:
    case MyHTML_TAG_H4:
    case MyHTML_TAG_H5:
    case MyHTML_TAG_H6:
    case MyHTML_TAG_HGROUP:
    case MyHTML_TAG_NAV:
    case MyHTML_TAG_SECTION:
    case MyHTML_TAG_DIR:
    case MyHTML_TAG_DD:
    case MyHTML_TAG_DL:
    case MyHTML_TAG_DT:
    case MyHTML_TAG_MENU:
    case MyHTML_TAG_OL:
    case MyHTML_TAG_UL:
    case MyHTML_TAG_LI:
    case MyHTML_TAG_FIELDSET:
    case MyHTML_TAG_TABLE:
    case MyHTML_TAG_CAPTION:
    case MyHTML_TAG_OPTGROUP:
    case MyHTML_TAG_OPTION:
    case MyHTML_TAG_FRAMESET:
    case MyHTML_TAG_FRAME:
    case MyHTML_TAG_P:
      return Box::kBlock;
    case MyHTML_TAG_THEAD:
    case MyHTML_TAG_TBODY:
    case MyHTML_TAG_TFOOT:
      return Box::kRowGroup;
    case MyHTML_TAG_TR:
      return Box::kRow;
    case MyHTML_TAG_TD:
    case MyHTML_TAG_TH:
      return Box::kCell;
    case MyHTML_TAG_IMG:
    case MyHTML_TAG_INPUT:
    case MyHTML_TAG_IFRAME:
    case MyHTML_TAG_VIDEO:
    case MyHTML_TAG_AUDIO:
    case MyHTML_TAG_CANVAS:
    case MyHTML_TAG_EMBED:
    case MyHTML_TAG_METER:
    case MyHTML_TAG_PROGRESS:
      return Box::kReplaced;
    case MyHTML_TAG_BR:
      return Box::kLineBreak;
    default:
      return Box::kInline;
  }
}

std::optional<WhiteSpace> DefaultWhiteSpace(const myhtml_tree_node_t* element) {
  if (element->ns != MyHTML_NAMESPACE_HTML) return std::nullopt;
  switch (element->tag_id) {
    case MyHTML_TAG_PRE:
    case MyHTML_TAG_TEXTAREA:
    case MyHTML_TAG_LISTING:
    case MyHTML_TAG_XMP:
    case MyHTML_TAG_PLAINTEXT:
      return WhiteSpace::kPreserve;
    default:
      return std::nullopt;
  }
}

struct ElementStyle {
  Box box = Box::kInline;
  std::optional<WhiteSpace> whiteSpace;  // unset: inherited
  bool open = false;                     // the `open` attribute, for <details>
};

// One pass over the attributes gives all an element's rendering needs.
ElementStyle StyleOf(myhtml_tree_node_t* element, bool isRoot) {
  bool hidden = false;
  bool open = false;
  std::string_view style;
  for (myhtml_tree_attr_t* attribute = myhtml_node_attribute_first(element); attribute != nullptr;
       attribute = myhtml_attribute_next(attribute)) {
    const std::string_view name = AttributeName(attribute);
    if (name == "hidden") {
      hidden = true;
    } else if (name == "open") {
      open = true;
    } else if (name == "style") {
      style = AttributeValue(attribute);
    }
  }
  ElementStyle result;
  result.open = open;
  const Box defaultBox = DefaultBox(element, open);
  result.box = hidden ? Box::kNone : defaultBox;
  result.whiteSpace = DefaultWhiteSpace(element);
  if (!style.empty()) {
    const InlineStyle inlineStyle = ParseInlineStyle(style);
    if (inlineStyle.box) result.box = *inlineStyle.box;
    if (inlineStyle.whiteSpace) result.whiteSpace = inlineStyle.whiteSpace;
  }
  if (isRoot && result.box == Box::kNone) {
    result.box = defaultBox == Box::kNone ? Box::kBlock : defaultBox;
  }
  return result;
}

bool IsClosedDetails(const myhtml_tree_node_t* element, const ElementStyle& style) {
  return IsHtmlTag(element, MyHTML_TAG_DETAILS) && !style.open;
}

Box BoxOfSibling(myhtml_tree_node_t* node) {
  return IsElement(node) ? StyleOf(node, /*isRoot=*/false).box : Box::kNone;
}

bool IsLastCellOfRow(myhtml_tree_node_t* cell) {
  for (myhtml_tree_node_t* sibling = cell->next; sibling != nullptr; sibling = sibling->next) {
    if (BoxOfSibling(sibling) == Box::kCell) return false;
  }
  return true;
}

bool HasRowChild(myhtml_tree_node_t* group) {
  for (myhtml_tree_node_t* child = group->child; child != nullptr; child = child->next) {
    if (BoxOfSibling(child) == Box::kRow) return true;
  }
  return false;
}

// Rows may sit in several row groups of one table; only the table's very last row goes
// without a line break.
bool IsLastRowOfTable(myhtml_tree_node_t* row) {
  for (myhtml_tree_node_t* sibling = row->next; sibling != nullptr; sibling = sibling->next) {
    if (BoxOfSibling(sibling) == Box::kRow) return false;
  }
  myhtml_tree_node_t* group = row->parent;
  if (group == nullptr || BoxOfSibling(group) != Box::kRowGroup) return true;
  for (myhtml_tree_node_t* sibling = group->next; sibling != nullptr; sibling = sibling->next) {
    const Box box = BoxOfSibling(sibling);
    if (box == Box::kRow || (box == Box::kRowGroup && HasRowChild(sibling))) return false;
  }
  return true;
}

// Collects the output: strings, and "required line break counts" kept pending until text
// follows, so runs of them merge into the largest and none lead or trail.
//
// Line breaks of <br> wait too: a <br> that ends a block (a paragraph, a cell, the element
// asked for) adds no line in a browser, so the last one before a block's end is dropped.
// Pages often end every paragraph with one.
class RenderedTextBuilder {
 public:
  explicit RenderedTextBuilder(std::string_view lineBreak) : kLineBreak(lineBreak) {}

  void RequireLineBreaks(int count) {
    DropOneLineBreakElement();
    pendingBreaks_ = std::max(pendingBreaks_, count);
    EndLine();
  }

  void AppendLineBreakElement() {
    ++pendingLineBreakElements_;
    EndLine();
  }

  // The tab after a cell or the line break after a row: a block's end as well.
  void EndCellOrRow(std::string_view separator) {
    DropOneLineBreakElement();
    AppendSeparator(separator);
  }

  // An image or control: the line has content, so white space on either side counts.
  void AppendReplaced() {
    FlushSpace();
    FlushLineBreakElements();  // the image sits on the line the <br> began
    lineHasContent_ = true;
  }

  void AppendText(std::string_view text, WhiteSpace whiteSpace) {
    if (whiteSpace == WhiteSpace::kPreserve) {
      AppendPreserved(text);
    } else {
      AppendCollapsed(text, whiteSpace == WhiteSpace::kPreserveNewlines);
    }
  }

  std::string Finish() {
    DropOneLineBreakElement();
    return std::move(out_);
  }

 private:
  void EndLine() {
    pendingSpace_ = false;
    lineHasContent_ = false;
  }

  void AppendSeparator(std::string_view separator) {
    pendingSpace_ = false;
    Emit(separator);
    EndLine();
  }

  void DropOneLineBreakElement() {
    if (pendingLineBreakElements_ == 0) return;
    --pendingLineBreakElements_;
    FlushLineBreakElements();
  }

  void FlushLineBreakElements() {
    const int count = pendingLineBreakElements_;
    pendingLineBreakElements_ = 0;
    for (int i = 0; i < count; ++i) EmitRaw(kLineBreak);
  }

  void Emit(std::string_view piece) {
    if (piece.empty()) return;
    FlushLineBreakElements();
    EmitRaw(piece);
  }

  void EmitRaw(std::string_view piece) {
    if (!out_.empty()) {
      for (int i = 0; i < pendingBreaks_; ++i) out_ += kLineBreak;
    }
    pendingBreaks_ = 0;
    out_ += piece;
  }

  void FlushSpace() {
    if (pendingSpace_) Emit(" ");
    pendingSpace_ = false;
  }

  void AppendCollapsed(std::string_view text, bool keepNewlines) {
    size_t i = 0;
    while (i < text.size()) {
      if (IsAsciiWhitespace(text[i])) {
        if (keepNewlines && text[i] == '\n') {
          AppendSeparator(kLineBreak);
        } else if (lineHasContent_) {
          pendingSpace_ = true;
        }
        ++i;
        continue;
      }
      // A run of words with single spaces between them goes out in one piece.
      size_t end = i;
      while (end < text.size()) {
        if (!IsAsciiWhitespace(text[end])) {
          ++end;
        } else if (text[end] == ' ' && end + 1 < text.size() &&
                   !IsAsciiWhitespace(text[end + 1])) {
          end += 2;
        } else {
          break;
        }
      }
      FlushSpace();
      Emit(text.substr(i, end - i));
      lineHasContent_ = true;
      i = end;
    }
  }

  void AppendPreserved(std::string_view text) {
    while (!text.empty()) {
      const size_t newline = std::min(text.find('\n'), text.size());
      if (newline > 0) {
        FlushSpace();
        Emit(text.substr(0, newline));
        lineHasContent_ = true;
      }
      if (newline < text.size()) AppendSeparator(kLineBreak);
      text.remove_prefix(std::min(newline + 1, text.size()));
    }
  }

  const std::string_view kLineBreak;
  std::string out_;
  int pendingBreaks_ = 0;
  int pendingLineBreakElements_ = 0;
  bool pendingSpace_ = false;
  bool lineHasContent_ = false;
};

struct Frame {
  myhtml_tree_node_t* element;
  Box box;
  WhiteSpace whiteSpace;
  bool closedDetails;
  bool summarySeen;
};

void OpenBox(RenderedTextBuilder& builder, const myhtml_tree_node_t* element, Box box) {
  if (IsHtmlTag(element, MyHTML_TAG_P)) {
    builder.RequireLineBreaks(2);
  } else if (box == Box::kBlock) {
    builder.RequireLineBreaks(1);
  }
}

void CloseBox(RenderedTextBuilder& builder, myhtml_tree_node_t* element, Box box,
              std::string_view lineBreak) {
  if (IsHtmlTag(element, MyHTML_TAG_P)) {
    builder.RequireLineBreaks(2);
  } else if (box == Box::kBlock) {
    builder.RequireLineBreaks(1);
  } else if (box == Box::kCell) {
    if (!IsLastCellOfRow(element)) builder.EndCellOrRow("\t");
  } else if (box == Box::kRow) {
    if (!IsLastRowOfTable(element)) builder.EndCellOrRow(lineBreak);
  }
}

// White space is inherited: the root takes the setting of its nearest ancestor that has one.
WhiteSpace InheritedWhiteSpace(myhtml_tree_node_t* root) {
  for (myhtml_tree_node_t* node = root; node != nullptr; node = node->parent) {
    if (!IsElement(node)) continue;
    if (auto whiteSpace = StyleOf(node, /*isRoot=*/false).whiteSpace) return *whiteSpace;
  }
  return WhiteSpace::kCollapse;
}

}  // namespace

std::string RenderedText(myhtml_tree_node_t* root, const PageStyles* /*styles*/,
                         std::string_view lineBreak) {
  RenderedTextBuilder builder(lineBreak);
  std::vector<Frame> open;
  open.push_back({root, Box::kBlock, InheritedWhiteSpace(root), false, false});

  // Closes the elements whose last child is done; the next node to visit, or null at the end.
  auto advance = [&](myhtml_tree_node_t* node) -> myhtml_tree_node_t* {
    while (node->next == nullptr) {
      if (open.size() == 1) return nullptr;
      const Frame finished = open.back();
      open.pop_back();
      CloseBox(builder, finished.element, finished.box, lineBreak);
      node = finished.element;
    }
    return node->next;
  };

  myhtml_tree_node_t* node = root->child;
  while (node != nullptr) {
    Frame& parent = open.back();
    const int type = NodeTypeOf(node);
    if (type == kTextNode) {
      if (!parent.closedDetails) builder.AppendText(CharacterDataOf(node), parent.whiteSpace);
    } else if (type == kElementNode) {
      bool shown = true;
      if (parent.closedDetails) {
        // A closed <details> shows its first <summary> only.
        shown = IsHtmlTag(node, MyHTML_TAG_SUMMARY) && !parent.summarySeen;
        if (shown) parent.summarySeen = true;
      }
      const ElementStyle style = shown ? StyleOf(node, /*isRoot=*/false) : ElementStyle{};
      const Box box = shown ? style.box : Box::kNone;
      if (box == Box::kReplaced) {
        builder.AppendReplaced();
      } else if (box == Box::kLineBreak) {
        builder.AppendLineBreakElement();
      } else if (box != Box::kNone) {
        OpenBox(builder, node, box);
        if (node->child != nullptr) {
          open.push_back({node, box, style.whiteSpace.value_or(parent.whiteSpace),
                          IsClosedDetails(node, style), false});
          node = node->child;
          continue;
        }
        CloseBox(builder, node, box, lineBreak);
      }
    }
    node = advance(node);
  }
  return builder.Finish();
}

std::string RenderedText(const HtmlNode& element, std::string_view lineBreak) {
  if (element.tree == nullptr || element.node == nullptr) return {};
  return RenderedText(element.node, &element.tree->Styles(), lineBreak);
}
