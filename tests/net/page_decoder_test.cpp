/*
 * Tests how a page's character set is chosen and how its bytes are decoded. CharsetForLabel maps
 * labels to charsets. DecodePage looks for a meta declaration in the first 1,024 bytes, then a
 * byte-order mark, then the header's charset, and falls back to GBK. PageCharset, DecodePageToUtf8
 * and DecodeOwnedPageToUtf8 must choose the same charset as DecodePage. The Decode helper counts
 * calls to the process-events hook: DecodePage must call it exactly once, and the other functions
 * never.
 */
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

// The hook counts only for the lifetime of counter, so only this one decode is counted. The chosen
// charset comes back through the pointer argument.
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
    Encoding encoding;
  };
  // Labels are matched without regard to case or surrounding blanks (" UTF8\t"). Several labels
  // share one charset; an empty, unknown or unsupported label gives null.
  const Case cases[] = {
      {"utf-8", "UTF-8", Encoding::kUtf8},
      {" UTF8\t", "UTF-8", Encoding::kUtf8},
      {"iso-8859-1", "windows-1252", Encoding::kWindows1252},
      {"Latin1", "windows-1252", Encoding::kWindows1252},
      {"ascii", "windows-1252", Encoding::kWindows1252},
      {"us-ascii", "windows-1252", Encoding::kWindows1252},
      {"gb2312", "GBK", Encoding::kGbk},
      {"x-gbk", "GBK", Encoding::kGbk},
      {"GB18030", "gb18030", Encoding::kGb18030},
      {"big5", "Big5", Encoding::kBig5},
      {"shift_jis", "Shift_JIS", Encoding::kShiftJis},
      {"euc-kr", "EUC-KR", Encoding::kEucKr},
      {"utf-16", "UTF-16LE", Encoding::kUtf16Le},
      {"koi8-r", "KOI8-R", Encoding::kKoi8R},
      {"iso-8859-8-i", "ISO-8859-8-I", Encoding::kIso8859_8I},
      {"x-mac-cyrillic", "x-mac-cyrillic", Encoding::kXMacCyrillic},
      {"x-user-defined", "x-user-defined", Encoding::kXUserDefined},
      {"iso-2022-kr", "replacement", Encoding::kReplacement},
      {"utf-7", nullptr, Encoding::kUtf8},
      {"", nullptr, Encoding::kUtf8},
      {"utf-8x", nullptr, Encoding::kUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Charset* charset = CharsetForLabel(c.label);
    // For null rows, the check stops before charset is dereferenced.
    if (c.name == nullptr) {
      EXPECT_EQ(charset, nullptr);
      continue;
    }
    ASSERT_NE(charset, nullptr);
    EXPECT_STREQ(charset->name, c.name);
    EXPECT_EQ(charset->encoding, c.encoding);
  }
}

TEST(DecodePage, MetaDeclarationChoosesTheCharset) {
  const std::string utf8Text = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文 in UTF-8
  struct Case {
    std::string body;
    const char* wantUtf8;  // the page text, in UTF-8 for readability
    const char* charset;
  };
  // In the rows that fall back, the trailing bytes differ in meaning between the declared charset
  // and GBK, so the expected page shows which reading was used.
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
    // Exactly one hook call per DecodePage, whichever charset wins.
    EXPECT_EQ(decoded.events, 1);
  }
}

TEST(DecodePage, ExactGbkNamesKeepTheBytesOthersAreDecoded) {
  // 0x80 is the euro sign in GBK as browsers read it, and no character in GB18030: it shows
  // whether the bytes were re-decoded.
  const Decoded kept = Decode(Meta("charset=gb2312") + "\x80\xD6\xD0");
  // With the names spelled gb2312 or gbk, the page equals the input bytes unchanged. With GB2312
  // in upper case, the bytes are decoded and 0x80 comes out as A2 E3, while the charset is still
  // reported as GBK.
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

  // With 1,100 spaces, the whole declaration lies past the limit, so no declaration is found.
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
  // The rows follow the order of precedence: the BOM wins over the header. The header's charset
  // may be quoted and is matched in any case. An unknown header charset, or none, falls back to
  // GBK. A meta declaration wins over everything after it.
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
    // The header strings convert to Text, and an empty string means no header block.
    const Decoded decoded = Decode(c.body, c.headers);
    EXPECT_EQ(decoded.page, Utf8ToText(c.wantUtf8));
    EXPECT_EQ(decoded.charset, Text(c.charset));
  }
}

