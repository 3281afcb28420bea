// Any selector text, read as querySelectorAll reads it and as a style rule's selector. Nothing
// may crash or hang; a selector that does not parse says where, inside the text; and the two
// matchers agree: querySelectorAll's top-down walk finds exactly the elements the cascade's
// right-to-left matcher accepts, in document order, each once.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "html/html_node_access.h"
#include "html/html_selector.h"
#include "html/html_tree.h"
#include "html/style/css_selector_match.h"
#include "html/style/css_style.h"
#include "html/style/selector_syntax.h"

namespace {

const char* const kPages[] = {
    "<!doctype html><html lang=en><body><div id=a class='x Y' dir=rtl><p>1</p><p lang=de-CH "
    "title=T>2<b>3</b></p><h1>t</h1></div><section><p class=x></p><p></p><input type=checkbox "
    "checked><a href=/>l</a></section><svg><foreignObject><p>f</p></foreignObject></svg>",
    "<div class=x><div><span><i></i><i class=x></i></span></div></div><ul><li>1<li>2<li>3</ul>",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const char* const page = kPages[provider.ConsumeIntegralInRange<size_t>(0, std::size(kPages) - 1)];
  const std::string selector = provider.ConsumeRemainingBytesAsString();
  if (std::getenv("FUZZ_SHOW") != nullptr) {
    std::fprintf(stderr, "page [%s]\nselector [%s]\n", page, selector.c_str());
  }

  auto tree = HtmlTree::Parse(page);
  CHECK(tree != nullptr);
  size_t errorOffset = 0;
  SelectorList selectors;
  const bool parses = ParseSelectorList(selector, selectors, &errorOffset);
  CHECK(parses == SelectorParses(selector, nullptr));
  if (!parses) CHECK(errorOffset <= selector.size());

  std::vector<lxb_dom_node_t*> found;
  CHECK(SelectNodes(tree->document(), selector, /*firstOnly=*/false, found) == parses);
  if (parses) {
    CssMatcher matcher(tree->quirks(), 1'000'000'000);
    lxb_dom_node_t* document = tree->document();
    size_t next = 0;
    for (lxb_dom_node_t* node = document->first_child; node != nullptr;
         node = NextInSubtree(node, document)) {
      if (!IsElement(node)) continue;
      bool matches = false;
      for (const ComplexSelector& complex : selectors) {
        if (complex.pseudoElement == PseudoElement::kNone && matcher.Matches(complex, node)) {
          matches = true;
        }
      }
      const bool listed = next < found.size() && found[next] == node;
      CHECK(matches == listed);
      if (listed) ++next;
    }
    CHECK(next == found.size());
  }

  // As a rule of the page's own sheet, and with other rules around it.
  const std::string styled = "<style>" + selector + "{display:none} p{display:block}</style>" + page;
  auto styledTree = HtmlTree::Parse(styled);
  CHECK(styledTree != nullptr);
  CHECK(PageStyles::Build(*styledTree) != nullptr);
  return 0;
}
