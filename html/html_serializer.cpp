#include "html/html_serializer.h"

#include "html/html_node_access.h"

namespace {

bool IsVoidElement(const myhtml_tree_node_t* node) {
  if (node->ns != MyHTML_NAMESPACE_HTML) return false;
  switch (node->tag_id) {
    case MyHTML_TAG_AREA:
    case MyHTML_TAG_BASE:
    case MyHTML_TAG_BASEFONT:
    case MyHTML_TAG_BGSOUND:
    case MyHTML_TAG_BR:
    case MyHTML_TAG_COL:
    case MyHTML_TAG_EMBED:
    case MyHTML_TAG_FRAME:
    case MyHTML_TAG_HR:
    case MyHTML_TAG_IMG:
    case MyHTML_TAG_INPUT:
    case MyHTML_TAG_KEYGEN:
    case MyHTML_TAG_LINK:
    case MyHTML_TAG_META:
    case MyHTML_TAG_PARAM:
    case MyHTML_TAG_SOURCE:
    case MyHTML_TAG_TRACK:
    case MyHTML_TAG_WBR:
      return true;
    default:
      return false;
  }
}

// Text in these elements is written as it is; the parser reads it back unescaped.
bool HoldsRawText(const myhtml_tree_node_t* parent) {
  if (parent == nullptr || parent->ns != MyHTML_NAMESPACE_HTML || !IsElement(parent)) return false;
  switch (parent->tag_id) {
    case MyHTML_TAG_STYLE:
    case MyHTML_TAG_SCRIPT:
    case MyHTML_TAG_XMP:
    case MyHTML_TAG_IFRAME:
    case MyHTML_TAG_NOEMBED:
    case MyHTML_TAG_NOFRAMES:
    case MyHTML_TAG_PLAINTEXT:
      return true;
    default:
      return false;
  }
}

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

void AppendEscaped(std::string& out, std::string_view text, bool inAttribute) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '&') {
      out += "&amp;";
    } else if (c == '\xC2' && text.substr(i, 2) == kNoBreakSpace) {
      out += "&nbsp;";
      ++i;
    } else if (inAttribute && c == '"') {
      out += "&quot;";
    } else if (!inAttribute && c == '<') {
      out += "&lt;";
    } else if (!inAttribute && c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
    ++i;
  }
}

void AppendAttributeName(std::string& out, myhtml_tree_attr_t* attribute) {
  const std::string_view name = AttributeName(attribute);
  switch (myhtml_attribute_namespace(attribute)) {
    case MyHTML_NAMESPACE_XML:
      out += "xml:";
      break;
    case MyHTML_NAMESPACE_XLINK:
      out += "xlink:";
      break;
    case MyHTML_NAMESPACE_XMLNS:
      if (name != "xmlns") out += "xmlns:";
      break;
    default:
      break;
  }
  out += name;
}

void AppendStartTag(std::string& out, myhtml_tree_node_t* element) {
  out += '<';
  out += LocalNameOf(element);
  for (myhtml_tree_attr_t* attribute = myhtml_node_attribute_first(element); attribute != nullptr;
       attribute = myhtml_attribute_next(attribute)) {
    out += ' ';
    AppendAttributeName(out, attribute);
    out += "=\"";
    AppendEscaped(out, AttributeValue(attribute), /*inAttribute=*/true);
    out += '"';
  }
  out += '>';
}

// Writes what comes before a node's children; true when its children and end tag follow.
bool AppendOpening(std::string& out, myhtml_tree_node_t* node) {
  switch (NodeTypeOf(node)) {
    case kElementNode:
      AppendStartTag(out, node);
      return !IsVoidElement(node);
    case kTextNode:
      if (HoldsRawText(node->parent)) {
        out += CharacterDataOf(node);
      } else {
        AppendEscaped(out, CharacterDataOf(node), /*inAttribute=*/false);
      }
      return false;
    case kCommentNode:
      out += "<!--";
      out += CharacterDataOf(node);
      out += "-->";
      return false;
    default:
      return false;
  }
}

void AppendEndTag(std::string& out, myhtml_tree_node_t* element) {
  out += "</";
  out += LocalNameOf(element);
  out += '>';
}

// Serialises the nodes from `first` along its siblings, with all their descendants, stopping
// when the walk climbs back to `stop` (the parent of `first`, or null for a lone node).
void AppendNodes(std::string& out, myhtml_tree_node_t* first, bool siblingsToo) {
  myhtml_tree_node_t* const stop = first->parent;
  myhtml_tree_node_t* node = first;
  while (node != nullptr) {
    if (AppendOpening(out, node) && node->child != nullptr) {
      node = node->child;
      continue;
    }
    if (IsElement(node) && !IsVoidElement(node)) AppendEndTag(out, node);
    // Climb until a next sibling exists, closing each element left behind.
    while (true) {
      if (node == first && !siblingsToo) return;
      if (node->next != nullptr) {
        node = node->next;
        break;
      }
      node = node->parent;
      if (node == stop || node == nullptr) return;
      AppendEndTag(out, node);
      if (node == first) return;
    }
  }
}

}  // namespace

std::string SerializeChildren(myhtml_tree_node_t* node) {
  std::string out;
  if (node->child != nullptr) AppendNodes(out, node->child, /*siblingsToo=*/true);
  return out;
}

std::string SerializeNode(myhtml_tree_node_t* node) {
  std::string out;
  AppendNodes(out, node, /*siblingsToo=*/false);
  return out;
}
