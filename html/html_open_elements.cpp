#include "html/html_open_elements.h"

#include <lexbor/core/array_obj.h>
#include <lexbor/html/tag.h>
#include <lexbor/html/tokenizer.h>
#include <lexbor/html/tree/active_formatting.h>
#include <lexbor/html/tree/insertion_mode.h>
#include <lexbor/html/tree/open_elements.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

thread_local bool t_unbounded = false;

bool Is(lxb_html_tag_category_t category, const lxb_dom_node_t* node) {
  return lxb_html_tag_is_category(node->local_name, node->ns, category);
}

bool IsHtml(const lxb_dom_node_t* node, lxb_tag_id_t tagId) {
  return node->ns == LXB_NS_HTML && node->local_name == tagId;
}

bool IsHeading(lxb_tag_id_t tagId) {
  return tagId == LXB_TAG_H1 || tagId == LXB_TAG_H2 || tagId == LXB_TAG_H3 ||
         tagId == LXB_TAG_H4 || tagId == LXB_TAG_H5 || tagId == LXB_TAG_H6;
}

bool IsDefinition(lxb_tag_id_t tagId) { return tagId == LXB_TAG_DD || tagId == LXB_TAG_DT; }

// Where a <li>, <dd> or <dt> start tag stops looking for the item it closes.
bool StopsListItem(const lxb_dom_node_t* node) {
  return Is(LXB_HTML_TAG_CATEGORY_SPECIAL, node) && !IsHtml(node, LXB_TAG_ADDRESS) &&
         !IsHtml(node, LXB_TAG_DIV) && !IsHtml(node, LXB_TAG_P);
}

// Whether the builder can go on without seeing `node` on its stack for a while. Table parts
// can: the insertion mode stays as it is, and what the builder looks them up for (the current
// table, the cell to close) lies in the window on any page but one with more than kWindowMin
// elements between a table and its own cell. The document's own elements, templates and selects
// (which the builder's modes and searches turn on), objects (which close formatting elements up
// to their marker), elements whose content the tokenizer reads in a state of its own, and the
// foreign elements that change how tags are read stay in view.
bool CanHide(const lxb_dom_node_t* node) {
  if (node->ns != LXB_NS_HTML) return !Is(LXB_HTML_TAG_CATEGORY_SCOPE, node);
  switch (node->local_name) {
    case LXB_TAG_HTML:
    case LXB_TAG_HEAD:
    case LXB_TAG_BODY:
    case LXB_TAG_FRAMESET:
    case LXB_TAG_TEMPLATE:
    case LXB_TAG_SELECT:
    case LXB_TAG_OPTION:
    case LXB_TAG_OPTGROUP:
    case LXB_TAG_APPLET:
    case LXB_TAG_MARQUEE:
    case LXB_TAG_OBJECT:
    case LXB_TAG_SCRIPT:
    case LXB_TAG_STYLE:
    case LXB_TAG_XMP:
    case LXB_TAG_IFRAME:
    case LXB_TAG_NOEMBED:
    case LXB_TAG_NOFRAMES:
    case LXB_TAG_NOSCRIPT:
    case LXB_TAG_TEXTAREA:
    case LXB_TAG_TITLE:
    case LXB_TAG_PLAINTEXT:
      return false;
    default:
      return true;
  }
}

// How the tree builder's "in body" rules find the element an end tag closes.
enum class EndTagRule { kBuilder, kInScope, kHeading, kParagraph, kListItem, kDefinition, kAnyOther };

