#include "html/css_style.h"

namespace {

// Placeholder until the style sheets are read: no author declarations at all.
class NoStyles final : public PageStyles {};

}  // namespace

std::unique_ptr<const PageStyles> PageStyles::Build(myhtml_tree_t* /*tree*/) {
  return std::make_unique<NoStyles>();
}

const CascadedStyle* PageStyles::Find(const myhtml_tree_node_t* /*element*/) const { return nullptr; }
