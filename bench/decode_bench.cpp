// Decoding and Text conversion on a 1 MB article page, each beside glibc iconv doing the same
// conversion over the same bytes in the same run (iconv's best case: one call into a buffer
// sized in advance), and beside memcpy for the memory speed.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <string.h>

#include <random>
#include <string>

#include "base/code_page.h"
#include "base/encoding.h"
#include "base/text.h"

namespace {

constexpr size_t kSize = 1 << 20;

// An article page in GBK of about `size` bytes: paragraphs of GB2312 hanzi with Latin words,
// inline links and punctuation, about 15,000 start tags per MB as on the site's pages.
std::string MakeGbkPage(size_t size) {
  std::mt19937 random(13);
  std::string html = "<html><head><meta charset=\"gbk\"><title>\xCE\xC4\xB5\xB5</title></head>"
                     "<body><div id=\"artContent\">";
  while (html.size() < size) {
    html += "<p>";
    const int words = 8 + static_cast<int>(random() % 12);
    for (int w = 0; w < words; ++w) {
      if (random() % 7 == 0) {
        html += "<a href=\"/doc/" + std::to_string(random() % 100000) + ".html\">Quireon</a>";
        continue;
      }
      const int hanzi = 2 + static_cast<int>(random() % 6);
      for (int h = 0; h < hanzi; ++h) {
        html += static_cast<char>(0xB0 + random() % 40);
        html += static_cast<char>(0xA1 + random() % 94);
      }
      html += random() % 4 == 0 ? "\xA3\xAC" : "";  // full-width comma
    }
    html += "\xA1\xA3</p>\r\n";
  }
  return html + "</div></body></html>";
}

const std::string& GbkPage() {
  static const std::string page = MakeGbkPage(kSize);
  return page;
}

const std::string& Utf8Page() {
  static const std::string page = TextToUtf8(Text(GbkPage()));
  return page;
}

// The same at 8 MB, for the whole pages the article path decodes.
const std::string& LargePage(bool utf8) {
  static const std::string gbk = MakeGbkPage(8 * kSize);
  static const std::string inUtf8 = TextToUtf8(Text(gbk));
  return utf8 ? inUtf8 : gbk;
}

// Prose without markup: nearly every byte in a three-byte sequence.
const std::string& Utf8Prose() {
  static const std::string prose = [] {
    std::string text;
    for (char32_t c = 0x4E00; text.size() < kSize; c = c == 0x9FA5 ? 0x4E00 : c + 1) {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
  }();
  return prose;
}

void SetBytes(benchmark::State& state, const std::string& input) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * input.size());
}

// One iconv pass over `input` into a buffer of `outputFactor` times its size.
void IconvPass(benchmark::State& state, const char* to, const char* from, const std::string& input,
               size_t outputFactor) {
  iconv_t converter = iconv_open(to, from);
  std::string output(input.size() * outputFactor + 16, '\0');
  for (auto _ : state) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    iconv(converter, &in, &inLeft, &out, &outLeft);
    benchmark::DoNotOptimize(output.data());
  }
  iconv_close(converter);
  SetBytes(state, input);
}

void BM_GbkToUtf8(benchmark::State& state) {
  const std::string& page = state.range(0) ? LargePage(false) : GbkPage();
  for (auto _ : state) benchmark::DoNotOptimize(DecodeToUtf8(Encoding::kGbk, page));
  SetBytes(state, page);
}

void BM_GbkToUtf8Iconv(benchmark::State& state) {
  IconvPass(state, "UTF-8", "GB18030", state.range(0) ? LargePage(false) : GbkPage(), 2);
}

void BM_Utf8Validate(benchmark::State& state) {
  const std::string& input = state.range(0) ? Utf8Prose() : Utf8Page();
  for (auto _ : state) benchmark::DoNotOptimize(ValidUtf8Length(input));
  SetBytes(state, input);
}

// The page decoder's UTF-8 path: validate, then one copy.
void BM_Utf8ToUtf8(benchmark::State& state) {
  const std::string& page = state.range(0) ? LargePage(true) : Utf8Page();
  for (auto _ : state) benchmark::DoNotOptimize(DecodeToUtf8(Encoding::kUtf8, page));
  SetBytes(state, page);
}

void BM_Utf8ToUtf8Iconv(benchmark::State& state) {
  IconvPass(state, "UTF-8", "UTF-8", state.range(0) ? LargePage(true) : Utf8Page(), 1);
}

void BM_MemcpyBaseline(benchmark::State& state) {
  const std::string& input = Utf8Page();
  std::string output(input.size(), '\0');
  for (auto _ : state) {
    memcpy(output.data(), input.data(), input.size());
    benchmark::DoNotOptimize(output.data());
  }
  SetBytes(state, input);
}

// Text's encoder: UTF-8 to GB18030.
void BM_Utf8ToText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Utf8ToText(Utf8Page()));
  SetBytes(state, Utf8Page());
}

void BM_Utf8ToTextIconv(benchmark::State& state) { IconvPass(state, "GB18030", "UTF-8", Utf8Page(), 1); }

void BM_TextToUtf16(benchmark::State& state) {
  const Text text(GbkPage());
  for (auto _ : state) benchmark::DoNotOptimize(TextToUtf16(text));
  SetBytes(state, GbkPage());
}

void BM_TextToUtf16Iconv(benchmark::State& state) {
  IconvPass(state, "UTF-16LE", "GB18030", GbkPage(), 2);
}

void BM_Utf16ToText(benchmark::State& state) {
  static const std::u16string units = TextToUtf16(Text(GbkPage()));
  for (auto _ : state) benchmark::DoNotOptimize(Utf16ToText(units));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * units.size() * 2);
}

void BM_Utf16ToTextIconv(benchmark::State& state) {
  static const std::u16string units = TextToUtf16(Text(GbkPage()));
  static const std::string bytes(reinterpret_cast<const char*>(units.data()), units.size() * 2);
  IconvPass(state, "GB18030", "UTF-16LE", bytes, 1);
}

// Argument 0: the 1 MB page; 1: the 8 MB one.
BENCHMARK(BM_GbkToUtf8)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GbkToUtf8Iconv)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// Argument 0: the page in UTF-8; 1: markup-free prose.
BENCHMARK(BM_Utf8Validate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Utf8ToUtf8)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Utf8ToUtf8Iconv)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Utf8ToText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Utf8ToTextIconv)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextToUtf16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextToUtf16Iconv)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Utf16ToText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Utf16ToTextIconv)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
