#pragma once
// HtmlDocument: one node of a parsed HTML page (the whole document, an element, or a text,
// comment or doctype node), or nothing. It shares ownership of the page, so a node stays valid
// after the object that held its document has let go of it; a copy holds the same node.
// Pages are parsed by the HTML standard's rules; no script runs and nothing is loaded.
//
// Texts are GB18030 on both sides. Every operation fails quietly with an empty value: on an
// object holding nothing, and where the held node does not have the DOM member asked for
// (Body or GetElementById on an element, InnerText on a text node...), text operations give
// empty Text, questions false, NodeType 0, node operations an HtmlDocument holding nothing
// and set operations an HtmlElementList holding nothing.
//
//   HtmlDocument page;
//   page.LoadHtml(pageText);
//   HtmlDocument article = page.GetElementById("artContent");  // empty if absent
//   Text text = article.InnerText();                            // then empty too

#include "base/text.h"
#include "html/html_element_list.h"
#include "html/html_tree.h"

class HtmlDocument {
 public:
  HtmlDocument() = default;

  // --- Making and filling ---
  // Holds a new empty document (<html><head></head><body></body></html>); false, holding
  // nothing, when the parser cannot be set up.
  bool Create();
  // Holds a new document parsed from the whole of `html`, replacing whatever was held. Always
  // true; when the parser cannot be set up it holds nothing.
  bool LoadHtml(const Text& html);
  // Holds `node` from now on (an empty HtmlNode: nothing).
  void Attach(HtmlNode node);

  // --- Sets of nodes, in document order ---
  // Descendant elements by tag name (ASCII case-insensitive for HTML elements; "*": all).
  HtmlElementList GetElementsByTagName(const Text& tagName) const;
  // On a document: the elements whose name attribute equals `name`.
  HtmlElementList GetElementsByName(const Text& name) const;
  // Descendant elements carrying every class in the space-separated `classNames`.
  HtmlElementList GetElementsByClassName(const Text& classNames) const;
  // The child nodes, text and comment nodes included.
  HtmlElementList ChildNodes() const;
  // Every element below the node.
  HtmlElementList All() const;
  // Descendant elements matching a CSS selector list; empty when it does not parse.
  HtmlElementList QuerySelectorAll(const Text& selector) const;
  // The selector run over a separate document parsed from
  // "<html><body>" + OuterHtml() + "</body></html>": the copy of the node itself can match,
  // and the nodes found belong to that separate document, which they keep alive.
  HtmlElementList QuerySelectorAllInOuterHtml(const Text& selector) const;

  // --- One node ---
  // The first descendant element matching the selector.
  HtmlDocument QuerySelector(const Text& selector) const;
  // On a document: the first element in document order with this id (case matters).
  HtmlDocument GetElementById(const Text& id) const;
  // The parent node (for the <html> element, the document).
  HtmlDocument ParentNode() const;
  // On a document: its <body> (or <frameset>).
  HtmlDocument Body() const;
  // An HtmlDocument holding nothing, whatever this one holds.
  HtmlDocument NewEmpty() const;

  // --- Questions ---
  bool HasAttribute(const Text& name) const;
  bool HasAttributes() const;
  bool HasChildNodes() const;
  // 1 element, 3 text, 8 comment, 9 document, 10 doctype; 0 when holding nothing.
  int NodeType() const;
  // True when holding nothing.
  bool IsEmpty() const { return node_.node == nullptr; }

  // --- Texts ---
  // The attribute's value; empty when absent.
  Text GetAttribute(const Text& name) const;
  // Upper case for HTML elements ("DIV"), as written for others ("svg", "foreignObject").
  Text TagName() const;
  // On a document: the text of its <title>, white space stripped and collapsed; on an element:
  // its title attribute.
  Text Title() const;
  Text Id() const;
  Text ClassName() const;
  // The href attribute of <a>, <area>, <link> and <base>, as written (pages parsed from text
  // have no address to resolve it against).
  Text Href() const;
  // The element's rendered text, lines ending in CR LF; see html_inner_text.h for the rules.
  Text InnerText() const;
  // The same as InnerText.
  Text OuterText() const;
  // All descendant text concatenated (an element), or the node's own data (text, comment).
  Text TextContent() const;
  // The markup of the element's children, as the HTML standard serialises fragments.
  Text InnerHtml() const;
  // The markup of the element itself with its children.
  Text OuterHtml() const;

 private:
  bool HoldsElement() const;
  bool HoldsDocument() const;
  bool HoldsElementOrDocument() const;
  HtmlElementList ListOf(std::vector<lxb_dom_node_t*> nodes) const;
  HtmlDocument Holding(lxb_dom_node_t* node) const;

  HtmlNode node_;
};
