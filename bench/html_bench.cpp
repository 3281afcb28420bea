// What the fetch command does with a page (LoadHtml, GetElementById, Title, InnerText) on
// 1 MB and 8 MB article pages, beside the bare lexbor parse of the same page's UTF-8 bytes.
// The target is the whole within 1.5 times the bare parse, at the same bytes per second for
// both sizes.
#include <benchmark/benchmark.h>
#include <lexbor/html/interfaces/document.h>

#include <string>

#include "base/code_page.h"
#include "base/text.h"
#include "bench/article_page.h"
#include "html/html_document.h"

namespace {

const Text& Page(int64_t megabytes) {
  static const Text small = ArticlePage(1 << 20);
  static const Text large = ArticlePage(8 << 20);
  return megabytes == 1 ? small : large;
}

void BM_BareLexborParse(benchmark::State& state) {
  const std::string utf8 = TextToUtf8(Page(state.range(0)));
  for (auto _ : state) {
    lxb_html_document_t* document = lxb_html_document_create();
    lxb_html_document_parse(document, reinterpret_cast<const lxb_char_t*>(utf8.data()), utf8.size());
    benchmark::DoNotOptimize(document);
    lxb_html_document_destroy(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * utf8.size());
}
BENCHMARK(BM_BareLexborParse)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_LoadFindAndRender(benchmark::State& state) {
  const Text& page = Page(state.range(0));
  const size_t utf8Size = TextToUtf8(page).size();
  for (auto _ : state) {
    HtmlDocument document;
    document.LoadHtml(page);
    const HtmlDocument article = document.GetElementById("artContent");
    benchmark::DoNotOptimize(document.Title());
    benchmark::DoNotOptimize(article.InnerText());
  }
  // Counted in the same UTF-8 bytes as the bare parse, so the rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * utf8Size);
}
BENCHMARK(BM_LoadFindAndRender)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// The parts beyond the parse, one at a time, to show where the time goes.
void BM_RenderOnly(benchmark::State& state) {
  HtmlDocument document;
  document.LoadHtml(Page(state.range(0)));
  const HtmlDocument article = document.GetElementById("artContent");
  for (auto _ : state) benchmark::DoNotOptimize(article.InnerText());
}
BENCHMARK(BM_RenderOnly)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_ConvertToUtf8Only(benchmark::State& state) {
  const Text& page = Page(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(TextToUtf8(page));
}
BENCHMARK(BM_ConvertToUtf8Only)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
