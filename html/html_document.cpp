/*
 * Implements the HtmlDocument operations over a shared parsed tree. Each method first checks what
 * is held (nothing, an element, a document, another node) and returns an empty value when the
 * operation does not apply; otherwise it walks the lxb nodes directly or through the selector,
 * serializer and rendered-text helpers. Set results collect raw node pointers in document order
 * and are wrapped by ListOf, and single nodes by Holding; both pair the pointers with the held
 * tree's shared pointer, so results keep the tree alive. Texts go in through TextToUtf8 and come
 * out through FromUtf8.
 */
#include "html/html_document.h"

#include <algorithm>

#include "base/code_page.h"
#include "html/render/html_inner_text.h"
#include "html/html_node_access.h"
#include "html/html_selector.h"
#include "html/html_serializer.h"

namespace {

// A character reference can put U+0000 into attribute values; a Text stops at a zero byte, so
// such bytes are dropped rather than cutting the rest off.
Text FromUtf8(std::string_view utf8) {
  // Without a NUL the text converts directly; otherwise a copy has them erased, so "a\0b" gives
  // "ab".
  if (utf8.find('\0') == std::string_view::npos) return Utf8ToText(utf8);
  std::string cleaned(utf8);
  std::erase(cleaned, '\0');
  return Utf8ToText(cleaned);
}

// Gives the non-empty runs between ASCII white space, so "  a  b " gives {"a", "b"} and empty or
// all-white input gives none. The views point into `text`, which must outlive them.
std::vector<std::string_view> SplitOnAsciiWhitespace(std::string_view text) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsAsciiWhitespace(text[i])) ++i;
    size_t end = i;
    while (end < text.size() && !IsAsciiWhitespace(text[end])) ++end;
    if (end > i) tokens.push_back(text.substr(i, end - i));
    i = end;
  }
  return tokens;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // The size check comes first, so strings of different lengths skip both lowered copies.
  return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

// The descendant elements of `root` for which `wanted` holds, in document order.
template <typename Predicate>
std::vector<lxb_dom_node_t*> CollectElements(lxb_dom_node_t* root, Predicate wanted) {
  std::vector<lxb_dom_node_t*> found;
  // Starting at the first child means `root` itself is never a candidate; the walk ends when
  // NextInSubtree returns null.
  for (lxb_dom_node_t* node = root->first_child; node != nullptr; node = NextInSubtree(node, root)) {
    if (IsElement(node) && wanted(node)) found.push_back(node);
  }
  return found;
}

std::string DescendantText(lxb_dom_node_t* root) {
  std::string text;
  for (lxb_dom_node_t* node = root->first_child; node != nullptr; node = NextInSubtree(node, root)) {
    // Only text nodes count and nothing is put between them, so "<p>a</p><p>b</p>" gives "ab".
    if (node->local_name == LXB_TAG__TEXT) text += CharacterDataOf(node);
  }
  return text;
}

// What document.title does: ASCII white space stripped at both ends, inner runs made one space.
std::string StripAndCollapse(std::string_view text) {
  // For example, "  My \n  Page " gives "My Page", and all-white input gives an empty string.
  std::string result;
  for (std::string_view word : SplitOnAsciiWhitespace(text)) {
    if (!result.empty()) result += ' ';
    result += word;
  }
  return result;
}

}  // namespace

bool HtmlDocument::Create() {
  // The old node is let go first, so a failed parse leaves nothing held rather than the previous
  // page.
  node_ = HtmlNode();
  std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse("");
  if (tree == nullptr) return false;
  node_ = HtmlNode{tree, tree->document()};
  return true;
}

bool HtmlDocument::LoadHtml(const Text& html) {
  node_ = HtmlNode();
  std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse(TextToUtf8(html));
  if (tree != nullptr) node_ = HtmlNode{tree, tree->document()};
  // The result is true whatever the parse gives; a failed parse shows only as IsEmpty().
  return true;
}

