// Rendered text against the innerText getter cases of the public web-platform-tests suite
// (html/dom/elements/the-innertext-and-outertext-properties/getter-tests.js): each markup is
// put into a container <div>, and the text of the element with id "target" (else of the
// container's first child) must be what browsers give.
//
// Left out: cases that need layout widths (soft wraps), scripts (the `poke` classes, shadow
// roots), the SVG container variant, and the test page's own class rules. Decided against,
// for the reader's sake (see DecidedAgainst below): the element asked for is rendered as if
// displayed and visible even when it or an ancestor is hidden, where browsers give an
// undisplayed element's raw text and an invisible one's visible parts only.

#include <gtest/gtest.h>

#include <string>

#include "html/render/html_inner_text.h"
#include "html/html_node_access.h"
#include "html/html_tree.h"

namespace {

struct Case {
  // Appended as is after the container's start tag, with no closing tags added, so the HTML
  // parser's own end-of-input handling closes whatever the markup leaves open.
  const char* markup;
  const char* want;  // browsers' line feeds; the element's text has CR LF
};

// Returns the rendered text of the element a case asks for, with single LF line breaks so it
// compares directly with `Case::want`. The page is parsed afresh for each call, so no state
// carries from one case to the next. The returned string is built by copying characters, so it
// does not depend on the tree, which is released when `tree` goes out of scope.
std::string ContainerText(const char* markup) {
  // The parser's usual recovery shapes the unclosed markup; for example, "<p>abc<p>def" becomes
  // two sibling paragraphs inside the container, which is why that case expects a blank line
  // between them.
  const std::shared_ptr<const HtmlTree> tree =
      HtmlTree::Parse(std::string("<!DOCTYPE html><body><div id=container>") + markup);
  lxb_dom_node_t* document = tree->document();
  lxb_dom_node_t* container = nullptr;
  lxb_dom_node_t* target = nullptr;
  // Walks every node of the document in tree order, so for each id the first element in document
  // order wins. This matters for the case with two rows both marked id=target, where only the
  // first row's cells, "abc\tdef", are expected.
  for (lxb_dom_node_t* node = document->first_child; node != nullptr;
       node = NextInSubtree(node, document)) {
    // Only element nodes are asked for an id attribute.
    if (!IsElement(node)) continue;
    const std::string_view id = AttributeValueOf(node, "id");
    // The null checks keep the first match for each id; the walk still runs to the end of the
    // document after both are found.
    if (container == nullptr && id == "container") container = node;
    if (target == nullptr && id == "target") target = node;
  }
  // Without an element marked id=target, the container's first child is used. For every case that
  // opens with a tag, that child is the element the tag opens, for example the <select> in
  // "<select size='1'>...". An iframe's contents are parsed as raw text, so "<iframe><div
  // id='target'>abc" has no target element; the iframe itself is rendered, and that case expects
  // "".
  if (target == nullptr && container != nullptr) target = container->first_child;
  // Reached only when no container was found or it has no children. No `want` in the tables equals
  // this marker, so such a case fails with readable output rather than passing a null node to the
  // renderer.
  if (target == nullptr) return "(no element)";
  // HtmlNode pairs the node with the shared tree it belongs to. Called without a line-break
  // argument, the renderer separates lines with CR LF, as the note on `Case::want` records.
  std::string text = RenderedText(HtmlNode{tree, target});
  // Folds each CR LF pair to LF by dropping the CR. At the CR, compare sees "\r\n" and the loop
  // skips it, and the LF is copied on the next pass, so "abc\r\ndef" becomes "abc\ndef". A lone CR
  // is kept, and so is a CR at the last byte, where compare sees only one character.
  std::string lineFeeds;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) continue;  // the LF follows
    lineFeeds += text[i];
  }
  return lineFeeds;
}

// Runs every case in the half-open range [begin, end). EXPECT_EQ, unlike ASSERT_EQ, lets the
// remaining cases run after a failure. Streaming the markup identifies the failing row, since all
// rows of a table share one gtest test.
void CheckCases(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    // Each ContainerText call parses its own page, so the order of the rows does not affect the
    // results.
    EXPECT_EQ(ContainerText(c->markup), c->want) << c->markup;
  }
}

