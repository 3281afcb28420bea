#include "html/html_serializer.h"

#include "html/html_node_access.h"

namespace {

bool IsVoidElement(const lxb_dom_node_t* node) {
  if (node->ns != LXB_NS_HTML) return false;
  switch (node->local_name) {
    case LXB_TAG_AREA:
    case LXB_TAG_BASE:
    case LXB_TAG_BASEFONT:
    case LXB_TAG_BGSOUND:
    case LXB_TAG_BR:
    case LXB_TAG_COL:
    case LXB_TAG_EMBED:
    case LXB_TAG_FRAME:
    case LXB_TAG_HR:
    case LXB_TAG_IMG:
    case LXB_TAG_INPUT:
    case LXB_TAG_KEYGEN:
    case LXB_TAG_LINK:
    case LXB_TAG_META:
    case LXB_TAG_PARAM:
    case LXB_TAG_SOURCE:
    case LXB_TAG_TRACK:
    case LXB_TAG_WBR:
      return true;
    default:
      return false;
  }
}

// Text in these elements is written as it is; the parser reads it back unescaped.
bool HoldsRawText(const lxb_dom_node_t* parent) {
  if (parent == nullptr || parent->ns != LXB_NS_HTML || !IsElement(parent)) return false;
  switch (parent->local_name) {
    case LXB_TAG_STYLE:
    case LXB_TAG_SCRIPT:
    case LXB_TAG_XMP:
    case LXB_TAG_IFRAME:
    case LXB_TAG_NOEMBED:
    case LXB_TAG_NOFRAMES:
    case LXB_TAG_PLAINTEXT:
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

void AppendAttributeName(std::string& out, lxb_dom_attr_t* attribute) {
  // Namespaced attributes of foreign elements are written with the standard's prefix before
  // their local name, whatever prefix the page used.
  size_t length = 0;
  const lxb_char_t* local = lxb_dom_attr_local_name(attribute, &length);
  const std::string_view localName =
      local == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(local), length);
  std::string_view name = AttributeName(attribute);
  switch (attribute->node.ns) {
    case LXB_NS_XML:
      out += "xml:";
      name = localName;
      break;
    case LXB_NS_XLINK:
      out += "xlink:";
      name = localName;
      break;
    case LXB_NS_XMLNS:
      name = localName;
      if (name != "xmlns") out += "xmlns:";
      break;
    default:
      break;
  }
  out += name;
}

void AppendStartTag(std::string& out, lxb_dom_node_t* element) {
  out += '<';
  out += LocalNameOf(element);
  for (lxb_dom_attr_t* attribute = FirstAttribute(element); attribute != nullptr;
       attribute = attribute->next) {
    out += ' ';
    AppendAttributeName(out, attribute);
    out += "=\"";
    AppendEscaped(out, AttributeValue(attribute), /*inAttribute=*/true);
    out += '"';
  }
  out += '>';
}

// Writes what comes before a node's children; true when its children and end tag follow.
bool AppendOpening(std::string& out, lxb_dom_node_t* node) {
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

void AppendEndTag(std::string& out, lxb_dom_node_t* element) {
  out += "</";
  out += LocalNameOf(element);
  out += '>';
}

// Serialises the nodes from `first` along its siblings, with all their descendants, stopping
// when the walk climbs back to `stop` (the parent of `first`, or null for a lone node).
void AppendNodes(std::string& out, lxb_dom_node_t* first, bool siblingsToo) {
  lxb_dom_node_t* const stop = first->parent;
  lxb_dom_node_t* node = first;
  while (node != nullptr) {
    if (AppendOpening(out, node) && node->first_child != nullptr) {
      node = node->first_child;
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

std::string SerializeChildren(lxb_dom_node_t* node) {
  std::string out;
  if (node->first_child != nullptr) AppendNodes(out, node->first_child, /*siblingsToo=*/true);
  return out;
}

std::string SerializeNode(lxb_dom_node_t* node) {
  std::string out;
  AppendNodes(out, node, /*siblingsToo=*/false);
  return out;
}
