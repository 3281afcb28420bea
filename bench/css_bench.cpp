// The page's own style sheet on the fetch command's path: an 8 MB article page loaded, its
// title and article text read, once with a 2,000-rule sheet of realistic selectors (ids,
// classes, descendants, children, a few positions and states) and once with the same page's
// sheet left empty. The target: with the sheet at most 1.2 times without. The styling step
// alone is shown beside them.
#include <benchmark/benchmark.h>

#include <string>

#include "base/code_page.h"
#include "base/text.h"
#include "bench/article_page.h"
#include "html/style/css_style.h"
#include "html/html_document.h"
#include "html/html_tree.h"

namespace {

// A sheet like a document site's: layout and typography for navigation, article, sidebar
// and footer, about a quarter of the rules touching display, visibility, white space,
// text case, float or position.
std::string RealisticSheet(int rules) {
  static const char* const kBlocks[] = {"nav",     "article", "sidebar", "footer",  "header",
                                        "toolbar", "comment", "share",   "related", "ad"};
  static const char* const kTags[] = {"div", "p", "span", "a", "li", "h2", "td", "b", "img", "ul"};
  static const char* const kOther[] = {
      "color:#333;margin:0 4px", "font-size:14px;line-height:1.6", "padding:2px 8px;border:0",
      "background:#fafafa url(/i/bg.png) no-repeat", "font-weight:bold;letter-spacing:.5px"};
  static const char* const kOurs[] = {"display:none",
                                      "display:inline-block",
                                      "visibility:hidden",
                                      "white-space:nowrap",
                                      "text-transform:uppercase",
                                      "float:left",
                                      "position:absolute",
                                      "display:block"};
  std::string sheet;
  for (int i = 0; i < rules; ++i) {
    const std::string block = kBlocks[i % 10];
    const std::string tag = kTags[(i / 10) % 10];
    const std::string n = std::to_string(i);
    switch (i % 8) {
      case 0:
        sheet += "#" + block + "-" + n + " ." + block + "-item " + tag;
        break;
      case 1:
        sheet += "." + block + "-" + n;
        break;
      case 2:
        sheet += "." + block + " ." + block + "-list > " + tag + "." + block + "-" + n;
        break;
      case 3:
        sheet += "div." + block + "-box-" + n + " " + tag + ":first-child";
        break;
      case 4:
        sheet += "." + block + "-" + n + " a:hover, ." + block + "-" + n + " a:focus";
        break;
      case 5:
        sheet += "ul." + block + "-menu-" + n + " li + li";
        break;
      case 6:
        sheet += "#artContent ." + block + "-note-" + n;
        break;
      default:
        sheet += "." + block + "-" + n + " " + tag + "[data-k=\"" + n + "\"]";
        break;
    }
    sheet += " { ";
    sheet += kOther[i % 5];
    if ((i / 8) % 4 == 0) sheet += std::string("; ") + kOurs[(i / 32) % 8];
    sheet += " }\n";
  }
  // The rules this page's own elements meet, as on the site's article pages.
  sheet +=
      "@media screen { .article .section h2 { text-transform: uppercase } }\n"
      ".hl { white-space: nowrap } .wm { display: none } #artContent p > .fold { visibility: "
      "hidden }\n"
      "@media print { .article { display: none } }\n";
  return sheet;
}

const Text& Page(bool withSheet) {
  static const Text plain = ArticlePage(8 << 20, "");
  static const Text styled = ArticlePage(8 << 20, RealisticSheet(2000));
  return withSheet ? styled : plain;
}

void LoadTitleAndText(benchmark::State& state, bool withSheet) {
  const Text& page = Page(withSheet);
  for (auto _ : state) {
    HtmlDocument document;
    document.LoadHtml(page);
    const HtmlDocument article = document.GetElementById("artContent");
    benchmark::DoNotOptimize(document.Title());
    benchmark::DoNotOptimize(article.InnerText());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * page.size());
}

void BM_ArticleWithoutSheet(benchmark::State& state) { LoadTitleAndText(state, false); }
void BM_ArticleWithSheet(benchmark::State& state) { LoadTitleAndText(state, true); }
BENCHMARK(BM_ArticleWithoutSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticleWithSheet)->Unit(benchmark::kMillisecond);

// The styling step alone (sheet read, rules filed, every element matched), on a parsed page.
void BM_StylesOnly(benchmark::State& state) {
  const auto tree = HtmlTree::Parse(TextToUtf8(Page(state.range(0) != 0)));
  for (auto _ : state) benchmark::DoNotOptimize(PageStyles::Build(*tree));
}
BENCHMARK(BM_StylesOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
