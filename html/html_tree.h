#pragma once
// HtmlTree: one parsed HTML page, owned by the parser objects that built it. Trees are
// never changed after parsing, so any number of node references may share one.
//
// HtmlNode: a reference to one node (document, element, text, comment or doctype) together
// with shared ownership of its tree, so the node stays valid however long the holder keeps it.
// HtmlNodeSet: a fixed list of nodes of one tree, in document order.
//
// Parsing is linear however deep the page nests (see html_open_elements.h): the tree is the
// one the HTML Standard's tree builder gives, end tags close what they opened, and every walk
// over the tree in this folder is iterative, so its depth costs nothing.
//
// Memory is bounded by a node budget: a page of millions of empty elements would otherwise
// take far more memory than its bytes (some 200 bytes per node). Parsing stops at the budget;
// the tree then holds the page up to there and cut() says so.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

struct myhtml;
struct myhtml_tree;
struct myhtml_tree_node;
class PageStyles;

class HtmlTree {
 public:
  // The most nodes any page gets, whatever its size: about 400 MB of tree.
  static constexpr size_t kMaxNodes = 2'000'000;

  // The node budget of a page of `utf8Bytes`: one node per byte and a little more (markup
  // needs bytes for its nodes; only hostile pages make more), within kMaxNodes.
  static size_t NodeBudget(size_t utf8Bytes);

  // Parses a whole page given as UTF-8 (the parser's own handling of broken markup applies:
  // any bytes give some tree; a NUL byte is input like any other, dropped from text and made
  // U+FFFD in comments and attribute values, as browsers do), within NodeBudget(utf8.size())
  // or the budget given. Null only when the parser cannot be set up.
  static std::shared_ptr<const HtmlTree> Parse(std::string_view utf8);
  static std::shared_ptr<const HtmlTree> Parse(std::string_view utf8, size_t maxNodes);

  // Parsing stopped at the node budget: the tree holds only the start of the page.
  bool cut() const { return cut_; }

  myhtml_tree* tree() const { return tree_.get(); }
  // The document node, root of everything else.
  myhtml_tree_node* document() const;

  // The page's own style sheets, read once on first use (any thread).
  const PageStyles& Styles() const;

  ~HtmlTree();

 private:
  struct ParserDestroy {
    void operator()(myhtml* parser) const;
  };
  struct TreeDestroy {
    void operator()(myhtml_tree* tree) const;
  };
  HtmlTree() = default;
  // Declared in this order so the tree, which refers to its parser, is destroyed first.
  std::unique_ptr<myhtml, ParserDestroy> parser_;
  std::unique_ptr<myhtml_tree, TreeDestroy> tree_;
  mutable std::once_flag stylesOnce_;
  mutable std::unique_ptr<const PageStyles> styles_;
  bool cut_ = false;
};

struct HtmlNode {
  std::shared_ptr<const HtmlTree> tree;
  myhtml_tree_node* node = nullptr;
};

struct HtmlNodeSet {
  std::shared_ptr<const HtmlTree> tree;
  std::vector<myhtml_tree_node*> nodes;
};