EndTagRule EndTagRuleOf(lxb_tag_id_t tagId) {
  if (IsHeading(tagId)) return EndTagRule::kHeading;
  switch (tagId) {
    // Rules that do more than close an element, or whose elements are never hidden.
    case LXB_TAG_BODY:
    case LXB_TAG_HTML:
    case LXB_TAG_BR:
    case LXB_TAG_FORM:
    case LXB_TAG_TEMPLATE:
    case LXB_TAG_SELECT:
    case LXB_TAG_APPLET:
    case LXB_TAG_MARQUEE:
    case LXB_TAG_OBJECT:
    case LXB_TAG_CAPTION:
    case LXB_TAG_COL:
    case LXB_TAG_COLGROUP:
    case LXB_TAG_TABLE:
    case LXB_TAG_TBODY:
    case LXB_TAG_TD:
    case LXB_TAG_TFOOT:
    case LXB_TAG_TH:
    case LXB_TAG_THEAD:
    case LXB_TAG_TR:
      return EndTagRule::kBuilder;
    case LXB_TAG_ADDRESS:
    case LXB_TAG_ARTICLE:
    case LXB_TAG_ASIDE:
    case LXB_TAG_BLOCKQUOTE:
    case LXB_TAG_BUTTON:
    case LXB_TAG_CENTER:
    case LXB_TAG_DETAILS:
    case LXB_TAG_DIALOG:
    case LXB_TAG_DIR:
    case LXB_TAG_DIV:
    case LXB_TAG_DL:
    case LXB_TAG_FIELDSET:
    case LXB_TAG_FIGCAPTION:
    case LXB_TAG_FIGURE:
    case LXB_TAG_FOOTER:
    case LXB_TAG_HEADER:
    case LXB_TAG_HGROUP:
    case LXB_TAG_LISTING:
    case LXB_TAG_MAIN:
    case LXB_TAG_MENU:
    case LXB_TAG_NAV:
    case LXB_TAG_OL:
    case LXB_TAG_PRE:
    case LXB_TAG_SEARCH:
    case LXB_TAG_SECTION:
    case LXB_TAG_SUMMARY:
    case LXB_TAG_UL:
      return EndTagRule::kInScope;
    case LXB_TAG_DD:
    case LXB_TAG_DT:
      return EndTagRule::kDefinition;
    case LXB_TAG_P:
      return EndTagRule::kParagraph;
    case LXB_TAG_LI:
      return EndTagRule::kListItem;
    default:
      return EndTagRule::kAnyOther;
  }
}

// Start tags that first close an open paragraph (in button scope).
bool ClosesParagraph(const lxb_html_tree_t* tree, lxb_tag_id_t tagId) {
  if (IsHeading(tagId)) return true;
  switch (tagId) {
    case LXB_TAG_ADDRESS:
    case LXB_TAG_ARTICLE:
    case LXB_TAG_ASIDE:
    case LXB_TAG_BLOCKQUOTE:
    case LXB_TAG_CENTER:
    case LXB_TAG_DETAILS:
    case LXB_TAG_DIALOG:
    case LXB_TAG_DIR:
    case LXB_TAG_DIV:
    case LXB_TAG_DL:
    case LXB_TAG_FIELDSET:
    case LXB_TAG_FIGCAPTION:
    case LXB_TAG_FIGURE:
    case LXB_TAG_FOOTER:
    case LXB_TAG_HEADER:
    case LXB_TAG_HGROUP:
    case LXB_TAG_MAIN:
    case LXB_TAG_MENU:
    case LXB_TAG_NAV:
    case LXB_TAG_OL:
    case LXB_TAG_P:
    case LXB_TAG_SEARCH:
    case LXB_TAG_SECTION:
    case LXB_TAG_SUMMARY:
    case LXB_TAG_UL:
    case LXB_TAG_PRE:
    case LXB_TAG_LISTING:
    case LXB_TAG_FORM:
    case LXB_TAG_PLAINTEXT:
    case LXB_TAG_HR:
    case LXB_TAG_XMP:
    case LXB_TAG_LI:
    case LXB_TAG_DD:
    case LXB_TAG_DT:
      return true;
    case LXB_TAG_TABLE:
      return tree->document->dom_document.compat_mode != LXB_DOM_DOCUMENT_CMODE_QUIRKS;
    default:
      return false;
  }
}

bool PushesMarker(const lxb_dom_node_t* node) {
  if (node->ns != LXB_NS_HTML) return false;
  switch (node->local_name) {
    case LXB_TAG_TD:
    case LXB_TAG_TH:
    case LXB_TAG_CAPTION:
    case LXB_TAG_APPLET:
    case LXB_TAG_MARQUEE:
    case LXB_TAG_OBJECT:
    case LXB_TAG_TEMPLATE:
      return true;
    default:
      return false;
  }
}

