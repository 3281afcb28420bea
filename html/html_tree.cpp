#include "html/html_tree.h"

#include <lexbor/html/parser.h>
#include <lexbor/html/tokenizer.h>
#include <lexbor/html/tree.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "html/engine_memory.h"
#include "html/html_open_elements.h"
#include "html/html_token_attributes.h"
#include "html/style/css_style.h"

namespace {

// Slack for the nodes a page gets without bytes of its own (<html>, <head>, <body>, <tbody>,
// reopened formatting elements), so that small pages are never cut.
constexpr size_t kNodesBeyondBytes = 10'000;
// What the engine holds for a tree, per byte of page, on the most markup-dense pages a site
// sends (about 30), with room; and a constant for small pages.
constexpr size_t kTreeBytesPerPageByte = 48;
constexpr size_t kTreeBytesBeyondPage = size_t{32} << 20;

// The engine makes every node of a document through the document's interface constructor;
// counting there covers elements, text, comments and the ones the tree builder implies.
std::atomic<lxb_dom_interface_create_f> g_createInterface{nullptr};

}  // namespace

struct HtmlTreeBuilder::State {
  struct ParserDestroy {
    void operator()(lxb_html_parser_t* parser) const { lxb_html_parser_destroy(parser); }
  };
  std::unique_ptr<lxb_html_parser_t, ParserDestroy> parser;
  std::shared_ptr<HtmlTree> tree;
  std::unique_ptr<OpenElementWindow> window;
  std::unique_ptr<TokenAttributes> attributes;
  lxb_html_tokenizer_token_f treeCallback = nullptr;
  void* treeContext = nullptr;
  size_t maxNodes = 0;
  size_t maxTreeBytes = 0;
  size_t nodes = 0;
  long long engineBytes = 0;
  size_t bytesFed = 0;
  bool failed = false;
  bool cut = false;
  // The bytes of a markup declaration (<!...) cut by the end of a piece, given to the parser
  // together with the next piece: the tokenizer loses or repeats bytes of a "<![CDATA["
  // that a piece boundary splits.
  std::string heldBack;

  bool OverBudget() const {
    return nodes > std::min(maxNodes, HtmlTree::NodeBudget(bytesFed)) ||
           static_cast<size_t>(std::max(engineBytes, 0LL)) >
               std::min(maxTreeBytes, HtmlTree::TreeByteBudget(bytesFed));
  }
};

namespace {

lxb_dom_interface_t* CountingCreateInterface(lxb_dom_document_t* document, lxb_tag_id_t tag,
                                             lxb_ns_id_t ns) noexcept {
  if (document->user != nullptr) ++static_cast<HtmlTreeBuilder::State*>(document->user)->nodes;
  return g_createInterface.load(std::memory_order_relaxed)(document, tag, ns);
}

// Every token passes here before the tree builder: the open-element window keeps the builder's
// scans short, and the budgets end the parse. Runs inside the parser: must not throw.
lxb_html_token_t* OnToken(lxb_html_tokenizer_t* tokenizer, lxb_html_token_t* token,
                          void* context) noexcept {
  auto* state = static_cast<HtmlTreeBuilder::State*>(context);
  if (state->cut) {
    // Stops the tokenizer at once; the builder feeds it nothing more.
    tokenizer->status = LXB_STATUS_STOPPED;
    return nullptr;
  }
  state->attributes->Tidy(token);
  state->window->BeforeToken(token);
  state->attributes->BeforeTree();
  lxb_html_token_t* next = state->treeCallback(tokenizer, token, state->treeContext);
  state->attributes->AfterTree();
  if (next == nullptr) return nullptr;
  state->window->AfterToken();
  if (state->OverBudget()) state->cut = true;
  return next;
}

// Where a piece may be cut without splitting a markup declaration's opening: the start of a
// "<!" among its last 8 bytes, else its end.
size_t SafeEnd(std::string_view piece) {
  const size_t from = piece.size() > 8 ? piece.size() - 8 : 0;
  for (size_t i = from; i < piece.size(); ++i) {
    if (piece[i] == '<' && (i + 1 == piece.size() || piece[i + 1] == '!')) return i;
  }
  return piece.size();
}

}  // namespace

size_t HtmlTree::NodeBudget(size_t utf8Bytes) {
  return std::min(kMaxNodes, utf8Bytes + kNodesBeyondBytes);
}

size_t HtmlTree::TreeByteBudget(size_t utf8Bytes) {
  const size_t perPage = utf8Bytes > kMaxTreeBytes / kTreeBytesPerPageByte
                             ? kMaxTreeBytes
                             : utf8Bytes * kTreeBytesPerPageByte;
  return std::min(kMaxTreeBytes, perPage + kTreeBytesBeyondPage);
}

