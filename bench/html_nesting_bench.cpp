// Parse and rendered text of hostile nesting, one shape per benchmark, each at n, 2n, 4n and 8n
// levels (12,500 to 100,000). Linear work shows as the same time per level at every size; after
// the runs, a table gives each shape's time per doubling step (the best of three repetitions,
// so that a busy machine's outliers do not count) and marks any step that costs more than 2.5x
// the one before it (quadratic work costs 4x).
#include <benchmark/benchmark.h>
#include <lexbor/html/interfaces/document.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "html/html_tree.h"
#include "html/render/html_inner_text.h"

namespace {

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

struct Shape {
  const char* name;
  std::string (*page)(int n);
};

// The shapes whose unbounded stack of open elements (or list of active formatting elements,
// or DOM insertion events) would cost quadratic time; the same as the tree tests'.
const Shape kShapes[] = {
    {"div", [](int n) { return Repeat("<div>", n) + "x" + Repeat("</div>", n) + "<p>after"; }},
    {"span", [](int n) { return Repeat("<span>", n) + "x" + Repeat("</span>", n) + "<p>y"; }},
    {"b", [](int n) { return Repeat("<b>", n) + "x" + Repeat("</b>", n) + "<p>after"; }},
    {"a", [](int n) { return Repeat("<a>", n) + "x" + Repeat("</a>", n) + "<p>after"; }},
    {"table/tr/td",
     [](int n) { return Repeat("<table><tr><td>", n) + "x" + Repeat("</td></tr></table>", n); }},
    {"div/span/b",
     [](int n) { return Repeat("<div><span><b>", n) + "x" + Repeat("</b></span></div>", n); }},
    {"div/table/tr/td/span/b/a",
     [](int n) {
       return Repeat("<div><table><tr><td><span><b><a>", n) + "x" +
              Repeat("</a></b></span></td></tr></table></div>", n) + "<p>after";
     }},
    {"stray </i> after spans", [](int n) { return Repeat("<span>", n) + Repeat("</i>", n) + "x"; }},
    {"stray </div> after spans",
     [](int n) { return Repeat("<span>", n) + Repeat("</div>", n) + "x"; }},
    {"stray </p> after divs", [](int n) { return Repeat("<div>", n) + Repeat("</p>", n) + "x"; }},
    {"p behind a button", [](int n) { return "<p><button>" + Repeat("<div>", n) + "x</p>y"; }},
    {"p behind a cell",
     [](int n) { return "<p><table><tr><td>" + Repeat("<div>", n) + "x</p>y</table>z"; }},
    {"quirks: p behind a cell",
     [](int n) { return "<p><table><tr><td>" + Repeat("<div>", n) + "x</p>y</table>z"; }},
    {"li and dd behind divs",
     [](int n) {
       return "<ul><li>" + Repeat("<div>", n) + "x<li>y</ul><dl><dd>" + Repeat("<span>", n) +
              "<dt>z</dl>";
     }},
    {"adoption agency, misnested a/b/i",
     [](int n) { return Repeat("<a><b><i>x</a></b></i>", n) + Repeat("<div>", n) + "y"; }},
    {"adoption agency under deep divs",
     [](int n) { return Repeat("<div>", n) + Repeat("<b><div>x</b>", n); }},
    {"adoption agency, <a> in <a>", [](int n) { return Repeat("<a   ><div     >", n) + "x"; }},
    {"adoption agency, distinct <b> around divs",
     [](int n) {
       std::string page;
       for (int i = 0; i < n; ++i) page += "<b id=b" + std::to_string(i) + "><div>";
       return page + "x" + Repeat("</b>", n) + "y";
     }},
    {"formatting elements all different",
     [](int n) {
       std::string page;
       for (int i = 0; i < n; ++i) page += "<i id=i" + std::to_string(i) + ">x";
       return page;
     }},
    {"foster parenting at depth",
     [](int n) { return Repeat("<div>", n) + "<table>" + Repeat("x<b>y</b>", n); }},
    {"foster parenting, nested tables",
     [](int n) { return Repeat("<table>x<tr><td>", n) + "y"; }},
    {"options at depth",
     [](int n) { return "<select>" + Repeat("<div>", n) + Repeat("<option>x", n); }},
    {"options in one select", [](int n) { return "<select>" + Repeat("<option>x", n); }},
};

constexpr int kBaseLevels = 12'500;

void BM_HostileNesting(benchmark::State& state) {
  const Shape& shape = kShapes[state.range(0)];
  const int levels = static_cast<int>(state.range(1));
  const bool quirks = std::string_view(shape.name).substr(0, 7) == "quirks:";
  const std::string page = (quirks ? "" : "<!DOCTYPE html>") + shape.page(levels);
  state.SetLabel(shape.name);
  for (auto _ : state) {
    std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse(page);
    lxb_dom_node_t* body =
        lxb_dom_interface_node(lxb_html_document_body_element(tree->htmlDocument()));
    std::string text = RenderedText(HtmlNode{tree, body});
    benchmark::DoNotOptimize(text);
  }
  state.counters["levels"] = levels;
  state.SetComplexityN(levels);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(page.size()));
}

void ShapesAndSizes(benchmark::internal::Benchmark* benchmark) {
  for (int shape = 0; shape < static_cast<int>(std::size(kShapes)); ++shape) {
    for (int times : {1, 2, 4, 8}) benchmark->Args({shape, kBaseLevels * times});
  }
}
BENCHMARK(BM_HostileNesting)
    ->Apply(ShapesAndSizes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);

// The console's report, and beside it each shape's best time at each size, in order of size.
class StepReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const auto levels = run.counters.find("levels");
      if (levels == run.counters.end()) continue;
      auto& times = times_[run.report_label];
      if (times.empty()) order_.push_back(run.report_label);
      const int count = static_cast<int>(levels->second.value);
      const double milliseconds = run.GetAdjustedCPUTime();
      if (!times.empty() && times.back().levels == count) {
        times.back().milliseconds = std::min(times.back().milliseconds, milliseconds);
      } else {
        times.push_back({count, milliseconds});
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nTime per doubling step (CPU ms; each step may cost at most 2.5x the one "
                "before):\n");
    int slow = 0;
    for (const std::string& shape : order_) {
      std::printf("%-44s", shape.c_str());
      const auto& times = times_[shape];
      for (size_t i = 0; i < times.size(); ++i) {
        std::printf(" %7dk %8.2f", times[i].levels / 1000, times[i].milliseconds);
        if (i > 0 && times[i - 1].milliseconds > 0) {
          const double ratio = times[i].milliseconds / times[i - 1].milliseconds;
          std::printf(" (%.2fx%s)", ratio, ratio > 2.5 ? " TOO SLOW" : "");
          if (ratio > 2.5) ++slow;
        }
      }
      std::printf("\n");
    }
    std::printf("%d step(s) over 2.5x\n", slow);
  }

 private:
  struct Time {
    int levels;
    double milliseconds;
  };
  std::map<std::string, std::vector<Time>> times_;
  std::vector<std::string> order_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  StepReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
