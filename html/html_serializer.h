#pragma once
// Markup of parsed nodes as the HTML standard's fragment serialisation writes it, in UTF-8.
// Iterative: any depth of nesting is safe. Internal to html/.

#include "html/html_node_access.h"

#include <string>

// The markup of the node's children (innerHTML); empty for nodes without children.
std::string SerializeChildren(lxb_dom_node_t* node);
// The markup of the node itself with its children (outerHTML).
std::string SerializeNode(lxb_dom_node_t* node);