HtmlTreeBuilder::HtmlTreeBuilder(size_t maxNodes, size_t maxTreeBytes) : state_(new State()) {
  InstallEngineMemory();
  State& state = *state_;
  state.maxNodes = maxNodes == 0 ? HtmlTree::kMaxNodes : maxNodes;
  state.maxTreeBytes = maxTreeBytes == 0 ? HtmlTree::kMaxTreeBytes : maxTreeBytes;
  const ScopedEngineByteCount counted(&state.engineBytes);
  state.parser.reset(lxb_html_parser_create());
  if (state.parser == nullptr || lxb_html_parser_init(state.parser.get()) != LXB_STATUS_OK) {
    state.failed = true;
    return;
  }
  lxb_html_parser_scripting_set(state.parser.get(), true);
  lxb_html_document_t* document = lxb_html_parse_chunk_begin(state.parser.get());
  if (document == nullptr) {
    state.failed = true;
    return;
  }
  state.tree.reset(new HtmlTree());
  state.tree->document_.reset(document);
  lxb_dom_document_t* dom = lxb_dom_interface_document(document);
  // No insertion events: each walks the inserted node's whole subtree, so the adoption agency
  // moving a deep block again and again is quadratic, and every <option> walks up to its
  // <select> and over all its options. What goes with them: options' selectedness, and the
  // copy of the selected option a customizable select's <selectedcontent> would get.
  lxb_dom_document_opt_set(dom, LXB_DOM_DOCUMENT_OPT_WO_EVENTS);
  g_createInterface.store(dom->create_interface, std::memory_order_relaxed);
  dom->create_interface = CountingCreateInterface;
  dom->user = &state;
  lxb_html_tokenizer_t* tokenizer = state.parser->tkz;
  state.treeCallback = tokenizer->callback_token_done;
  state.treeContext = tokenizer->callback_token_ctx;
  lxb_html_tokenizer_callback_token_done_set(tokenizer, OnToken, &state);
  state.window = std::make_unique<OpenElementWindow>(state.parser->tree);
  state.attributes = std::make_unique<TokenAttributes>(tokenizer);
}

HtmlTreeBuilder::~HtmlTreeBuilder() {
  if (state_ == nullptr) return;
  // Whatever the parser and an unfinished tree free is theirs, not a later parse's.
  long long ignored = 0;
  const ScopedEngineByteCount counted(&ignored);
  state_.reset();
}

size_t HtmlTreeBuilder::bytesFed() const { return state_ == nullptr ? 0 : state_->bytesFed; }

void HtmlTreeBuilder::Feed(std::string_view utf8) {
  if (state_ == nullptr) return;
  State& state = *state_;
  state.bytesFed += utf8.size();
  if (state.failed || state.cut || utf8.empty()) return;
  std::string joined;
  if (!state.heldBack.empty()) {
    joined = std::move(state.heldBack);
    state.heldBack.clear();
    joined.append(utf8);
    utf8 = joined;
  }
  const size_t end = SafeEnd(utf8);
  state.heldBack.assign(utf8.substr(end));
  if (end == 0) return;
  const ScopedEngineByteCount counted(&state.engineBytes);
  const lxb_status_t status = lxb_html_parse_chunk_process(
      state.parser.get(), reinterpret_cast<const lxb_char_t*>(utf8.data()), end);
  if (status != LXB_STATUS_OK && !state.cut) state.failed = true;
}

std::shared_ptr<const HtmlTree> HtmlTreeBuilder::Finish() {
  if (state_ == nullptr || state_->tree == nullptr) {
    state_.reset();
    return nullptr;
  }
  State& state = *state_;
  {
    const ScopedEngineByteCount counted(&state.engineBytes);
    if (!state.failed && !state.cut && !state.heldBack.empty()) {
      lxb_html_parse_chunk_process(state.parser.get(),
                                   reinterpret_cast<const lxb_char_t*>(state.heldBack.data()),
                                   state.heldBack.size());
    }
    // A parse that stopped (a budget, a failure) keeps the tree built so far; only a parse that
    // ran to the end is ended, which closes what is open as the standard's end of file does.
    if (!state.failed && !state.cut) lxb_html_parse_chunk_end(state.parser.get());
  }
  lxb_dom_document_t* dom = lxb_dom_interface_document(state.tree->document_.get());
  dom->create_interface = g_createInterface.load(std::memory_order_relaxed);
  dom->user = nullptr;
  std::shared_ptr<HtmlTree> tree = std::move(state.tree);
  tree->cut_ = state.cut;
  // The tree needs nothing of the parser: releasing it now frees its buffers while the caller
  // goes on with the tree.
  long long ignored = 0;
  const ScopedEngineByteCount counted(&ignored);
  state_.reset();
  return tree;
}

std::shared_ptr<const HtmlTree> HtmlTree::Parse(std::string_view utf8) {
  return Parse(utf8, NodeBudget(utf8.size()));
}

std::shared_ptr<const HtmlTree> HtmlTree::Parse(std::string_view utf8, size_t maxNodes) {
  HtmlTreeBuilder builder(maxNodes == 0 ? 1 : maxNodes);
  builder.Feed(utf8);
  return builder.Finish();
}

void HtmlTree::DocumentDestroy::operator()(lxb_html_document_t* document) const {
  lxb_html_document_destroy(document);
}

lxb_dom_node_t* HtmlTree::document() const {
  return document_ == nullptr ? nullptr : lxb_dom_interface_node(document_.get());
}

bool HtmlTree::quirks() const {
  return document_ != nullptr &&
         lxb_dom_interface_document(document_.get())->compat_mode == LXB_DOM_DOCUMENT_CMODE_QUIRKS;
}

HtmlTree::~HtmlTree() = default;

const PageStyles& HtmlTree::Styles() const {
  std::call_once(stylesOnce_, [this] { styles_ = PageStyles::Build(*this); });
  return *styles_;
}
