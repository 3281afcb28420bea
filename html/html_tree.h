#pragma once
// HtmlTree: one parsed HTML page, owned with the lexbor document that holds it. Trees are never
// changed after parsing, so any number of node references may share one.
//
// HtmlNode: a reference to one node (document, element, text, comment or doctype) together
// with shared ownership of its tree, so the node stays valid however long the holder keeps it.
// HtmlNodeSet: a fixed list of nodes of one tree, in document order.
//
// HtmlTreeBuilder: parses a page given in pieces as they arrive (from a transfer's write
// callback), so that the tree is all but done when the last byte is in. Any split of the bytes
// gives the tree of the whole page given at once.
//
// Pages are parsed with the scripting flag on, as a browser with scripts enabled does:
// <noscript> content is raw text, never elements.
//
// Parsing is linear however deep the page nests (see html_open_elements.h): the tree is the
// one the HTML Standard's tree builder gives, end tags close what they opened, and every walk
// over the tree in this folder is iterative, so its depth costs nothing.
//
// Memory is bounded by two budgets, whichever ends first: nodes (a page of millions of empty
// elements would otherwise take far more memory than its bytes) and the bytes the engine holds
// for the tree (attributes, text and names included). Parsing stops at a budget; the tree then
// holds the page up to there and cut() says so.

#include <lexbor/dom/interfaces/document.h>
#include <lexbor/html/interfaces/document.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

class PageStyles;

class HtmlTree {
 public:
  // The most nodes any page gets, whatever its size.
  static constexpr size_t kMaxNodes = 2'000'000;
  // The most bytes the engine may hold for one tree, whatever the page's size.
  static constexpr size_t kMaxTreeBytes = size_t{640} << 20;

  // The node budget of a page of `utf8Bytes`: one node per byte and a little more (markup
  // needs bytes for its nodes; only hostile pages make more), within kMaxNodes.
  static size_t NodeBudget(size_t utf8Bytes);
  // The byte budget of a page of `utf8Bytes`: a fixed multiple of the page and a constant
  // (what markup-dense pages take and some room), within kMaxTreeBytes.
  static size_t TreeByteBudget(size_t utf8Bytes);

  // Parses a whole page given as UTF-8 (the parser's own handling of broken markup applies:
  // any bytes give some tree; a NUL byte is input like any other), within NodeBudget(utf8.size())
  // or the node budget given. Null only when the parser cannot be set up.
  static std::shared_ptr<const HtmlTree> Parse(std::string_view utf8);
  static std::shared_ptr<const HtmlTree> Parse(std::string_view utf8, size_t maxNodes);

  // Parsing stopped at a budget: the tree holds only the start of the page.
  bool cut() const { return cut_; }

  lxb_html_document_t* htmlDocument() const { return document_.get(); }
  // The document node, root of everything else.
  lxb_dom_node_t* document() const;
  // The document is in quirks mode (no or an old doctype): class and id selectors then match
  // ASCII case-insensitively.
  bool quirks() const;

  // The page's own style sheets, read once on first use (any thread).
  const PageStyles& Styles() const;

  ~HtmlTree();

 private:
  friend class HtmlTreeBuilder;
  struct DocumentDestroy {
    void operator()(lxb_html_document_t* document) const;
  };
  HtmlTree() = default;
  std::unique_ptr<lxb_html_document_t, DocumentDestroy> document_;
  mutable std::once_flag stylesOnce_;
  mutable std::unique_ptr<const PageStyles> styles_;
  bool cut_ = false;
};

class HtmlTreeBuilder {
 public:
  // `maxNodes`: the node budget, applied as NodeBudget of the bytes fed so far (so a page cut
  // into pieces is held to the budget of the whole); `maxTreeBytes` likewise for
  // TreeByteBudget. Zero keeps the default of each.
  explicit HtmlTreeBuilder(size_t maxNodes = 0, size_t maxTreeBytes = 0);
  ~HtmlTreeBuilder();
  HtmlTreeBuilder(const HtmlTreeBuilder&) = delete;
  HtmlTreeBuilder& operator=(const HtmlTreeBuilder&) = delete;

  // Parses the next piece of the page (UTF-8; a piece may end inside a character or a tag).
  // Does nothing once a budget has cut the page or the parser has failed.
  void Feed(std::string_view utf8);
  // Ends the page and hands the tree over; null only when the parser could not be set up.
  // The builder holds nothing afterwards.
  std::shared_ptr<const HtmlTree> Finish();

  // Bytes fed so far.
  size_t bytesFed() const;

 // The parser's state; public only for the engine's callbacks in html_tree.cpp.
  struct State;

 private:
  std::unique_ptr<State> state_;
};

struct HtmlNode {
  std::shared_ptr<const HtmlTree> tree;
  lxb_dom_node_t* node = nullptr;
};

struct HtmlNodeSet {
  std::shared_ptr<const HtmlTree> tree;
  std::vector<lxb_dom_node_t*> nodes;
};
