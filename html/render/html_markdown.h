#pragma once
// An element's content as Markdown, in UTF-8 with LF line breaks:
// - headings (#...), paragraphs and other blocks separated by a blank line, <br> as a hard
//   break (a backslash at the end of the line), <hr> as "---";
// - lists, nested by indentation, ordered ones numbered from their start attribute;
// - tables as pipe tables, the first row as the header; a cell's line breaks become <br> and
//   its pipes are escaped; a table inside a cell gives its text only;
// - links as [text](address) and images as ![alt](address), addresses made absolute against
//   baseUrl (the page's final address); emphasis as *...* and **...**, inline code in
//   backquotes, <pre> as a fenced block; <blockquote> with "> ";
// - Markdown's own characters in the text escaped with a backslash.
// What a browser hides gives nothing, judged by the same computed style as the rendered text
// (computed_style.h): display:none from the user-agent defaults, the `hidden` attribute, the
// page's style sheets or style attributes, and the text of visibility:hidden elements. The element asked for is taken as
// shown even when it is hidden itself, as the rendered text takes it.
// Iterative: any depth of nesting is safe, and the work stays linear in the content (emphasis
// and links are only marked up to a bounded nesting depth).

#include <string>
#include <string_view>

#include "html/html_tree.h"

std::string ElementMarkdown(const HtmlNode& element, std::string_view baseUrl);

// The Markdown of the first element matching selector in the page (empty when none matches).
std::string PageMarkdown(std::string_view utf8Page, std::string_view selector, std::string_view baseUrl);

// href resolved against base as browsers resolve links (scheme-relative, absolute-path,
// query-only, fragment-only and relative references, dot segments removed). A base that is
// not absolute leaves href as it is.
std::string ResolveUrl(std::string_view base, std::string_view href);
