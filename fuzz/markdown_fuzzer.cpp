// Any markup as Markdown: the article writer must not crash, hang or recurse, whatever the
// nesting of lists, tables, quotes and inline elements; its output is empty or ends in one line
// feed; and any link target resolves to something that has no line break.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "html/render/html_markdown.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  static const char* const kBases[] = {"http://h.test/a/b.html?q#f", "https://h.test", "", "h.test/x"};
  const std::string base = kBases[provider.ConsumeIntegralInRange<size_t>(0, std::size(kBases) - 1)];
  const std::string href = provider.ConsumeRandomLengthString(40);
  const std::string selector = provider.ConsumeBool() ? "body" : "#artContent";
  const std::string markup = provider.ConsumeRemainingBytesAsString();
  if (std::getenv("FUZZ_SHOW") != nullptr) {
    std::fprintf(stderr, "base [%s]\nhref [%s]\nmarkup [%s]\n", base.c_str(), href.c_str(), markup.c_str());
  }

  const std::string markdown = PageMarkdown(markup, selector, base);
  CHECK(markdown.empty() || (markdown.back() == '\n' && (markdown.size() == 1 || markdown[markdown.size() - 2] != '\n')));
  const std::string resolved = ResolveUrl(base, href);
  CHECK(href.find('\n') != std::string::npos || resolved.find('\n') == std::string::npos);
  return 0;
}
