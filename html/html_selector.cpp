#include "html/html_selector.h"

#include <modest/finder/finder.h>
#include <mycss/an_plus_b.h>
#include <mycss/mycss.h>
#include <mycss/selectors/init.h>
#include <mycss/selectors/list.h>

#include <cstdint>
#include <memory>

#include "html/style/css_syntax.h"
#include "html/html_node_access.h"

namespace {

struct MycssDestroy {
  void operator()(mycss_t* mycss) const { mycss_destroy(mycss, true); }
};
struct MycssEntryDestroy {
  void operator()(mycss_entry_t* entry) const { mycss_entry_destroy(entry, true); }
};
struct FinderDestroy {
  void operator()(modest_finder_t* finder) const { modest_finder_destroy(finder, true); }
};
using Mycss = std::unique_ptr<mycss_t, MycssDestroy>;
using MycssEntry = std::unique_ptr<mycss_entry_t, MycssEntryDestroy>;
using Finder = std::unique_ptr<modest_finder_t, FinderDestroy>;

constexpr int kMaxCompounds = 64;

// Modest's selector parser, its list destructor and its finder recurse once per nested
// function (`:not(:not(...`): deeper selectors than this are refused before they reach it.
constexpr int kMaxBracketNesting = 16;

// One complex selector split at its combinators: compound i holds the simple selectors from
// starts[i], and combinators[i] joins compound i - 1 to compound i.
struct ComplexSelector {
  std::vector<mycss_selectors_entry_t*> starts;
  std::vector<mycss_selectors_combinator_t> combinators;
};

bool CompleteChain(const mycss_selectors_entry_t* entry, int depth);

bool CompleteList(const mycss_selectors_list_t* list, int depth) {
  if (list == nullptr || (list->flags & MyCSS_SELECTORS_FLAGS_SELECTOR_BAD) != 0 ||
      list->entries_list_length == 0) {
    return false;
  }
  for (size_t i = 0; i < list->entries_list_length; ++i) {
    const mycss_selectors_entry_t* entry = list->entries_list[i].entry;
    if (entry == nullptr || !CompleteChain(entry, depth + 1)) return false;
  }
  return true;
}

// Modest's parser passes some broken selectors without a mark (`p:not(`, `:not(a,`, `:has(`),
// and its finder then reads their missing parts through null pointers. Every simple selector,
// those inside functions too, must be whole. Functions nest at most kMaxBracketNesting deep
// (checked on the text first), which bounds the recursion.
bool CompleteChain(const mycss_selectors_entry_t* entry, int depth) {
  if (depth > kMaxBracketNesting) return false;
  for (; entry != nullptr; entry = entry->next) {
    if ((entry->flags & MyCSS_SELECTORS_FLAGS_SELECTOR_BAD) != 0) return false;
    switch (entry->type) {
      case MyCSS_SELECTORS_TYPE_ELEMENT:
      case MyCSS_SELECTORS_TYPE_ID:
      case MyCSS_SELECTORS_TYPE_CLASS:
      case MyCSS_SELECTORS_TYPE_ATTRIBUTE:
        if (entry->key == nullptr) return false;
        break;
      case MyCSS_SELECTORS_TYPE_PSEUDO_CLASS_FUNCTION:
        switch (entry->sub_type) {
          case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NOT:
          case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_MATCHES:
          case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_CURRENT:
          case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_HAS:
            if (!CompleteList(static_cast<const mycss_selectors_list_t*>(entry->value), depth)) {
              return false;
            }
            break;
          case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_CONTAINS:
            // Not CSS (browsers reject it), and its matcher reads past what odd arguments give.
            return false;
          case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NTH_CHILD:
          case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NTH_LAST_CHILD:
          case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NTH_OF_TYPE:
          case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NTH_LAST_OF_TYPE:
          case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NTH_COLUMN:
          case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NTH_LAST_COLUMN: {
            const auto* formula = static_cast<const mycss_an_plus_b_entry_t*>(entry->value);
            if (formula == nullptr || formula->is_broken) return false;
            if (formula->of != nullptr && !CompleteList(formula->of, depth)) return false;
            break;
          }
          default:
            if (entry->value == nullptr) return false;
            break;
        }
        break;
      default:
        break;
    }
  }
  return true;
}

bool SplitCompounds(mycss_selectors_entry_t* entry, ComplexSelector& complex) {
  if (!CompleteChain(entry, 0)) return false;
  for (; entry != nullptr; entry = entry->next) {
    // The parser takes a namespace bar without a name ("|", "*|", "div |") for a type selector
    // whose name is missing, without calling it bad; the finder would read that name through
    // a null pointer. Such a selector does not parse.
    if ((entry->type == MyCSS_SELECTORS_TYPE_ELEMENT ||
         entry->type == MyCSS_SELECTORS_TYPE_ATTRIBUTE) &&
        entry->key == nullptr) {
      return false;
    }
    if (complex.starts.empty() || entry->combinator != MyCSS_SELECTORS_COMBINATOR_UNDEF) {
      if (entry->combinator == MyCSS_SELECTORS_COMBINATOR_COLUMN) return false;
      if (complex.starts.size() == kMaxCompounds) return false;
      complex.starts.push_back(entry);
      complex.combinators.push_back(entry->combinator);
    }
  }
  return !complex.starts.empty();
}

bool MatchesSimple(modest_finder_t* finder, myhtml_tree_node_t* node,
                   mycss_selectors_entry_t* simple) {
  mycss_selectors_specificity_t specificity{};
  switch (simple->type) {
    case MyCSS_SELECTORS_TYPE_UNDEF:
      return modest_finder_selector_type_undef(finder, node, simple, &specificity);
    case MyCSS_SELECTORS_TYPE_ELEMENT:
      return modest_finder_selector_type_element(finder, node, simple, &specificity);
    case MyCSS_SELECTORS_TYPE_ID:
      return modest_finder_selector_type_id(finder, node, simple, &specificity);
    case MyCSS_SELECTORS_TYPE_CLASS:
      return modest_finder_selector_type_class(finder, node, simple, &specificity);
    case MyCSS_SELECTORS_TYPE_ATTRIBUTE:
      return modest_finder_selector_type_attribute(finder, node, simple, &specificity);
    case MyCSS_SELECTORS_TYPE_PSEUDO_CLASS_FUNCTION:
      return modest_finder_selector_type_pseudo_class_function(finder, node, simple, &specificity);
    case MyCSS_SELECTORS_TYPE_PSEUDO_CLASS:
      return modest_finder_selector_type_pseudo_class(finder, node, simple, &specificity);
    default:
      return false;  // pseudo-elements are never nodes
  }
}

bool MatchesCompound(modest_finder_t* finder, myhtml_tree_node_t* node,
                     mycss_selectors_entry_t* start) {
  for (mycss_selectors_entry_t* simple = start; simple != nullptr; simple = simple->next) {
    if (simple != start && simple->combinator != MyCSS_SELECTORS_COMBINATOR_UNDEF) break;
    if (!MatchesSimple(finder, node, simple)) return false;
  }
  return true;
}

// What the walk remembers about a parent while visiting its children, per complex selector:
// bit i of a mask stands for "compounds 0..i match, ending at that node".
struct SelectorState {
  uint64_t parent = 0;          // the parent's own mask
  uint64_t ancestors = 0;       // union over the parent and all its ancestors
  uint64_t previousSibling = 0; // the element child visited last
  uint64_t earlierSiblings = 0; // union over all element children visited so far
};

uint64_t MaskFor(modest_finder_t* finder, myhtml_tree_node_t* node, const ComplexSelector& complex,
                 const SelectorState& state) {
  uint64_t mask = 0;
  for (size_t i = 0; i < complex.starts.size(); ++i) {
    bool linked = true;
    if (i > 0) {
      const uint64_t before = uint64_t{1} << (i - 1);
      switch (complex.combinators[i]) {
        case MyCSS_SELECTORS_COMBINATOR_CHILD:
          linked = (state.parent & before) != 0;
          break;
        case MyCSS_SELECTORS_COMBINATOR_NEXT_SIBLING:
          linked = (state.previousSibling & before) != 0;
          break;
        case MyCSS_SELECTORS_COMBINATOR_FOLLOWING_SIBLING:
          linked = (state.earlierSiblings & before) != 0;
          break;
        default:  // descendant
          linked = (state.ancestors & before) != 0;
          break;
      }
    }
    if (linked && MatchesCompound(finder, node, complex.starts[i])) mask |= uint64_t{1} << i;
  }
  return mask;
}

}  // namespace

