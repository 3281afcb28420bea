#pragma once
// The rendered text of an element, as a browser's innerText gives it, in UTF-8 with CR LF line
// breaks. Internal to html/; HtmlDocument::InnerText is the public face.
//
// Follows the HTML standard's rendered text collection steps with each element's default
// display from the standard's user-agent style sheet (there is no CSS engine), honouring the
// `hidden` attribute and the `display` and `white-space` declarations of an inline `style`:
// - block-level elements begin and end on their own line, <p> is set off by a blank line,
//   <br> breaks the line, table cells are separated by a tab and rows by a line break;
// - white space collapses as `white-space: normal` does (runs become one space, none at the
//   start or end of a line) and is kept in <pre>, <textarea>, <listing>, <xmp>, <plaintext>;
// - nothing comes from elements that are not displayed (<head>, <script>, <style>,
//   <noscript>, <template>, <title>, hidden ones...), nor from comments or from the
//   contents of a closed <details> other than its summary.
// Two departures, for the reader's sake: the element asked is taken as shown even when it is
// itself hidden, since pages often hide the article until a script reveals it; and a <br>
// that ends a block adds no line, as on screen (the standard's steps would add an empty one).
// Iterative: any depth of nesting is safe.

#include <myhtml/tree.h>

#include <string>
#include <string_view>

#include "html/css_style.h"
#include "html/html_tree.h"

// `styles` may be null (no author styles); `lineBreak` is what each line break becomes.
std::string RenderedText(myhtml_tree_node_t* element, const PageStyles* styles,
                         std::string_view lineBreak = "\r\n");
// The same with the page styles of the element's tree.
std::string RenderedText(const HtmlNode& element, std::string_view lineBreak = "\r\n");