lxb_dom_node_t* At(const lexbor_array_t* array, size_t index) {
  return static_cast<lxb_dom_node_t*>(array->list[index]);
}

}  // namespace

OpenElementWindow::UnboundedForTesting::UnboundedForTesting() : before_(t_unbounded) {
  t_unbounded = true;
}

OpenElementWindow::UnboundedForTesting::~UnboundedForTesting() { t_unbounded = before_; }

OpenElementWindow::OpenElementWindow(lxb_html_tree_t* tree)
    : tree_(tree), enabled_(!t_unbounded) {
  std::fill(std::begin(topmost_), std::end(topmost_), -1);
  // The builder and the tokenizer record every parse error in arrays that grow 128 entries at
  // a time, each growth copying the whole array: a page of errors (stray end tags, misnested
  // formatting, NUL bytes) would cost quadratic time. Nothing reads them; without the arrays
  // nothing is recorded.
  tree_->parse_errors = lexbor_array_obj_destroy(tree_->parse_errors, true);
  if (tree_->tkz_ref != nullptr) {
    tree_->tkz_ref->parse_errors = lexbor_array_obj_destroy(tree_->tkz_ref->parse_errors, true);
  }
}

void OpenElementWindow::BeforeToken(lxb_html_token_t* token) {
  if (hidden_.empty()) return;
  const lexbor_array_t* open = tree_->open_elements;
  if (open->length <= floor_ || At(open, floor_ - 1) != anchor_) return;
  // Only the "in body" rules are followed here; table modes and foreign content handle their
  // own tags with elements that are never hidden.
  if (tree_->mode != lxb_html_tree_insertion_mode_in_body &&
      tree_->mode != lxb_html_tree_insertion_mode_in_cell &&
      tree_->mode != lxb_html_tree_insertion_mode_in_caption) {
    return;
  }
  if (At(open, open->length - 1)->ns != LXB_NS_HTML) return;
  // Text, comments, doctypes and the end of the file search nothing hidden.
  if (token->tag_id < LXB_TAG_A) return;
  if (token->type & LXB_HTML_TOKEN_TYPE_CLOSE) {
    HandleEndTag(token);
  } else {
    HandleStartTag(token);
  }
}

template <typename Matches>
OpenElementWindow::Found OpenElementWindow::CloseThrough(Matches matches, unsigned stopCategories,
                                                         bool listItemStops, int hiddenMatch,
                                                         int hiddenStop) {
  // The window, newest first: whatever the search meets there, the builder meets it too.
  const lexbor_array_t* open = tree_->open_elements;
  for (size_t i = open->length; i-- > floor_;) {
    const lxb_dom_node_t* node = At(open, i);
    if (matches(node)) return i == floor_ ? Found::kAtFloor : Found::kInWindow;
    if (lxb_html_tag_is_category(node->local_name, node->ns, stopCategories) ||
        (listItemStops && StopsListItem(node)) || !CanHide(node)) {
      return Found::kInWindow;
    }
  }
  // Then the hidden elements, by the newest of each kind.
  if (hiddenMatch < 0 && hiddenStop < 0) return Found::kNotFound;  // on below, as the builder
  if (hiddenMatch < hiddenStop) return Found::kHiddenBlocked;
  tree_->open_elements->length = floor_;
  TruncateHidden(static_cast<size_t>(hiddenMatch));
  Refill();
  return Found::kHiddenClosed;
}