bool SelectNodes(myhtml_tree_node_t* scope, std::string_view selectorUtf8, bool firstOnly,
                 std::vector<myhtml_tree_node_t*>& found) {
  found.clear();
  if (scope == nullptr || selectorUtf8.empty()) return false;
  const int nesting = SelectorBracketDepth(selectorUtf8);
  if (nesting < 0 || nesting > kMaxBracketNesting) return false;
  Mycss mycss(mycss_create());
  if (mycss == nullptr || mycss_init(mycss.get()) != MyCSS_STATUS_OK) return false;
  MycssEntry entry(mycss_entry_create());
  if (entry == nullptr || mycss_entry_init(mycss.get(), entry.get()) != MyCSS_STATUS_OK) {
    return false;
  }
  Finder finder(modest_finder_create_simple());
  if (finder == nullptr) return false;
  // The list is not destroyed on its own: Modest's list destructor frees a :dir() argument
  // that malloc never gave out. The entry releases the list with all its memory at once.
  mystatus_t status = MyCSS_STATUS_OK;
  const mycss_selectors_list_t* const list =
      mycss_selectors_parse(mycss_entry_selectors(entry.get()), MyENCODING_UTF_8,
                            selectorUtf8.data(), selectorUtf8.size(), &status);
  if (list == nullptr || status != MyCSS_STATUS_OK ||
      (list->flags & MyCSS_SELECTORS_FLAGS_SELECTOR_BAD) != 0 || list->entries_list_length == 0) {
    return false;
  }
  std::vector<ComplexSelector> selectors(list->entries_list_length);
  for (size_t i = 0; i < selectors.size(); ++i) {
    if (!SplitCompounds(list->entries_list[i].entry, selectors[i])) return false;
  }

  // Top-down over the whole tree: a node's state needs its ancestors and earlier siblings,
  // which may lie outside the scope. One frame of states per open parent.
  const size_t count = selectors.size();
  std::vector<SelectorState> frames(count);  // the document's frame
  std::vector<uint64_t> masks(count);
  myhtml_tree_node_t* const document = scope->tree->document;
  bool insideScope = scope == document;
  int depth = 0;
  myhtml_tree_node_t* node = document->child;
  while (node != nullptr) {
    bool descend = false;
    if (IsElement(node)) {
      SelectorState* states = &frames[depth * count];
      bool matches = false;
      for (size_t i = 0; i < count; ++i) {
        masks[i] = MaskFor(finder.get(), node, selectors[i], states[i]);
        if (masks[i] & (uint64_t{1} << (selectors[i].starts.size() - 1))) matches = true;
      }
      if (matches && insideScope) {
        found.push_back(node);
        if (firstOnly) return true;
      }
      for (size_t i = 0; i < count; ++i) {
        states[i].previousSibling = masks[i];
        states[i].earlierSiblings |= masks[i];
      }
      if (node->child != nullptr) {
        frames.resize((depth + 2) * count);
        states = &frames[depth * count];
        SelectorState* childStates = &frames[(depth + 1) * count];
        for (size_t i = 0; i < count; ++i) {
          childStates[i] = SelectorState{masks[i], states[i].ancestors | masks[i], 0, 0};
        }
        descend = true;
      }
    }
    if (node == scope) {
      // Only the scope's subtree can hold results: done when it has no children to visit.
      if (!descend) return true;
      insideScope = true;
    }
    if (descend) {
      node = node->child;
      ++depth;
      continue;
    }
    // Climb to the next sibling, leaving finished parents behind.
    while (node->next == nullptr) {
      node = node->parent;
      --depth;
      // Back at the scope (or the top): its subtree is done.
      if (node == nullptr || node == scope || node == document || depth < 0) return true;
    }
    node = node->next;
  }
  return true;
}
