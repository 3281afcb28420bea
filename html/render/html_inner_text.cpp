#include "html/render/html_inner_text.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "html/style/computed_style.h"
#include "html/html_node_access.h"
#include "html/render/flat_tree.h"
#include "html/render/text_transform.h"

namespace {

bool IsAllAsciiWhitespace(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsAsciiWhitespace);
}

// The first line of a block whose ::first-line or ::first-letter sets text-transform. Without
// layout a line cannot end where the width would end it, so it runs to the first forced
// break: a <br>, a preserved newline or a block boundary.
struct FirstLine {
  bool active = false;
  bool contentSeen = false;  // something is on it: a block boundary now ends it
  CssTextTransform line = CssTextTransform::kNotSet;    // ::first-line's; kNotSet: none
  CssTextTransform letter = CssTextTransform::kNotSet;  // ::first-letter's; kNotSet: none or done
};

// Collects the output: strings, and "required line break counts" that wait until a string
// follows, so runs of them merge into the largest and none lead or trail. White space
// collapses across element boundaries: a collapsible space waits too, and is dropped at the
// start and end of each line.
// `kFirstLines`: some element has a ::first-line or ::first-letter to follow; a page without
// one (nearly all) gets a builder and a walk without a trace of that work.
template <bool kFirstLines>
class RenderedTextBuilder {
 public:
  explicit RenderedTextBuilder(std::string_view lineBreak) : lineBreak_(lineBreak) {}

  void Reserve(size_t bytes) { out_.reserve(bytes); }

  void RequireLineBreaks(int count) {
    pendingBreaks_ = std::max(pendingBreaks_, count);
    // A block boundary ends a first line that has begun.
    if constexpr (kFirstLines) {
      if (count > 0 && firstLine_.contentSeen) firstLine_ = FirstLine();
    }
    StartLine();
  }

  // A <br>, a preserved newline, the line break after a table row: each ends the first line,
  // even one with nothing on it.
  void AppendLineBreak() {
    AppendSeparator(lineBreak_);
    if constexpr (kFirstLines) firstLine_ = FirstLine();
  }

  void StartFirstLine(CssTextTransform line, CssTextTransform letter) {
    firstLine_ = FirstLine{true, false, line, letter};
  }
  // A block that begins the first line of an ancestor: its own pseudo-elements come inside the
  // ancestor's, so what they set wins.
  void NestFirstLine(CssTextTransform line, CssTextTransform letter) {
    if (line != CssTextTransform::kNotSet) firstLine_.line = line;
    if (letter != CssTextTransform::kNotSet) firstLine_.letter = letter;
  }
  void EndFirstLine() { firstLine_ = FirstLine(); }
  bool FirstLineActive() const { return firstLine_.active; }
  // A first line is open and nothing is on it yet.
  bool FirstLineEmpty() const { return firstLine_.active && !firstLine_.contentSeen; }
  // Around an atomic inline, whose contents have lines of their own: it takes a place on the
  // line, so no first letter comes after it.
  FirstLine SaveFirstLine() const { return firstLine_; }
  void RestoreFirstLine(FirstLine saved) {
    firstLine_ = saved;
    if (firstLine_.active) {
      firstLine_.contentSeen = true;
      firstLine_.letter = CssTextTransform::kNotSet;
    }
  }

  // The tab between table cells.
  void AppendTab() { AppendSeparator("\t"); }

  // A table cell's contents begin and end a line of their own, without a line break.
  void StartLine() {
    pendingSpace_ = false;
    lineHasContent_ = false;
  }

  // An atomic inline box (an image, a control, an inline-block) holds its place on the line,
  // so the white space on either side of it stays; inside, its contents have lines of their own.
  void OpenAtomicInline() {
    FlushSpace();
    StartLine();
  }
  void CloseAtomicInline() {
    pendingSpace_ = false;
    lineHasContent_ = true;
  }

  // `firstLineApplies`: on the first line, the text takes ::first-line's text-transform (no
  // element between it and the block sets one of its own).
  void AppendText(std::string_view text, const ComputedStyle& style, bool firstLineApplies) {
    transform_ = style.textTransform;
    casing_ = style.casing;
    if constexpr (kFirstLines) firstLineApplies_ = firstLineApplies;
    switch (style.whiteSpace) {
      case CssWhiteSpace::kPre:
      case CssWhiteSpace::kPreWrap:
      case CssWhiteSpace::kBreakSpaces:
        AppendPreserved(text, /*breaksAsSpaces=*/false);
        break;
      case CssWhiteSpace::kPreserveSpaces:
        AppendPreserved(text, /*breaksAsSpaces=*/true);
        break;
      case CssWhiteSpace::kPreLine:
        AppendCollapsed(text, /*keepNewlines=*/true);
        break;
      default:
        AppendCollapsed(text, /*keepNewlines=*/false);
        break;
    }
  }

