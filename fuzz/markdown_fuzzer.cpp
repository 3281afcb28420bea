// Any markup as Markdown: the article writer must not crash, hang or recurse, whatever the
// nesting of lists, tables, quotes and inline elements; its output is empty or ends in one line
// feed; rendered by cmark-gfm, it reads as the element's rendered text (loosened as
// html_markdown.h says); and any link target resolves to something that has no line break.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "fuzz/fuzz_check.h"
#include "html/html_selector.h"
#include "html/render/html_markdown.h"
#include "tests/html/markdown_render_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  static const char* const kBases[] = {"http://h.test/a/b.html?q#f", "https://h.test", "", "h.test/x"};
  const std::string base = kBases[provider.ConsumeIntegralInRange<size_t>(0, std::size(kBases) - 1)];
  const std::string href = provider.ConsumeRandomLengthString(40);
  const std::string selector = provider.ConsumeBool() ? "body" : "#artContent";
  // Pages reach the writer decoded, as well-formed UTF-8.
  const std::string markup = DecodeToUtf8(Encoding::kUtf8, provider.ConsumeRemainingBytesAsString());
  if (std::getenv("FUZZ_SHOW") != nullptr) {
    std::fprintf(stderr, "base [%s]\nhref [%s]\nmarkup [", base.c_str(), href.c_str());
    std::fwrite(markup.data(), 1, markup.size(), stderr);  // NUL bytes and all
    std::fprintf(stderr, "]\n");
  }

  const std::string markdown = PageMarkdown(markup, selector, base);
  CHECK(markdown.empty() || (markdown.back() == '\n' && (markdown.size() == 1 || markdown[markdown.size() - 2] != '\n')));
  const std::string resolved = ResolveUrl(base, href);
  CHECK(href.find('\n') != std::string::npos || resolved.find('\n') == std::string::npos);

  const std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse(markup);
  std::vector<lxb_dom_node_t*> found;
  if (tree != nullptr && SelectNodes(tree->document(), selector, /*firstOnly=*/true, found) && !found.empty()) {
    const HtmlNode element{tree, found.front()};
    CHECK(ElementMarkdown(element, base) == markdown);
    const std::string report = MarkdownReadsAsElement(element, markdown);
    if (!report.empty()) std::fprintf(stderr, "%s", report.c_str());
    CHECK(report.empty());
  }
  return 0;
}