void OpenElementWindow::HandleEndTag(lxb_html_token_t* token) {
  const lxb_tag_id_t tagId = token->tag_id;
  const EndTagRule rule = EndTagRuleOf(tagId);
  if (rule == EndTagRule::kBuilder) return;
  auto sameTag = [tagId](const lxb_dom_node_t* node) { return IsHtml(node, tagId); };
  Found found = Found::kNotFound;
  switch (rule) {
    case EndTagRule::kInScope:
    case EndTagRule::kDefinition:
      found = CloseThrough(sameTag, LXB_HTML_TAG_CATEGORY_SCOPE, false, TopmostWithTag(tagId),
                           topmost_[kScope]);
      break;
    case EndTagRule::kHeading:
      found = CloseThrough(
          [](const lxb_dom_node_t* node) {
            return node->ns == LXB_NS_HTML && IsHeading(node->local_name);
          },
          LXB_HTML_TAG_CATEGORY_SCOPE, false, topmost_[kHeading], topmost_[kScope]);
      break;
    case EndTagRule::kParagraph:
      found = CloseThrough(sameTag, LXB_HTML_TAG_CATEGORY_SCOPE_BUTTON, false,
                           TopmostWithTag(tagId), topmost_[kButtonScope]);
      break;
    case EndTagRule::kListItem:
      found = CloseThrough(sameTag, LXB_HTML_TAG_CATEGORY_SCOPE_LIST_ITEM, false,
                           TopmostWithTag(tagId), topmost_[kListItemScope]);
      break;
    case EndTagRule::kAnyOther:
      found = CloseThrough(sameTag, LXB_HTML_TAG_CATEGORY_SPECIAL, false, TopmostWithTag(tagId),
                           topmost_[kSpecial]);
      break;
    case EndTagRule::kBuilder:
      break;
  }
  if (found != Found::kHiddenClosed && found != Found::kHiddenBlocked) return;
  if (found == Found::kHiddenBlocked && rule == EndTagRule::kParagraph) {
    // A </p> with no paragraph in button scope makes an empty one, as the builder would.
    lxb_html_token_t paragraph = {};
    paragraph.tag_id = LXB_TAG_P;
    if (lxb_html_tree_insert_html_element(tree_, &paragraph) != nullptr) {
      lxb_html_tree_open_elements_pop(tree_);
    }
  }
  // Done here (or ignored, as the builder ignores it): the builder gets an end tag that no
  // rule acts on, since no <frame> is ever on the stack.
  token->tag_id = LXB_TAG_FRAME;
}

void OpenElementWindow::HandleStartTag(lxb_html_token_t* token) {
  // The builder closes these itself when it sees them, but it would not see one hidden, and
  // one at the bottom of the window would leave the new element below the hidden ones. Where a
  // hidden element ends the search, the builder must not search on below the hidden ones: that
  // element stands in for the entry just below them until the token is done.
  const lxb_tag_id_t tagId = token->tag_id;
  lxb_dom_node_t* standIn = nullptr;
  if (tagId == LXB_TAG_BUTTON) {
    const Found found = CloseThrough(
        [](const lxb_dom_node_t* node) { return IsHtml(node, LXB_TAG_BUTTON); },
        LXB_HTML_TAG_CATEGORY_SCOPE, false, TopmostWithTag(LXB_TAG_BUTTON), topmost_[kScope]);
    if (found == Found::kAtFloor) CloseWindow();
    if (found == Found::kHiddenBlocked) standIn = hidden_[topmost_[kScope]].node;
  }
  if (tagId == LXB_TAG_LI || IsDefinition(tagId)) {
    auto item = [tagId](const lxb_dom_node_t* node) {
      return tagId == LXB_TAG_LI ? IsHtml(node, LXB_TAG_LI)
                                 : node->ns == LXB_NS_HTML && IsDefinition(node->local_name);
    };
    const int hiddenMatch =
        tagId == LXB_TAG_LI ? TopmostWithTag(LXB_TAG_LI) : topmost_[kDefinition];
    const Found found = CloseThrough(item, 0, true, hiddenMatch, topmost_[kListItemStop]);
    if (found == Found::kAtFloor) CloseWindow();
    if (found == Found::kHiddenBlocked) standIn = hidden_[topmost_[kListItemStop]].node;
  }
  if (ClosesParagraph(tree_, tagId)) {
    const Found found = CloseThrough(
        [](const lxb_dom_node_t* node) { return IsHtml(node, LXB_TAG_P); },
        LXB_HTML_TAG_CATEGORY_SCOPE_BUTTON, false, TopmostWithTag(LXB_TAG_P),
        topmost_[kButtonScope]);
    if (found == Found::kAtFloor) CloseWindow();
    // Elements in button scope are special too, so this one also ends a list item's search.
    if (found == Found::kHiddenBlocked) standIn = hidden_[topmost_[kButtonScope]].node;
    // A paragraph closed here closed whatever stood above it, the other search's end included.
    if (found == Found::kHiddenClosed || found == Found::kAtFloor) standIn = nullptr;
  }
  if (standIn != nullptr && !hidden_.empty()) {
    tree_->open_elements->list[floor_ - 1] = standIn;
    standIn_ = standIn;
  }
}

