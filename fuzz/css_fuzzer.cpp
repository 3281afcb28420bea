// A page's own style sheet and a selector, both from the input: the sheet reader, the cascade,
// the selector parser and matcher, and the rendered text over them. Nothing may crash or hang
// (fuzz.sh gives each input a time limit); a selector's matches are elements of the page.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "article/article_fetch.h"
#include "base/text.h"
#include "fuzz/fuzz_check.h"
#include "html/html_document.h"
#include "html/html_element_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string selector = provider.ConsumeRandomLengthString(64);
  const std::string sheet = provider.ConsumeRandomLengthString(4096);
  const std::string markup = provider.ConsumeRemainingBytesAsString();
  if (std::getenv("FUZZ_SHOW") != nullptr) {
    std::fprintf(stderr, "selector [%s]\nsheet [%s]\nmarkup [%s]\n", selector.c_str(), sheet.c_str(),
                 markup.c_str());
  }
  const std::string page = "<!DOCTYPE html><style>" + sheet + "</style><div id=artContent>" + markup;
  ReadArticleUtf8(page);
  ReadArticleUtf8(page, selector);

  HtmlDocument document;
  CHECK(document.LoadHtml(Text(page.c_str())));
  const HtmlElementList found = document.QuerySelectorAll(Text(selector.c_str()));
  for (int index = 1; index <= found.Length() && index <= 4; ++index) {
    CHECK(found.Item(index).NodeType() == 1);
  }
  return 0;
}
