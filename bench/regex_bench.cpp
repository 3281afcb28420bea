// The regex engine on the page decoder's charset search over a 1,024-byte head, and on global
// searches over 1 MB subjects, beside the conversion every search starts with.
#include <benchmark/benchmark.h>

#include <string>

#include "base/code_page.h"
#include "base/text.h"
#include "regex/regex_engine.h"

namespace {

constexpr size_t kSubjectSize = 1 << 20;
constexpr const char* kCharsetPattern = "<meta.+?charset=[^\\w]?([-\\w]+)";

// A typical page head cut to 1,024 bytes: the charset declaration near its end, or absent.
Text PageHead(bool declared) {
  std::string head =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"keywords\" content=\"\xCE\xC4\xB5\xB5,\xB7\xD6\xCF\xED,Quireon\">\n";
  while (head.size() < 900) {
    head += "<link rel=\"stylesheet\" href=\"/static/css/article.css?v=20240611\">\n";
  }
  head += declared ? "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\n"
                   : "<meta name=\"robots\" content=\"index,follow\">\n";
  while (head.size() < 1024) head += "<script src=\"/static/js/a.js\"></script>\n";
  return Text(head.substr(0, 1024));
}

// Lines of Chinese prose with ASCII words and numbers, or plain ASCII lines.
const Text& Subject(bool chinese) {
  static const Text mixed = [] {
    const std::string line =
        "\xD6\xD0\xCE\xC4 Quireon \xCE\xC4\xBF\xE2\xA3\xAC\xB5\xDA 42 \xD2\xB3\xA1\xA3"
        "\xC4\xDA\xC8\xDD\xB0\xFC\xC0\xA8 HTML \xBA\xCD\xCE\xC4\xB1\xBE\r\n";
    std::string text;
    while (text.size() < kSubjectSize) text += line;
    return Text(text);
  }();
  static const Text ascii = [] {
    const std::string line = "The quick brown fox jumps over the lazy dog, 0123456789.\r\n";
    std::string text;
    while (text.size() < kSubjectSize) text += line;
    return Text(text);
  }();
  return chinese ? mixed : ascii;
}

void BM_CharsetSearch(benchmark::State& state) {
  const Text head = PageHead(state.range(0) != 0);
  for (auto _ : state) {
    RegexEngine engine;
    benchmark::DoNotOptimize(engine.Search(kCharsetPattern, head));
    benchmark::DoNotOptimize(engine.SubmatchText(1, 1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * head.size());
}
BENCHMARK(BM_CharsetSearch)->ArgName("declared")->Arg(1)->Arg(0);

// Every number in the subject, counted.
void BM_GlobalSearch(benchmark::State& state) {
  const Text& subject = Subject(state.range(0) != 0);
  int count = 0;
  for (auto _ : state) {
    RegexEngine engine;
    engine.Search("\\d+", subject);
    count = engine.MatchCount();
    benchmark::DoNotOptimize(count);
  }
  state.counters["matches"] = count;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * subject.size());
}
BENCHMARK(BM_GlobalSearch)->ArgName("chinese")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same search, then the text and byte position of every match.
void BM_GlobalSearchWithPositions(benchmark::State& state) {
  const Text& subject = Subject(state.range(0) != 0);
  for (auto _ : state) {
    RegexEngine engine;
    engine.Search("\\d+", subject);
    int position = 0;
    for (int index = 1; index <= engine.MatchCount(); ++index) {
      benchmark::DoNotOptimize(engine.MatchText(index, &position));
    }
    benchmark::DoNotOptimize(position);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * subject.size());
}
BENCHMARK(BM_GlobalSearchWithPositions)
    ->ArgName("chinese")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReplaceMatches(benchmark::State& state) {
  const Text& subject = Subject(state.range(0) != 0);
  RegexEngine engine;
  if (!engine.Search("(\\d+)", subject)) state.SkipWithError("search failed");
  Text replaced;
  for (auto _ : state) {
    replaced = engine.ReplaceMatches("<$1>");
    benchmark::DoNotOptimize(replaced);
  }
  state.counters["matches"] = engine.MatchCount();
  state.counters["bytes_out"] = replaced.size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * subject.size());
}
BENCHMARK(BM_ReplaceMatches)->ArgName("chinese")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Baseline: the conversion to UTF-16 that every search of that subject begins with.
void BM_ConvertSubject(benchmark::State& state) {
  const Text& subject = Subject(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(TextToUtf16(subject));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * subject.size());
}
BENCHMARK(BM_ConvertSubject)->ArgName("chinese")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
