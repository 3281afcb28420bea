#include "html/html_tree.h"

#include <myhtml/callback.h>
#include <myhtml/myhtml.h>
#include <myhtml/tree.h>

#include <algorithm>

#include "html/html_open_elements.h"

#include "html/css_style.h"

namespace {

// Slack for the nodes a page gets without bytes of its own (<html>, <head>, <body>, <tbody>,
// reopened formatting elements), so that small pages are never cut.
constexpr size_t kNodesBeyondBytes = 10'000;

struct ParseState {
  explicit ParseState(myhtml_tree_t* tree, size_t maxNodes) : window(tree), maxNodes(maxNodes) {}
  OpenElementWindow window;
  size_t nodes = 0;
  size_t maxNodes;
  bool cut = false;
};

// After an end tag that is not its own (<xmp>a</b>), the parser reads the rest of a raw text
// element's content as RCDATA and decodes character references there. The text is raw text
// all the same, so it is marked as such before its characters are processed.
void KeepRawTextRaw(myhtml_tree_t* tree, myhtml_token_node_t* token) {
  if (token->tag_id != MyHTML_TAG__TEXT || !(token->type & MyHTML_TOKEN_TYPE_RCDATA)) return;
  const myhtml_tree_list_t* open = tree->open_elements;
  if (open->length == 0) return;
  const myhtml_tree_node_t* current = open->list[open->length - 1];
  if (current->ns != MyHTML_NAMESPACE_HTML) return;
  switch (current->tag_id) {
    case MyHTML_TAG_XMP:
    case MyHTML_TAG_STYLE:
    case MyHTML_TAG_IFRAME:
    case MyHTML_TAG_NOEMBED:
    case MyHTML_TAG_NOFRAMES:
      token->type = static_cast<myhtml_token_type>(
          (token->type & ~MyHTML_TOKEN_TYPE_RCDATA) | MyHTML_TOKEN_TYPE_RAWTEXT);
      break;
    default:
      break;
  }
}

// The callbacks run inside the parser (single-thread mode), so they must not throw.
void* BeforeToken(myhtml_tree_t* tree, myhtml_token_node_t* token, void* context) noexcept {
  auto* state = static_cast<ParseState*>(context);
  if (state->cut) return context;
  KeepRawTextRaw(tree, token);
  state->window.BeforeToken(token);
  return context;
}

void* AfterToken(myhtml_tree_t* tree, myhtml_token_node_t* /*token*/, void* context) noexcept {
  auto* state = static_cast<ParseState*>(context);
  if (state->cut) {
    // The rest of the page is read as one text that nobody keeps: the tokenizer runs through
    // it at memory speed and makes no more tokens.
    tree->state = MyHTML_TOKENIZER_STATE_PLAINTEXT;
  } else {
    state->window.AfterToken();
  }
  return context;
}

void OnNodeInserted(myhtml_tree_t* tree, myhtml_tree_node_t* /*node*/, void* context) noexcept {
  auto* state = static_cast<ParseState*>(context);
  if (++state->nodes <= state->maxNodes || state->cut) return;
  // The token at hand is finished; the ones after it are neither processed nor built.
  state->cut = true;
  myhtml_tree_parse_flags_set(tree, static_cast<myhtml_tree_parse_flags_t>(
                                        tree->parse_flags |
                                        MyHTML_TREE_PARSE_FLAGS_WITHOUT_PROCESS_TOKEN));
}

}  // namespace

size_t HtmlTree::NodeBudget(size_t utf8Bytes) {
  return std::min(kMaxNodes, utf8Bytes + kNodesBeyondBytes);
}

std::shared_ptr<const HtmlTree> HtmlTree::Parse(std::string_view utf8) {
  return Parse(utf8, NodeBudget(utf8.size()));
}

std::shared_ptr<const HtmlTree> HtmlTree::Parse(std::string_view utf8, size_t maxNodes) {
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
  ParseState state(tree, maxNodes);
  myhtml_callback_before_token_done_set(tree, BeforeToken, &state);
  myhtml_callback_after_token_done_set(tree, AfterToken, &state);
  myhtml_callback_tree_node_insert_set(tree, OnNodeInserted, &state);
  // A failed parse still leaves a tree (at worst the bare document); callers read what is there.
  myhtml_parse(tree, MyENCODING_UTF_8, utf8.data(), utf8.size());
  myhtml_callback_before_token_done_set(tree, nullptr, nullptr);
  myhtml_callback_after_token_done_set(tree, nullptr, nullptr);
  myhtml_callback_tree_node_insert_set(tree, nullptr, nullptr);
  result->cut_ = state.cut;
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
