// bench_hostile_scaling [SHAPE...]: pages built to make some stage of the article path grow
// faster than the page, each at n, 2n, 4n and 8n, run through the article path (parse, styles,
// rendered text; Markdown for the table shape; a selector for :has) in a child process of its
// own, so each step's peak memory is its own. Prints wall time and peak RSS per step and the
// ratio to the step before (the fastest of three runs each); a step that costs more than 2.5 times the one before is marked
// "GROWS" and makes the exit status 1. With no arguments every shape runs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "article/article_fetch.h"
#include "html/render/html_markdown.h"

namespace {

std::string Repeat(std::string_view piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

std::string Page(std::string_view style, std::string_view body) {
  return "<!DOCTYPE html><title>t</title><style>" + std::string(style) +
         "</style><div id=artContent>" + std::string(body) + "</div>";
}

struct Shape {
  const char* name;
  size_t n;  // the first step's size
  std::function<std::string(size_t)> page;
  enum Reader { kText, kMarkdown, kHasSelector } reader = kText;
};

std::vector<Shape> Shapes() {
  std::vector<Shape> shapes;
  shapes.push_back({"nested url( in one declaration", 20000, [](size_t n) {
    return Page(".x{background:" + Repeat("url(\"x\" ", n) + "}", "<p class=x>a</p>");
  }});
  shapes.push_back({"many classes on one element", 12000, [](size_t n) {
    std::string classes;
    for (size_t i = 0; i < n; ++i) classes += "c" + std::to_string(i) + " ";
    return Page(".a.zz{display:none}", "<p class='a " + classes + "'>a</p>");
  }});
  shapes.push_back({"one long selector list", 20000, [](size_t n) {
    return Page(Repeat("p,", n) + "p{display:block}", "<p>a</p>");
  }});
  shapes.push_back({":not() with a long list", 20000, [](size_t n) {
    std::string list;
    for (size_t i = 0; i < n; ++i) list += ".c" + std::to_string(i) + ",";
    list.pop_back();
    return Page("p:not(" + list + "){display:block}", "<p>a</p>");
  }});
  shapes.push_back({"rules that are dropped", 20000, [](size_t n) {
    return Page(Repeat("p::before{display:none} q:has(a){display:none} ", n), "<p>a</p>");
  }});
  shapes.push_back({"many attributes", 20000, [](size_t n) {
    std::string attributes;
    for (size_t i = 0; i < n; ++i) attributes += " a" + std::to_string(i) + "=x";
    return Page(Repeat("[a1]{display:block}", 50), Repeat("<p" + attributes.substr(0, 200) + ">a</p>", n / 20) +
                "<p" + attributes + ">b</p>");
  }});
  shapes.push_back({"distinct element names", 20000, [](size_t n) {
    std::string elements;
    for (size_t i = 0; i < n; ++i) elements += "<x" + std::to_string(i) + ">a</x" + std::to_string(i) + ">";
    return Page("", elements);
  }});
  shapes.push_back({"attributes merged into <html>", 2000, [](size_t n) {
    std::string first;
    for (size_t i = 0; i < n; ++i) first += " a" + std::to_string(i);
    std::string later;
    for (size_t i = 0; i < n; ++i) later += "<html b" + std::to_string(i) + ">";
    return "<html" + first + ">" + Page("", later + "a");
  }});
  shapes.push_back({"tokens under a MathML annotation with many attributes", 2000, [](size_t n) {
    std::string attributes;
    for (size_t i = 0; i < n; ++i) attributes += " a" + std::to_string(i);
    return Page("", "<math><annotation-xml" + attributes + ">" + Repeat("<!---->a", n));
  }});
  shapes.push_back({"substring selector against long values", 2000, [](size_t n) {
    return Page("[x*=\"" + std::string(200, 'a') + "b\"]{display:none}",
                Repeat("<p x=\"" + std::string(400, 'a') + "\">a</p>", n));
  }});
  shapes.push_back({"stray end tags", 50000, [](size_t n) { return Page("", Repeat("</x>", n) + "a"); }});
  // The nesting shapes (all of them, at fixed sizes, in bench_html_nesting).
  shapes.push_back({"nested <div>", 25000, [](size_t n) { return Page("", Repeat("<div>", n) + "a"); }});
  shapes.push_back({"nested <div><span><b>", 25000, [](size_t n) {
    return Page("", Repeat("<div><span><b>", n) + "a");
  }});
  shapes.push_back({"stray end tags after as many open elements", 25000, [](size_t n) {
    return Page("", Repeat("<div>", n) + Repeat("</x>", n) + "a");
  }});
  shapes.push_back({"Markdown table: a wide row then narrow rows", 1000, [](size_t n) {
    return Page("", "<table><tr>" + Repeat("<td>a</td>", n) + "</tr>" + Repeat("<tr><td>b</td></tr>", n) + "</table>");
  }, Shape::kMarkdown});
  shapes.push_back({":has() over nested elements", 5000, [](size_t n) {
    return Page("", Repeat("<div>", n) + "<h1>x</h1>");
  }, Shape::kHasSelector});
  return shapes;
}

void RunStep(const Shape& shape, size_t n) {
  const std::string page = shape.page(n);
  switch (shape.reader) {
    case Shape::kText:
      ReadArticleUtf8(page);
      break;
    case Shape::kMarkdown:
      PageMarkdown(page, "#artContent", "");
      break;
    case Shape::kHasSelector:
      ReadArticleUtf8(page, "div:has(h1)");
      break;
  }
}

// Wall seconds and peak RSS (KiB) of one step run in a child process; negative on failure.
std::pair<double, long> Measure(const Shape& shape, size_t n) {
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    RunStep(shape, n);
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return {-1, -1};
  }
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          usage.ru_maxrss};
}

constexpr int kRuns = 3;

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> wanted(argv + 1, argv + argc);
  bool grows = false;
  std::printf("| shape | n | wall | ÷ step before | peak RSS |\n|---|---|---|---|---|\n");
  for (const Shape& shape : Shapes()) {
    if (!wanted.empty()) {
      bool found = false;
      for (std::string_view name : wanted) found |= std::string_view(shape.name).find(name) != std::string_view::npos;
      if (!found) continue;
    }
    double before = 0;
    for (size_t step = 0, n = shape.n; step < 4; ++step, n *= 2) {
      // The fastest of a few runs: on a shared machine the others measure the neighbours.
      auto [seconds, peak] = Measure(shape, n);
      for (int run = 1; run < kRuns && seconds >= 0; ++run) {
        const auto [again, againPeak] = Measure(shape, n);
        if (again < 0) {
          seconds = again;
          break;
        }
        seconds = std::min(seconds, again);
        peak = std::max(peak, againPeak);
      }
      if (seconds < 0) {
        std::printf("| %s | %zu | failed | | |\n", shape.name, n);
        grows = true;
        break;
      }
      const double ratio = before > 0 ? seconds / before : 0;
      // Steps under 20 ms are noise, whatever their ratio.
      const bool tooMuch = step > 0 && ratio > 2.5 && seconds > 0.02;
      grows |= tooMuch;
      std::printf("| %s | %zu | %.0f ms | %s%s | %.1f MiB |\n", shape.name, n, seconds * 1000,
                  step == 0 ? "" : (std::to_string(ratio).substr(0, 4) + "×").c_str(),
                  tooMuch ? " GROWS" : "", static_cast<double>(peak) / 1024);
      before = seconds;
    }
  }
  return grows ? 1 : 0;
}