void OpenElementWindow::CloseWindow() {
  tree_->open_elements->length = floor_;
  Refill();
}

void OpenElementWindow::AfterToken() {
  if (!enabled_) return;
  lexbor_array_t* open = tree_->open_elements;
  if (standIn_ != nullptr) {
    if (open->length >= floor_ && At(open, floor_ - 1) == standIn_) open->list[floor_ - 1] = anchor_;
    standIn_ = nullptr;
  }
  if (!hidden_.empty() && (open->length < floor_ || At(open, floor_ - 1) != anchor_)) {
    Clear();  // the builder closed what stands below them: they are closed too
  }
  if (!hidden_.empty()) {
    Refill();
  } else {
    if (open->length <= kFloor + kWindowMax || open->length < nextAttempt_) return;
    // The hidden elements form one run in stack order, starting at a hideable entry just
    // below the newest ones. A stack of nothing but unhideable elements is searched again only
    // after it has grown further, so the search stays linear too.
    const size_t last = open->length - kWindowMax;  // above kFloor
    size_t start = last > kFloor + kWindowKept ? last - kWindowKept : kFloor;
    while (start < last && !CanHide(At(open, start))) ++start;
    if (start == last) {
      nextAttempt_ = open->length + kWindowKept;
      return;
    }
    floor_ = start;
    anchor_ = At(open, start - 1);
  }
  if (open->length - floor_ <= kWindowMax) return;
  const size_t stop = open->length - kWindowKept;
  size_t end = floor_;
  while (end < stop && CanHide(At(open, end))) ++end;
  if (end == floor_) return;  // a select or the like is next: the window grows meanwhile
  ForgetMarkers(floor_, end);
  for (size_t i = floor_; i < end; ++i) Hide(At(open, i));
  std::memmove(&open->list[floor_], &open->list[end], (open->length - end) * sizeof(open->list[0]));
  open->length -= end - floor_;
}

// A hidden element leaves the list of active formatting elements, or the builder, not finding
// it on its stack, would reopen a copy of it before the next text. Markers of nested <object>s
// can make that list as long as the page, so the search looks at its end only.
void OpenElementWindow::ForgetFormatting(lxb_dom_node_t* node) {
  lexbor_array_t* formatting = tree_->active_formatting;
  const size_t searched = 4 * kWindowMax;
  const size_t stop = formatting->length > searched ? formatting->length - searched : 0;
  for (size_t i = formatting->length; i > stop; --i) {
    if (At(formatting, i - 1) == node) {
      lxb_html_tree_active_formatting_remove(tree_, i - 1);
      return;
    }
  }
}

// Cells about to be hidden (stack entries [from, to)) take their markers out of the list of
// active formatting elements: the builder searches that list back to the last marker, or from
// its start, so the markers of hidden cells would make nested tables quadratic. Markers are
// all alike; each open cell, object or template has one, in stack order, so the cells' own are
// the ones just older than those of the elements above them.
void OpenElementWindow::ForgetMarkers(size_t from, size_t to) {
  const lexbor_array_t* open = tree_->open_elements;
  size_t hidden = 0;
  size_t above = 0;
  for (size_t i = from; i < open->length; ++i) {
    if (PushesMarker(At(open, i))) ++(i < to ? hidden : above);
  }
  lexbor_array_t* formatting = tree_->active_formatting;
  const void* marker = lxb_html_tree_active_formatting_marker();
  const size_t searched = 4 * kWindowMax;
  const size_t stop = formatting->length > searched ? formatting->length - searched : 0;
  for (size_t i = formatting->length; i > stop && hidden > 0; --i) {
    if (formatting->list[i - 1] != marker) continue;
    if (above > 0) {
      --above;
      continue;
    }
    lxb_html_tree_active_formatting_remove(tree_, i - 1);
    --hidden;
  }
}

