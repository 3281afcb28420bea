// Parsing any markup and asking the questions the program asks of a page: the element by id,
// its text, a selector's matches and the markup of what was found. Nothing may crash or hang;
// lists hold exactly Length members; an element found by id carries that id.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/text.h"
#include "html/html_document.h"
#include "html/html_element_list.h"
#include "fuzz/fuzz_check.h"

namespace {

Text Selector(FuzzedDataProvider& provider) {
  static const char* const kSelectors[] = {
      "*", "div", "p > span", "#artContent", ".a.b", "div p", "a[href]", "[id^=a]",
      "li:nth-child(2n+1)", "td, th", "p ~ p", "div + p", ":not(p)", "body *"};
  if (provider.ConsumeBool()) {
    return Text(kSelectors[provider.ConsumeIntegralInRange<size_t>(0, std::size(kSelectors) - 1)]);
  }
  return Text(provider.ConsumeRandomLengthString(24));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const Text id = provider.ConsumeBool() ? Text("artContent")
                                         : Text(provider.ConsumeRandomLengthString(12));
  const Text selector = Selector(provider);
  const Text markup(provider.ConsumeRemainingBytesAsString());
  if (std::getenv("FUZZ_SHOW") != nullptr) {
    std::fprintf(stderr, "id [%s]\nselector [%s]\nmarkup [%s]\n", id.c_str(), selector.c_str(),
                 markup.c_str());
  }

  HtmlDocument page;
  CHECK(page.LoadHtml(markup));
  page.Title();
  page.Body().InnerText();

  const HtmlDocument article = page.GetElementById(id);
  if (!article.IsEmpty()) {
    CHECK(article.NodeType() == 1);
    CHECK(article.Id() == id);
    article.InnerText();
    article.OuterHtml();
    article.TextContent();
  }

  const HtmlElementList found = page.QuerySelectorAll(selector);
  const int length = found.Length();
  CHECK(length >= 0);
  CHECK(found.Item(0).IsEmpty() && found.Item(length + 1).IsEmpty());
  for (int index = 1; index <= length && index <= 8; ++index) {
    const HtmlDocument element = found.Item(index);
    CHECK(element.NodeType() == 1);
    element.InnerText();
    element.OuterHtml();
  }
  if (length > 0) found.Item(1).QuerySelectorAllInOuterHtml(selector);
  return 0;
}
