#pragma once
// Small read-only questions about parsed nodes, shared by the operations of this folder.
// Internal to html/: callers outside use HtmlDocument.

#include <myhtml/myhtml.h>
#include <myhtml/tree.h>

#include <string>
#include <string_view>

// DOM node types.
inline constexpr int kElementNode = 1;
inline constexpr int kTextNode = 3;
inline constexpr int kCommentNode = 8;
inline constexpr int kDocumentNode = 9;
inline constexpr int kDocumentTypeNode = 10;

inline int NodeTypeOf(const myhtml_tree_node_t* node) {
  switch (node->tag_id) {
    case MyHTML_TAG__TEXT:
      return kTextNode;
    case MyHTML_TAG__COMMENT:
      return kCommentNode;
    case MyHTML_TAG__DOCTYPE:
      return kDocumentTypeNode;
    case MyHTML_TAG__UNDEF:
      // The document node has no tag; so might an element the parser could not name.
      return node->tree != nullptr && node == node->tree->document ? kDocumentNode : kElementNode;
    default:
      return kElementNode;
  }
}
inline bool IsElement(const myhtml_tree_node_t* node) { return NodeTypeOf(node) == kElementNode; }

// An HTML-namespace element with the given tag.
inline bool IsHtmlTag(const myhtml_tree_node_t* node, myhtml_tag_id_t tag) {
  return node->tag_id == tag && node->ns == MyHTML_NAMESPACE_HTML && IsElement(node);
}

// The local name as the parser stored it: lower case for HTML, SVG's mixed case kept.
std::string_view LocalNameOf(const myhtml_tree_node_t* node);

// The attribute of an element by name (ASCII upper case folded for HTML elements, whose
// attribute names the parser stored in lower case); null when absent or not an element.
myhtml_tree_attr_t* FindAttribute(const myhtml_tree_node_t* node, std::string_view name);
std::string_view AttributeName(myhtml_tree_attr_t* attribute);
std::string_view AttributeValue(myhtml_tree_attr_t* attribute);
// The value of the named attribute, empty when absent.
std::string_view AttributeValueOf(const myhtml_tree_node_t* node, std::string_view name);

// The character data of a text or comment node (empty for others).
std::string_view CharacterDataOf(const myhtml_tree_node_t* node);

// As NextInSubtree below, skipping the children of `node`.
inline myhtml_tree_node_t* NextSkippingChildren(myhtml_tree_node_t* node,
                                                const myhtml_tree_node_t* root) {
  while (node != nullptr && node != root) {
    if (node->next != nullptr) return node->next;
    node = node->parent;
  }
  return nullptr;
}

// The node after `node` in document order inside the subtree of `root` (root excluded),
// or null when the subtree is done. Walks by links only: no recursion, no stack, so any
// depth is safe.
inline myhtml_tree_node_t* NextInSubtree(myhtml_tree_node_t* node, const myhtml_tree_node_t* root) {
  if (node->child != nullptr) return node->child;
  return NextSkippingChildren(node, root);
}

std::string AsciiLower(std::string_view text);
inline bool IsAsciiWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
