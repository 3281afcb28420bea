// Header and cookie stages on large untrusted input: each must stay linear in its input.
#include <benchmark/benchmark.h>

#include <string>

#include "base/code_page.h"
#include "net/cookies.h"
#include "net/request_headers.h"
#include "net/response_headers.h"

namespace {

// A response with `count` Set-Cookie lines (with attributes and GBK values) and a Location line.
std::string ResponseBlock(int count) {
  std::string block = "HTTP/1.1 200 OK\r\nServer: bench\r\n";
  for (int i = 0; i < count; ++i) {
    block += "Set-Cookie: cookie" + std::to_string(i) +
             "=\xD6\xD0\xCE\xC4value; path=/; expires=Thu, 01 Jan 2099 00:00:00 GMT\r\n";
  }
  block += "Location: http://example.invalid/next\r\n\r\n";
  return block;
}

// A cookie string of `count` items, each name appearing twice.
std::string CookieString(int count, const char* value) {
  std::string cookies;
  for (int i = 0; i < count; ++i) {
    cookies += "name" + std::to_string(i / 2) + "=" + value + "; ";
  }
  cookies.resize(cookies.size() - 2);
  return cookies;
}

void BM_ProcessResponseHeaders(benchmark::State& state) {
  const std::string block = ResponseBlock(static_cast<int>(state.range(0)));
  const Bytes raw = AnsiToUnicode(Text(block));
  for (auto _ : state) {
    Text cookies("name1=old; other=1"), newCookies, location, statusText, responseHeaders;
    ProcessResponseHeaders(raw, cookies, newCookies, location, statusText, responseHeaders,
                           /*mergeCookies=*/true);
    benchmark::DoNotOptimize(newCookies);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * raw.size());
}
// 1,000 and 10,000 Set-Cookie lines; 13,000 lines make a block of about 1 MB as text.
BENCHMARK(BM_ProcessResponseHeaders)->Arg(1000)->Arg(10000)->Arg(13000)->Unit(benchmark::kMillisecond);

void BM_CookieMerge(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Text old(CookieString(count, "old")), fresh(CookieString(count, "new"));
  for (auto _ : state) {
    Text cookies = old;
    benchmark::DoNotOptimize(CookieMerge(cookies, fresh));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count * 2);
}
BENCHMARK(BM_CookieMerge)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DistinctItems(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Text list(CookieString(count, "v"));
  for (auto _ : state) benchmark::DoNotOptimize(DistinctItems(list, "; "));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_DistinctItems)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// 1 MB of caller header lines through composition, name normalisation and keep-alive removal.
void BM_ComposeRequestHeaders(benchmark::State& state) {
  std::string headers;
  while (headers.size() < (1u << 20)) {
    headers += "x-custom-header-name: \xD6\xD0\xCE\xC4 value\r\nconnection: keep-alive\r\n";
  }
  const Text requestHeaders(headers);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComposeRequestHeaders(requestHeaders, "a=1; b=2", /*method=*/1,
                                                   /*completeHeaders=*/true,
                                                   /*normalizeHeaderNames=*/true));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * requestHeaders.size());
}
BENCHMARK(BM_ComposeRequestHeaders)->Unit(benchmark::kMillisecond);

// Adversarial single lines of 1 MB: a header name of 500,000 dash-separated words, and a
// Set-Cookie line without ";" full of text that looks like its name.
void BM_AdversarialLines(benchmark::State& state) {
  std::string dashes, cookie = "Set-Cookie: ";
  while (dashes.size() < (1u << 20)) dashes += "a-";
  dashes += ": v";
  while (cookie.size() < (1u << 20)) cookie += "set-cookie: x";
  const Text names(dashes);
  const Bytes raw = AnsiToUnicode(Text("HTTP/1.1 200 OK\r\n" + cookie + "\r\n\r\n"));
  for (auto _ : state) {
    benchmark::DoNotOptimize(NormalizeHeaderNames(names));
    Text cookies, newCookies, location, statusText, responseHeaders;
    ProcessResponseHeaders(raw, cookies, newCookies, location, statusText, responseHeaders, true);
    benchmark::DoNotOptimize(newCookies);
  }
}
BENCHMARK(BM_AdversarialLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
