// WebRequest against plain libcurl and the curl program on the same local 1 MB page, and page
// decoding against a bare iconv conversion of the same bytes. Starts the test servers of
// tests/net on 127.0.0.1.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <curl/curl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "base/code_page.h"
#include "local_servers.h"
#include "net/page_decoder.h"
#include "net/web_request.h"
#include "regex/regex_engine.h"

extern char** environ;

namespace {

constexpr int kPageBytes = 1 << 20;

// A GBK page declares gb2312, so WebRequest does no re-decoding: what is left is the transfer.
std::string PageUrl(const char* charset) {
  const LocalServers* servers = LocalServers::Get();
  if (servers == nullptr) return std::string();
  return servers->HttpUrl("/bigpage?size=" + std::to_string(kPageBytes) + "&charset=" + charset);
}

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// libcurl on its own: one fresh handle per fetch, as WebRequest uses, into a buffer reserved
// once (growing it by doubling costs more page faults than the transfer itself on this
// machine); bufferSize 0 keeps libcurl's default.
std::string CurlFetch(const std::string& url, long bufferSize = 0) {
  std::string body;
  body.reserve(2 * kPageBytes);
  CURL* handle = curl_easy_init();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  if (bufferSize > 0) curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, bufferSize);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  curl_easy_perform(handle);
  curl_easy_cleanup(handle);
  return body;
}

void BM_CurlLibraryFetch(benchmark::State& state) {
  const std::string url = PageUrl("gb2312");
  if (url.empty()) return state.SkipWithError("servers did not start");
  size_t received = 0;
  for (auto _ : state) received = CurlFetch(url, static_cast<long>(state.range(0))).size();
  state.counters["received"] = static_cast<double>(received);
  state.SetBytesProcessed(state.iterations() * kPageBytes);
}
// Default buffer, and the 256 KiB one WebRequest uses.
BENCHMARK(BM_CurlLibraryFetch)->Arg(0)->Arg(256 << 10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The curl program, process start included, for reference.
void BM_CurlProgramFetch(benchmark::State& state) {
  const std::string url = PageUrl("gb2312");
  if (url.empty()) return state.SkipWithError("servers did not start");
  for (auto _ : state) {
    const char* argv[] = {"curl", "-s", "-o", "/dev/null", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/usr/bin/curl", nullptr, nullptr, const_cast<char**>(argv),
                    environ) != 0) {
      return state.SkipWithError("no curl program");
    }
    waitpid(pid, nullptr, 0);
  }
  state.SetBytesProcessed(state.iterations() * kPageBytes);
}
BENCHMARK(BM_CurlProgramFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 1 MB page declared as GBK (no re-decoding) or as UTF-8 (decoded through iconv).
void BM_WebRequestPage(benchmark::State& state, const char* charset) {
  const Text url(PageUrl(charset));
  if (url.empty()) return state.SkipWithError("servers did not start");
  Bytes body;
  for (auto _ : state) {
    benchmark::DoNotOptimize(WebRequest(url, 0, Text(), nullptr, nullptr, Text(), nullptr, false,
                                        Text(), Text(), Text(), Text(), Text(), 0, nullptr,
                                        nullptr, &body));
  }
  state.counters["received"] = static_cast<double>(body.size());
  state.SetBytesProcessed(state.iterations() * kPageBytes);
}
BENCHMARK_CAPTURE(BM_WebRequestPage, GbkPage, "gb2312")
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WebRequestPage, Utf8Page, "utf-8")
    ->Unit(benchmark::kMillisecond)->UseRealTime();

Bytes Utf8Page() {
  static const Bytes page(CurlFetch(PageUrl("utf-8")));
  return page;
}

void BM_DecodePageUtf8(benchmark::State& state) {
  const Bytes page = Utf8Page();
  if (page.empty()) return state.SkipWithError("no page");
  RegexEngine engine;
  for (auto _ : state) benchmark::DoNotOptimize(DecodePage(page, Text(), engine));
  state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_DecodePageUtf8)->Unit(benchmark::kMicrosecond);

// The floor for decoding: one iconv pass from UTF-8 to GB18030 over the same bytes.
void BM_RawIconvUtf8(benchmark::State& state) {
  const Bytes page = Utf8Page();
  if (page.empty()) return state.SkipWithError("no page");
  for (auto _ : state) {
    iconv_t converter = iconv_open("GB18030", "UTF-8");
    std::string out(page.view().size() * 2, '\0');
    char* in = const_cast<char*>(page.data());
    size_t inLeft = page.view().size();
    char* outAt = out.data();
    size_t outLeft = out.size();
    iconv(converter, &in, &inLeft, &outAt, &outLeft);
    iconv_close(converter);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_RawIconvUtf8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