  std::string Finish() { return std::move(out_); }

 private:
  void AppendSeparator(std::string_view separator) {
    pendingSpace_ = false;
    Emit(separator);
    lineHasContent_ = false;
  }

  void Emit(std::string_view piece) {
    if (piece.empty()) return;
    if (!out_.empty()) {
      for (int i = 0; i < pendingBreaks_; ++i) out_ += lineBreak_;
    }
    pendingBreaks_ = 0;
    out_ += piece;
  }

  void EmitText(std::string_view piece) {
    if constexpr (kFirstLines) {
      if (firstLine_.active) {
        EmitFirstLineText(piece);
        return;
      }
    }
    if (transform_ == CssTextTransform::kNone || piece.empty()) {
      Emit(piece);
    } else {
      const bool atWordStart = !lineHasContent_ || !EndsInWordCharacter(out_);
      Emit(TransformText(piece, transform_, casing_, atWordStart));
    }
    lineHasContent_ = true;
  }

  // Text on a first line: ::first-line's transform where no element between sets its own,
  // ::first-letter's on the first letter.
  void EmitFirstLineText(std::string_view piece) {
    CssTextTransform transform = transform_;
    if (firstLineApplies_ && firstLine_.line != CssTextTransform::kNotSet) {
      transform = firstLine_.line;
    }
    if (firstLine_.letter != CssTextTransform::kNotSet && !piece.empty()) {
      bool found = false;
      const size_t letter = FirstLetterLength(piece, found);
      EmitTransformed(piece.substr(0, letter), firstLine_.letter);
      if (found) firstLine_.letter = CssTextTransform::kNotSet;
      piece.remove_prefix(letter);
    }
    firstLine_.contentSeen = true;
    EmitTransformed(piece, transform);
    lineHasContent_ = true;
  }

  void EmitTransformed(std::string_view piece, CssTextTransform transform) {
    if (piece.empty()) return;
    if (transform == CssTextTransform::kNone) {
      Emit(piece);
    } else {
      const bool atWordStart = !lineHasContent_ || !EndsInWordCharacter(out_);
      Emit(TransformText(piece, transform, casing_, atWordStart));
    }
    lineHasContent_ = true;
  }

  void FlushSpace() {
    if (pendingSpace_) EmitText(" ");
    pendingSpace_ = false;
  }

  void AppendCollapsed(std::string_view text, bool keepNewlines) {
    size_t i = 0;
    while (i < text.size()) {
      if (IsAsciiWhitespace(text[i])) {
        if (keepNewlines && (text[i] == '\n' || text[i] == '\r')) {
          if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
          AppendLineBreak();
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
        } else if (text[end] == ' ' && end + 1 < text.size() && !IsAsciiWhitespace(text[end + 1])) {
          end += 2;
        } else {
          break;
        }
      }
      FlushSpace();
      EmitText(text.substr(i, end - i));
      i = end;
    }
  }

  // `breaksAsSpaces`: each line break of the source becomes a kept space instead.
  void AppendPreserved(std::string_view text, bool breaksAsSpaces) {
    while (!text.empty()) {
      const size_t newline = std::min(text.find_first_of("\r\n"), text.size());
      if (newline > 0) {
        FlushSpace();
        EmitText(text.substr(0, newline));
      }
      if (newline == text.size()) break;
      const size_t length = text.substr(newline, 2) == "\r\n" ? 2 : 1;
      if (breaksAsSpaces) {
        FlushSpace();
        EmitText(" ");
      } else {
        AppendLineBreak();
      }
      text.remove_prefix(newline + length);
    }
  }

  const std::string_view lineBreak_;
  std::string out_;
  int pendingBreaks_ = 0;
  bool pendingSpace_ = false;
  bool lineHasContent_ = false;
  CssTextTransform transform_ = CssTextTransform::kNone;
  CaseLanguage casing_ = CaseLanguage::kDefault;
  bool firstLineApplies_ = false;
  FirstLine firstLine_;
};

