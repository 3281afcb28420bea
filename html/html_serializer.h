#pragma once
// Markup of parsed nodes as the HTML standard's fragment serialisation writes it, in UTF-8.
// Iterative: any depth of nesting is safe. Internal to html/.

#include <myhtml/tree.h>

#include <string>

// The markup of the node's children (innerHTML); empty for nodes without children.
std::string SerializeChildren(myhtml_tree_node_t* node);
// The markup of the node itself with its children (outerHTML).
std::string SerializeNode(myhtml_tree_node_t* node);
