// Parse and rendered text of hostile nesting, one shape per benchmark, each at n, 2n, 4n and 8n
// levels (12,500 to 100,000). Linear work costs twice as much at twice the size; after the runs,
// a table gives each shape's best time at each size and marks any doubling step that costs more
// than 2.5x the one before it (quadratic work costs 4x).
#include <benchmark/benchmark.h>
#include <lexbor/html/interfaces/document.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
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
constexpr int kSizes = 4;  // n, 2n, 4n, 8n

std::string PageOf(const Shape& shape, int levels) {
  const bool quirks = std::string_view(shape.name).substr(0, 7) == "quirks:";
  return (quirks ? "" : "<!DOCTYPE html>") + shape.page(levels);
}

double ThreadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One shape at all four sizes in every iteration, so that whatever else the machine runs
// weighs on each size alike; each size's best time counts.
void BM_HostileNesting(benchmark::State& state) {
  const Shape& shape = kShapes[state.range(0)];
  std::string pages[kSizes];
  for (int i = 0; i < kSizes; ++i) pages[i] = PageOf(shape, kBaseLevels << i);
  // Best thread CPU time of the parse and of the rendered text, per size.
  double parse[kSizes];
  double text[kSizes];
  std::fill(std::begin(parse), std::end(parse), 1e300);
  std::fill(std::begin(text), std::end(text), 1e300);
  int64_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSizes; ++i) {
      const double start = ThreadCpuMilliseconds();
      std::shared_ptr<const HtmlTree> tree = HtmlTree::Parse(pages[i]);
      const double parsed = ThreadCpuMilliseconds();
      lxb_dom_node_t* body =
          lxb_dom_interface_node(lxb_html_document_body_element(tree->htmlDocument()));
      std::string rendered = RenderedText(HtmlNode{tree, body});
      benchmark::DoNotOptimize(rendered);
      parse[i] = std::min(parse[i], parsed - start);
      text[i] = std::min(text[i], ThreadCpuMilliseconds() - parsed);
      bytes += static_cast<int64_t>(pages[i].size());
    }
  }
  state.SetLabel(shape.name);
  for (int i = 0; i < kSizes; ++i) {
    state.counters["parse_" + std::to_string(1 << i) + "n"] = parse[i];
    state.counters["text_" + std::to_string(1 << i) + "n"] = text[i];
  }
  state.SetBytesProcessed(bytes);
}

void Shapes(benchmark::internal::Benchmark* benchmark) {
  for (int shape = 0; shape < static_cast<int>(std::size(kShapes)); ++shape) benchmark->Arg(shape);
}
BENCHMARK(BM_HostileNesting)->Apply(Shapes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The console's report, then a table of each shape's best times at each size, parse and
// rendered text apart, and the cost of each doubling step.
class StepReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      for (const char* part : {"parse", "text"}) {
        Row row{run.report_label + " (" + part + ")", {}};
        bool complete = true;
        for (int i = 0; i < kSizes; ++i) {
          const auto counter = run.counters.find(part + ("_" + std::to_string(1 << i)) + "n");
          complete = complete && counter != run.counters.end();
          if (counter != run.counters.end()) row.milliseconds[i] = counter->second.value;
        }
        if (complete) rows_.push_back(row);
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nTime per doubling step (best thread CPU ms from %d levels; each step may "
                "cost at most 2.5x the one before):\n",
                kBaseLevels);
    int slow = 0;
    for (const Row& row : rows_) {
      std::printf("%-52s %8.2f", row.name.c_str(), row.milliseconds[0]);
      for (int i = 1; i < kSizes; ++i) {
        const double ratio = row.milliseconds[i] / std::max(row.milliseconds[i - 1], 1e-9);
        std::printf(" %8.2f (%.2fx%s)", row.milliseconds[i], ratio, ratio > 2.5 ? " TOO SLOW" : "");
        if (ratio > 2.5) ++slow;
      }
      std::printf("\n");
    }
    std::printf("%d step(s) over 2.5x\n", slow);
  }

 private:
  struct Row {
    std::string name;
    double milliseconds[kSizes];
  };
  std::vector<Row> rows_;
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