// Rows keep the grouping comments of the source suite. A row that marks an element id=target
// measures that inner element, such as the <option> in a <select> or the <div> inside a <canvas>;
// every other row measures the element its markup opens with.
TEST(InnerTextConformance, GetterCases) {
  // Expected texts use LF alone. Tabs separate table cells, and a blank line (two LFs) sets off
  // <p> paragraphs, so "<div>123<p style='margin:0px'>abc</p>def" wants "123\n\nabc\n\ndef" even
  // with zero margins.
  const Case cases[] = {
      {"<div>abc", "abc"},
      // white-space: normal
      {"<div> abc", "abc"},
      {"<div>abc ", "abc"},
      {"<div>abc  def", "abc def"},
      {"<div>abc\ndef", "abc def"},
      {"<div>abc\rdef", "abc def"},
      {"<div>abc\tdef", "abc def"},
      {"<div>abc <br>def", "abc\ndef"},
      {"<div>abc<br> def", "abc\ndef"},
      // <pre>
      {"<pre> abc", " abc"},
      {"<pre>abc ", "abc "},
      {"<pre>abc  def", "abc  def"},
      {"<pre>abc\ndef", "abc\ndef"},
      {"<pre>abc\rdef", "abc\ndef"},
      {"<pre>abc\tdef", "abc\tdef"},
      {"<div><pre>abc</pre><pre>def</pre>", "abc\ndef"},
      // white-space: pre on a block and on an inline
      {"<div style='white-space:pre'> abc", " abc"},
      {"<div style='white-space:pre'>abc ", "abc "},
      {"<div style='white-space:pre'>abc  def", "abc  def"},
      {"<div style='white-space:pre'>abc\ndef", "abc\ndef"},
      {"<div style='white-space:pre'>abc\rdef", "abc\ndef"},
      {"<div style='white-space:pre'>abc\tdef", "abc\tdef"},
      {"<span style='white-space:pre'> abc", " abc"},
      {"<span style='white-space:pre'>abc ", "abc "},
      {"<span style='white-space:pre'>abc  def", "abc  def"},
      {"<span style='white-space:pre'>abc\ndef", "abc\ndef"},
      {"<span style='white-space:pre'>abc\rdef", "abc\ndef"},
      {"<span style='white-space:pre'>abc\tdef", "abc\tdef"},
      // white-space: pre-line
      {"<div style='white-space:pre-line'> abc", "abc"},
      {"<div style='white-space:pre-line'>abc ", "abc"},
      {"<div style='white-space:pre-line'>abc  def", "abc def"},
      {"<div style='white-space:pre-line'>abc\ndef", "abc\ndef"},
      {"<div style='white-space:pre-line'>abc\rdef", "abc\ndef"},
      {"<div style='white-space:pre-line'>abc\tdef", "abc def"},
      // Collapsing white space across element boundaries
      {"<div><span>abc </span> def", "abc def"},
      {"<div><span>abc </span><span></span> def", "abc def"},
      {"<div><span>abc </span><span style='white-space:pre'></span> def", "abc def"},
      {"<div>abc <input> def", "abc  def"},
      {"<div>abc <span style='display:inline-block'></span> def", "abc  def"},
      {"<div>abc <span style='display:inline-block'> def </span> ghi", "abc def ghi"},
      {"<div><input> <div>abc</div>", "abc"},
      {"<div><span style='inline-block'></span> <div>abc</div>", "abc"},
      {"<div>abc <img> def", "abc  def"},
      {"<div>abc <img width=1 height=1> def", "abc  def"},
      {"<div><img> abc", " abc"},
      {"<div>abc <img>", "abc "},
      {"<div>abc <b></b> def", "abc def"},
      {"<div>abc <b><i></i></b> def", "abc def"},
      {"<div><canvas></canvas> abc", " abc"},
      {"<div>abc <img style='display:block'> def", "abc\ndef"},
      {"<div>abc <canvas style='display:block'></canvas> def", "abc\ndef"},
      // &nbsp;
      {"<div>&nbsp;", "\u00A0"},
      // display: none
      {"<div style='display:none'>abc", "abc"},
      {"<div>123<span style='display:none'>abc", "123"},
      {"<div style='display:none'><span id='target'>abc", "abc"},
      // display: contents
      {"<div style='display:contents'>abc", "abc"},
      {"<div><div style='display:contents'>abc", "abc"},
      {"<div>123<span style='display:contents'>abc", "123abc"},
      {"<div style='display:contents'>   ", ""},
      {"<div><div style='display:contents'>   ", ""},
      // visibility: hidden
      {"<div>123<span style='visibility:hidden'>abc", "123"},
      // visibility: collapse
      {"<table><tbody style='visibility:collapse'><tr><td>abc", ""},
      {"<table><tr style='visibility:collapse'><td>abc", ""},
      {"<table><tr><td style='visibility:collapse'>abc", ""},
      {"<table><tbody style='visibility:collapse'><tr><td style='visibility:visible'>abc", "abc"},
      {"<table><tr style='visibility:collapse'><td style='visibility:visible'>abc", "abc"},
      {"<div style='display:flex'><span style='visibility:collapse'>1</span><span>2</span></div>",
       "2"},
      {"<div style='display:grid'><span style='visibility:collapse'>1</span><span>2</span></div>",
       "2"},
      // opacity: 0
      {"<div style='opacity:0'>abc", "abc"},
      {"<div style='opacity:0'>abc  def", "abc def"},
      {"<div style='opacity:0'> abc def ", "abc def"},
      {"<div>123<span style='opacity:0'>abc", "123abc"},
      // Replaced elements
      {"<button>abc", "abc"},
      {"<fieldset>abc", "abc"},
      {"<fieldset><legend>abc", "abc"},
      {"<input type='text' value='abc'>", ""},
      {"<textarea>abc", ""},
      {"<iframe>abc", ""},
      {"<iframe><div id='target'>abc", ""},
      {"<iframe src='data:text/html,abc'>", ""},
      {"<audio style='display:block'>abc", ""},
      {"<video>abc", ""},
      {"<canvas>abc", ""},
      {"<canvas><div id='target'>abc", "abc"},
      {"<img alt='abc'>", ""},
      {"<div><svg><text>abc</text></svg></div>", "abc"},
      {"<div><svg><defs><text>abc</text></defs></svg></div>", ""},
      {"<div><svg><stop>abc</stop></svg></div>", ""},
      {"<svg><foreignObject><span id='target'>abc</span></foreignObject></svg>", "abc"},
      // <select>, <optgroup> and <option>
      {"<select size='1'><option>abc</option><option>def", "abc\ndef"},
      {"<select size='2'><option>abc</option><option>def", "abc\ndef"},
      {"<select size='1'><option id='target'>abc</option><option>def", "abc"},
      {"<select size='2'><option id='target'>abc</option><option>def", "abc"},
      {"<div>a<select></select>bc", "abc"},
      {"<div>a<select><optgroup></select>bc", "a\nbc"},
      {"<div>a<select><option></select>bc", "a\nbc"},
      {"<select><optgroup><option>abc</select>", "abc"},
      {"<div>a<optgroup></optgroup>bc", "a\nbc"},
      {"<div>a<optgroup>123</optgroup>bc", "a\nbc"},
      {"<div>a<option></option>bc", "a\nbc"},
      {"<div>a<option>123</option>bc", "a\n123\nbc"},
      // Replaced elements as children
      {"<div><button>abc", "abc"},
      {"<div><fieldset>abc", "abc"},
      {"<div><fieldset><legend>abc", "abc"},
      {"<div><input type='text' value='abc'>", ""},
      {"<div><textarea>abc", ""},
      {"<div><select size='1'><option>abc</option><option>def", "abc\ndef"},
      {"<div><select size='2'><option>abc</option><option>def", "abc\ndef"},
      {"<div><iframe>abc", ""},
      {"<div><iframe src='data:text/html,abc'>", ""},
      {"<div><audio>abc", ""},
      {"<div><video>abc", ""},
      {"<div><canvas>abc", ""},
      {"<div><object>abc", ""},
      {"<div><img alt='abc'>", ""},
      // Lines around blocks
      {"<div>123<div>abc</div>def", "123\nabc\ndef"},
      {"<div>123<span style='display:block'>abc</span>def", "123\nabc\ndef"},
      {"<div>abc<div></div>def", "abc\ndef"},
      {"<div>abc<div></div><div></div>def", "abc\ndef"},
      {"<div><p>abc", "abc"},
      {"<div><p>abc</p> ", "abc"},
      {"<div> <p>abc</p>", "abc"},
      {"<div><p>abc<p>def", "abc\n\ndef"},
      {"<div><p>abc</p> <p>def", "abc\n\ndef"},
      {"<div><p>abc</p><div></div><p>def", "abc\n\ndef"},
      {"<div><p>abc</p><div>123</div><p>def", "abc\n\n123\n\ndef"},
      {"<div>abc<div><p>123</p></div>def", "abc\n\n123\n\ndef"},
      {"<div>abc<p>def", "abc\n\ndef"},
      {"<div><p>abc</p>def", "abc\n\ndef"},
      {"<div><p>abc<p></p><p></p><p>def", "abc\n\ndef"},
      {"<div>abc<div style='margin:2em'>def", "abc\ndef"},
      {"<div>123<span style='display:inline-block'>abc</span>def", "123abcdef"},
      {"<div>123<span style='display:inline-block'> abc </span>def", "123abcdef"},
      {"<div>123<p style='margin:0px'>abc</p>def", "123\n\nabc\n\ndef"},
      {"<div>123<h1>abc</h1>def", "123\nabc\ndef"},
      {"<div>123<h2>abc</h2>def", "123\nabc\ndef"},
      {"<div>123<h3>abc</h3>def", "123\nabc\ndef"},
      {"<div>123<h4>abc</h4>def", "123\nabc\ndef"},
      {"<div>123<h5>abc</h5>def", "123\nabc\ndef"},
      {"<div>123<h6>abc</h6>def", "123\nabc\ndef"},
      {"<div>123<p style='display:block'>abc", "123\n\nabc"},
      {"<div>123<p style='display:inline-block'>abc", "123\n\nabc"},
      // Spans
      {"<div>123<span>abc</span>def", "123abcdef"},
      {"<div>123 <span>abc</span> def", "123 abc def"},
      {"<div>123<em>abc</em>def", "123abcdef"},
      {"<div>123<b>abc</b>def", "123abcdef"},
      {"<div>123<i>abc</i>def", "123abcdef"},
      {"<div>123<strong>abc</strong>def", "123abcdef"},
      {"<div>123<tt>abc</tt>def", "123abcdef"},
      {"<div>123<code>abc</code>def", "123abcdef"},
      // Soft hyphen
      {"<div>abc&shy;def", "abc\u00ADdef"},
      // Tables
      {"<div><table style='white-space:pre'>  <td>abc</td>  </table>", "abc"},
      {"<div><table><tr><td>abc<td>def</table>", "abc\tdef"},
      {"<div><table><tr><td>abc<td><td>def</table>", "abc\t\tdef"},
      {"<div><table><tr><td>abc<td><td></table>", "abc\t\t"},
      {"<div><table><tr><td>abc<tr><td>def</table>", "abc\ndef"},
      {"<div>abc<table><td>def</table>ghi", "abc\ndef\nghi"},
      {"<div><table style='border-collapse:collapse'><tr><td>abc<td>def</table>", "abc\tdef"},
      {"<div><table><tfoot>x</tfoot><tbody>y</tbody></table>", "xy"},
      {"<table><tfoot><tr><td>footer</tfoot><thead><tr><td style='visibility:collapse'>thead"
       "</thead><tbody><tr><td>tbody</tbody></table>",
       "footer\n\ntbody"},
      {"<table><tr><td id=target>abc</td><td>def</td>", "abc"},
      {"<table><tr id=target><td>abc</td><td>def</td></tr><tr id=target><td>ghi</td>"
       "<td>jkl</td></tr>",
       "abc\tdef"},
      {"<div><table><tr><td>abc<caption>def</caption></table>", "abc\ndef"},
      // display: table-row, table-cell, table-caption on the element itself
      {"<div style='display:table-row'>", ""},
      {"<div style='display:table-cell'>", ""},
      {"<div style='display:table-caption'>", ""},
      // Lists
      {"<div><ol><li>abc", "abc"},
      {"<div><ul><li>abc", "abc"},
      // Misc elements
      {"<div><script style='display:block'>abc", "abc"},
      {"<div><style style='display:block'>abc", "abc"},
      {"<div><noscript style='display:block'>abc", ""},
      {"<div><template style='display:block'>abc", ""},
      {"<div>abc<br>def", "abc\ndef"},
      {"<div>abc<br>", "abc\n"},
      {"<div>abc<hr>def", "abc\ndef"},
      {"<div>abc<hr><hr>def", "abc\ndef"},
      {"<div>abc<hr><hr><hr>def", "abc\ndef"},
      {"<div>abc<!--comment-->def", "abcdef"},
      {"<br>", ""},
      {"<p>", ""},
      {"<div>", ""},
      // text-transform
      {"<div><div style='text-transform:uppercase'>abc", "ABC"},
      {"<div><div style='text-transform:uppercase'>Ma\u00DF", "MASS"},
      {"<div><div lang='tr' style='text-transform:uppercase'>i \u0131", "\u0130 I"},
      // Block in inline
      {"<div>abc<span>123<div>456</div>789</span>def", "abc123\n456\n789def"},
      // Floats and positioning
      {"<div>abc<div style='float:left'>123</div>def", "abc\n123\ndef"},
      {"<div>abc<span style='float:left'>123</span>def", "abc\n123\ndef"},
      {"<div style='float:left'>123", "123"},
      {"<div>abc<div style='position:absolute'>123</div>def", "abc\n123\ndef"},
      {"<div>abc<span style='position:absolute'>123</span>def", "abc\n123\ndef"},
      {"<div style='position:absolute'>123", "123"},
      {"<div>abc<div style='position:relative'>123</div>def", "abc\n123\ndef"},
      {"<div>abc<span style='position:relative'>123</span>def", "abc123def"},
      // Overflow
      {"<div style='overflow:hidden'>abc", "abc"},
      // Not HTML elements: browsers have no innerText there, the text here is empty.
      {"<svg>abc", ""},
      {"<math>abc", ""},
      // Ruby
      {"<div><ruby>abc<rt>def</rt></ruby>", "abcdef"},
      {"<div><ruby>abc<rp>(</rp><rt>def</rt><rp>)</rp></ruby>", "abcdef"},
      {"<div><rp>abc</rp>", ""},
      {"<div><rp style='visibility:hidden'>abc</rp>", ""},
      {"<div><rp style='display:block'>abc</rp>def", "abc\ndef"},
      {"<div><rp style='display:block'> abc </rp>def", "abc\ndef"},
      // Flex and grid items
      {"<div style='display:flex'><div style='order:1'>1</div><div>2</div></div>", "1\n2"},
      {"<div style='display:flex'><span>1</span><span>2</span></div>", "1\n2"},
      {"<div style='display:grid'><div style='order:1'>1</div><div>2</div></div>", "1\n2"},
      {"<div style='display:grid'><span>1</span><span>2</span></div>", "1\n2"},
  };
  // std::begin and std::end give pointers to the first row and one past the last, so adding or
  // removing a row needs no count kept by hand.
  CheckCases(std::begin(cases), std::end(cases));
}

