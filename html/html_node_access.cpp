#include "html/html_node_access.h"

std::string_view LocalNameOf(const myhtml_tree_node_t* node) {
  size_t length = 0;
  const char* name = myhtml_tag_name_by_id(node->tree, node->tag_id, &length);
  return name == nullptr ? std::string_view() : std::string_view(name, length);
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string_view AttributeName(myhtml_tree_attr_t* attribute) {
  size_t length = 0;
  const char* name = myhtml_attribute_key(attribute, &length);
  return name == nullptr ? std::string_view() : std::string_view(name, length);
}

std::string_view AttributeValue(myhtml_tree_attr_t* attribute) {
  size_t length = 0;
  const char* value = myhtml_attribute_value(attribute, &length);
  return value == nullptr ? std::string_view() : std::string_view(value, length);
}

namespace {

// Stored HTML attribute names are lower case already; only the sought name needs folding.
bool EqualsFoldingSought(std::string_view stored, std::string_view sought) {
  if (stored.size() != sought.size()) return false;
  for (size_t i = 0; i < stored.size(); ++i) {
    char c = sought[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (stored[i] != c) return false;
  }
  return true;
}

}  // namespace

myhtml_tree_attr_t* FindAttribute(const myhtml_tree_node_t* node, std::string_view name) {
  if (!IsElement(node) || name.empty()) return nullptr;
  const bool foldCase = node->ns == MyHTML_NAMESPACE_HTML;
  for (myhtml_tree_attr_t* attribute =
           myhtml_node_attribute_first(const_cast<myhtml_tree_node_t*>(node));
       attribute != nullptr; attribute = myhtml_attribute_next(attribute)) {
    const std::string_view stored = AttributeName(attribute);
    if (foldCase ? EqualsFoldingSought(stored, name) : stored == name) return attribute;
  }
  return nullptr;
}

std::string_view AttributeValueOf(const myhtml_tree_node_t* node, std::string_view name) {
  myhtml_tree_attr_t* attribute = FindAttribute(node, name);
  return attribute == nullptr ? std::string_view() : AttributeValue(attribute);
}

std::string_view CharacterDataOf(const myhtml_tree_node_t* node) {
  if (node->tag_id != MyHTML_TAG__TEXT && node->tag_id != MyHTML_TAG__COMMENT) return {};
  size_t length = 0;
  const char* text = myhtml_node_text(const_cast<myhtml_tree_node_t*>(node), &length);
  return text == nullptr ? std::string_view() : std::string_view(text, length);
}
