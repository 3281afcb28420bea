// Text operations on 1 MB texts, each beside a plain baseline over the same bytes.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <string.h>

#include <string>

#include "base/code_page.h"
#include "base/text.h"
#include "base/text_array.h"

namespace {

constexpr size_t kSize = 1 << 20;

// Lines of Chinese prose with ASCII mixed in, CR LF line ends; or plain ASCII lines.
const Text& SampleText(bool chinese) {
  // Built once on first use and shared by every benchmark; whole lines are added until the size
  // reaches kSize.
  static const Text mixed = [] {
    const std::string line =
        "\xD6\xD0\xCE\xC4 Quireon \xCE\xC4\xBF\xE2\xA3\xAC\xB5\xDA 42 \xD2\xB3\xA1\xA3"
        "\xC4\xDA\xC8\xDD\xB0\xFC\xC0\xA8 HTML \xBA\xCD\xCE\xC4\xB1\xBE\r\n";
    std::string text;
    while (text.size() < kSize) text += line;
    // The marker occurs only at the very end, so every search must scan the whole text. For ASCII,
    // 58-byte lines give 18,079 lines (1,048,582 bytes) plus 10 marker bytes.
    return Text(text + "END-MARKER");
  }();
  static const Text ascii = [] {
    const std::string line = "The quick brown fox jumps over the lazy dog, 0123456789.\r\n";
    std::string text;
    while (text.size() < kSize) text += line;
    return Text(text + "END-MARKER");
  }();
  return chinese ? mixed : ascii;
}

// Bytes are counted over the same text for each function and its baseline, so their rates compare
// directly.
void SetBytes(benchmark::State& state, const Text& text) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

void BM_TextFind(benchmark::State& state) {
  const Text& text = SampleText(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(TextFind(text, "END-MARKER", 1, false));
  SetBytes(state, text);
}

void BM_TextFindIgnoreCase(benchmark::State& state) {
  const Text& text = SampleText(state.range(0));
  // A lowercase needle against the uppercase marker, so only case folding can find it.
  for (auto _ : state) benchmark::DoNotOptimize(TextFind(text, "end-marker", 1, true));
  SetBytes(state, text);
}

void BM_MemmemBaseline(benchmark::State& state) {
  const Text& text = SampleText(state.range(0));
  for (auto _ : state) {
    // 10 is the length of "END-MARKER": a plain byte search as the floor for TextFind.
    benchmark::DoNotOptimize(memmem(text.data(), text.size(), "END-MARKER", 10));
  }
  SetBytes(state, text);
}

void BM_TextReplace(benchmark::State& state) {
  const Text& text = SampleText(state.range(0));
  // One replacement per line: 18,079 CR LF pairs in the ASCII text, each becoming LF.
  for (auto _ : state) benchmark::DoNotOptimize(TextReplace(text, "\r\n", "\n", true));
  SetBytes(state, text);
}

void BM_ByteCopyBaseline(benchmark::State& state) {
  const Text& text = SampleText(state.range(0));
  for (auto _ : state) {
    // One allocation and copy of the same bytes, the least any call producing a new text must do.
    std::string copy(text.view());
    benchmark::DoNotOptimize(copy.data());
  }
  SetBytes(state, text);
}

void BM_TextSplit(benchmark::State& state) {
  const Text& text = SampleText(state.range(0));
  // The marker follows the last CR LF, so it forms the final piece.
  for (auto _ : state) benchmark::DoNotOptimize(TextSplit(text, "\r\n").Count());
  SetBytes(state, text);
}

void BM_ConversionRoundTrip(benchmark::State& state) {
  const Text& text = SampleText(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(UnicodeToAnsi(AnsiToUnicode(text)));
  SetBytes(state, text);
}

void BM_IconvRoundTripBaseline(benchmark::State& state) {
  const Text& text = SampleText(state.range(0));
  // Both converters are opened once, so the loop times only the conversions.
  iconv_t toWide = iconv_open("UTF-16LE", "GB18030");
  iconv_t toText = iconv_open("GB18030", "UTF-16LE");
  // Both buffers are reused every iteration: twice the input size for UTF-16, and the input size
  // for the way back, each with 16 bytes to spare.
  std::string wide(text.size() * 2 + 16, '\0'), back(text.size() + 16, '\0');
  for (auto _ : state) {
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* out = wide.data();
    size_t outLeft = wide.size();
    iconv(toWide, &in, &inLeft, &out, &outLeft);
    // Bytes written are the buffer size minus what is left, and the second pass converts exactly
    // those.
    const size_t wideSize = wide.size() - outLeft;
    in = wide.data();
    inLeft = wideSize;
    out = back.data();
    outLeft = back.size();
    iconv(toText, &in, &inLeft, &out, &outLeft);
    benchmark::DoNotOptimize(back.data());
  }
  iconv_close(toWide);
  iconv_close(toText);
  SetBytes(state, text);
}

// Argument 1: mixed Chinese/ASCII text; 0: pure ASCII.
BENCHMARK(BM_TextFind)->Arg(1)->Arg(0);
BENCHMARK(BM_TextFindIgnoreCase)->Arg(1)->Arg(0);
BENCHMARK(BM_MemmemBaseline)->Arg(1)->Arg(0);
BENCHMARK(BM_TextReplace)->Arg(1)->Arg(0);
BENCHMARK(BM_ByteCopyBaseline)->Arg(1)->Arg(0);
BENCHMARK(BM_TextSplit)->Arg(1)->Arg(0);
BENCHMARK(BM_ConversionRoundTrip)->Arg(1)->Arg(0);
BENCHMARK(BM_IconvRoundTripBaseline)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
