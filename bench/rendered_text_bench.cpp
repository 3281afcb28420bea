// The rendered text alone, in UTF-8 as the article path asks for it: the article of an 8 MB
// page (the walk, the computed styles and the output string), and a row of many table cells
// and a long flat list, which must stay linear in the number of boxes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/article_page.h"
#include "html/render/html_inner_text.h"
#include "html/html_node_access.h"
#include "html/html_tree.h"

namespace {

lxb_dom_node_t* FindById(const HtmlTree& tree, std::string_view id) {
  lxb_dom_node_t* document = tree.document();
  for (lxb_dom_node_t* node = document->first_child; node != nullptr;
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
  static const std::string page = ArticlePageUtf8(8 << 20);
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
