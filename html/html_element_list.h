#pragma once
// HtmlElementList: a fixed list of nodes of one parsed page, as a set operation of
// HtmlDocument returns it (GetElementsByTagName, ChildNodes, QuerySelectorAll...). Members
// count from 1. The list shares ownership of the page, so its nodes stay valid as long as the
// list or any node taken from it lives, whatever happens to the document they came from.
// A copy shares the same list.
//
// Everything fails quietly: a list holding nothing has Length 0, and an index outside
// 1..Length (0 and negatives included) gives an HtmlDocument holding nothing.

#include <memory>

#include "html/html_tree.h"

class HtmlDocument;

class HtmlElementList {
 public:
  HtmlElementList() = default;

  // Holds `nodes` from now on (null: holds nothing), letting go of the previous list.
  void Attach(std::shared_ptr<const HtmlNodeSet> nodes);

  // The member at 1-based `index`, as a new HtmlDocument holding that node.
  HtmlDocument Item(int index = 1) const;
  // The same as Item.
  HtmlDocument ElementAt(int index = 1) const;
  // The number of members; 0 for a list holding nothing.
  int Length() const;

 private:
  std::shared_ptr<const HtmlNodeSet> nodes_;
};