void HtmlDocument::Attach(HtmlNode node) {
  // A node pointer of null is normalised to a default HtmlNode, so an object holding nothing keeps
  // no tree alive.
  node_ = node.node == nullptr ? HtmlNode() : std::move(node);
}

bool HtmlDocument::HoldsElement() const { return !IsEmpty() && IsElement(node_.node); }

bool HtmlDocument::HoldsDocument() const {
  return !IsEmpty() && NodeTypeOf(node_.node) == kDocumentNode;
}

bool HtmlDocument::HoldsElementOrDocument() const { return HoldsElement() || HoldsDocument(); }

HtmlElementList HtmlDocument::ListOf(std::vector<lxb_dom_node_t*> nodes) const {
  HtmlElementList list;
  list.Attach(std::make_shared<const HtmlNodeSet>(HtmlNodeSet{node_.tree, std::move(nodes)}));
  return list;
}

HtmlDocument HtmlDocument::Holding(lxb_dom_node_t* node) const {
  HtmlDocument result;
  if (node != nullptr) result.Attach(HtmlNode{node_.tree, node});
  return result;
}

HtmlElementList HtmlDocument::GetElementsByTagName(const Text& tagName) const {
  // An empty name gives an empty list without walking the tree.
  if (!HoldsElementOrDocument() || tagName.empty()) return HtmlElementList();
  const std::string name = TextToUtf8(tagName);
  if (name == "*") return ListOf(CollectElements(node_.node, [](lxb_dom_node_t*) { return true; }));
  const std::string lowerName = AsciiLower(name);
  return ListOf(CollectElements(node_.node, [&](lxb_dom_node_t* element) {
    // HTML elements are compared with the lowered name, which makes "DIV" find <div>; other
    // namespaces compare as written, so only "foreignObject" finds that SVG element.
    return LocalNameOf(element) ==
           (element->ns == LXB_NS_HTML ? std::string_view(lowerName) : name);
  }));
}

HtmlElementList HtmlDocument::GetElementsByName(const Text& name) const {
  // Only on a document, while the tag and class lookups also run on an element.
  if (!HoldsDocument()) return HtmlElementList();
  const std::string wanted = TextToUtf8(name);
  return ListOf(CollectElements(node_.node, [&](lxb_dom_node_t* element) {
    lxb_dom_attr_t* attribute = FindAttribute(element, "name");
    // The value must match exactly, case included, and elements outside the HTML namespace never
    // match.
    return element->ns == LXB_NS_HTML && attribute != nullptr &&
           AttributeValue(attribute) == wanted;
  }));
}

HtmlElementList HtmlDocument::GetElementsByClassName(const Text& classNames) const {
  if (!HoldsElementOrDocument()) return HtmlElementList();
  const std::string names = TextToUtf8(classNames);
  const std::vector<std::string_view> wanted = SplitOnAsciiWhitespace(names);
  if (wanted.empty()) return HtmlElementList();
  // Pages in quirks mode match class names without regard to ASCII case, as browsers do.
  const bool ignoreCase = node_.tree->quirks();
  return ListOf(CollectElements(node_.node, [&](lxb_dom_node_t* element) {
    lxb_dom_attr_t* attribute = FindAttribute(element, "class");
    if (attribute == nullptr) return false;
    // The element's class list is split afresh for each element visited.
    const std::vector<std::string_view> present = SplitOnAsciiWhitespace(AttributeValue(attribute));
    // Every wanted class must be present, in any order, so "a b" matches class="b x a" but not
    // class="a".
    return std::all_of(wanted.begin(), wanted.end(), [&](std::string_view name) {
      return std::any_of(present.begin(), present.end(), [&](std::string_view have) {
        return ignoreCase ? EqualsIgnoringAsciiCase(have, name) : have == name;
      });
    });
  }));
}

HtmlElementList HtmlDocument::ChildNodes() const {
  if (IsEmpty()) return HtmlElementList();
  std::vector<lxb_dom_node_t*> children;
  // Follows `next` links only: direct children of every node type, no deeper descendants.
  for (lxb_dom_node_t* child = node_.node->first_child; child != nullptr; child = child->next) {
    children.push_back(child);
  }
  return ListOf(std::move(children));
}

