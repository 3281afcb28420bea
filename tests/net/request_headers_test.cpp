#include "net/request_headers.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

namespace {

const std::string kUserAgent =
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)";
const std::string kAccept = "Accept: text/html, application/xhtml+xml, */*";
const std::string kEncoding = "Accept-Encoding: gbk, GB2312";
const std::string kLanguage = "Accept-Language: zh-cn";
const std::string kContentType = "Content-Type: application/x-www-form-urlencoded";
const std::string kCacheControl = "Cache-Control: no-cache";

constexpr int kGet = 0;
constexpr int kPost = 1;

std::string Compose(const char* requestHeaders, const char* cookies, int method,
                    bool completeHeaders, bool normalizeHeaderNames) {
  return ComposeRequestHeaders(requestHeaders, cookies, method, completeHeaders,
                               normalizeHeaderNames)
      .str();
}

TEST(ComposeRequestHeaders, DefaultLinesInOrderWithoutFinalLineEnd) {
  const std::string getBlock =
      kUserAgent + "\r\n" + kAccept + "\r\n" + kEncoding + "\r\n" + kLanguage + "\r\n" +
      kCacheControl;
  EXPECT_EQ(Compose("", "", kGet, true, true), getBlock);
  // Only POST brings Content-Type, between Accept-Language and Cache-Control.
  EXPECT_EQ(Compose("", "", kPost, true, true),
            kUserAgent + "\r\n" + kAccept + "\r\n" + kEncoding + "\r\n" + kLanguage + "\r\n" +
                kContentType + "\r\n" + kCacheControl);
  for (int method : {-1, 2, 3, 7, 8}) EXPECT_EQ(Compose("", "", method, true, true), getBlock);
  // Without name normalisation the block keeps its final CR LF.
  EXPECT_EQ(Compose("", "", kGet, true, false), getBlock + "\r\n");
  EXPECT_EQ(Compose("", "", kGet, false, true), "");
  EXPECT_EQ(Compose("", "", kGet, false, false), "");
}

TEST(ComposeRequestHeaders, DefaultsAreSuppressedBySubstringSearchIgnoringCase) {
  const std::string rest = kEncoding + "\r\n" + kLanguage + "\r\n" + kCacheControl;
  struct Case {
    const char* requestHeaders;
    std::string want;
  };
  const Case cases[] = {
      // A lower-case name suppresses the default and is capitalised afterwards.
      {"accept: text/plain", "Accept: text/plain\r\n" + kUserAgent + "\r\n" + rest},
      // Without the blank after the colon the key is not found: two Accept lines.
      {"Accept:text/plain",
       "Accept:text/plain\r\n" + kUserAgent + "\r\n" + kAccept + "\r\n" + rest},
      // The key is found inside another name.
      {"X-Accept: 1", "X-Accept: 1\r\n" + kUserAgent + "\r\n" + rest},
      // ... and inside a value.
      {"Referer: http://x/?q=user-agent: ",
       "Referer: http://x/?q=user-agent: \r\n" + kAccept + "\r\n" + rest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requestHeaders);
    EXPECT_EQ(Compose(c.requestHeaders, "", kGet, true, true), c.want);
  }
  // Content-Type's key has no blank: "content-type:x" suppresses it.
  EXPECT_EQ(Compose("content-type:x", "", kPost, false, false), "content-type:x\r\n");
  EXPECT_EQ(TextFind(ComposeRequestHeaders("content-type:x", "", kPost, true, true),
                     "application/x-www-form-urlencoded", 1, false),
            -1);
}

