#include "net/page_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "base/code_page.h"
#include "base/event_hooks.h"
#include "net/charset_labels.h"
#include "regex/regex_engine.h"

namespace {

struct Decoded {
  Text page;
  Text charset;
  int events = 0;
};

Decoded Decode(std::string_view body, const Text& headers = Text()) {
  Decoded decoded;
  ScopedProcessEventsHook counter([&] { ++decoded.events; });
  RegexEngine engine;
  decoded.page = DecodePage(Bytes(body), headers, engine, &decoded.charset);
  return decoded;
}

std::string Meta(const std::string& declaration) { return "<meta " + declaration + ">"; }

TEST(CharsetForLabel, ResolvesAsBrowsersDo) {
  struct Case {
    const char* label;
    const char* name;  // null: no character set
    const char* iconvName;
  };
  const Case cases[] = {
      {"utf-8", "UTF-8", "UTF-8"},
      {" UTF8\t", "UTF-8", "UTF-8"},
      {"iso-8859-1", "windows-1252", "CP1252"},
      {"Latin1", "windows-1252", "CP1252"},
      {"ascii", "windows-1252", "CP1252"},
      {"us-ascii", "windows-1252", "CP1252"},
      {"gb2312", "GBK", "CP936"},
      {"x-gbk", "GBK", "CP936"},
      {"GB18030", "gb18030", "GB18030"},
      {"big5", "Big5", "BIG5-HKSCS"},
      {"shift_jis", "Shift_JIS", "CP932"},
      {"euc-kr", "EUC-KR", "CP949"},
      {"utf-16", "UTF-16LE", "UTF-16LE"},
      {"koi8-r", "KOI8-R", "KOI8-R"},
      {"iso-2022-kr", "replacement", nullptr},
      {"utf-7", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"utf-8x", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Charset* charset = CharsetForLabel(c.label);
    if (c.name == nullptr) {
      EXPECT_EQ(charset, nullptr);
      continue;
    }
    ASSERT_NE(charset, nullptr);
    EXPECT_STREQ(charset->name, c.name);
    if (c.iconvName == nullptr) {
      EXPECT_EQ(charset->iconvName, nullptr);
    } else {
      EXPECT_STREQ(charset->iconvName, c.iconvName);
    }
  }
}

TEST(DecodePage, MetaDeclarationChoosesTheCharset) {
  const std::string utf8Text = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文 in UTF-8
  struct Case {
    std::string body;
    const char* wantUtf8;  // the page text, in UTF-8 for readability
    const char* charset;
  };
  const Case cases[] = {
      {Meta("charset=utf-8") + utf8Text, "<meta charset=utf-8>中文", "UTF-8"},
      {Meta("charset=\"utf-8\"") + utf8Text, "<meta charset=\"utf-8\">中文", "UTF-8"},
      {Meta("CHARSET=UTF-8") + utf8Text, "<meta CHARSET=UTF-8>中文", "UTF-8"},
      {"<META http-equiv=\"Content-Type\" content=\"text/html; CHARSET=UTF-8\">" + utf8Text,
       "<META http-equiv=\"Content-Type\" content=\"text/html; CHARSET=UTF-8\">中文", "UTF-8"},
      // A blank after "=" is skipped, one before it is not recognised.
      {Meta("charset= utf-8") + utf8Text, "<meta charset= utf-8>中文", "UTF-8"},
      {Meta("charset =utf-8") + "\xD6\xD0", "<meta charset =utf-8>中", "GBK"},
      // "<meta" and "charset=" on different lines: no declaration.
      {"<meta\ncharset=utf-8>\xD6\xD0", "<meta\ncharset=utf-8>中", "GBK"},
      // Labels mean what browsers take them to mean.
      {Meta("charset=iso-8859-1") + "\x80\xE9", "<meta charset=iso-8859-1>€é", "windows-1252"},
      {Meta("charset=shift_jis") + "\x87\x40", "<meta charset=shift_jis>①", "Shift_JIS"},
      {Meta("charset=euc-kr") + "\x81\x41", "<meta charset=euc-kr>갂", "EUC-KR"},
      {Meta("charset=big5") + "\x88\x40", "<meta charset=big5>㇀", "Big5"},
      {Meta("charset=x-gbk") + "\x80", "<meta charset=x-gbk>€", "GBK"},
      {Meta("charset=utf-16") + utf8Text, "<meta charset=utf-16>中文", "UTF-8"},
      // The first declaration counts, and its BOM-less bytes are decoded whole.
      {Meta("charset=utf-8") + Meta("charset=big5") + utf8Text,
       "<meta charset=utf-8><meta charset=big5>中文", "UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Decoded decoded = Decode(c.body);
    EXPECT_EQ(decoded.page, Utf8ToText(c.wantUtf8));
    EXPECT_EQ(decoded.charset, Text(c.charset));
    EXPECT_EQ(decoded.events, 1);
  }
}

TEST(DecodePage, ExactGbkNamesKeepTheBytesOthersAreDecoded) {
  // 0x80 is the euro sign in GBK as browsers read it, and no character in GB18030: it shows
  // whether the bytes were re-decoded.
  const Decoded kept = Decode(Meta("charset=gb2312") + "\x80\xD6\xD0");
  EXPECT_EQ(kept.page, Text(Meta("charset=gb2312") + "\x80\xD6\xD0"));
  EXPECT_EQ(kept.charset, Text("GBK"));
  const Decoded keptGbk = Decode(Meta("charset=gbk") + "\x80");
  EXPECT_EQ(keptGbk.page, Text(Meta("charset=gbk") + "\x80"));
  const Decoded decoded = Decode(Meta("charset=GB2312") + "\x80\xD6\xD0");
  EXPECT_EQ(decoded.page, Text(Meta("charset=GB2312") + "\xA2\xE3\xD6\xD0"));
  EXPECT_EQ(decoded.charset, Text("GBK"));
}

TEST(DecodePage, OnlyTheFirst1024BytesAreSearched) {
  // The 1,024-byte limit falls after "<meta charset=utf-": the name is cut to "utf-", which
  // designates nothing, so the GBK reading stays.
  const std::string cut = std::string(1024 - 18, ' ') + "<meta charset=utf-8>";
  const Decoded cutDecoded = Decode(cut + "\xE4\xB8\xAD");
  EXPECT_EQ(cutDecoded.charset, Text("GBK"));
  EXPECT_EQ(cutDecoded.page, Text(cut + "\xE4\xB8\xAD"));

  const std::string late = std::string(1100, ' ') + "<meta charset=utf-8>\xE4\xB8\xAD";
  EXPECT_EQ(Decode(late).charset, Text("GBK"));
}

TEST(DecodePage, WithoutADeclarationBomThenHeaderThenGbk) {
  const std::string utf8Text = "\xE4\xB8\xAD";  // 中
  struct Case {
    std::string body;
    const char* headers;
    const char* wantUtf8;
    const char* charset;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF" + utf8Text, "", "中", "UTF-8"},
      {std::string("\xFF\xFE\x2D\x4E", 4), "", "中", "UTF-16LE"},
      {std::string("\xFE\xFF\x4E\x2D", 4), "", "中", "UTF-16BE"},
      // The BOM is read before the header's charset.
      {"\xEF\xBB\xBF" + utf8Text, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=big5\r\n\r\n",
       "中", "UTF-8"},
      {utf8Text, "HTTP/1.1 200 OK\r\ncontent-type: text/html;charset=\"UTF-8\"\r\n\r\n", "中",
       "UTF-8"},
      {"\xA4\xA4", "HTTP/1.1 200 OK\r\nContent-Type: text/html; Charset=Big5\r\n\r\n", "中",
       "Big5"},
      {"\xD6\xD0", "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=nonsense\r\n\r\n", "中",
       "GBK"},
      {"\xD6\xD0", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n", "中", "GBK"},
      {"\xD6\xD0", "", "中", "GBK"},
      // A meta declaration wins over the header.
      {Meta("charset=gbk") + "\xD6\xD0",
       "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n",
       "<meta charset=gbk>中", "GBK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Decoded decoded = Decode(c.body, c.headers);
    EXPECT_EQ(decoded.page, Utf8ToText(c.wantUtf8));
    EXPECT_EQ(decoded.charset, Text(c.charset));
  }
}

TEST(DecodePage, UnknownDeclaredNameKeepsTheGbkReading) {
  const std::string body = Meta("charset=x-unheard-of") + "\xD6\xD0";
  const Decoded decoded =
      Decode(body, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n");
  EXPECT_EQ(decoded.page, Text(body));
  EXPECT_EQ(decoded.charset, Text("GBK"));
}

TEST(DecodePage, NulBytesEndTheSearchButNotTheDecoding) {
  const std::string body = Meta("charset=utf-16le") + std::string("\0x", 2);
  // Searched part ends at the NUL; utf-16 in a meta tag means UTF-8, which decodes everything.
  const Decoded decoded = Decode(body);
  EXPECT_EQ(decoded.charset, Text("UTF-8"));
  EXPECT_EQ(decoded.page, Text(Meta("charset=utf-16le")));  // Text ends at the decoded NUL

  const Decoded gbk = Decode(std::string("ab\0cd", 5));
  EXPECT_EQ(gbk.page, Text("ab"));
}

TEST(DecodePage, EmptyBodyGivesEmptyTextAndStillProcessesEventsOnce) {
  const Decoded decoded = Decode("");
  EXPECT_TRUE(decoded.page.empty());
  EXPECT_EQ(decoded.charset, Text("GBK"));
  EXPECT_EQ(decoded.events, 1);
}

TEST(PageCharset, NamesWhatDecodePageUsesWithoutEvents) {
  int events = 0;
  ScopedProcessEventsHook counter([&] { ++events; });
  EXPECT_EQ(PageCharset(Bytes(Meta("charset=latin1")), Text()), Text("windows-1252"));
  EXPECT_EQ(PageCharset(Bytes(std::string_view("plain")), Text("Content-Type: text/html; charset=utf-8\r\n")),
            Text("UTF-8"));
  EXPECT_EQ(PageCharset(Bytes(std::string_view("plain")), Text()), Text("GBK"));
  EXPECT_EQ(events, 0);
}

}  // namespace

TEST(DecodePageToUtf8, ChoosesLikeDecodePageAndKeepsNulBytes) {
  const std::string gbkBody = std::string("<p>\xD6\xD0", 5) + '\0' + "\xCE\xC4</p>";
  const DecodedPage gbk = DecodePageToUtf8(gbkBody, "");
  EXPECT_EQ(gbk.charset, "GBK");
  EXPECT_EQ(gbk.utf8, std::string("<p>\xE4\xB8\xAD", 6) + '\0' + "\xE6\x96\x87</p>");

  const DecodedPage bom = DecodePageToUtf8("\xEF\xBB\xBFok", "Content-Type: text/html; charset=big5");
  EXPECT_EQ(bom.charset, "UTF-8");
  EXPECT_EQ(bom.utf8, "ok");

  const DecodedPage header =
      DecodePageToUtf8("\xA4\xA4", "Content-Type: text/html; charset=big5\r\n");
  EXPECT_EQ(header.charset, "Big5");
  EXPECT_EQ(header.utf8, "\xE4\xB8\xAD");
}
