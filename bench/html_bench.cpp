// What the fetch command does with a page (LoadHtml, GetElementById, Title, InnerText) on
// 1 MB and 8 MB article pages, beside the bare myhtml parse of the same page's UTF-8 bytes.
// The target is the whole within 1.5 times the bare parse, at the same bytes per second for
// both sizes.
#include <benchmark/benchmark.h>
#include <myhtml/myhtml.h>

#include <string>

#include "base/code_page.h"
#include "base/text.h"
#include "html/html_document.h"

namespace {

// A page shaped like the site's articles: a head with scripts and styles, navigation, the
// article of GBK paragraphs with inline markup, a table and lists, then a footer.
Text ArticlePage(size_t size) {
  const std::string paragraph =
      "<p>\xD6\xD0\xCE\xC4 Quireon \xCE\xC4\xBF\xE2\xA3\xAC\xB5\xDA 42 \xD2\xB3\xA1\xA3 "
      "<span class=\"hl\">\xC4\xDA\xC8\xDD</span>\xB0\xFC\xC0\xA8 <b>HTML</b> \xBA\xCD"
      "\xCE\xC4\xB1\xBE, <a href=\"/doc/123.html\">\xC1\xB4\xBD\xD3</a>.<br>\n"
      "\xB5\xDA\xB6\xFE\xD0\xD0 &nbsp; &lt;text&gt; \xCE\xC4\xD7\xD6\xA1\xA3</p>\n";
  const std::string block =
      "<div class=\"section\"><h2>\xD0\xA1\xB1\xEA\xCC\xE2</h2>\n" + paragraph + paragraph +
      "<table><tr><td>\xC3\xFB\xB3\xC6</td><td>42</td></tr><tr><td>a</td><td>b</td></tr>"
      "</table>\n<ul><li>\xD2\xBB</li><li>\xB6\xFE</li></ul>" + paragraph + "</div>\n";
  std::string page =
      "<!DOCTYPE html><html><head><meta charset=\"gbk\"><title> \xCE\xC4\xD5\xC2 - Quireon "
      "</title><style>body{margin:0}.hl{color:red}</style>"
      "<script>var config = {page: 1, items: [1, 2, 3]};</script></head><body>"
      "<div id=\"nav\"><ul><li><a href=\"/\">Home</a></li><li><a href=\"/a\">A</a></li></ul>"
      "</div><div id=\"artContent\" class=\"article\">\n";
  while (page.size() < size) page += block;
  page += "</div><div id=\"footer\">(c) Quireon<script>track();</script></div></body></html>";
  return Text(page);
}

const Text& Page(int64_t megabytes) {
  static const Text small = ArticlePage(1 << 20);
  static const Text large = ArticlePage(8 << 20);
  return megabytes == 1 ? small : large;
}

void BM_BareMyhtmlParse(benchmark::State& state) {
  const std::string utf8 = TextToUtf8(Page(state.range(0)));
  for (auto _ : state) {
    myhtml_t* parser = myhtml_create();
    myhtml_init(parser, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0);
    myhtml_tree_t* tree = myhtml_tree_create();
    myhtml_tree_init(tree, parser);
    myhtml_parse(tree, MyENCODING_UTF_8, utf8.data(), utf8.size());
    benchmark::DoNotOptimize(myhtml_tree_get_document(tree));
    myhtml_tree_destroy(tree);
    myhtml_destroy(parser);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * utf8.size());
}
BENCHMARK(BM_BareMyhtmlParse)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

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
