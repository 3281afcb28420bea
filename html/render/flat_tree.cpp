/*
 * Finds declarative shadow roots and gives the flat-tree children of each element. A host is one
 * of a fixed set of HTML elements or a custom-element-shaped name, and its shadow root is its
 * first child <template> with shadowrootmode open or closed. ChildrenOf serves a host's children
 * from that template's content after assigning the host's own children to the content's slots. It
 * serves a slot's children from those assignments, so a walk must reach the host before its slots.
 * slots_ and slotOf_ keep every assignment for later calls.
 */
#include "html/render/flat_tree.h"

#include <lexbor/dom/interfaces/document_fragment.h>

#include <string>
#include <string_view>

namespace {

// The elements a shadow root may be attached to: a few HTML elements and custom elements.
bool CanHostShadow(const lxb_dom_node_t* element) {
  // The namespace check comes first, so an SVG or MathML element whose local name matches one of
  // the listed tags is never a host.
  if (element->ns != LXB_NS_HTML || !IsElement(element)) return false;
  switch (element->local_name) {
    case LXB_TAG_ARTICLE: case LXB_TAG_ASIDE: case LXB_TAG_BLOCKQUOTE: case LXB_TAG_BODY:
    case LXB_TAG_DIV: case LXB_TAG_FOOTER: case LXB_TAG_H1: case LXB_TAG_H2: case LXB_TAG_H3:
    case LXB_TAG_H4: case LXB_TAG_H5: case LXB_TAG_H6: case LXB_TAG_HEADER: case LXB_TAG_MAIN:
    case LXB_TAG_NAV: case LXB_TAG_P: case LXB_TAG_SECTION: case LXB_TAG_SPAN:
      return true;
    default:
      break;
  }
  const std::string_view name = LocalNameOf(element);
  // Custom element shape: a lowercase ASCII first letter and a hyphen somewhere, so "my-card"
  // passes while "card" and "My-card" fail.
  if (name.empty() || name[0] < 'a' || name[0] > 'z' || name.find('-') == std::string_view::npos) {
    return false;
  }
  // These names have the hyphen shape but are reserved, so they never host.
  return name != "annotation-xml" && name != "color-profile" && name != "font-face" &&
         name != "font-face-src" && name != "font-face-uri" && name != "font-face-format" &&
         name != "font-face-name" && name != "missing-glyph";
}

// The slot name a host's child asks for: its `slot` attribute, "" for text.
std::string_view SlotNameOf(const lxb_dom_node_t* child) {
  // Text has no attributes, so it always asks for the default slot.
  return IsElement(child) ? AttributeValueOf(child, "slot") : std::string_view();
}

}  // namespace

bool IsShadowRootTemplate(const lxb_dom_node_t* node) {
  if (!IsHtmlTag(node, LXB_TAG_TEMPLATE) || TemplateContentOf(node) == nullptr) return false;
  const lxb_dom_attr_t* mode = FindAttribute(node, "shadowrootmode");
  if (mode == nullptr) return false;
  // Lowercased first, so "OPEN" counts as open.
  const std::string value = AsciiLower(AttributeValue(mode));
  return value == "open" || value == "closed";
}

lxb_dom_node_t* DeclarativeShadowRoot(const lxb_dom_node_t* element) {
  if (element == nullptr || !CanHostShadow(element)) return nullptr;
  // Only the first qualifying template child is the shadow root; later ones are never entered.
  for (lxb_dom_node_t* child = element->first_child; child != nullptr; child = child->next) {
    if (IsShadowRootTemplate(child)) return child;
  }
  return nullptr;
}

lxb_dom_node_t* HostOfShadowContent(const lxb_dom_node_t* content) {
  if (content == nullptr || content->type != LXB_DOM_NODE_TYPE_DOCUMENT_FRAGMENT) return nullptr;
  const auto* fragment = reinterpret_cast<const lxb_dom_document_fragment_t*>(content);
  if (fragment->host == nullptr) return nullptr;
  const lxb_dom_node_t* shadow = lxb_dom_interface_node(fragment->host);
  // The fragment's host is the template itself; the shadow host is that template's parent, which
  // must still qualify.
  lxb_dom_node_t* host = shadow->parent;
  return host != nullptr && IsShadowRootTemplate(shadow) && CanHostShadow(host) ? host : nullptr;
}

FlatChildren FlatTree::ChildrenOf(lxb_dom_node_t* element, lxb_dom_node_t* treeRoot) {
  FlatChildren children;
  children.treeRoot = treeRoot;
  if (lxb_dom_node_t* shadow = DeclarativeShadowRoot(element)) {
    lxb_dom_node_t* content = TemplateContentOf(shadow);
    // Assignment happens before any shadow child is read, so each slot inside already knows what
    // it takes.
    AssignSlots(element, shadow, content, treeRoot);
    children.next = content->first_child;
    children.treeRoot = content;
    return children;
  }
  if (IsHtmlTag(element, LXB_TAG_SLOT)) {
    const auto found = slots_.find(element);
    // A slot with nothing assigned falls through and shows its own children as fallback.
    if (found != slots_.end() && !found->second.nodes.empty()) {
      children.slotted = &found->second.nodes;
      children.treeRoot = found->second.treeRoot;
      return children;
    }
  }
  children.next = element->first_child;
  return children;
}

lxb_dom_node_t* FlatTree::SlotOf(const lxb_dom_node_t* node) const {
  const auto found = slotOf_.find(node);
  return found == slotOf_.end() ? nullptr : found->second;
}

void FlatTree::AssignSlots(lxb_dom_node_t* host, lxb_dom_node_t* shadow,
                           lxb_dom_node_t* content, lxb_dom_node_t* hostTree) {
  std::unordered_map<std::string_view, lxb_dom_node_t*> slotNamed;
  for (lxb_dom_node_t* node = content->first_child; node != nullptr;
       node = NextInSubtree(node, content)) {
    // emplace keeps the first slot of each name in tree order, so a later duplicate takes nothing.
    if (IsHtmlTag(node, LXB_TAG_SLOT)) slotNamed.emplace(AttributeValueOf(node, "name"), node);
  }
  if (slotNamed.empty()) return;
  for (lxb_dom_node_t* child = host->first_child; child != nullptr; child = child->next) {
    // The shadow template and nodes other than elements and text are never slotted.
    if (child == shadow || (!IsElement(child) && !IsText(child))) continue;
    const auto slot = slotNamed.find(SlotNameOf(child));
    if (slot == slotNamed.end()) continue;
    Slotted& assigned = slots_[slot->second];
    // Slotted nodes stay in the host's tree, so lookups under them use the host's tree root, not
    // the shadow content's.
    assigned.treeRoot = hostTree;
    assigned.nodes.push_back(child);
    slotOf_.emplace(child, slot->second);
  }
}
