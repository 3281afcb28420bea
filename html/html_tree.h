#pragma once
// HtmlTree: one parsed HTML page, owned by the parser objects that built it. Trees are
// never changed after parsing, so any number of node references may share one.
//
// HtmlNode: a reference to one node (document, element, text, comment or doctype) together
// with shared ownership of its tree, so the node stays valid however long the holder keeps it.
// HtmlNodeSet: a fixed list of nodes of one tree, in document order.
//
// The parser scans its stack of open elements for nearly every tag, which makes deeply nested
// pages quadratic (50,000 nested <div> took 3 s). Parsing therefore keeps at most
// kMaxOpenElements on that stack: beyond it, the parser forgets an element below the newest
// ones (see html_tree.cpp). The tree itself keeps its full depth, and every walk over it in
// this folder is iterative.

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
  static constexpr int kMaxOpenElements = 512;

  // Parses a whole page given as UTF-8 (the parser's own handling of broken markup applies:
  // any bytes give some tree). Null only when the parser cannot be set up.
  static std::shared_ptr<const HtmlTree> Parse(std::string_view utf8);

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
};

struct HtmlNode {
  std::shared_ptr<const HtmlTree> tree;
  myhtml_tree_node* node = nullptr;
};

struct HtmlNodeSet {
  std::shared_ptr<const HtmlTree> tree;
  std::vector<myhtml_tree_node*> nodes;
};
