// The rendered text alone, in UTF-8 as the article path asks for it: the article of an 8 MB
// page (the walk, the computed styles and the output string), and a row of many table cells
// and a long flat list, which must stay linear in the number of boxes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "html/html_inner_text.h"
#include "html/html_node_access.h"
#include "html/html_tree.h"

namespace {

std::string ArticlePage(size_t size) {
  const std::string paragraph =
      "<p>\xE4\xB8\xAD\xE6\x96\x87 Quireon \xE6\x96\x87\xE5\xBA\x93\xEF\xBC\x8C\xE7\xAC\xAC 42 "
      "\xE9\xA1\xB5\xE3\x80\x82 <span class=\"hl\">\xE5\x86\x85\xE5\xAE\xB9</span> <b>HTML</b> "
      "<a href=\"/doc/123.html\">\xE9\x93\xBE\xE6\x8E\xA5</a>.<br>\n"
      "\xE7\xAC\xAC\xE4\xBA\x8C\xE8\xA1\x8C &nbsp; &lt;text&gt;</p>\n";
  const std::string block =
      "<div class=\"section\"><h2>\xE6\xA0\x87\xE9\xA2\x98</h2>\n" + paragraph + paragraph +
      "<table><tr><td>name</td><td>42</td></tr><tr><td>a</td><td>b</td></tr></table>\n"
      "<ul><li>one</li><li>two</li></ul>" +
      paragraph + "</div>\n";
  std::string page =
      "<!DOCTYPE html><html><head><title>Article</title></head><body>"
      "<div id=\"artContent\" class=\"article\">\n";
  while (page.size() < size) page += block;
  return page + "</div></body></html>";
}

myhtml_tree_node_t* FindById(const HtmlTree& tree, std::string_view id) {
  myhtml_tree_node_t* document = tree.document();
  for (myhtml_tree_node_t* node = document->child; node != nullptr;
       node = NextInSubtree(node, document)) {
    if (IsElement(node) && AttributeValueOf(node, "id") == id) return node;
  }
  return nullptr;
}

void RenderArticle(benchmark::State& state, const std::string& page) {
  const std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse(page);
  const HtmlNode article{tree, FindById(*tree, "artContent")};
  for (auto _ : state) benchmark::DoNotOptimize(RenderedText(article, "\n"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * page.size());
}

void BM_RenderedTextOfArticle(benchmark::State& state) {
  static const std::string page = ArticlePage(8 << 20);
  RenderArticle(state, page);
}
BENCHMARK(BM_RenderedTextOfArticle)->Unit(benchmark::kMillisecond);

std::string Repeated(std::string_view head, std::string_view piece, int64_t times,
                     std::string_view tail) {
  std::string page = "<!DOCTYPE html><body><div id=\"artContent\">" + std::string(head);
  for (int64_t i = 0; i < times; ++i) page += piece;
  return page + std::string(tail) + "</div>";
}

void BM_RenderedTextOfOneLongRow(benchmark::State& state) {
  RenderArticle(state, Repeated("<table><tr>", "<td>cell</td>", state.range(0), "</table>"));
}
BENCHMARK(BM_RenderedTextOfOneLongRow)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_RenderedTextOfRowsInOneTable(benchmark::State& state) {
  RenderArticle(state,
                Repeated("<table>", "<tr><td>a</td><td>b</td></tr>", state.range(0), "</table>"));
}
BENCHMARK(BM_RenderedTextOfRowsInOneTable)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
