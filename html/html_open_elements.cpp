#include "html/html_open_elements.h"

#include <myhtml/myhtml.h>
#include <myhtml/tag.h>
#include <myhtml/tree.h>

#include <algorithm>
#include <cstring>

namespace {

unsigned CategoriesOf(myhtml_tree_t* tree, myhtml_tag_id_t tagId, myhtml_namespace_t ns) {
  if (ns >= MyHTML_NAMESPACE_LAST_ENTRY) return 0;
  const myhtml_tag_context_t* context = myhtml_tag_get_by_id(tree->tags, tagId);
  return context == nullptr ? 0 : context->cats[ns];
}

unsigned CategoriesOf(myhtml_tree_t* tree, const myhtml_tree_node_t* node) {
  return CategoriesOf(tree, node->tag_id, node->ns);
}

bool IsHeading(myhtml_tag_id_t tagId) {
  return tagId == MyHTML_TAG_H1 || tagId == MyHTML_TAG_H2 || tagId == MyHTML_TAG_H3 ||
         tagId == MyHTML_TAG_H4 || tagId == MyHTML_TAG_H5 || tagId == MyHTML_TAG_H6;
}

bool IsHtml(const myhtml_tree_node_t* node, myhtml_tag_id_t tagId) {
  return node->ns == MyHTML_NAMESPACE_HTML && node->tag_id == tagId;
}

// Whether the parser can go on without seeing `node` on its stack for a while. Table parts can:
// the insertion mode stays as it is, and what the parser looks them up for (the current table,
// the cell to close) lies in the window on any page but one with more than kWindowMin elements
// between a table and its own cell. The document's own elements, templates and selects (which
// have insertion modes of their own), objects (which close formatting elements up to their
// marker), elements whose content the tokenizer reads in a state of its own, and the foreign
// elements that change how tags are read stay in view.
bool CanHide(myhtml_tree_t* tree, const myhtml_tree_node_t* node) {
  if (node->ns != MyHTML_NAMESPACE_HTML) {
    return (CategoriesOf(tree, node) & MyHTML_TAG_CATEGORIES_SCOPE) == 0;
  }
  switch (node->tag_id) {
    case MyHTML_TAG_HTML:
    case MyHTML_TAG_HEAD:
    case MyHTML_TAG_BODY:
    case MyHTML_TAG_FRAMESET:
    case MyHTML_TAG_TEMPLATE:
    case MyHTML_TAG_SELECT:
    case MyHTML_TAG_OPTION:
    case MyHTML_TAG_OPTGROUP:
    case MyHTML_TAG_APPLET:
    case MyHTML_TAG_MARQUEE:
    case MyHTML_TAG_OBJECT:
    case MyHTML_TAG_SCRIPT:
    case MyHTML_TAG_STYLE:
    case MyHTML_TAG_XMP:
    case MyHTML_TAG_IFRAME:
    case MyHTML_TAG_NOEMBED:
    case MyHTML_TAG_NOFRAMES:
    case MyHTML_TAG_NOSCRIPT:
    case MyHTML_TAG_TEXTAREA:
    case MyHTML_TAG_TITLE:
    case MyHTML_TAG_PLAINTEXT:
      return false;
    default:
      return true;
  }
}

// How the tree builder's "in body" rules find the element an end tag closes.
enum class EndTagRule { kParser, kInScope, kHeading, kParagraph, kListItem, kAnyOther };

EndTagRule EndTagRuleOf(myhtml_tag_id_t tagId) {
  if (IsHeading(tagId)) return EndTagRule::kHeading;
  switch (tagId) {
    // Rules that do more than close an element, or whose elements are never hidden.
    case MyHTML_TAG_BODY:
    case MyHTML_TAG_HTML:
    case MyHTML_TAG_BR:
    case MyHTML_TAG_FORM:
    case MyHTML_TAG_TEMPLATE:
    case MyHTML_TAG_APPLET:
    case MyHTML_TAG_MARQUEE:
    case MyHTML_TAG_OBJECT:
    case MyHTML_TAG_CAPTION:
    case MyHTML_TAG_COL:
    case MyHTML_TAG_COLGROUP:
    case MyHTML_TAG_TABLE:
    case MyHTML_TAG_TBODY:
    case MyHTML_TAG_TD:
    case MyHTML_TAG_TFOOT:
    case MyHTML_TAG_TH:
    case MyHTML_TAG_THEAD:
    case MyHTML_TAG_TR:
      return EndTagRule::kParser;
    case MyHTML_TAG_ADDRESS:
    case MyHTML_TAG_ARTICLE:
    case MyHTML_TAG_ASIDE:
    case MyHTML_TAG_BLOCKQUOTE:
    case MyHTML_TAG_BUTTON:
    case MyHTML_TAG_CENTER:
    case MyHTML_TAG_DETAILS:
    case MyHTML_TAG_DIALOG:
    case MyHTML_TAG_DIR:
    case MyHTML_TAG_DIV:
    case MyHTML_TAG_DL:
    case MyHTML_TAG_FIELDSET:
    case MyHTML_TAG_FIGCAPTION:
    case MyHTML_TAG_FIGURE:
    case MyHTML_TAG_FOOTER:
    case MyHTML_TAG_HEADER:
    case MyHTML_TAG_HGROUP:
    case MyHTML_TAG_LISTING:
    case MyHTML_TAG_MAIN:
    case MyHTML_TAG_MENU:
    case MyHTML_TAG_NAV:
    case MyHTML_TAG_OL:
    case MyHTML_TAG_PRE:
    case MyHTML_TAG_SECTION:
    case MyHTML_TAG_SUMMARY:
    case MyHTML_TAG_UL:
    case MyHTML_TAG_DD:
    case MyHTML_TAG_DT:
      return EndTagRule::kInScope;
    case MyHTML_TAG_P:
      return EndTagRule::kParagraph;
    case MyHTML_TAG_LI:
      return EndTagRule::kListItem;
    default:
      return EndTagRule::kAnyOther;
  }
}

// Start tags that first close an open paragraph (in button scope).
bool ClosesParagraph(myhtml_tree_t* tree, myhtml_tag_id_t tagId) {
  if (IsHeading(tagId)) return true;
  switch (tagId) {
    case MyHTML_TAG_ADDRESS:
    case MyHTML_TAG_ARTICLE:
    case MyHTML_TAG_ASIDE:
    case MyHTML_TAG_BLOCKQUOTE:
    case MyHTML_TAG_CENTER:
    case MyHTML_TAG_DETAILS:
    case MyHTML_TAG_DIALOG:
    case MyHTML_TAG_DIR:
    case MyHTML_TAG_DIV:
    case MyHTML_TAG_DL:
    case MyHTML_TAG_FIELDSET:
    case MyHTML_TAG_FIGCAPTION:
    case MyHTML_TAG_FIGURE:
    case MyHTML_TAG_FOOTER:
    case MyHTML_TAG_HEADER:
    case MyHTML_TAG_HGROUP:
    case MyHTML_TAG_MAIN:
    case MyHTML_TAG_MENU:
    case MyHTML_TAG_NAV:
    case MyHTML_TAG_OL:
    case MyHTML_TAG_P:
    case MyHTML_TAG_SECTION:
    case MyHTML_TAG_SUMMARY:
    case MyHTML_TAG_UL:
    case MyHTML_TAG_PRE:
    case MyHTML_TAG_LISTING:
    case MyHTML_TAG_FORM:
    case MyHTML_TAG_PLAINTEXT:
    case MyHTML_TAG_HR:
    case MyHTML_TAG_XMP:
    case MyHTML_TAG_LI:
    case MyHTML_TAG_DD:
    case MyHTML_TAG_DT:
      return true;
    case MyHTML_TAG_TABLE:
      return tree->compat_mode != MyHTML_TREE_COMPAT_MODE_QUIRKS;
    default:
      return false;
  }
}

// A hidden element leaves the list of active formatting elements, or the parser, not finding
// it on its stack, would reopen a copy of it before the next text. Markers of nested <object>s
// can make that list as long as the page, so the search looks at its end only.
void ForgetFormatting(myhtml_tree_t* tree, myhtml_tree_node_t* node) {
  myhtml_tree_list_t* formatting = tree->active_formatting;
  const size_t searched = 4 * OpenElementWindow::kWindowMax;
  const size_t stop = formatting->length > searched ? formatting->length - searched : 0;
  for (size_t i = formatting->length; i > stop; --i) {
    if (formatting->list[i - 1] == node) {
      myhtml_tree_active_formatting_remove_by_index(tree, i - 1);
      return;
    }
  }
}

bool PushesMarker(const myhtml_tree_node_t* node) {
  if (node->ns != MyHTML_NAMESPACE_HTML) return false;
  switch (node->tag_id) {
    case MyHTML_TAG_TD:
    case MyHTML_TAG_TH:
    case MyHTML_TAG_CAPTION:
    case MyHTML_TAG_APPLET:
    case MyHTML_TAG_MARQUEE:
    case MyHTML_TAG_OBJECT:
    case MyHTML_TAG_TEMPLATE:
      return true;
    default:
      return false;
  }
}

// Cells about to be hidden (stack entries [from, to)) take their markers out of the list of
// active formatting elements: the parser searches that list from its start for the element an
// end tag closes, so the markers of hidden cells would make nested tables quadratic. Markers
// are all alike; each open cell, object or template has one, in stack order, so the cells' own
// are the ones just older than those of the elements above them.
void ForgetMarkers(myhtml_tree_t* tree, size_t from, size_t to) {
  const myhtml_tree_list_t* open = tree->open_elements;
  size_t hidden = 0;
  size_t above = 0;
  for (size_t i = from; i < open->length; ++i) {
    if (PushesMarker(open->list[i])) ++(i < to ? hidden : above);
  }
  myhtml_tree_list_t* formatting = tree->active_formatting;
  const size_t searched = 4 * OpenElementWindow::kWindowMax;
  const size_t stop = formatting->length > searched ? formatting->length - searched : 0;
  for (size_t i = formatting->length; i > stop && hidden > 0; --i) {
    if (!myhtml_tree_active_formatting_is_marker(tree, formatting->list[i - 1])) continue;
    if (above > 0) {
      --above;
      continue;
    }
    myhtml_tree_active_formatting_remove_by_index(tree, i - 1);
    --hidden;
  }
}

}  // namespace

