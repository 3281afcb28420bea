#pragma once
// An element's content as Markdown, in UTF-8 with LF line breaks, written for CommonMark with
// GitHub's tables and strikethrough, so that it renders as the page reads:
// - headings (#...), paragraphs and other blocks separated by a blank line, <br> as a hard
//   break (a backslash at the end of the line), <hr> as "---";
// - lists, nested by indentation, ordered ones numbered from their start attribute;
// - tables as pipe tables, the first row as the header; a cell's line breaks become <br> and
//   its pipes are escaped; a table inside a cell gives its text only; a cell's colspan and
//   rowspan (at most 1,000 and 65,534, rowspans ending with their row group) leave empty cells
//   in the places it covers, so later cells keep their columns (past an allowance of a few empty
//   cells per real one, further spans are dropped, which bounds the output); text in a table
//   but in no cell (a caption after rows) stands between two pipe tables, where the page has it;
// - links as [text](address), also across hard breaks, and images as ![alt](address), addresses
//   made absolute against baseUrl (the page's final address); emphasis as *...*, **...** and
//   ~~...~~ with the blanks at either end moved outside the markers; where CommonMark's
//   flanking rules would not read the markers as emphasis (punctuation inside next to a letter
//   outside, as with CJK punctuation, or a marker beside another), the HTML element (<em>,
//   <strong>, <del>) stands in; inline code in enough backquotes, split at line breaks;
// - <pre> as a fenced block longer than any run of backquotes inside, its <br>s and blocks as
//   new lines; in a code block or a cell, headings, lists, quotes and tables give their text;
//   <blockquote> with "> "; a line break in a heading as <br>;
// - Markdown's own characters in the text escaped with a backslash (and "&" where it would
//   begin a character reference), text-transform applied as the rendered text applies it.
// What a browser hides gives nothing, judged by the same computed style as the rendered text
// (computed_style.h): display:none from the user-agent defaults, the `hidden` attribute, the
// page's style sheets or style attributes, and the text of visibility:hidden elements. The element asked for is taken as
// shown even when it is hidden itself, as the rendered text takes it. The tree written is the
// flat tree, as the rendered text walks it: a host's declarative shadow tree in place of its
// children, which show where its slots take them (flat_tree.h).
// Rendered (cmark-gfm, raw HTML allowed), the Markdown reads as the element's rendered text
// (html_inner_text.h) when each run of white space, line breaks and tabs included, counts as one
// blank, as the tests and the fuzz target compare them: Markdown cannot tell a <div> from a <p>
// (blank lines differ), keeps no run of blanks outside a code block, and a pipe table neither
// holds the line breaks the rendered text puts beside the blocks in a cell nor leaves out the
// empty cells that pad a short row or stand where a span covers.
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

// Whether CommonMark's emphasis rules take the code point as punctuation (Unicode's P
// categories and ASCII's punctuation) or as white space (Zs, tab, line feed, form feed,
// carriage return).
bool IsMarkdownPunctuation(char32_t codePoint);
bool IsMarkdownWhitespace(char32_t codePoint);
