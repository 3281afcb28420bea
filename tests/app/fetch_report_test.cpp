// The window's words about a fetch, for outcomes no local server gives easily.

#include "app/fetch_report.h"

#include <gtest/gtest.h>

#include "article/article_fetch.h"

namespace {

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
  struct Case { BodyCut cut; bool pageCut; int status; const char* summary; };
  const Case cases[] = {
      {BodyCut::kNone, false, 200, ""},
      {BodyCut::kSizeBound, false, 200, "页面超过大小上限，只收下了前 256.0 MB"},
      {BodyCut::kDecompressionBound, false, 200, "页面解压后过大，已截断"},
      {BodyCut::kNone, true, 200, "页面过大，只读取了前一部分"},
      {BodyCut::kDeadline, false, 500,
       "服务器拒绝了请求：HTTP 500 Oops；传输超时，页面不完整（已收到 256.0 MB）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    ArticleFetch fetch;
    fetch.hasArticle = true;
    fetch.text = "article";
    fetch.pageCut = c.pageCut;
    fetch.outcome.responded = true;
    fetch.outcome.httpStatus = c.status;
    fetch.outcome.statusText = Text(std::to_string(c.status) + (c.status == 500 ? " Oops" : " OK"));
    fetch.outcome.cut = c.cut;
    fetch.outcome.complete = c.cut == BodyCut::kNone;
    fetch.outcome.bytesReceived = 256LL << 20;
    EXPECT_EQ(FetchSummary(fetch), QString::fromUtf8(c.summary));
    EXPECT_EQ(EmptyContentReason(fetch), QString());
  }
}

}  // namespace
