/*
 * Checks that ReadArticleUtf8 and FetchArticle give the same title and text as the Text path,
 * which decodes a page with DecodePage, loads it into an HtmlDocument and reads it with
 * ReadArticle or InnerText. Fixture pages are written in UTF-8 and re-encoded with iconv. The Text
 * path gives CRLF breaks, so its text is compared after WithLf. Fetch tests use the shared local
 * servers and also check that FetchArticle processes events as often as a plain WebRequest of the
 * same URL.
 */
#include "article/article_fetch.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "../net/local_servers.h"
#include "article/article_reader.h"
#include "base/code_page.h"
#include "base/event_hooks.h"
#include "html/html_document.h"
#include "net/page_decoder.h"
#include "net/web_request.h"
#include "regex/regex_engine.h"

namespace {

// The page written in another charset, for fixtures that read as UTF-8 in the source.
std::string Encode(std::string_view utf8, const char* charset) {
  // A charset iconv does not know gives an empty string, which the caller's assertion turns into a
  // failure. The output buffer allows four bytes per input byte and is then cut to the bytes
  // actually written.
  iconv_t converter = iconv_open(charset, "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string in(utf8);
  std::string out(in.size() * 4, '\0');
  char* from = in.data();
  size_t fromLeft = in.size();
  char* to = out.data();
  size_t toLeft = out.size();
  iconv(converter, &from, &fromLeft, &to, &toLeft);
  iconv_close(converter);
  out.resize(out.size() - toLeft);
  return out;
}

// Each CRLF becomes LF by erasing its CR; the search then resumes at the LF that remains.
std::string WithLf(std::string text) {
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

TEST(ArticleUtf8, SameTitleAndTextAsTheTextPathForWellFormedPages) {
  struct Case {
    const char* charset;
    const char* page;   // UTF-8 here, sent in `charset`
    const char* title;  // what both paths give
    const char* text;
  };
  const Case cases[] = {
      {"GBK",
       "<html><head><meta charset=\"gbk\"><title> 中文  标题 </title></head><body>"
       "<div id=\"artContent\"><p>第一段，正文。</p><p>第二段<br>换行</p>"
       "<ul><li>一</li><li>二</li></ul></div></body></html>",
       "中文 标题", "第一段，正文。\n\n第二段\n换行\n\n一\n二"},
      {"UTF-8",
       "<html><head><meta charset=\"utf-8\"><title>标题 € ✓</title></head><body>"
       "<div id=\"artContent\"><p>中文 UTF-8 😀</p><table><tr><td>甲</td><td>乙</td></tr>"
       "</table></div></body></html>",
       "标题 € ✓", "中文 UTF-8 😀\n\n甲\t乙"},
      {"BIG5",
       "<html><head><meta charset=\"big5\"><title>繁體標題</title></head><body>"
       "<div id=\"artContent\">繁體中文<p>第二段</p></div></body></html>",
       "繁體標題", "繁體中文\n\n第二段"},
      {"SHIFT_JIS",
       "<html><head><meta charset=\"Shift_JIS\"><title>日本語のタイトル</title></head><body>"
       "<div id=\"artContent\"><p>本文です。</p>カタカナ</div></body></html>",
       "日本語のタイトル", "本文です。\n\nカタカナ"},
  };
  // Both paths read the same bytes, and their results must agree with each other and with the
  // case. For example, the GBK title's spaces collapse to 中文 标题, and paragraphs are separated by a
  // blank line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    const std::string body = Encode(c.page, c.charset);
    ASSERT_FALSE(body.empty());

    RegexEngine engine;
    HtmlDocument document;
    const ArticleView before =
        ReadArticle(document, DecodePage(Bytes(std::string_view(body)), Text(), engine));
    const DecodedPage decoded = DecodePageToUtf8(body, "");
    const ArticleContent now = ReadArticleUtf8(decoded.utf8);

    EXPECT_EQ(now.title, TextToUtf8(before.title));
    EXPECT_EQ(now.text, WithLf(TextToUtf8(before.text)));
    EXPECT_EQ(now.title, c.title);
    EXPECT_EQ(now.text, c.text);
    EXPECT_TRUE(now.hasArticle);
    EXPECT_NE(now.article.node, nullptr);
  }
}

TEST(ArticleUtf8, NulBytesCutNothing) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view page;
    const char* title;
    const char* text;
  };
  const Case cases[] = {
      {"<div id=artContent>before\0after</div>"sv, "", "beforeafter"},
      // Before, the page ended at the comment's NUL and the article was lost.
      {"<title>T</title><!-- a\0b --><div id=artContent>kept</div>"sv, "T", "kept"},
      // In a title, as in every text that is not markup-level body text, NUL reads as U+FFFD.
      {"<title>A\0B</title><div id=artContent>x</div>"sv, "A\uFFFDB", "x"},
  };
  // A NUL in body text is dropped and reading continues after it.
  for (const Case& c : cases) {
    const ArticleContent content = ReadArticleUtf8(c.page);
    EXPECT_EQ(content.title, c.title);
    EXPECT_EQ(content.text, c.text);
    EXPECT_TRUE(content.hasArticle);
  }
}

