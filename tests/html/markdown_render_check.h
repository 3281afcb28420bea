#pragma once
// Checks the Markdown writer against what its output stands for: the Markdown rendered by
// cmark-gfm (GitHub's tables and strikethrough, raw HTML kept) to HTML, and that HTML's rendered
// text, must read as the element's own rendered text, both loosened alike where Markdown cannot
// say what the page says (html_markdown.h lists those). Shared by the tests and the fuzz target.

#include <string>
#include <string_view>

#include "html/html_tree.h"

// The HTML cmark-gfm renders from `markdown`.
std::string RenderMarkdownToHtml(std::string_view markdown);

// The rendered text (LF line breaks) of an HTML fragment, the body of a page without style sheets.
std::string RenderedTextOfFragment(std::string_view html);

// `text` with what Markdown cannot keep evened out: every run of white space (blanks, tabs that
// separate table cells, line breaks, form feeds a <pre> keeps, vertical tabs, which a table cell
// trims) is one blank, and none leads or trails.
std::string LoosenRenderedText(std::string_view text);

// Empty when `markdown`, rendered, reads as the element's rendered text; else a report giving
// the Markdown and both loosened texts.
std::string MarkdownReadsAsElement(const HtmlNode& element, std::string_view markdown);
