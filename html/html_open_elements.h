#pragma once
// OpenElementWindow: keeps the tree builder's stack of open elements short on deeply nested
// pages without changing which element an end tag closes. Internal to html/ (HtmlTreeBuilder).
//
// The tree builder scans its stack of open elements for nearly every tag (a <p> in button
// scope before every block, the element an end tag closes, the table a foster-parented node
// goes before, the node the adoption agency moves), which makes deep nesting quadratic
// (100,000 nested <div> would cost 10^10 steps). Once the part of the stack above a fixed
// floor outgrows kWindowMax, its oldest elements are set aside in a hidden list that stands, in
// stack order, between the floor and the newest elements (the window) that the builder still
// sees. Elements are brought back as end tags empty the window, so well-nested pages get
// exactly the tree of an unbounded stack. An end tag whose element lies hidden behind the
// window is carried out here by the tree builder's own rules (scope, special elements) and the
// builder is handed a token it ignores; a start tag that closes a <p>, <li>, <dd>, <dt> or
// <button> hidden there (or at the very bottom of the window) closes it here first. Hidden
// formatting elements and the markers of hidden cells leave the list of active formatting
// elements, which the builder also scans. Elements that steer the insertion mode or the
// tokenizer (templates, selects, raw text, foreign integration points) are never hidden.
//
// Where the tree can differ from an unbounded stack's, only behind the window: an end tag for
// a hidden formatting element closes it as any other end tag would (the adoption agency's
// restructuring around a block above it is skipped), a hidden formatting element is not
// reopened after the paragraph that held it closes, a <nobr> or <a> start tag does not see one
// hidden, and a table whose own cell lies more than kWindowMin elements below it is not found
// from there.

#include <lexbor/html/token.h>
#include <lexbor/html/tree.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class OpenElementWindow {
 public:
  // Stack entries below kFloor are never hidden: the page's outer structure stays in view.
  static constexpr size_t kFloor = 64;
  // The window is cut back to kWindowKept once it outgrows kWindowMax, and refilled to
  // kWindowKept once it shrinks below kWindowMin: each element moves in batches, so the
  // bookkeeping stays linear, and the builder's scans never pass kFloor + kWindowMax entries.
  static constexpr size_t kWindowMax = 256;
  static constexpr size_t kWindowKept = 128;
  static constexpr size_t kWindowMin = 64;

  // Also stops the builder and its tokenizer recording parse errors (see the constructor).
  explicit OpenElementWindow(lxb_html_tree_t* tree);

  // Before each token reaches the tree builder (which may get an altered token).
  void BeforeToken(lxb_html_token_t* token);
  // After the tree builder has handled a token: hides or brings back elements.
  void AfterToken();

  // For tests only: windows made on this thread while one of these lives do nothing, so the
  // builder keeps its whole stack (and its quadratic scans) as released.
  class UnboundedForTesting {
   public:
    UnboundedForTesting();
    ~UnboundedForTesting();
    UnboundedForTesting(const UnboundedForTesting&) = delete;
    UnboundedForTesting& operator=(const UnboundedForTesting&) = delete;

   private:
    bool before_;
  };

 private:
  // Kinds of element the builder's searches stop at or look for, tracked per hidden element.
  enum Kind : uint8_t {
    kScope,           // ends "in scope"
    kButtonScope,     // ends "in button scope"
    kListItemScope,   // ends "in list item scope"
    kSpecial,         // ends the search of "any other end tag"
    kListItemStop,    // ends the search of a <li>, <dd> or <dt> start tag
    kHeading,         // h1 to h6
    kDefinition,      // dd, dt
    kKindCount
  };
  struct Hidden {
    lxb_dom_node_t* node;
    int previousSameTag;  // index of the next older hidden element with the same tag, or -1
    int previous[kKindCount];
    uint8_t kinds;  // bit per Kind
  };
  // What a search for an element, done the builder's way over the window and then over the
  // hidden elements, finds.
  enum class Found { kInWindow, kAtFloor, kHiddenClosed, kHiddenBlocked, kNotFound };

  void HandleEndTag(lxb_html_token_t* token);
  void HandleStartTag(lxb_html_token_t* token);
  template <typename Matches>
  Found CloseThrough(Matches matches, unsigned stopCategories, bool listItemStops,
                     int hiddenMatch, int hiddenStop);
  void CloseWindow();
  void Hide(lxb_dom_node_t* node);
  void PopHidden();
  void TruncateHidden(size_t size);
  void Refill();
  void Clear();
  int TopmostWithTag(lxb_tag_id_t tagId) const;
  void ForgetFormatting(lxb_dom_node_t* node);
  void ForgetMarkers(size_t from, size_t to);

  lxb_html_tree_t* tree_;
  bool enabled_;
  std::vector<Hidden> hidden_;                            // oldest first
  std::unordered_map<lxb_tag_id_t, int> topmostWithTag_;  // HTML elements by tag
  int topmost_[kKindCount];
  size_t floor_ = 0;                  // stack index the hidden elements stand below
  lxb_dom_node_t* anchor_ = nullptr;  // the stack entry just below them
  lxb_dom_node_t* standIn_ = nullptr;  // in the anchor's place while a token is handled
  size_t nextAttempt_ = 0;  // stack length at which to look again for elements to hide
};
