// The article path parses a page while it arrives: whatever the pieces the transfer hands on,
// the title and text are those of the page in one piece.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "article/article_fetch.h"
#include "html/html_tree.h"
#include "net/page_decoder.h"
#include "net/page_stream_decoder.h"
#include "tests/net/feed_in_pieces.h"

namespace {

ArticleContent ReadInPieces(std::string_view body, std::string_view headers,
                            const std::vector<size_t>& cuts) {
  HtmlTreeBuilder builder;
  PageStreamDecoder decoder([&](std::string_view utf8) { builder.Feed(utf8); });
  FeedInPieces(decoder, headers, body, cuts);
  return ReadArticleTree(builder.Finish());
}

std::string Article(std::string_view charset, std::string_view text) {
  std::string page = "<!DOCTYPE html><html><head><meta charset=\"" + std::string(charset) +
                     "\"><title> T&amp;t \xE2\x80\x94 </title><style>.x{display:none}</style>"
                     "<script>if (a < b && c) {}</script></head><body><!-- c --><nav>menu</nav>"
                     "<div id=\"artContent\"><p>";
  for (int i = 0; i < 12; ++i) {
    page += std::string(text) + " &lt;&#x4E2D;&copy <b class=x>hidden</b><br/><i>";
    page += "\r\n</i>";
  }
  page += "</p><![CDATA[ kept as a comment ]]><pre>\r\n a\r\n</pre><table><tr><td>1<td>2</table>";
  return page + "</div></body></html>";
}

// Every cut of the first 2 KB, in each decoder's own multi-byte text, and a declaration split
// where the tokenizer must see it whole.
TEST(ArticlePieces, AnyCutGivesTheTitleAndTextOfTheWholePage) {
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"utf-8", Article("utf-8", "\xE4\xB8\xAD\xF0\x9F\x98\x80\xC3\xA9")},
      {"gbk", Article("gbk", "\xD6\xD0\xCE\xC4\x81\x30\x81\x30")},
      {"big5", Article("big5", "\xA4\xA4\xA4\x40")},
      {"shift_jis", Article("shift_jis", "\x82\xA0\x83\x41")},
      {"euc-kr", Article("euc-kr", "\xB0\xA1\xB0\xA2")},
      {"euc-jp", Article("euc-jp", "\xA4\xA2\x8F\xB0\xA1")},
      {"cdata", "<div id=artContent>a<![CDATA[b]]>c<!DOCTYPE x><!--d-->e</div>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ArticleContent whole = ReadArticleUtf8(DecodePageToUtf8(c.body, "").utf8);
    ASSERT_TRUE(whole.hasArticle);
    ASSERT_FALSE(whole.text.empty());
    const size_t end = std::min<size_t>(c.body.size(), 2048);
    for (size_t cut = 0; cut <= end; ++cut) {
      const ArticleContent pieces = ReadInPieces(c.body, "", {cut});
      ASSERT_EQ(pieces.title, whole.title) << "cut at " << cut;
      ASSERT_EQ(pieces.text, whole.text) << "cut at " << cut;
    }
    std::vector<size_t> bytes;  // a byte at a time
    for (size_t i = 1; i < c.body.size(); ++i) bytes.push_back(i);
    EXPECT_EQ(ReadInPieces(c.body, "", bytes).text, whole.text);
  }
}

}  // namespace
