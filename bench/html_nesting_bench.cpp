// Parse and rendered text of pages nested 25,000 / 50,000 / 100,000 deep, one shape of
// nesting per benchmark. Linear work shows as the same time per level at every depth (and as
// the O(N) fit Google Benchmark prints for each shape).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>

#include "html/render/html_inner_text.h"
#include "html/html_tree.h"

namespace {

// Each shape is opened `depth` times around one word, then closed as often, inside the article.
constexpr std::string_view kShapes[] = {
    "<div>", "<span>", "<b>", "<table><tr><td>", "<a>", "<div><span><b>",
    "<div><table><tr><td><span><b><a>",
};

std::string NestedPage(std::string_view shape, int depth) {
  std::string closing;
  for (std::string_view rest = shape; !rest.empty();) {
    const size_t end = rest.find('>');
    closing.insert(0, "</" + std::string(rest.substr(1, end - 1)) + ">");
    rest.remove_prefix(end + 1);
  }
  std::string page = "<html><body><div id=\"artContent\">";
  page.reserve(page.size() + (shape.size() + closing.size()) * depth + 64);
  for (int i = 0; i < depth; ++i) page += shape;
  page += "bottom";
  for (int i = 0; i < depth; ++i) page += closing;
  page += "<p>after</p></div></body></html>";
  return page;
}

void BM_NestedParseAndText(benchmark::State& state) {
  const std::string_view shape = kShapes[state.range(0)];
  const int depth = static_cast<int>(state.range(1));
  const std::string page = NestedPage(shape, depth);
  state.SetLabel(std::string(shape));
  for (auto _ : state) {
    std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse(page);
    std::string text = RenderedText(HtmlNode{tree, myhtml_tree_get_node_body(tree->tree())});
    benchmark::DoNotOptimize(text);
  }
  state.SetComplexityN(depth);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(page.size()));
}

void ShapesAndDepths(benchmark::internal::Benchmark* benchmark) {
  for (int shape = 0; shape < static_cast<int>(std::size(kShapes)); ++shape) {
    for (int depth : {25'000, 50'000, 100'000}) benchmark->Args({shape, depth});
  }
}
BENCHMARK(BM_NestedParseAndText)->Apply(ShapesAndDepths)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