void OpenElementWindow::BeforeToken(myhtml_token_node* token) {
  if (hidden_.empty()) return;
  myhtml_tree_list_t* open = tree_->open_elements;
  if (open->length <= floor_ || open->list[floor_ - 1] != anchor_) return;
  // Only the "in body" rules are followed here; table and select modes and foreign content
  // handle their own tags with elements that are never hidden.
  const myhtml_insertion_mode mode = tree_->insert_mode;
  if (mode != MyHTML_INSERTION_MODE_IN_BODY && mode != MyHTML_INSERTION_MODE_IN_CELL &&
      mode != MyHTML_INSERTION_MODE_IN_CAPTION) {
    return;
  }
  if (open->list[open->length - 1]->ns != MyHTML_NAMESPACE_HTML) return;
  const myhtml_tag_id_t tagId = token->tag_id;
  if (tagId == MyHTML_TAG__TEXT || tagId == MyHTML_TAG__COMMENT ||
      tagId == MyHTML_TAG__DOCTYPE || tagId == MyHTML_TAG__END_OF_FILE) {
    return;
  }
  if (token->type & MyHTML_TOKEN_TYPE_CLOSE) {
    HandleEndTag(token);
  } else if (ClosesParagraph(tree_, tagId)) {
    CloseHiddenParagraph();
  }
}

