#include "html/html_tree.h"

#include <myhtml/callback.h>
#include <myhtml/myhtml.h>
#include <myhtml/tree.h>

#include <cstring>

#include "html/css_style.h"

namespace {

// Elements the tree builder keeps in step with its insertion modes or its template and
// formatting markers: dropping them behind its back could leave it in a wrong mode.
bool KeepsParserState(const myhtml_tree_node_t* node) {
  if (node->ns != MyHTML_NAMESPACE_HTML) return false;
  switch (node->tag_id) {
    case MyHTML_TAG_HTML:
    case MyHTML_TAG_HEAD:
    case MyHTML_TAG_BODY:
    case MyHTML_TAG_FRAMESET:
    case MyHTML_TAG_TEMPLATE:
    case MyHTML_TAG_TABLE:
    case MyHTML_TAG_TBODY:
    case MyHTML_TAG_THEAD:
    case MyHTML_TAG_TFOOT:
    case MyHTML_TAG_TR:
    case MyHTML_TAG_TD:
    case MyHTML_TAG_TH:
    case MyHTML_TAG_CAPTION:
    case MyHTML_TAG_COLGROUP:
    case MyHTML_TAG_SELECT:
    case MyHTML_TAG_APPLET:
    case MyHTML_TAG_OBJECT:
    case MyHTML_TAG_MARQUEE:
      return true;
    default:
      return false;
  }
}

// The elements the parser keeps in its list of active formatting elements.
bool IsFormattingElement(const myhtml_tree_node_t* node) {
  if (node->ns != MyHTML_NAMESPACE_HTML) return false;
  switch (node->tag_id) {
    case MyHTML_TAG_A:
    case MyHTML_TAG_B:
    case MyHTML_TAG_BIG:
    case MyHTML_TAG_CODE:
    case MyHTML_TAG_EM:
    case MyHTML_TAG_FONT:
    case MyHTML_TAG_I:
    case MyHTML_TAG_NOBR:
    case MyHTML_TAG_S:
    case MyHTML_TAG_SMALL:
    case MyHTML_TAG_STRIKE:
    case MyHTML_TAG_STRONG:
    case MyHTML_TAG_TT:
    case MyHTML_TAG_U:
      return true;
    default:
      return false;
  }
}

// The newest open elements stay known to the parser; room is made below them.
constexpr size_t kKeptNewest = HtmlTree::kMaxOpenElements / 2;

// Runs before each token reaches the tree builder (single-thread mode). When too many
// elements are open, the parser forgets one below the newest ones: the element stays in the
// tree with everything inside it, but end tags and scope checks no longer reach it, as if it
// had been closed where the deeper ones end. The tree keeps its full depth; only the parser's
// stack, which it scans for nearly every tag, stays short. A forgotten formatting element also
// leaves the list of active formatting elements, or the parser would reopen a copy of it.
void* CapOpenElements(myhtml_tree_t* tree, myhtml_token_node_t* /*token*/, void* context) noexcept {
  myhtml_tree_list_t* open = tree->open_elements;
  while (open->length > static_cast<size_t>(HtmlTree::kMaxOpenElements)) {
    // Parser-state elements stay. The search looks at a bounded window only: a stack of
    // nothing but nested tables must not cost a full scan per token.
    const size_t newest = open->length - kKeptNewest;
    const size_t lowest = newest > kKeptNewest ? newest - kKeptNewest : 1;  // 0 is <html>
    size_t index = newest;
    while (index >= lowest && KeepsParserState(open->list[index])) --index;
    if (index < lowest) break;
    myhtml_tree_node_t* forgotten = open->list[index];
    if (IsFormattingElement(forgotten)) {
      // Bounded too: markers of nested <object>s can make the list as long as the page.
      myhtml_tree_list_t* formatting = tree->active_formatting;
      const size_t stop = formatting->length > 2 * HtmlTree::kMaxOpenElements
                              ? formatting->length - 2 * HtmlTree::kMaxOpenElements
                              : 0;
      for (size_t i = formatting->length; i > stop; --i) {
        if (formatting->list[i - 1] == forgotten) {
          myhtml_tree_active_formatting_remove_by_index(tree, i - 1);
          break;
        }
      }
    }
    std::memmove(&open->list[index], &open->list[index + 1],
                 (open->length - index - 1) * sizeof(open->list[0]));
    open->length = open->length - 1;
  }
  return context;
}

}  // namespace

std::shared_ptr<const HtmlTree> HtmlTree::Parse(std::string_view utf8) {
  std::shared_ptr<HtmlTree> result(new HtmlTree());
  result->parser_.reset(myhtml_create());
  if (result->parser_ == nullptr ||
      myhtml_init(result->parser_.get(), MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0) !=
          MyHTML_STATUS_OK) {
    return nullptr;
  }
  result->tree_.reset(myhtml_tree_create());
  myhtml_tree_t* tree = result->tree_.get();
  if (tree == nullptr || myhtml_tree_init(tree, result->parser_.get()) != MyHTML_STATUS_OK) {
    return nullptr;
  }
  myhtml_callback_before_token_done_set(tree, CapOpenElements, nullptr);
  // A failed parse still leaves a tree (at worst the bare document); callers read what is there.
  myhtml_parse(tree, MyENCODING_UTF_8, utf8.data(), utf8.size());
  myhtml_callback_before_token_done_set(tree, nullptr, nullptr);
  return result;
}

void HtmlTree::ParserDestroy::operator()(myhtml* parser) const { myhtml_destroy(parser); }
void HtmlTree::TreeDestroy::operator()(myhtml_tree* tree) const { myhtml_tree_destroy(tree); }

myhtml_tree_node* HtmlTree::document() const { return myhtml_tree_get_document(tree_.get()); }

HtmlTree::~HtmlTree() = default;

const PageStyles& HtmlTree::Styles() const {
  std::call_once(stylesOnce_, [this] { styles_ = PageStyles::Build(tree_.get()); });
  return *styles_;
}
