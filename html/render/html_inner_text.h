#pragma once
// The rendered text of an element, as a browser's innerText gives it, in UTF-8. Internal to
// html/; HtmlDocument::InnerText is the public face.
//
// Follows the HTML standard's rendered text collection steps over each element's computed
// style (computed_style.h: user-agent defaults, the page's own CSS, inheritance):
// - block-level boxes begin and end on their own line, <p> is set off by a blank line, <br>
//   and preserved newlines break the line, table cells are separated by a tab and rows by a
//   line break; the line breaks that blocks require merge, and none lead or trail;
// - white space collapses as each `white-space` value says, across element boundaries, but
//   not across images, controls and inline-blocks, which hold their place on the line;
// - `text-transform` applies, with that of a block's ::first-line to its first line (to the
//   first forced break: a <br>, a preserved newline or a block boundary, as no layout decides
//   where a line wraps; a nested first block's first line is its ancestor's) and that of its
//   ::first-letter to the first letter and the punctuation around it; nothing comes from boxes that are not displayed, that are not
//   visible, from the contents of replaced elements (<video>, <textarea>, <iframe>...), from
//   <noscript> or <template>, nor from a closed <details> other than its summary (a second
//   open <details> of a name group is closed), a popover, or the contents a
//   `content-visibility: hidden` (or hidden=until-found) skips;
// - a flex or grid container's children are its items, each a block, but its text and the
//   <br>s among it run on in one anonymous item; `-webkit-box` leaves its children as they are;
// - the tree walked is the flat tree (flat_tree.h): a host's declarative shadow tree (<template
//   shadowrootmode>) in place of its children, which show where a <slot> takes them; styles
//   inherit along it.
// The element asked for is taken as shown (displayed, visible, its contents not skipped) even
// when it or an ancestor is hidden, since pages often hide the article until a script reveals
// it; what is hidden inside it stays hidden. SVG and MathML elements have no rendered text of their own.
// Iterative: any depth of nesting is safe; the output is allocated once.

#include "html/html_node_access.h"

#include <string>
#include <string_view>

#include "html/style/css_style.h"
#include "html/html_tree.h"

// `styles` may be null (user-agent styles only); `lineBreak` is what each line break becomes:
// "\r\n" (what InnerText gives) or "\n".
std::string RenderedText(lxb_dom_node_t* element, const PageStyles* styles,
                         std::string_view lineBreak = "\r\n");
// The same with the page styles of the element's tree.
std::string RenderedText(const HtmlNode& element, std::string_view lineBreak = "\r\n");