void OpenElementWindow::HandleEndTag(myhtml_token_node* token) {
  const myhtml_tag_id_t tagId = token->tag_id;
  const EndTagRule rule = EndTagRuleOf(tagId);
  if (rule == EndTagRule::kParser) return;
  unsigned stops = MyHTML_TAG_CATEGORIES_SPECIAL;  // where the search ends without a match
  if (rule == EndTagRule::kInScope || rule == EndTagRule::kHeading) {
    stops = MyHTML_TAG_CATEGORIES_SCOPE;
  } else if (rule == EndTagRule::kParagraph) {
    stops = MyHTML_TAG_CATEGORIES_SCOPE_BUTTON;
  } else if (rule == EndTagRule::kListItem) {
    stops = MyHTML_TAG_CATEGORIES_SCOPE_LIST_ITEM;
  }
  // The window, newest first: whatever the search meets there, the parser meets it too.
  myhtml_tree_list_t* open = tree_->open_elements;
  for (size_t i = open->length; i-- > floor_;) {
    const myhtml_tree_node_t* node = open->list[i];
    const bool matches = rule == EndTagRule::kHeading
                             ? node->ns == MyHTML_NAMESPACE_HTML && IsHeading(node->tag_id)
                             : IsHtml(node, tagId);
    if (matches || (CategoriesOf(tree_, node) & stops) || !CanHide(tree_, node)) return;
  }
  // Then the hidden elements, by the newest of each kind.
  const int match =
      rule == EndTagRule::kHeading ? topmostInGroup_[kHeadingGroup] : TopmostWithTag(tagId);
  int stop = -1;
  if (rule == EndTagRule::kAnyOther) stop = topmostSpecial_;
  if (rule == EndTagRule::kParagraph) stop = topmostInGroup_[kButtonGroup];
  if (rule == EndTagRule::kListItem) stop = topmostInGroup_[kListGroup];
  if (match < 0 && stop < 0) return;  // the search goes on below, as in the parser
  if (match >= 0 && match >= stop) {
    open->length = floor_;
    TruncateHidden(static_cast<size_t>(match));
    Refill();
  }
  // Done here (or ignored, as the tree builder ignores it): the parser gets an end tag that
  // no rule acts on, since no <frame> is ever on the stack.
  token->tag_id = MyHTML_TAG_FRAME;
}