constexpr uint32_t kNoFrame = ~uint32_t{0};
// Beyond this the output grows as it needs.
constexpr size_t kLargestReserve = size_t{64} << 20;

// One element whose children are being walked. Its children are those of the flat tree: a
// shadow host's are its shadow tree's, a slot's are the host's children assigned to it.
struct Frame {
  lxb_dom_node_t* element;
  ComputedStyle style;
  uint32_t table;                // index of the frame of the nearest table box (the root's if none)
  lxb_dom_node_t* treeRoot;      // the root node of the tree the element is in
  FlatChildren children = {};
  bool tabPending = false;       // a shown cell ended here: the next cell begins with a tab
  bool rowBreakPending = false;  // (table frames) a shown row ended: the next row begins a line
  bool summarySeen = false;
  // The innermost open element (this one or above) that sets a text-transform of its own.
  uint32_t transformSetAt = 0;
};

bool IsTablePart(CssDisplay display) {
  switch (display) {
    case CssDisplay::kTable:
    case CssDisplay::kInlineTable:
    case CssDisplay::kTableRowGroup:
    case CssDisplay::kTableHeaderGroup:
    case CssDisplay::kTableFooterGroup:
    case CssDisplay::kTableRow:
    case CssDisplay::kTableColumn:
    case CssDisplay::kTableColumnGroup:
      return true;
    default:
      return false;
  }
}

// What an element's text on a first line needs of its cascaded style: its own ::first-line and
// ::first-letter text-transform (kNotSet without one), and whether it sets a text-transform of
// its own (not `inherit` or `unset`), which its text keeps inside an ancestor's ::first-line.
struct FirstLineStyle {
  CssTextTransform line = CssTextTransform::kNotSet;
  CssTextTransform letter = CssTextTransform::kNotSet;
  bool transformDeclared = false;
};

FirstLineStyle FirstLineStyleOf(const lxb_dom_node_t* element, const ComputedStyle& style,
                                const PageStyles* styles) {
  FirstLineStyle result;
  const CascadedStyle* cascaded = styles != nullptr ? styles->Find(element) : nullptr;
  if (cascaded == nullptr) return result;
  const CssTextTransform own = cascaded->textTransform;
  result.transformDeclared = own != CssTextTransform::kNotSet && own != CssTextTransform::kInherit &&
                             own != CssTextTransform::kUnset;
  // ::first-line inherits from its element; ::first-letter's `inherit` leaves the letter as the
  // first line has it.
  switch (cascaded->firstLineTextTransform) {
    case CssTextTransform::kInherit:
    case CssTextTransform::kUnset:
      result.line = style.textTransform;
      break;
    case CssTextTransform::kInitial:
      result.line = CssTextTransform::kNone;
      break;
    default:
      result.line = cascaded->firstLineTextTransform;
      break;
  }
  switch (cascaded->firstLetterTextTransform) {
    case CssTextTransform::kInherit:
    case CssTextTransform::kUnset:
      break;
    case CssTextTransform::kInitial:
      result.letter = CssTextTransform::kNone;
      break;
    default:
      result.letter = cascaded->firstLetterTextTransform;
      break;
  }
  return result;
}

// Boxes that lay their inline contents out in lines of their own, so ::first-line and
// ::first-letter apply to them.
bool IsBlockContainer(const ComputedStyle& style) {
  switch (style.display) {
    case CssDisplay::kBlock:
    case CssDisplay::kFlowRoot:
    case CssDisplay::kListItem:
    case CssDisplay::kInlineBlock:
    case CssDisplay::kTableCell:
    case CssDisplay::kTableCaption:
      return !style.replaced;
    default:
      return false;
  }
}

// Whether the parent lets `element` have a box at all (a <select> shows only its options...).
bool AdmittedBy(Frame& parent, const lxb_dom_node_t* element) {
  switch (parent.style.children) {
    case ChildBoxes::kAll:
    case ChildBoxes::kElementsOnly:
      return true;
    case ChildBoxes::kNone:
      return false;
    case ChildBoxes::kOptionsAndGroups:
      return IsHtmlTag(element, LXB_TAG_OPTION) || IsHtmlTag(element, LXB_TAG_OPTGROUP);
    case ChildBoxes::kOptions:
      return IsHtmlTag(element, LXB_TAG_OPTION);
    case ChildBoxes::kFirstSummary:
      if (parent.summarySeen || !IsHtmlTag(element, LXB_TAG_SUMMARY)) return false;
      parent.summarySeen = true;
      return true;
  }
  return false;
}

