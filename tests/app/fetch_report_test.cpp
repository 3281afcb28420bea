// The window's words about a fetch, for outcomes no local server gives easily.

#include "app/fetch_report.h"

#include <gtest/gtest.h>

#include "article/article_fetch.h"
#include "base/code_page.h"

namespace {

// In ProgressText, -1 means unknown: an expected size of -1 omits "/ total", and a rate of -1
// omits the parenthesised speed. Worked examples: 1023 stays in bytes while 4096 becomes 4.0 KB;
// 1536 becomes 1.5 KB; 8 << 20 = 8388608 becomes 8.0 MB.
TEST(FetchReport, ByteCountsAndProgressLines) {
  struct Case { long long received, expected; double rate; const char* line; };
  const Case cases[] = {
      {0, -1, -1, "已收到 0 B · Esc 取消"},
      {1023, 4096, -1, "已收到 1023 B / 4.0 KB · Esc 取消"},
      {1536, -1, 2.5 * 1024 * 1024, "已收到 1.5 KB（2.5 MB/s） · Esc 取消"},
      {8LL << 20, 8LL << 20, -1, "已收到 8.0 MB / 8.0 MB · Esc 取消"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressText(c.received, c.expected, c.rate), QString::fromUtf8(c.line));
  }
}

TEST(FetchReport, WhatCutAPageIsSaidBesideTheArticle) {
  // The article was found, so the box is full; the status line still says what was missing.
  struct Case { BodyCut cut; bool pageCut; int status; const char* summary; bool tooComplex = false; };
  const Case cases[] = {
      {BodyCut::kNone, false, 200, ""},
      {BodyCut::kSizeBound, false, 200, "页面超过大小上限，只收下了前 256.0 MB"},
      {BodyCut::kDecompressionBound, false, 200, "页面解压后过大，已截断"},
      {BodyCut::kNone, true, 200, "页面过大，只读取了前一部分"},
      {BodyCut::kNone, false, 200, "页面样式过于复杂，未能完整呈现，文字可能包含页面隐藏的部分", true},
      {BodyCut::kDeadline, false, 500,
       "服务器拒绝了请求：HTTP 500 Oops；传输超时，页面不完整（已收到 256.0 MB）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    ArticleFetch fetch;
    fetch.hasArticle = true;
    fetch.text = "article";
    fetch.pageCut = c.pageCut;
    fetch.tooComplex = c.tooComplex;
    fetch.outcome.responded = true;
    fetch.outcome.httpStatus = c.status;
    // The status text is the code followed by a word, for example "500 Oops". The 500 case shows
    // the refusal summary placed before the deadline cut, joined by "；".
    fetch.outcome.statusText = Text(std::to_string(c.status) + (c.status == 500 ? " Oops" : " OK"));
    fetch.outcome.cut = c.cut;
    // complete is true only when nothing cut the body.
    fetch.outcome.complete = c.cut == BodyCut::kNone;
    // 256 << 20 = 268435456 bytes, which both the size-bound case and the deadline case show as
    // 256.0 MB.
    fetch.outcome.bytesReceived = 256LL << 20;
    EXPECT_EQ(FetchSummary(fetch), QString::fromUtf8(c.summary));
    // With an article present, EmptyContentReason is empty whatever the address.
    EXPECT_EQ(EmptyContentReason(fetch, QStringLiteral("http://quireon.example/a/1.html")), QString());
  }
}

// The reason is the status text, a newline, then what is wrong with the address. "  " counts as no
// address. Uppercase "HTTP" passes the scheme check, so that case fails on port 99999 instead.
TEST(FetchReport, AnUnreadableAddressSaysWhatIsWrongWithIt) {
  struct Case { const char* address; const char* reason; };
  const Case cases[] = {
      {"quireon.example/a/1.html", "地址需以 http:// 或 https:// 开头"},
      {"  ", "没有输入地址"},
      {"ftp://quireon.example/a/1.html", "只能打开 http:// 或 https:// 地址"},
      {"HTTP://quireon.example:99999/", "地址中的主机名或端口无法使用"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ArticleFetch fetch;
    fetch.outcome.failureCode = 701;
    fetch.outcome.statusText = Utf8ToText("701 解析URL地址失败!");
    EXPECT_EQ(EmptyContentReason(fetch, QString::fromUtf8(c.address)),
              QString::fromUtf8("701 解析URL地址失败!\n") + QString::fromUtf8(c.reason));
    // The summary ignores the address and carries only the status text.
    EXPECT_EQ(FetchSummary(fetch), QStringLiteral("获取失败：701 解析URL地址失败!"));
  }
}

// The cause is parsed: a refusal names host:port and a failed resolution names the host. Any other
// cause, such as the timeout, falls back to the status text without naming the host.
TEST(FetchReport, RefusedAndUnknownHostsAreNamedInTheSummary) {
  // libcurl's own words for each.
  struct Case { const char* cause; const char* host; int port; const char* summary; };
  const Case cases[] = {
      {"Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server "
       "(Connection refused)", "127.0.0.1", 9, "获取失败：连接被拒绝（127.0.0.1:9）"},
      {"Could not resolve host: quireon-test.invalid", "quireon-test.invalid", 80,
       "获取失败：找不到主机 quireon-test.invalid"},
      {"Failed to connect to 10.0.0.1 port 80 after 30000 ms: Timeout was reached", "10.0.0.1", 80,
       "获取失败：711 发送请求失败!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    ArticleFetch fetch;
    fetch.outcome.failureCode = 711;
    fetch.outcome.statusText = Utf8ToText("711 发送请求失败!");
    fetch.outcome.cause = c.cause;
    fetch.outcome.host = c.host;
    fetch.outcome.port = c.port;
    EXPECT_EQ(FetchSummary(fetch), QString::fromUtf8(c.summary));
  }
}

}  // namespace
