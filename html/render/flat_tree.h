#pragma once
// The flat tree of declarative shadow DOM: a host's shadow tree (its first <template
// shadowrootmode=open|closed> child, as the page's parser attaches it) in place of its
// children, which show where a <slot> of that tree takes them. Internal to html/: the
// rendered-text walk, the Markdown writer and the cascade read the same tree through it.
//
// A slot takes the host's children (elements and text, the shadow root's template aside) whose
// `slot` attribute names it ("" for the default slot); the first slot of a name in tree order
// takes them all. Children no slot takes are not in the flat tree; a slot that takes nothing
// shows its own children (its fallback content). Nothing here recurses: hosts nested in shadow
// trees any number of levels deep cost one level of a caller's explicit stack each.

#include "html/html_node_access.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

// Whether `node` is a <template> with a valid `shadowrootmode` (open or closed, any case).
bool IsShadowRootTemplate(const lxb_dom_node_t* node);

// The shadow root template `element` hosts, null when it hosts none (only some HTML elements
// and custom elements can).
lxb_dom_node_t* DeclarativeShadowRoot(const lxb_dom_node_t* element);

// The host of a shadow root's contents (the fragment TemplateContentOf gives), null for any
// other node. Constant time: the contents are taken to be those of the host's shadow root,
// not of a later <template shadowrootmode> beside it, whose contents no walk enters.
lxb_dom_node_t* HostOfShadowContent(const lxb_dom_node_t* content);

// Where the children of one element come from in the flat tree, read one at a time.
struct FlatChildren {
  lxb_dom_node_t* next = nullptr;                         // from a sibling chain
  const std::vector<lxb_dom_node_t*>* slotted = nullptr;  // or from the nodes a slot takes
  size_t slottedAt = 0;
  // The root node of the tree the children belong to (the document, or a shadow root's
  // contents).
  lxb_dom_node_t* treeRoot = nullptr;
};

// Assigns slots as hosts are met, so a slot's children are known when the walk reaches it.
class FlatTree {
 public:
  // The flat children of `element`, whose own tree's root node is `treeRoot`. For a host this
  // assigns its children to the slots of its shadow tree.
  FlatChildren ChildrenOf(lxb_dom_node_t* element, lxb_dom_node_t* treeRoot);

  // The next child, or null when none is left.
  static lxb_dom_node_t* Next(FlatChildren& children) {
    if (children.slotted != nullptr) {
      return children.slottedAt < children.slotted->size()
                 ? (*children.slotted)[children.slottedAt++]
                 : nullptr;
    }
    lxb_dom_node_t* node = children.next;
    if (node != nullptr) children.next = node->next;
    return node;
  }

  // The slot a child of a host was given, null when none took it or its host has not been
  // met yet.
  lxb_dom_node_t* SlotOf(const lxb_dom_node_t* node) const;

 private:
  // The nodes a slot takes, and the tree they belong to.
  struct Slotted {
    std::vector<lxb_dom_node_t*> nodes;
    lxb_dom_node_t* treeRoot = nullptr;
  };
  void AssignSlots(lxb_dom_node_t* host, lxb_dom_node_t* shadow, lxb_dom_node_t* content,
                   lxb_dom_node_t* hostTree);

  std::unordered_map<const lxb_dom_node_t*, Slotted> slots_;
  std::unordered_map<const lxb_dom_node_t*, lxb_dom_node_t*> slotOf_;
};