// Whether a table row box follows `caption` in its table (rows of nested tables aside).
bool RowFollows(lxb_dom_node_t* caption, const lxb_dom_node_t* table) {
  for (lxb_dom_node_t* node = NextSkippingChildren(caption, table); node != nullptr;) {
    if (IsHtmlTag(node, LXB_TAG_TR) && FindAttribute(node, "hidden") == nullptr) return true;
    node = IsHtmlTag(node, LXB_TAG_TABLE) ? NextSkippingChildren(node, table)
                                          : NextInSubtree(node, table);
  }
  return false;
}

// Walks the subtree once, in flat-tree order, with an explicit stack of open elements.
template <bool kFirstLines>
class RenderedTextWalk {
 public:
  RenderedTextWalk(const PageStyles* styles, std::string_view lineBreak)
      : styles_(styles), builder_(lineBreak) {}

  std::string Run(lxb_dom_node_t* root, const ComputedStyle& rootStyle) {
    builder_.Reserve(ReservedSize(root));
    lxb_dom_node_t* treeRoot = root;
    while (treeRoot->parent != nullptr) treeRoot = treeRoot->parent;
    open_.push_back({root, rootStyle, 0, treeRoot});
    SetUpChildren(open_.back());
    if constexpr (kFirstLines) {
      BeginFirstLine(0, rootStyle, FirstLineStyleOf(root, rootStyle, styles_));
    }
    while (true) {
      Frame& parent = open_.back();
      lxb_dom_node_t* node = FlatTree::Next(parent.children);
      if (node == nullptr) {
        if (open_.size() == 1) break;
        Close();
        continue;
      }
      const int type = NodeTypeOf(node);
      if (type == kTextNode) {
        AppendTextNode(node);
      } else if (type == kElementNode && AdmittedBy(parent, node)) {
        ComputedStyle style = ComputeStyle(node, parent.style, styles_);
        if (!style.rendered()) continue;
        if (style.children == ChildBoxes::kAll && IsHtmlTag(node, LXB_TAG_DETAILS) &&
            InDetailsGroup(node) &&
            groups_.ClosedByGroup(node, parent.children.treeRoot)) {
          style.children = ChildBoxes::kFirstSummary;
        }
        if (parent.style.blockifiesChildren) InFlexOrGrid(node, style);
        Open(node, style);
        if (style.children == ChildBoxes::kNone) Close();
      }
    }
    return builder_.Finish();
  }

 private:
  // The text of the element's subtree bounds its rendered text but for line breaks and the
  // letters a transform adds: one quick pass over the nodes sizes one allocation, instead of a
  // string grown by doubling. The same pass finds whether any shadow root is declared.
  // What the output is likely to take. With page styles, their count of the page's text:
  // another walk of the subtree cost more than the rendering's own on big articles (the first
  // touch of each node is what costs). The text of a part is within that of the page (a rare
  // expansion, say by text-transform, grows the string as usual), and reserved memory that is
  // never written takes no room.
  size_t ReservedSize(lxb_dom_node_t* root) {
    if (styles_ != nullptr) {
      shadowRoots_ = styles_->shadowTrees();
      const size_t text = std::min(styles_->textBytes(), kLargestReserve);
      return text + text / 8 + 16;
    }
    size_t text = 0;
    for (lxb_dom_node_t* node = root->first_child; node != nullptr; node = NextInSubtree(node, root)) {
      if (IsText(node)) {
        text += lxb_dom_interface_character_data(node)->data.length;
      } else if (!shadowRoots_ && IsShadowRootTemplate(node)) {
        shadowRoots_ = true;
      }
    }
    return text + text / 8 + 16;
  }

  // Where the children of a frame just pushed come from.
  void SetUpChildren(Frame& frame) {
    if (frame.style.children == ChildBoxes::kNone) {
      frame.children.treeRoot = frame.treeRoot;
      return;
    }
    if (shadowRoots_) {
      frame.children = flat_.ChildrenOf(frame.element, frame.treeRoot);
      return;
    }
    frame.children.next = frame.element->first_child;
    frame.children.treeRoot = frame.treeRoot;
  }