HtmlElementList HtmlDocument::All() const {
  if (!HoldsElementOrDocument()) return HtmlElementList();
  return ListOf(CollectElements(node_.node, [](lxb_dom_node_t*) { return true; }));
}

HtmlElementList HtmlDocument::QuerySelectorAll(const Text& selector) const {
  if (!HoldsElementOrDocument()) return HtmlElementList();
  std::vector<lxb_dom_node_t*> found;
  // A selector that fails gives an empty list, never a partial one.
  if (!SelectNodes(node_.node, TextToUtf8(selector), /*firstOnly=*/false, found)) {
    return HtmlElementList();
  }
  return ListOf(std::move(found));
}

HtmlElementList HtmlDocument::QuerySelectorAllInOuterHtml(const Text& selector) const {
  if (IsEmpty()) return HtmlElementList();
  // Holding a document or a text node leaves the body empty, so only the wrapper's own elements
  // can match.
  const std::string markup =
      "<html><body>" + (HoldsElement() ? SerializeNode(node_.node) : std::string()) +
      "</body></html>";
  std::shared_ptr<const HtmlTree> copy = HtmlTree::Parse(markup);
  if (copy == nullptr) return HtmlElementList();
  std::vector<lxb_dom_node_t*> found;
  if (!SelectNodes(copy->document(), TextToUtf8(selector), /*firstOnly=*/false, found)) {
    return HtmlElementList();
  }
  HtmlElementList list;
  // The nodes belong to `copy`, not to the held tree, so this list keeps the separate tree alive.
  list.Attach(std::make_shared<const HtmlNodeSet>(HtmlNodeSet{copy, std::move(found)}));
  return list;
}

HtmlDocument HtmlDocument::QuerySelector(const Text& selector) const {
  if (!HoldsElementOrDocument()) return HtmlDocument();
  std::vector<lxb_dom_node_t*> found;
  // Whether SelectNodes succeeded is not checked; only whether `found` holds a node decides the
  // result.
  SelectNodes(node_.node, TextToUtf8(selector), /*firstOnly=*/true, found);
  return Holding(found.empty() ? nullptr : found.front());
}

HtmlDocument HtmlDocument::GetElementById(const Text& id) const {
  if (!HoldsDocument() || id.empty()) return HtmlDocument();
  const std::string wanted = TextToUtf8(id);
  lxb_dom_node_t* const root = node_.node;
  for (lxb_dom_node_t* node = root->first_child; node != nullptr; node = NextInSubtree(node, root)) {
    if (!IsElement(node)) continue;
    lxb_dom_attr_t* attribute = FindAttribute(node, "id");
    // The first match in document order wins, so with duplicate ids the earliest element is
    // returned.
    if (attribute != nullptr && AttributeValue(attribute) == wanted) return Holding(node);
  }
  return HtmlDocument();
}

HtmlDocument HtmlDocument::ParentNode() const {
  if (IsEmpty()) return HtmlDocument();
  // For the document itself the parent is null, and Holding gives an HtmlDocument holding nothing.
  return Holding(node_.node->parent);
}

HtmlDocument HtmlDocument::Body() const {
  if (!HoldsDocument()) return HtmlDocument();
  // Only the document's <html> children and their direct children are searched; the first <body>
  // or <frameset> in child order wins.
  for (lxb_dom_node_t* top = node_.node->first_child; top != nullptr; top = top->next) {
    if (!IsHtmlTag(top, LXB_TAG_HTML)) continue;
    for (lxb_dom_node_t* child = top->first_child; child != nullptr; child = child->next) {
      if (IsHtmlTag(child, LXB_TAG_BODY) || IsHtmlTag(child, LXB_TAG_FRAMESET)) {
        return Holding(child);
      }
    }
  }
  return HtmlDocument();
}