void OpenElementWindow::Hide(lxb_dom_node_t* node) {
  const int index = static_cast<int>(hidden_.size());
  Hidden entry{node, -1, {}, 0};
  std::fill(std::begin(entry.previous), std::end(entry.previous), -1);
  if (node->ns == LXB_NS_HTML) {
    auto [it, inserted] = topmostWithTag_.try_emplace(node->local_name, index);
    if (!inserted) {
      entry.previousSameTag = it->second;
      it->second = index;
    }
    if (IsHeading(node->local_name)) entry.kinds |= 1u << kHeading;
    if (IsDefinition(node->local_name)) entry.kinds |= 1u << kDefinition;
    if (Is(LXB_HTML_TAG_CATEGORY_FORMATTING, node)) ForgetFormatting(node);
  }
  if (Is(LXB_HTML_TAG_CATEGORY_SCOPE, node)) entry.kinds |= 1u << kScope;
  if (Is(LXB_HTML_TAG_CATEGORY_SCOPE_BUTTON, node)) entry.kinds |= 1u << kButtonScope;
  if (Is(LXB_HTML_TAG_CATEGORY_SCOPE_LIST_ITEM, node)) entry.kinds |= 1u << kListItemScope;
  if (Is(LXB_HTML_TAG_CATEGORY_SPECIAL, node)) entry.kinds |= 1u << kSpecial;
  if (StopsListItem(node)) entry.kinds |= 1u << kListItemStop;
  for (int kind = 0; kind < kKindCount; ++kind) {
    if ((entry.kinds & (1u << kind)) == 0) continue;
    entry.previous[kind] = topmost_[kind];
    topmost_[kind] = index;
  }
  hidden_.push_back(entry);
}

void OpenElementWindow::PopHidden() {
  const Hidden& entry = hidden_.back();
  if (entry.node->ns == LXB_NS_HTML) {
    if (entry.previousSameTag < 0) {
      topmostWithTag_.erase(entry.node->local_name);
    } else {
      topmostWithTag_[entry.node->local_name] = entry.previousSameTag;
    }
  }
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (entry.kinds & (1u << kind)) topmost_[kind] = entry.previous[kind];
  }
  hidden_.pop_back();
}

void OpenElementWindow::TruncateHidden(size_t size) {
  while (hidden_.size() > size) PopHidden();
}

void OpenElementWindow::Refill() {
  lexbor_array_t* open = tree_->open_elements;
  if (hidden_.empty() || open->length - floor_ >= kWindowMin) return;
  const size_t count = std::min(kWindowKept, hidden_.size());
  if (open->size - open->length < count && lexbor_array_expand(open, count) == nullptr) {
    return;  // out of memory: the builder goes on with the short window
  }
  std::memmove(&open->list[floor_ + count], &open->list[floor_],
               (open->length - floor_) * sizeof(open->list[0]));
  for (size_t i = count; i-- > 0;) {
    open->list[floor_ + i] = hidden_.back().node;
    PopHidden();
  }
  open->length += count;
  if (hidden_.empty()) Clear();
}

void OpenElementWindow::Clear() {
  hidden_.clear();
  topmostWithTag_.clear();
  std::fill(std::begin(topmost_), std::end(topmost_), -1);
  floor_ = 0;
  anchor_ = nullptr;
}

int OpenElementWindow::TopmostWithTag(lxb_tag_id_t tagId) const {
  auto it = topmostWithTag_.find(tagId);
  return it == topmostWithTag_.end() ? -1 : it->second;
}
