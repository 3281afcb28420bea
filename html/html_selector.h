#pragma once
// CSS selector matching over a parsed tree, for querySelector(All) and `--selector`. Internal
// to html/. The selector syntax is selector_syntax.h's (lexbor's parser, with :lang(), :dir(),
// :scope and the user-action states answered here); matching is css_selector_match.h's.
//
// Matches as the DOM's querySelectorAll does: a node counts when it lies inside `scope`
// (scope itself excluded) and the whole selector holds for it in the complete tree, ancestors
// above the scope included; :scope is the scope element (the root element when the scope is
// the document). Results come in document order, each node once. One pass over the tree per
// call, top-down, so the time is linear in the tree whatever its shape; the work is bounded
// by a budget that grows with the tree and the selector, past which nothing more is found.

#include <lexbor/dom/interfaces/node.h>

#include <cstddef>
#include <string_view>
#include <vector>

// False, with `found` empty, when the selector does not parse (see SelectorParses). With
// firstOnly the search stops at the first match.
bool SelectNodes(lxb_dom_node_t* scope, std::string_view selectorUtf8, bool firstOnly,
                 std::vector<lxb_dom_node_t*>& found);

// Whether the selector list parses as SelectNodes reads it. When it does not, `errorOffset`
// (when given) is the byte offset where the first complex selector that fails begins.
bool SelectorParses(std::string_view selectorUtf8, size_t* errorOffset);
