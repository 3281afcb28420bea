#pragma once
// Small read-only questions about parsed nodes, shared by the operations of this folder and its
// style and render rooms. Internal to html/: callers outside use HtmlDocument.
//
// Nodes are lexbor's DOM nodes, read through their links (parent, first_child, next...) and
// these helpers; nothing here changes a tree.

#include <lexbor/dom/interfaces/attr.h>
#include <lexbor/dom/interfaces/character_data.h>
#include <lexbor/dom/interfaces/element.h>
#include <lexbor/dom/interfaces/node.h>
#include <lexbor/html/interfaces/template_element.h>
#include <lexbor/ns/const.h>
#include <lexbor/tag/const.h>

#include <string>
#include <string_view>

// DOM node types.
inline constexpr int kElementNode = 1;
inline constexpr int kTextNode = 3;
inline constexpr int kCommentNode = 8;
inline constexpr int kDocumentNode = 9;
inline constexpr int kDocumentTypeNode = 10;

inline int NodeTypeOf(const lxb_dom_node_t* node) {
  switch (node->type) {
    case LXB_DOM_NODE_TYPE_ELEMENT:
      return kElementNode;
    case LXB_DOM_NODE_TYPE_TEXT:
    case LXB_DOM_NODE_TYPE_CDATA_SECTION:
      return kTextNode;
    case LXB_DOM_NODE_TYPE_COMMENT:
      return kCommentNode;
    case LXB_DOM_NODE_TYPE_DOCUMENT:
      return kDocumentNode;
    case LXB_DOM_NODE_TYPE_DOCUMENT_TYPE:
      return kDocumentTypeNode;
    default:
      return 0;
  }
}
inline bool IsElement(const lxb_dom_node_t* node) { return node->type == LXB_DOM_NODE_TYPE_ELEMENT; }
inline bool IsText(const lxb_dom_node_t* node) { return node->type == LXB_DOM_NODE_TYPE_TEXT; }

// The element's tag (lexbor's tag id: LXB_TAG_DIV...; names it does not know get ids of their
// own per document) and namespace (LXB_NS_HTML, LXB_NS_SVG, LXB_NS_MATH...).
inline lxb_tag_id_t TagOf(const lxb_dom_node_t* node) { return node->local_name; }
inline lxb_ns_id_t NamespaceOf(const lxb_dom_node_t* node) { return node->ns; }

// An HTML-namespace element with the given tag.
inline bool IsHtmlTag(const lxb_dom_node_t* node, lxb_tag_id_t tag) {
  return node->local_name == tag && node->ns == LXB_NS_HTML &&
         node->type == LXB_DOM_NODE_TYPE_ELEMENT;
}

// The local name as the parser stored it: lower case for HTML, SVG's mixed case kept
// ("foreignObject").
std::string_view LocalNameOf(const lxb_dom_node_t* node);

// The attribute of an element by name (ASCII upper case folded for HTML elements, whose
// attribute names the parser stored in lower case); null when absent or not an element.
lxb_dom_attr_t* FindAttribute(const lxb_dom_node_t* node, std::string_view name);
inline lxb_dom_attr_t* FirstAttribute(const lxb_dom_node_t* node) {
  return IsElement(node) ? lxb_dom_interface_element(node)->first_attr : nullptr;
}
inline lxb_dom_attr_t* NextAttribute(const lxb_dom_attr_t* attribute) { return attribute->next; }
// The attribute's name as written for SVG and MathML adjustments (lower case for HTML).
std::string_view AttributeName(const lxb_dom_attr_t* attribute);
std::string_view AttributeValue(const lxb_dom_attr_t* attribute);
// The value of the named attribute, empty when absent.
std::string_view AttributeValueOf(const lxb_dom_node_t* node, std::string_view name);

// The character data of a text or comment node (empty for others).
std::string_view CharacterDataOf(const lxb_dom_node_t* node);

// The contents of a <template> (a fragment outside the tree), null for other nodes.
inline lxb_dom_node_t* TemplateContentOf(const lxb_dom_node_t* node) {
  if (!IsHtmlTag(node, LXB_TAG_TEMPLATE)) return nullptr;
  auto* element = reinterpret_cast<const lxb_html_template_element_t*>(node);
  return element->content == nullptr ? nullptr : lxb_dom_interface_node(element->content);
}

// As NextInSubtree below, skipping the children of `node`.
inline lxb_dom_node_t* NextSkippingChildren(lxb_dom_node_t* node, const lxb_dom_node_t* root) {
  while (node != nullptr && node != root) {
    if (node->next != nullptr) return node->next;
    node = node->parent;
  }
  return nullptr;
}

// The node after `node` in document order inside the subtree of `root` (root excluded),
// or null when the subtree is done. Walks by links only: no recursion, no stack, so any
// depth is safe. Template contents are not children, so they are never reached.
inline lxb_dom_node_t* NextInSubtree(lxb_dom_node_t* node, const lxb_dom_node_t* root) {
  if (node->first_child != nullptr) return node->first_child;
  return NextSkippingChildren(node, root);
}

std::string AsciiLower(std::string_view text);
inline bool IsAsciiWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