  // A flex or grid container's children are its items, blocks all; but its text, with the
  // <br>s among it, runs on in one anonymous item (which begins and ends a line).
  void InFlexOrGrid(const lxb_dom_node_t* element, ComputedStyle& style) {
    if (IsHtmlTag(element, LXB_TAG_BR) || IsHtmlTag(element, LXB_TAG_WBR)) {
      style.display = CssDisplay::kInline;
      OpenAnonymousItem();
    } else if (style.display != CssDisplay::kContents) {
      CloseAnonymousItem();
    }
  }
  void OpenAnonymousItem() {
    if (anonymousItem_) return;
    builder_.RequireLineBreaks(1);
    anonymousItem_ = true;
  }
  void CloseAnonymousItem() {
    if (!anonymousItem_) return;
    builder_.RequireLineBreaks(1);
    anonymousItem_ = false;
  }

  void AppendTextNode(lxb_dom_node_t* node) {
    const Frame& parent = open_.back();
    if (parent.style.children != ChildBoxes::kAll || !parent.style.visible()) return;
    const std::string_view text = CharacterDataOf(node);
    if (IsTablePart(parent.style.display) && IsAllAsciiWhitespace(text)) return;
    if (parent.style.blockifiesChildren) {
      // White space alone between items makes no item.
      if (!anonymousItem_ && IsAllAsciiWhitespace(text)) return;
      OpenAnonymousItem();
    }
    // Inside a ::first-line, an element that sets its own text-transform keeps it.
    bool firstLineApplies = false;
    if constexpr (kFirstLines) {
      firstLineApplies = firstLineOwner_ != kNoFrame && parent.transformSetAt <= firstLineOwner_;
    }
    builder_.AppendText(text, parent.style, firstLineApplies);
  }

  // Where a block container `index` begins: the first line of an ancestor it begins goes on
  // into it (its own pseudo-elements inside the ancestor's), or its own first line begins.
  // Other block-level boxes (tables, flex and grid containers) are not on an ancestor's line.
  void BeginFirstLine(uint32_t index, const ComputedStyle& style, const FirstLineStyle& own) {
    const bool declares =
        own.line != CssTextTransform::kNotSet || own.letter != CssTextTransform::kNotSet;
    if (!declares && !builder_.FirstLineEmpty()) return;  // nearly every element
    if (!IsBlockContainer(style)) {
      if (style.blockLevel() && builder_.FirstLineEmpty()) builder_.EndFirstLine();
      return;
    }
    if (builder_.FirstLineEmpty()) {
      builder_.NestFirstLine(own.line, own.letter);
      if (declares) firstLineOwner_ = index;
    } else if (declares) {
      builder_.StartFirstLine(own.line, own.letter);
      firstLineOwner_ = index;
    }
  }

  // What an element adds before its children; pushes its frame.
  void Open(lxb_dom_node_t* element, const ComputedStyle& style) {
    Frame& parent = open_.back();
    const uint32_t index = static_cast<uint32_t>(open_.size());
    const uint32_t table = style.tableBox() ? index : parent.table;
    if (style.display == CssDisplay::kTableCell) {
      if (parent.tabPending) builder_.AppendTab();
      parent.tabPending = false;
      builder_.StartLine();
    } else if (style.display == CssDisplay::kTableRow) {
      Frame& tableFrame = open_[parent.table];
      if (tableFrame.rowBreakPending) builder_.AppendLineBreak();
      tableFrame.rowBreakPending = false;
    } else if (style.display == CssDisplay::kTableCaption) {
      // A caption between rows: the row before it is not the last, so its line break comes
      // before the caption's lines.
      Frame& tableFrame = open_[parent.table];
      if (tableFrame.rowBreakPending && RowFollows(element, tableFrame.element)) {
        builder_.AppendLineBreak();
      }
      tableFrame.rowBreakPending = false;
    }
    if (style.visible()) {
      if (IsHtmlTag(element, LXB_TAG_P) && style.display != CssDisplay::kContents) {
        builder_.RequireLineBreaks(2);
      }
      if (style.blockLevel() || style.display == CssDisplay::kTableCaption) {
        builder_.RequireLineBreaks(1);
      }
      if (IsHtmlTag(element, LXB_TAG_BR)) builder_.AppendLineBreak();
    }
    const bool atomic = style.atomicInline();
    if (atomic) builder_.OpenAtomicInline();
    lxb_dom_node_t* treeRoot = parent.children.treeRoot;
    const uint32_t transformSetAt = parent.transformSetAt;
    open_.push_back({element, style, table, treeRoot});
    Frame& frame = open_.back();
    if constexpr (kFirstLines) {
      const FirstLineStyle own = FirstLineStyleOf(element, style, styles_);
      frame.transformSetAt = own.transformDeclared ? index : transformSetAt;
      if (atomic && (builder_.FirstLineActive() || firstLineOwner_ != kNoFrame)) {
        // Its contents are lines of their own, outside the line it sits on.
        aroundAtomic_.push_back({builder_.SaveFirstLine(), firstLineOwner_, index});
        builder_.EndFirstLine();
        firstLineOwner_ = kNoFrame;
      }
      BeginFirstLine(index, style, own);
    }
    SetUpChildren(frame);
  }

