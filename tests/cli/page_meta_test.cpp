/*
 * Tests that page metadata is read from an article's head and then written into JSON records and
 * Markdown front matter. MetaOf wraps head markup in a minimal page, runs it through
 * ReadArticleUtf8 and passes the article node it finds to ReadPageMeta. SamplePage gives a filled
 * PageFetch, and each format test changes only the meta fields it checks.
 */
#include <gtest/gtest.h>

#include <string>

#include "article/article_fetch.h"
#include "cli/json_writer.h"
#include "cli/page_fetch.h"
#include "cli/record_format.h"

namespace {

// htmlAttributes is pasted right after "<html", so it must begin with a space, as in "
// lang='...'".
PageMeta MetaOf(const std::string& head, const std::string& htmlAttributes = "") {
  const std::string page = "<!DOCTYPE html><html" + htmlAttributes + "><head>" + head +
                           "</head><body><div id=artContent>text</div></body></html>";
  const ArticleContent content = ReadArticleUtf8(page);
  EXPECT_TRUE(content.hasArticle);
  return ReadPageMeta(content.article);
}

TEST(PageMeta, ReadsTheUsualMarkup) {
  const PageMeta meta = MetaOf(
      "<meta name=Description content='  A page\n about things '>"
      "<meta property=og:description content='ignored: the named one comes first'>"
      "<meta name=description content='ignored: the first one wins'>"
      "<meta NAME=keywords content='a, b'>"
      "<meta name=author content='张三'>"
      "<meta property='article:published_time' content='2024-05-01T08:00:00+08:00'>"
      "<meta property=og:site_name content='Quireon'>"
      "<meta property=og:url content='https://quireon.example/og'>"
      "<link rel='alternate canonical' href='https://quireon.example/a/1.html'>"
      "<link rel=canonical href='https://quireon.example/second'>",
      " lang=' zh-CN '");
  // Values are trimmed of blanks at both ends but keep their inner line breaks. Attribute names
  // and values such as NAME and Description match without regard to case.
  EXPECT_EQ(meta.lang, "zh-CN");
  EXPECT_EQ(meta.description, "A page\n about things");
  EXPECT_EQ(meta.keywords, "a, b");
  EXPECT_EQ(meta.author, "张三");
  EXPECT_EQ(meta.published, "2024-05-01T08:00:00+08:00");
  EXPECT_EQ(meta.siteName, "Quireon");
  // The first canonical link wins even when its rel also names other words, and it beats og:url.
  EXPECT_EQ(meta.canonical, "https://quireon.example/a/1.html");
}

TEST(PageMeta, OpenGraphFillsGapsAndAbsentKeysStayEmpty) {
  const PageMeta meta = MetaOf(
      "<meta property=OG:Description content=from-og>"
      "<meta property=og:url content=https://quireon.example/og>"
      "<meta name=keywords content='   '>"
      "<link rel=stylesheet href=x.css>");
  // Open Graph keys, matched without regard to case, fill description and canonical only because
  // nothing else gave them.
  EXPECT_EQ(meta.description, "from-og");
  EXPECT_EQ(meta.canonical, "https://quireon.example/og");
  EXPECT_EQ(meta.lang, "");
  // A value of blanks alone trims to empty and so counts as absent.
  EXPECT_EQ(meta.keywords, "");
  EXPECT_EQ(meta.author, "");

  // An empty HtmlNode gives empty fields instead of failing.
  EXPECT_EQ(ReadPageMeta(HtmlNode{}).lang, "");  // no page at all
}

PageFetch SamplePage() {
  PageFetch page;
  page.url = "http://quireon.example/a/1.html";
  page.finalUrl = "https://quireon.example/a/1.html";
  page.responded = true;
  page.complete = true;
  page.httpStatus = 200;
  page.title = "Title \"one\"";
  page.text = "text";
  page.markdown = "text\n";
  return page;
}

TEST(PageMeta, JsonRecordCarriesOnlyTheKeysGivenAfterText) {
  PageFetch page = SamplePage();
  page.meta.lang = "zh-CN";
  page.meta.siteName = "Q\xC2\x9B";  // a C1 control is escaped as C0 ones are
  const std::string record = FormatJsonRecord(page, {});
  EXPECT_NE(record.find(R"("text":"text","meta":{"lang":"zh-CN","site_name":"Q\u009b"},"bytes":)"), std::string::npos)
      << record;

  page.meta = {};
  // With no metadata the object is still written, just empty.
  EXPECT_NE(FormatJsonRecord(page, {}).find(R"("meta":{},)"), std::string::npos);
}

TEST(PageMeta, FrontMatterQuotesEveryValue) {
  PageFetch page = SamplePage();
  page.meta.description = "line one\nline two: \"quoted\" # not a comment";
  page.meta.author = "- not a list";
  // Front matter gives the title, then url taken from finalUrl rather than url, then only the meta
  // keys that are set. Every value is double-quoted, so line breaks, colons, # and a leading - are
  // read by YAML as plain text.
  EXPECT_EQ(FormatArticleMarkdown(page, /*crlf=*/false, /*frontMatter=*/true),
            "---\n"
            "title: \"Title \\\"one\\\"\"\n"
            "url: \"https://quireon.example/a/1.html\"\n"
            "description: \"line one\\nline two: \\\"quoted\\\" # not a comment\"\n"
            "author: \"- not a list\"\n"
            "---\n"
            "\n"
            "# Title \"one\"\n"
            "\n"
            "text\n");
  // frontMatter is off by default, which leaves only the heading and the text.
  EXPECT_EQ(FormatArticleMarkdown(page, /*crlf=*/false), "# Title \"one\"\n\ntext\n");
  // With crlf set, the front matter's lines also end in CRLF.
  EXPECT_TRUE(FormatArticleMarkdown(page, /*crlf=*/true, /*frontMatter=*/true).starts_with("---\r\ntitle: "));
}

TEST(PageMeta, YamlQuotedEscapesWhatYamlWouldReadOtherwise) {
  struct Case { std::string in; std::string want; };
  // Controls, C1 controls, U+2028, U+2029, U+FEFF and U+FFFE are escaped in upper-case hex, while
  // U+00A0 and ordinary text stay raw. In the last case each of the three bytes that are not valid
  // UTF-8 becomes a U+FFFD.
  const Case cases[] = {
      {"plain 中文 😀", "\"plain 中文 😀\""},
      {"back\\slash \"q\"", "\"back\\\\slash \\\"q\\\"\""},
      {std::string("\t\r\n\x01\x7f\0", 6), "\"\\t\\r\\n\\u0001\\u007F\\u0000\""},
      {"\xC2\x85\xC2\x9B\xC2\xA0", "\"\\u0085\\u009B\xC2\xA0\""},  // C1 escaped, U+00A0 kept
      {"\xE2\x80\xA8\xE2\x80\xA9\xEF\xBB\xBF\xEF\xBF\xBE", "\"\\u2028\\u2029\\uFEFF\\uFFFE\""},
      {"\xFF\xE4\xB8", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(YamlQuoted(c.in), c.want);
  }
}

TEST(JsonString, C1ControlsAreEscapedInsideRuns) {
  std::string out;
  // C1 controls between runs of plain text are escaped in lower-case hex, unlike YamlQuoted's
  // upper case, and U+00A0 passes through unchanged.
  AppendJsonString(out, "a\xC2\x80中\xC2\x9F\xC2\xA0z");
  EXPECT_EQ(out, "\"a\\u0080中\\u009f\xC2\xA0z\"");
}

}  // namespace
