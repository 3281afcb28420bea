#pragma once
// OpenElementWindow: keeps the tree builder's stack of open elements short on deeply nested
// pages without changing which element an end tag closes. Internal to html/ (HtmlTreeBuilder).

#include <lexbor/html/token.h>
#include <lexbor/html/tree.h>

class OpenElementWindow {
 public:
  explicit OpenElementWindow(lxb_html_tree_t* tree) : tree_(tree) {}

  // Before each token reaches the tree builder.
  void BeforeToken(lxb_html_token_t* token);
  // After the tree builder has handled a token.
  void AfterToken();

 private:
  lxb_html_tree_t* tree_;
};