void OpenElementWindow::CloseHiddenParagraph() {
  // Two cases need work here: a paragraph hidden behind the window, and one at the very bottom
  // of the window, whose closing by the parser would empty it and put the new element below
  // the hidden ones. Anything else the parser does by itself.
  myhtml_tree_list_t* open = tree_->open_elements;
  const int hiddenParagraph = TopmostWithTag(MyHTML_TAG_P);
  const bool paragraphAtFloor = IsHtml(open->list[floor_], MyHTML_TAG_P);
  if (!paragraphAtFloor &&
      (hiddenParagraph < 0 || hiddenParagraph < topmostInGroup_[kButtonGroup])) {
    return;
  }
  for (size_t i = open->length; i-- > floor_;) {
    const myhtml_tree_node_t* node = open->list[i];
    if (IsHtml(node, MyHTML_TAG_P)) {
      if (i == floor_) {
        open->length = floor_;
        Refill();
      }
      return;
    }
    if ((CategoriesOf(tree_, node) & MyHTML_TAG_CATEGORIES_SCOPE_BUTTON) ||
        !CanHide(tree_, node)) {
      return;
    }
  }
  if (hiddenParagraph >= 0 && hiddenParagraph > topmostInGroup_[kButtonGroup]) {
    open->length = floor_;
    TruncateHidden(static_cast<size_t>(hiddenParagraph));
    Refill();
  }
}

void OpenElementWindow::AfterToken() {
  myhtml_tree_list_t* open = tree_->open_elements;
  if (!hidden_.empty() && (open->length < floor_ || open->list[floor_ - 1] != anchor_)) {
    Clear();  // the parser closed what stands below them: they are closed too
  }
  if (!hidden_.empty()) {
    Refill();
  } else {
    if (open->length <= kFloor + kWindowMax || open->length < nextAttempt_) return;
    // The hidden elements form one run in stack order, starting at a hideable entry just
    // below the newest ones. A stack of nothing but tables is searched again only after it
    // has grown further, so the search stays linear too.
    const size_t last = open->length - kWindowMax;  // above kFloor
    size_t start = last > kFloor + kWindowKept ? last - kWindowKept : kFloor;
    while (start < last && !CanHide(tree_, open->list[start])) ++start;
    if (start == last) {
      nextAttempt_ = open->length + kWindowKept;
      return;
    }
    floor_ = start;
    anchor_ = open->list[start - 1];
  }
  if (open->length - floor_ <= kWindowMax) return;
  const size_t stop = open->length - kWindowKept;
  size_t end = floor_;
  while (end < stop && CanHide(tree_, open->list[end])) ++end;
  if (end == floor_) return;  // a select or the like is next: the window grows meanwhile
  ForgetMarkers(tree_, floor_, end);
  for (size_t i = floor_; i < end; ++i) Hide(open->list[i]);
  std::memmove(&open->list[floor_], &open->list[end],
               (open->length - end) * sizeof(open->list[0]));
  open->length = open->length - (end - floor_);
}

