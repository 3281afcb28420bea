/*
 * Indexes a shared, fixed node set from 1; each access builds a fresh HtmlDocument sharing the
 * set's tree.
 */
#include "html/html_element_list.h"

#include <algorithm>
#include <climits>

#include "html/html_document.h"

void HtmlElementList::Attach(std::shared_ptr<const HtmlNodeSet> nodes) { nodes_ = std::move(nodes); }

HtmlDocument HtmlElementList::Item(int index) const {
  HtmlDocument item;
  if (nodes_ != nullptr && index >= 1 && index <= Length()) {
    item.Attach(HtmlNode{nodes_->tree, nodes_->nodes[static_cast<size_t>(index - 1)]});
  }
  return item;
}

HtmlDocument HtmlElementList::ElementAt(int index) const { return Item(index); }

int HtmlElementList::Length() const {
  if (nodes_ == nullptr) return 0;
  // Capping at INT_MAX keeps the int from overflowing; Item bounds its index by this capped
  // length.
  return static_cast<int>(std::min<size_t>(nodes_->nodes.size(), INT_MAX));
}
