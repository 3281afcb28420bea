/*
 * Renders Markdown through cmark-gfm to HTML, parses that HTML as a page body and takes its
 * rendered text, then compares it with the element's own rendered text after both are loosened to
 * single blanks. The cmark parser, node tree and rendered string are each held by a unique_ptr
 * with a matching deleter, so every path out of RenderMarkdownToHtml frees them. On a mismatch,
 * the report cuts each text around the first differing byte.
 */
#include "tests/html/markdown_render_check.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <memory>
#include <vector>

#include "html/html_selector.h"
#include "html/render/html_inner_text.h"

namespace {

struct ParserFree {
  void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeFree {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct TextFree {
  void operator()(char* text) const { cmark_get_default_mem_allocator()->free(text); }
};

}  // namespace

std::string RenderMarkdownToHtml(std::string_view markdown) {
  // Registration must come before cmark_find_syntax_extension can find "table" or "strikethrough";
  // an extension that is still not found is skipped.
  cmark_gfm_core_extensions_ensure_registered();
  // Raw HTML must pass: the writer uses <br> in cells and headings and emphasis elements.
  const int options = CMARK_OPT_UNSAFE;
  const std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(options));
  for (const char* name : {"table", "strikethrough"}) {
    cmark_syntax_extension* extension = cmark_find_syntax_extension(name);
    if (extension != nullptr) cmark_parser_attach_syntax_extension(parser.get(), extension);
  }
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  const std::unique_ptr<cmark_node, NodeFree> document(cmark_parser_finish(parser.get()));
  const std::unique_ptr<char, TextFree> html(
      cmark_render_html(document.get(), options, cmark_parser_get_syntax_extensions(parser.get())));
  return html == nullptr ? std::string() : std::string(html.get());
}

std::string RenderedTextOfFragment(std::string_view html) {
  const std::shared_ptr<const HtmlTree> tree =
      HtmlTree::Parse("<!DOCTYPE html><html><head></head><body>" + std::string(html) + "</body></html>");
  if (tree == nullptr) return {};
  std::vector<lxb_dom_node_t*> found;
  if (!SelectNodes(tree->document(), "body", /*firstOnly=*/true, found) || found.empty()) return {};
  return RenderedText(HtmlNode{tree, found.front()}, "\n");
}

// A blank is added only before the next non-blank character, and never at the start of the result,
// so " a \n\tb " becomes "a b".
std::string LoosenRenderedText(std::string_view text) {
  std::string loose;
  bool blank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      blank = true;
    } else {
      if (blank && !loose.empty()) loose += ' ';
      blank = false;
      loose += c;
    }
  }
  return loose;
}

namespace {

// Up to 300 bytes of `text` around `at`, on one line.
std::string Around(std::string_view text, size_t at) {
  // Starts 150 bytes before `at`. For at 400, the window is bytes 250 to 549, and "..." marks each
  // end that was cut.
  const size_t start = at > 150 ? at - 150 : 0;
  std::string shown(text.substr(start, 300));
  for (char& c : shown) {
    if (c == '\n') c = '|';  // the Markdown's and the HTML's lines
  }
  return (start > 0 ? "..." : "") + shown + (start + 300 < text.size() ? "..." : "");
}

}  // namespace

std::string MarkdownReadsAsElement(const HtmlNode& element, std::string_view markdown) {
  const std::string html = RenderMarkdownToHtml(markdown);
  const std::string want = LoosenRenderedText(RenderedText(element, "\n"));
  const std::string got = LoosenRenderedText(RenderedTextOfFragment(html));
  if (want == got) return {};
  size_t differs = 0;
  while (differs < want.size() && differs < got.size() && want[differs] == got[differs]) ++differs;
  // Where the Markdown and its HTML stand for the place is not known: short ones are shown whole.
  return "rendered Markdown reads as [" + Around(got, differs) + "]\nthe element reads as [" + Around(want, differs) +
         "]\nMarkdown [" + Around(markdown, markdown.size() < 300 ? 0 : differs) + "]\nHTML [" +
         Around(html, html.size() < 300 ? 0 : differs) + "]\n";
}