  // What the innermost open element adds after its children; pops its frame.
  void Close() {
    const lxb_dom_node_t* element = open_.back().element;
    const ComputedStyle style = open_.back().style;
    open_.pop_back();
    // A block's first line ends with the block at the latest (an inline-block's or a cell's
    // has no block boundary after it).
    if constexpr (kFirstLines) {
      if (firstLineOwner_ == open_.size()) {
        builder_.EndFirstLine();
        firstLineOwner_ = kNoFrame;
      }
    }
    if (style.blockifiesChildren && style.display != CssDisplay::kContents) CloseAnonymousItem();
    if (style.atomicInline()) {
      builder_.CloseAtomicInline();
      if constexpr (kFirstLines) {
        if (!aroundAtomic_.empty() && aroundAtomic_.back().frame == open_.size()) {
          builder_.RestoreFirstLine(aroundAtomic_.back().firstLine);
          firstLineOwner_ = aroundAtomic_.back().owner;
          aroundAtomic_.pop_back();
        } else {
          builder_.EndFirstLine();
        }
      }
    }
    if (style.display == CssDisplay::kTableCell) {
      builder_.StartLine();
      if (style.visible()) open_.back().tabPending = true;
    } else if (style.display == CssDisplay::kTableRow) {
      if (style.visible()) open_[open_.back().table].rowBreakPending = true;
    }
    if (style.visible()) {
      if (IsHtmlTag(element, LXB_TAG_P) && style.display != CssDisplay::kContents) {
        builder_.RequireLineBreaks(2);
      }
      if (style.blockLevel() || style.display == CssDisplay::kTableCaption) {
        builder_.RequireLineBreaks(1);
      }
    }
  }

  const PageStyles* styles_;
  RenderedTextBuilder<kFirstLines> builder_;
  std::vector<Frame> open_;
  bool anonymousItem_ = false;  // text of a flex or grid container runs in an anonymous item
  uint32_t firstLineOwner_ = kNoFrame;  // the block whose ::first-line the open first line is
  // The first lines open around the atomic inlines open now: their contents are lines apart.
  struct AroundAtomic {
    FirstLine firstLine;
    uint32_t owner;
    uint32_t frame;
  };
  std::vector<AroundAtomic> aroundAtomic_;
  bool shadowRoots_ = false;    // the subtree declares a shadow root
  FlatTree flat_;
  DetailsGroups groups_;
};

}  // namespace

std::string RenderedText(lxb_dom_node_t* root, const PageStyles* styles,
                         std::string_view lineBreak) {
  // The property belongs to HTML elements; SVG and MathML elements have none.
  if (root == nullptr || !IsElement(root) || root->ns != LXB_NS_HTML) return {};
  ComputedStyle rootStyle = ComputeStyleWithAncestors(root, styles);
  // Shown even if it or an ancestor is hidden: pages often hide the article until a script
  // reveals it.
  if (!rootStyle.rendered()) rootStyle.display = CssDisplay::kBlock;
  rootStyle.visibility = CssVisibility::kVisible;
  if (rootStyle.contentSkipped) {
    rootStyle.contentSkipped = false;
    rootStyle.children = rootStyle.unskippedChildren;
  }
  if (rootStyle.children == ChildBoxes::kNone) return {};
  if (styles != nullptr && styles->firstLineOrLetter()) {
    return RenderedTextWalk<true>(styles, lineBreak).Run(root, rootStyle);
  }
  return RenderedTextWalk<false>(styles, lineBreak).Run(root, rootStyle);
}

std::string RenderedText(const HtmlNode& element, std::string_view lineBreak) {
  if (element.tree == nullptr || element.node == nullptr) return {};
  return RenderedText(element.node, &element.tree->Styles(), lineBreak);
}