TEST(DecodePage, UnknownDeclaredNameKeepsTheGbkReading) {
  const std::string body = Meta("charset=x-unheard-of") + "\xD6\xD0";
  const Decoded decoded =
      Decode(body, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n");
  // An unrecognised meta name does not pass the choice on to the header's utf-8: the page stays as
  // the input bytes, read as GBK.
  EXPECT_EQ(decoded.page, Text(body));
  EXPECT_EQ(decoded.charset, Text("GBK"));
}

TEST(DecodePage, NulBytesEndTheSearchButNotTheDecoding) {
  const std::string body = Meta("charset=utf-16le") + std::string("\0x", 2);
  // Searched part ends at the NUL; utf-16 in a meta tag means UTF-8, which decodes everything.
  const Decoded decoded = Decode(body);
  EXPECT_EQ(decoded.charset, Text("UTF-8"));
  EXPECT_EQ(decoded.page, Text(Meta("charset=utf-16le")));  // Text ends at the decoded NUL

  // With no declaration, GBK is used, and the page text stops at the NUL, keeping "ab".
  const Decoded gbk = Decode(std::string("ab\0cd", 5));
  EXPECT_EQ(gbk.page, Text("ab"));
}

TEST(DecodePage, EmptyBodyGivesEmptyTextAndStillProcessesEventsOnce) {
  const Decoded decoded = Decode("");
  EXPECT_TRUE(decoded.page.empty());
  // Even an empty body reports the GBK fallback, and the hook is still called once.
  EXPECT_EQ(decoded.charset, Text("GBK"));
  EXPECT_EQ(decoded.events, 1);
}

TEST(PageCharset, NamesWhatDecodePageUsesWithoutEvents) {
  int events = 0;
  ScopedProcessEventsHook counter([&] { ++events; });
  // PageCharset returns the name only. Its three cases cover a meta label, the header and the
  // fallback.
  EXPECT_EQ(PageCharset(Bytes(Meta("charset=latin1")), Text()), Text("windows-1252"));
  EXPECT_EQ(PageCharset(Bytes(std::string_view("plain")), Text("Content-Type: text/html; charset=utf-8\r\n")),
            Text("UTF-8"));
  EXPECT_EQ(PageCharset(Bytes(std::string_view("plain")), Text()), Text("GBK"));
  EXPECT_EQ(events, 0);
}

TEST(DecodePageToUtf8, ChoosesLikeDecodePageAndDecodesByTheStandard) {
  struct Case {
    std::string body;
    std::string headers;
    std::string utf8;
    const char* charset;
  };
  // The header block need not begin with a status line for its Content-Type to be read.
  const char* const gbkHeader = "Content-Type: text/html; charset=gbk\r\n";
  const Case cases[] = {
      // NUL bytes stay, for the HTML tokenizer to deal with.
      {std::string("<p>\xD6\xD0\0\xCE\xC4</p>", 10), "", std::string("<p>中\0文</p>", 12), "GBK"},
      {"\xEF\xBB\xBFok", "Content-Type: text/html; charset=big5", "ok", "UTF-8"},
      {"\xA4\xA4", "Content-Type: text/html; charset=big5\r\n", "中", "Big5"},
      // GBK is read by the gb18030 decoder, however it was chosen.
      {"\x80\x94\x39\xFC\x36", gbkHeader, "€😀", "GBK"},
      {Meta("charset=gbk") + "\x80", "", "<meta charset=gbk>€", "GBK"},
      {"\xD6\xD0\xB8", "", "中\uFFFD", "GBK"},
      // "replacement" from a server is no charset: the GBK reading stays.
      {"\xD6\xD0", "Content-Type: text/html; charset=iso-2022-kr\r\n", "中", "GBK"},
      {std::string("\xFF\xFE\x2D\x4E\0\xD8", 6), "", "中\uFFFD", "UTF-16LE"},
      {Meta("charset=x-user-defined") + "\x81", "", "<meta charset=x-user-defined>\u0081",
       "windows-1252"},
      // The header block ends at a NUL byte, as it does for every reader of it (found by fuzzing).
      {"ok", std::string("Content-Type: text/html; charset=euc-kr\0\0l:a\r\n", 46), "ok",
       "EUC-KR"},
  };
  // Each row is checked three ways: the borrowed-body decode, agreement with PageCharset, and the
  // owned-body decode, which must give the same text and charset. None of them may call the events
  // hook.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    int events = 0;
    ScopedProcessEventsHook counter([&] { ++events; });
    const DecodedPage page = DecodePageToUtf8(c.body, c.headers);
    EXPECT_EQ(page.utf8, c.utf8);
    EXPECT_EQ(page.charset, c.charset);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(Text(page.charset), PageCharset(Bytes(c.body), Text(c.headers)));
    std::string owned = c.body;
    const DecodedPage fromOwned = DecodeOwnedPageToUtf8(std::move(owned), c.headers);
    EXPECT_EQ(fromOwned.utf8, c.utf8);
    EXPECT_EQ(fromOwned.charset, c.charset);
  }
}

TEST(DecodeOwnedPageToUtf8, KeepsAWellFormedUtf8BodyAndReleasesAnyOther) {
  std::string utf8Body = "\xEF\xBB\xBF" + std::string(4096, 'a') + "中";
  const char* buffer = utf8Body.data();
  // The BOM is dropped, and the text still sits in the moved-in buffer, so the result's data
  // pointer equals the original one.
  const DecodedPage page = DecodeOwnedPageToUtf8(std::move(utf8Body), "");
  EXPECT_EQ(page.utf8, std::string(4096, 'a') + "中");
  EXPECT_EQ(page.utf8.data(), buffer);  // no copy

  std::string gbkBody(4096, 'a');
  // This all-ASCII body is read as GBK (no BOM, no declaration), so the moved-in buffer is not
  // reused, and the check below requires it to have been freed.
  const DecodedPage gbk = DecodeOwnedPageToUtf8(std::move(gbkBody), "");
  EXPECT_EQ(gbk.utf8, std::string(4096, 'a'));
  EXPECT_EQ(gbkBody.capacity(), std::string().capacity());  // NOLINT: checked after the move
}

}  // namespace