void OpenElementWindow::Hide(myhtml_tree_node* node) {
  const int index = static_cast<int>(hidden_.size());
  Hidden entry{node, -1, -1, -1, false, kNoGroup};
  const unsigned categories = CategoriesOf(tree_, node);
  if (node->ns == MyHTML_NAMESPACE_HTML) {
    auto [it, inserted] = topmostWithTag_.try_emplace(node->tag_id, index);
    if (!inserted) {
      entry.previousSameTag = it->second;
      it->second = index;
    }
    if (IsHeading(node->tag_id)) {
      entry.group = kHeadingGroup;
    } else if (categories & MyHTML_TAG_CATEGORIES_SCOPE_BUTTON) {
      entry.group = kButtonGroup;
    } else if (categories & MyHTML_TAG_CATEGORIES_SCOPE_LIST_ITEM) {
      entry.group = kListGroup;
    }
    if (categories & MyHTML_TAG_CATEGORIES_FORMATTING) ForgetFormatting(tree_, node);
  }
  if (categories & MyHTML_TAG_CATEGORIES_SPECIAL) {
    entry.special = true;
    entry.previousSpecial = topmostSpecial_;
    topmostSpecial_ = index;
  }
  if (entry.group != kNoGroup) {
    entry.previousInGroup = topmostInGroup_[entry.group];
    topmostInGroup_[entry.group] = index;
  }
  hidden_.push_back(entry);
}

void OpenElementWindow::PopHidden() {
  const Hidden& entry = hidden_.back();
  if (entry.node->ns == MyHTML_NAMESPACE_HTML) {
    if (entry.previousSameTag < 0) {
      topmostWithTag_.erase(entry.node->tag_id);
    } else {
      topmostWithTag_[entry.node->tag_id] = entry.previousSameTag;
    }
  }
  if (entry.special) topmostSpecial_ = entry.previousSpecial;
  if (entry.group != kNoGroup) topmostInGroup_[entry.group] = entry.previousInGroup;
  hidden_.pop_back();
}

void OpenElementWindow::TruncateHidden(size_t size) {
  while (hidden_.size() > size) PopHidden();
}

void OpenElementWindow::Refill() {
  myhtml_tree_list_t* open = tree_->open_elements;
  if (hidden_.empty() || open->length - floor_ >= kWindowMin) return;
  // The stack held these entries before, so its storage has room for them.
  const size_t count =
      std::min({kWindowKept, hidden_.size(), static_cast<size_t>(open->size - open->length)});
  std::memmove(&open->list[floor_ + count], &open->list[floor_],
               (open->length - floor_) * sizeof(open->list[0]));
  for (size_t i = count; i-- > 0;) {
    open->list[floor_ + i] = hidden_.back().node;
    PopHidden();
  }
  open->length = open->length + count;
  if (hidden_.empty()) Clear();
}

void OpenElementWindow::Clear() {
  hidden_.clear();
  topmostWithTag_.clear();
  topmostSpecial_ = -1;
  std::fill(std::begin(topmostInGroup_), std::end(topmostInGroup_), -1);
  floor_ = 0;
  anchor_ = nullptr;
}

int OpenElementWindow::TopmostWithTag(unsigned tagId) const {
  auto it = topmostWithTag_.find(tagId);
  return it == topmostWithTag_.end() ? -1 : it->second;
}
