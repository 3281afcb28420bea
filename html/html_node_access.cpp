/*
 * Implements the node questions declared in the header by reading lexbor's stored names,
 * attributes and character data. Every result is a view into the parser's own memory, so it stays
 * valid only while the tree does. A missing name or value reads as empty.
 */
#include "html/html_node_access.h"

namespace {

// Null data gives an empty view rather than a dereference, so an unnamed node or a value-less
// attribute reads as empty.
std::string_view View(const lxb_char_t* data, size_t length) {
  return data == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), length);
}

// Stored HTML attribute names are lower case already; only the sought name needs folding.
bool EqualsFoldingSought(std::string_view stored, std::string_view sought) {
  // Unequal lengths can never match, so the per-character fold is skipped.
  if (stored.size() != sought.size()) return false;
  for (size_t i = 0; i < stored.size(); ++i) {
    char c = sought[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (stored[i] != c) return false;
  }
  return true;
}

}  // namespace

std::string_view LocalNameOf(const lxb_dom_node_t* node) {
  size_t length = 0;
  if (IsElement(node)) {
    // The qualified name keeps SVG's adjusted case; HTML names are stored lower case.
    const auto* element = lxb_dom_interface_element(node);
    const lxb_char_t* name = lxb_dom_element_qualified_name(element, &length);
    std::string_view view = View(name, length);
    // Only the part after the first colon is kept: "foo:bar" gives "bar".
    const size_t colon = view.find(':');
    return colon == std::string_view::npos ? view : view.substr(colon + 1);
  }
  // The length is set by the call: read it after.
  const lxb_char_t* name = lxb_dom_node_name(const_cast<lxb_dom_node_t*>(node), &length);
  return View(name, length);
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string_view AttributeName(const lxb_dom_attr_t* attribute) {
  size_t length = 0;
  const lxb_char_t* name = lxb_dom_attr_qualified_name(attribute, &length);
  return View(name, length);
}

std::string_view AttributeValue(const lxb_dom_attr_t* attribute) {
  if (attribute->value == nullptr) return {};
  return View(attribute->value->data, attribute->value->length);
}

lxb_dom_attr_t* FindAttribute(const lxb_dom_node_t* node, std::string_view name) {
  if (!IsElement(node) || name.empty()) return nullptr;
  // Folding applies to HTML elements only. Other namespaces compare exactly, so on an SVG element
  // "viewbox" does not find a stored "viewBox".
  const bool foldCase = node->ns == LXB_NS_HTML;
  for (lxb_dom_attr_t* attribute = FirstAttribute(node); attribute != nullptr;
       attribute = attribute->next) {
    const std::string_view stored = AttributeName(attribute);
    if (foldCase ? EqualsFoldingSought(stored, name) : stored == name) return attribute;
  }
  return nullptr;
}

// An absent attribute and an attribute with an empty value both give an empty view; use
// FindAttribute to tell them apart.
std::string_view AttributeValueOf(const lxb_dom_node_t* node, std::string_view name) {
  lxb_dom_attr_t* attribute = FindAttribute(node, name);
  return attribute == nullptr ? std::string_view() : AttributeValue(attribute);
}

std::string_view CharacterDataOf(const lxb_dom_node_t* node) {
  // CDATA sections also yield their data, alongside text and comments.
  if (node->type != LXB_DOM_NODE_TYPE_TEXT && node->type != LXB_DOM_NODE_TYPE_COMMENT &&
      node->type != LXB_DOM_NODE_TYPE_CDATA_SECTION) {
    return {};
  }
  const auto* data = lxb_dom_interface_character_data(node);
  return View(data->data.data, data->data.length);
}