HtmlDocument HtmlDocument::NewEmpty() const { return HtmlDocument(); }

bool HtmlDocument::HasAttribute(const Text& name) const {
  return HoldsElement() && FindAttribute(node_.node, TextToUtf8(name)) != nullptr;
}

bool HtmlDocument::HasAttributes() const {
  return HoldsElement() && FirstAttribute(node_.node) != nullptr;
}

bool HtmlDocument::HasChildNodes() const { return !IsEmpty() && node_.node->first_child != nullptr; }

int HtmlDocument::NodeType() const { return IsEmpty() ? 0 : NodeTypeOf(node_.node); }

Text HtmlDocument::GetAttribute(const Text& name) const {
  if (!HoldsElement()) return Text();
  return FromUtf8(AttributeValueOf(node_.node, TextToUtf8(name)));
}

Text HtmlDocument::TagName() const {
  if (!HoldsElement()) return Text();
  std::string name(LocalNameOf(node_.node));
  if (node_.node->ns == LXB_NS_HTML) {
    for (char& c : name) {
      // Only ASCII a-z are raised, and only for HTML elements: "div" gives "DIV", while SVG
      // "foreignObject" stays as written.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return FromUtf8(name);
}

Text HtmlDocument::Title() const {
  // An element's title attribute is checked before the document case.
  if (HoldsElement()) return FromUtf8(AttributeValueOf(node_.node, "title"));
  if (!HoldsDocument()) return Text();
  lxb_dom_node_t* const root = node_.node;
  // The first HTML <title> in document order is used wherever it sits; later titles are never
  // consulted, even when this one is empty.
  for (lxb_dom_node_t* node = root->first_child; node != nullptr; node = NextInSubtree(node, root)) {
    if (!IsHtmlTag(node, LXB_TAG_TITLE)) continue;
    std::string text;
    // Only the title's direct text children are read before collapsing.
    for (lxb_dom_node_t* child = node->first_child; child != nullptr; child = child->next) {
      if (child->local_name == LXB_TAG__TEXT) text += CharacterDataOf(child);
    }
    return FromUtf8(StripAndCollapse(text));
  }
  return Text();
}

Text HtmlDocument::Id() const {
  return HoldsElement() ? FromUtf8(AttributeValueOf(node_.node, "id")) : Text();
}

Text HtmlDocument::ClassName() const {
  return HoldsElement() ? FromUtf8(AttributeValueOf(node_.node, "class")) : Text();
}

Text HtmlDocument::Href() const {
  if (!HoldsElement()) return Text();
  const lxb_dom_node_t* node = node_.node;
  // Any other element, even one carrying href, gives empty Text.
  if (!IsHtmlTag(node, LXB_TAG_A) && !IsHtmlTag(node, LXB_TAG_AREA) &&
      !IsHtmlTag(node, LXB_TAG_LINK) && !IsHtmlTag(node, LXB_TAG_BASE)) {
    return Text();
  }
  return FromUtf8(AttributeValueOf(node, "href"));
}

Text HtmlDocument::InnerText() const {
  // Only elements: a held document gives empty Text here.
  return HoldsElement() ? FromUtf8(RenderedText(node_)) : Text();
}

Text HtmlDocument::OuterText() const { return InnerText(); }

Text HtmlDocument::TextContent() const {
  if (IsEmpty()) return Text();
  // Documents and doctypes fall to the default and give empty Text.
  switch (NodeTypeOf(node_.node)) {
    case kElementNode:
      return FromUtf8(DescendantText(node_.node));
    case kTextNode:
    case kCommentNode:
      return FromUtf8(CharacterDataOf(node_.node));
    default:
      return Text();
  }
}

Text HtmlDocument::InnerHtml() const {
  return HoldsElement() ? FromUtf8(SerializeChildren(node_.node)) : Text();
}

Text HtmlDocument::OuterHtml() const {
  return HoldsElement() ? FromUtf8(SerializeNode(node_.node)) : Text();
}