// The element asked for is shown whatever its own display and visibility: an article a script
// would reveal keeps its text. Browsers give these as noted.
TEST(InnerTextConformance, DecidedAgainst) {
  // Same form as GetterCases, but each `want` is this renderer's output where it departs from
  // browsers, and the comment above each group gives the browsers' text. For example, "<div
  // style='display:none'> abc def " is rendered as an ordinary block, so its leading and trailing
  // blanks are dropped and the result is "abc def".
  const Case cases[] = {
      // Browsers: "abc  def" and " abc def " (the raw text of an undisplayed element).
      {"<div style='display:none'>abc  def", "abc def"},
      {"<div style='display:none'> abc def ", "abc def"},
      // Browsers: "", "abc" and "abc\ndef" (only the visible parts).
      {"<div style='visibility:hidden'>abc", "abc"},
      {"<div style='visibility:hidden'>123<span style='visibility:visible'>abc", "123abc"},
      {"<div style='visibility:hidden'><p><span style='visibility:visible'>abc</span></p>\n"
       "<div style='visibility:visible'>def</div>",
       "abc\n\ndef"},
  };
  // A change to how the renderer treats a hidden or undisplayed target shows up as failures in
  // these rows.
  CheckCases(std::begin(cases), std::end(cases));
}

}  // namespace
