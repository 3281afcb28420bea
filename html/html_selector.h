#pragma once
// CSS selector matching over a parsed tree, with the selector syntax of Modest's CSS parser.
// Internal to html/.
//
// Matches as the DOM's querySelectorAll does: a node counts when it lies inside `scope`
// (scope itself excluded) and the whole selector holds for it in the complete tree, ancestors
// above the scope included. Results come in document order, each node once. One pass over
// the tree per call, top-down, so the time is linear in the tree whatever its shape.

#include <myhtml/tree.h>

#include <string_view>
#include <vector>

// False, with `found` empty, when the selector does not parse or uses something unsupported
// (the column combinator, or more than 64 compound parts). With firstOnly the search stops at
// the first match.
bool SelectNodes(myhtml_tree_node_t* scope, std::string_view selectorUtf8, bool firstOnly,
                 std::vector<myhtml_tree_node_t*>& found);
