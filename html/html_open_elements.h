#pragma once
// OpenElementWindow: keeps the parser's stack of open elements short on deeply nested pages
// without changing which element an end tag closes. Internal to html/ (HtmlTree::Parse).
//
// The tree builder scans its stack of open elements for nearly every tag, which makes deep
// nesting quadratic (100,000 nested <div> would cost 10^10 steps). Once the part of the stack
// above a fixed floor outgrows kWindowMax, its oldest elements are set aside in a hidden list
// that stands, in stack order, between the floor and the newest elements (the window) that the
// parser still sees. Elements are brought back as end tags empty the window, so well-nested
// pages get exactly the tree of an unbounded stack. An end tag whose element lies hidden behind
// the window is carried out here by the tree builder's own rules (scope, special elements) and
// the parser is handed a token it ignores; a start tag that closes a paragraph hidden there
// closes it here first. Elements that steer the parser's insertion mode or tokenizer
// (templates, selects, raw text, foreign integration points) are never hidden.
//
// Where the tree can differ from an unbounded stack's, only behind the window: an end tag for
// a hidden formatting element only closes it (the standard's restructuring is skipped), a
// hidden formatting element is not reopened after the paragraph that held it closes, and a
// table whose own cell lies more than kWindowMin elements below it is not found from there.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct myhtml_tree;
struct myhtml_tree_node;
struct myhtml_token_node;

class OpenElementWindow {
 public:
  // Stack entries below kFloor are never hidden: the page's outer structure stays in view.
  static constexpr size_t kFloor = 64;
  // The window is cut back to kWindowKept once it outgrows kWindowMax, and refilled to
  // kWindowKept once it shrinks below kWindowMin: each element moves in batches, so the
  // bookkeeping stays linear, and the parser's scans never pass kFloor + kWindowMax entries.
  static constexpr size_t kWindowMax = 256;
  static constexpr size_t kWindowKept = 128;
  static constexpr size_t kWindowMin = 64;

  explicit OpenElementWindow(myhtml_tree* tree) : tree_(tree) {}

  // Before each token reaches the tree builder.
  void BeforeToken(myhtml_token_node* token);
  // After the tree builder has handled a token: hides or brings back elements.
  void AfterToken();

 private:
  enum Group : uint8_t { kNoGroup, kButtonGroup, kListGroup, kHeadingGroup, kGroupCount };
  struct Hidden {
    myhtml_tree_node* node;
    int previousSameTag;  // index of the next older hidden element with the same tag, or -1
    int previousSpecial;
    int previousInGroup;
    bool special;
    Group group;
  };

  void HandleEndTag(myhtml_token_node* token);
  void CloseHiddenParagraph();
  void Hide(myhtml_tree_node* node);
  void PopHidden();
  void TruncateHidden(size_t size);
  void Refill();
  void Clear();
  int TopmostWithTag(unsigned tagId) const;

  myhtml_tree* tree_;
  std::vector<Hidden> hidden_;                   // oldest first
  std::unordered_map<unsigned, int> topmostWithTag_;  // HTML elements by tag
  int topmostSpecial_ = -1;
  int topmostInGroup_[kGroupCount] = {-1, -1, -1, -1};
  size_t floor_ = 0;                    // stack index the hidden elements stand below
  myhtml_tree_node* anchor_ = nullptr;  // the stack entry just below them
  size_t nextAttempt_ = 0;  // stack length at which to look again for elements to hide
};