TEST(ArticleUtf8, SelectorsFindTheFirstMatchOrNothing) {
  const std::string page =
      "<title>t</title><div id=ArtContent>wrong case</div>"
      "<div class=a><p>one</p><p>two</p></div><div id=artContent>article</div>"
      "<div id=artContent>second</div>";
  struct Case {
    const char* selector;
    bool found;
    const char* text;
  };
  const Case cases[] = {
      {"#artContent", true, "article"},  // ids compare exactly, first in document order
      {".a > p", true, "one"},
      {"div.a + div + div", true, "second"},
      {"#missing", false, ""},
      {"p[", false, ""},  // does not parse
      {"", false, ""},
  };
  // The title comes from the title element whatever the selector is. A selector that matches
  // nothing, does not parse or is empty gives no article and empty text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    const ArticleContent content = ReadArticleUtf8(page, c.selector);
    EXPECT_EQ(content.hasArticle, c.found);
    EXPECT_EQ(content.text, c.text);
    EXPECT_EQ(content.title, "t");
  }
}

// A sheet that asks more matching work than any page gets stops being applied part way: the
// page is marked too complex to render whole rather than passed off as whole. Ordinary sheets
// never are.
TEST(ArticleUtf8, SheetsBeyondTheStylingBudgetMarkThePageTooComplex) {
  std::string sheet;
  // 20000 :not rules against 3000 b elements would take 60 million matches, so the article still
  // comes back but with tooComplex set. The ordinary sheet is applied in full and hides p.x.
  for (int i = 0; i < 20000; ++i) sheet += "div b:not(.c" + std::to_string(i) + "){display:inline}";
  std::string body;
  for (int i = 0; i < 3000; ++i) body += "<b>x</b>";
  const ArticleContent hostile =
      ReadArticleUtf8("<style>" + sheet + "</style><div id=artContent>" + body + "</div>");
  EXPECT_TRUE(hostile.hasArticle);
  EXPECT_TRUE(hostile.tooComplex);
  const ArticleContent ordinary = ReadArticleUtf8(
      "<style>.x{display:none} p b{display:block}</style><div id=artContent><p class=x>no</p>yes</div>");
  EXPECT_EQ(ordinary.text, "yes");
  EXPECT_FALSE(ordinary.tooComplex);
}

class FetchArticleTest : public testing::Test {
 protected:
  // Get returns null when the servers did not start, and the assertion stops the test there.
  void SetUp() override {
    servers_ = LocalServers::Get();
    ASSERT_NE(servers_, nullptr) << "local test servers did not start";
  }
  const LocalServers* servers_ = nullptr;
};

TEST_F(FetchArticleTest, GivesWhatTheTextPathGivesWithTheSameEvents) {
  struct Case {
    const char* page;
    const char* charset;
  };
  const Case cases[] = {{"utf8", "UTF-8"},     {"big5", "Big5"},         {"gb18030", "gb18030"},
                        {"undeclared", "GBK"}, {"header-only", "UTF-8"}, {"bom", "UTF-16LE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const std::string url = servers_->HttpUrl(std::string("/page/") + c.page);
    int eventsBefore = 0;
    Text page;
    {
      ScopedProcessEventsHook counter([&] { ++eventsBefore; });
      page = WebRequest(Text(url));
    }
    HtmlDocument document;
    document.LoadHtml(page);

    int events = 0;
    HttpRequestSettings settings;
    settings.url = Text(url);
    ArticleFetch fetch;
    {
      ScopedProcessEventsHook counter([&] { ++events; });
      fetch = FetchArticle(settings, {}, "body");
    }
    // Event processing must happen as often as it did for the plain WebRequest.
    EXPECT_EQ(events, eventsBefore);
    EXPECT_TRUE(fetch.outcome.responded);
    EXPECT_TRUE(fetch.outcome.body.empty());
    EXPECT_EQ(fetch.charset, c.charset);
    EXPECT_EQ(fetch.title, TextToUtf8(document.Title()));
    EXPECT_EQ(fetch.text, WithLf(TextToUtf8(document.Body().InnerText())));
    EXPECT_FALSE(fetch.text.empty());
  }
}

// A cancel once part of the page is in keeps what arrived, read as far as it came: the outcome
// says it was cancelled and is not whole.
TEST_F(FetchArticleTest, CancelledFetchReadsWhatArrived) {
  HttpRequestSettings settings;
  settings.url = Text(servers_->HttpUrl("/stall"));  // three bytes, then silence
  settings.timeoutSeconds = 60;
  const ArticleFetch fetch =
      FetchArticle(settings, [](long long received, long long) { return received < 3; }, "body");
  EXPECT_TRUE(fetch.outcome.cancelled);
  EXPECT_TRUE(fetch.outcome.responded);
  EXPECT_FALSE(fetch.outcome.complete);
  EXPECT_EQ(fetch.outcome.cut, BodyCut::kCancelled);
  EXPECT_TRUE(fetch.outcome.body.empty());  // taken over by the page
  EXPECT_FALSE(fetch.charset.empty());
  EXPECT_TRUE(fetch.hasArticle);
  EXPECT_EQ(fetch.text, "abc");
}

TEST_F(FetchArticleTest, NoResponseParsesNothing) {
  HttpRequestSettings settings;
  // ClosedPort gives a port that refuses connections, so neither request gets a response; the
  // fetch must report failure code 711 and build no charset or article tree.
  settings.url = Text("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
  int events = 0;
  int eventsBefore = 0;
  {
    ScopedProcessEventsHook counter([&] { ++eventsBefore; });
    WebRequest(settings.url);
  }
  ScopedProcessEventsHook counter([&] { ++events; });
  const ArticleFetch fetch = FetchArticle(settings);
  EXPECT_EQ(events, eventsBefore);
  EXPECT_FALSE(fetch.outcome.responded);
  EXPECT_EQ(fetch.outcome.failureCode, 711);
  EXPECT_TRUE(fetch.charset.empty());
  EXPECT_FALSE(fetch.hasArticle);
  EXPECT_EQ(fetch.article.tree, nullptr);
}

}  // namespace