TEST(ComposeRequestHeaders, CookieLine) {
  struct Case {
    const char* requestHeaders;
    const char* cookies;
    bool normalize;
    const char* want;
  };
  const Case cases[] = {
      {"A: 1", "k=v; m=n", true, "A: 1\r\nCookie: k=v; m=n\r\n"},
      // The un-normalised block ends in CR LF, so an empty line precedes the cookie line.
      {"A: 1", "k=v", false, "A: 1\r\n\r\nCookie: k=v\r\n"},
      {"", "k=v", true, "\r\nCookie: k=v\r\n"},
      // Cookies that hold their own name go in as their own line, unchanged.
      {"A: 1", "cookie: k=v", true, "A: 1\r\ncookie: k=v\r\n"},
      // Any "Cookie:" in the block keeps the cookies out, in any case, inside any header.
      {"COOKIE: x=1", "k=v", true, "COOKIE: x=1"},
      {"Set-Cookie: x=1", "k=v", true, "Set-Cookie: x=1"},
      {"A: 1", "", true, "A: 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.requestHeaders << " | " << c.cookies);
    EXPECT_EQ(Compose(c.requestHeaders, c.cookies, kGet, false, c.normalize), c.want);
  }
}

TEST(ComposeRequestHeaders, KeepAliveRemovalAndLinesWithoutColon) {
  struct Case {
    const char* requestHeaders;
    bool normalize;
    const char* want;
  };
  const Case cases[] = {
      {"A: 1\r\nConnection: keep-alive\r\nB: 2", true, "A: 1\r\nB: 2"},
      {"connection: keep-alive\r\nB: 2", true, "B: 2"},  // capitalised first, then removed
      // As the last line of a normalised block it has no CR LF after it and stays.
      {"A: 1\r\nConnection: keep-alive", true, "A: 1\r\nConnection: keep-alive"},
      {"A: 1\r\nConnection: keep-alive", false, "A: 1\r\n"},
      // The value must match exactly; the name test is case-sensitive when not normalised.
      {"Connection: Keep-Alive\r\nB: 2", true, "Connection: Keep-Alive\r\nB: 2"},
      {"connection: keep-alive\r\nB: 2", false, "connection: keep-alive\r\nB: 2\r\n"},
      // The first line starting with "Connection" decides, and every occurrence goes.
      {"Connection: close\r\nConnection: keep-alive\r\nB: 2", true,
       "Connection: close\r\nConnection: keep-alive\r\nB: 2"},
      {"Connection: keep-alive\r\nConnection: keep-alive\r\nB: 2", true, "B: 2"},
      // Lines without a colon, and empty lines, vanish only when names are normalised.
      {"junk\r\n\r\nb: 2", true, "B: 2"},
      {"junk\r\n\r\nb: 2", false, "junk\r\n\r\nb: 2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requestHeaders);
    EXPECT_EQ(Compose(c.requestHeaders, "", kGet, false, c.normalize), c.want);
  }
}

TEST(NormalizeHeaderNames, CapitalisesNameWordsAndKeepsEveryOtherByte) {
  struct Case {
    const char* block;
    const char* want;
  };
  const Case cases[] = {
      {"content-TYPE: text/html; charset=gbk", "Content-TYPE: text/html; charset=gbk"},
      {"x-requested-with:a-b", "X-Requested-With:a-b"},  // the value is never touched
      {"a--b: v", "A--B: v"},
      {"-a: v", "-A: v"},
      {"x-: v", "X-: v"},
      {"x--: v", "X--: v"},  // trailing dashes: the new name is shorter, the bytes the same
      {": v", ": v"},
      {" a: v", " a: v"},  // no blank is removed
      {"a:b:c", "A:b:c"},
      {"\xD6\xD0-x: \xD6\xD0", "\xD6\xD0-X: \xD6\xD0"},
      {"\x81:a: b", "\x81:a: b"},  // the colon after a lead byte belongs to that character
      {"a: 1\r\n", "A: 1"},
      {"a: 1\r\nno colon\r\n\r\nb: 2\r\n", "A: 1\r\nB: 2"},
      {"no colon", ""},
      {"\r\n\r\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    EXPECT_EQ(NormalizeHeaderNames(c.block).str(), c.want);
  }
}

TEST(CapitalizeFirst, OnlyAnAsciiLowerCaseFirstByte) {
  EXPECT_EQ(CapitalizeFirst("").str(), "");
  EXPECT_EQ(CapitalizeFirst("a").str(), "A");
  EXPECT_EQ(CapitalizeFirst("ab").str(), "Ab");
  EXPECT_EQ(CapitalizeFirst("1a").str(), "1a");
  EXPECT_EQ(CapitalizeFirst("\xB0\x61").str(), "\xB0\x61");
}

TEST(HeaderValue, FirstLineStartingWithTheName) {
  struct Case {
    const char* block;
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"Host: x\r\nConnection: keep-alive\r\n", "Connection", "keep-alive"},
      {"connection: keep-alive", "Connection", ""},  // case matters
      // A prefix match stops the search even when that line has no value for the name.
      {"Connection-Extra: 1\r\nConnection: keep-alive", "Connection", ""},
      {"Connection:keep-alive\r\nConnection: close", "Connection", ""},
      {"Connection: Connection: x", "Connection", "x"},  // after the last "name: "
      {"Connection: ", "Connection", ""},
      {"Host: x", "Connection", ""},
      {"", "Connection", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    EXPECT_EQ(HeaderValue(c.block, c.name).str(), c.want);
  }
}

}  // namespace

namespace {

// Arbitrary bytes in every argument give a block by the rules, never a crash (the sanitizer
// build checks memory).
TEST(ComposeRequestHeaders, ArbitraryBytesNeverCrash) {
  std::mt19937 random(2024);
  const char* pieces[] = {"Connection: keep-alive", "Cookie:", "accept: ", "\r\n", ":", "-",
                          " ", "\x81", "\xD6\xD0", "\xA1\xA1", "#\xD2\xFD\xBA\xC5"};
  auto randomText = [&](int pieceCount) {
    std::string bytes;
    for (int i = 0; i < pieceCount; ++i) {
      if (random() % 2) {
        bytes += pieces[random() % std::size(pieces)];
      } else {
        bytes += static_cast<char>(1 + random() % 255);
      }
    }
    return Text(std::move(bytes));
  };
  for (int round = 0; round < 2000; ++round) {
    const Text headers = randomText(30);
    const Text block = ComposeRequestHeaders(headers, randomText(5),
                                             static_cast<int>(random() % 10) - 2,
                                             round % 2 == 0, round % 3 != 0);
    // Normalising only changes letter case and drops lines: it never adds bytes.
    EXPECT_LE(TextLength(NormalizeHeaderNames(headers)), TextLength(headers));
    HeaderValue(block, randomText(2));
  }
}

}  // namespace
