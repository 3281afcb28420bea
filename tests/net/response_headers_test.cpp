#include "net/response_headers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/code_page.h"
#include "base/event_hooks.h"

namespace {

// The caller's variables, with recognisable entry values.
struct Variables {
  Text cookies;
  Text newCookies;
  Text location = "entry-location";
  Text statusText = "713 entry";
  Text responseHeaders = "entry-headers";
};

// The block as the transport delivers it: UTF-16LE with a terminating zero code unit.
Bytes Raw(const std::string& text) { return AnsiToUnicode(Text(text)); }

void Process(const std::string& block, Variables& v, bool mergeCookies = true) {
  ProcessResponseHeaders(Raw(block), v.cookies, v.newCookies, v.location, v.statusText,
                         v.responseHeaders, mergeCookies);
}

TEST(ProcessResponseHeaders, HeadersAndStatusText) {
  struct Case {
    std::string block;
    const char* want;
  };
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nServer: x\r\n\r\n", "200 OK"},
      {"HTTP/1.1 404 Not Found\r\n\r\n", "404 Not Found"},
      {"HTTP/1.0 302 Found\r\nLocation: /\r\n\r\n", "302 Found"},
      // A shorter version: the status text still begins after the first blank.
      {"HTTP/2 200\r\n\r\n", "200"},
      {"HTTP/1.1 200 OK", ""},  // no CR LF after it
      {"HTTP/1.1-200-OK\r\n\r\n", "200-OK"},  // no blank in the status line: byte 10 on
      // Byte 10 inside a two-byte character: the status text still ends at the line's end.
      {"\xD6\xD0\xD6\xD0\xD6\xD0\xD6\xD0\xD6\xD0\xD6\xD0\r\nX: y\r\n\r\n", "\xD0\xD6\xD0"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    Variables v;
    Process(c.block, v);
    EXPECT_EQ(v.statusText.str(), c.want);
    EXPECT_EQ(v.responseHeaders.str(), c.block);
  }
}

TEST(ProcessResponseHeaders, SetCookieCollection) {
  struct Case {
    std::string lines;
    const char* entryNewCookies;
    const char* want;
  };
  const Case cases[] = {
      {"Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n", "", "a=1; b=2"},
      {"Set-Cookie:  a=1 ; HttpOnly\r\n", "", "a=1"},  // trimmed, attributes dropped
      {"Set-Cookie: a=1\r\nSet-Cookie: ; path=/\r\nSet-Cookie: b=2\r\n", "", "a=1; ; b=2"},
      {"set-cookie: a=1\r\n", "", ""},     // the name test is case-sensitive
      {"Set-Cookie:a=1\r\n", "", ""},      // no ": " after the name
      {"Set-Cookie : a=1\r\n", "", ""},
      {"X-Set-Cookie: a=1\r\n", "", ""},
      // Without ";" the line minus every "Set-Cookie:" in any case.
      {"Set-Cookie: a=SET-COOKIE:1\r\n", "", "a=1"},
      {"Set-Cookie: \xD6\xD0=\xCE\xC4; path=/\r\n", "", "\xD6\xD0=\xCE\xC4"},
      // The entry value comes first, kept apart from the first new cookie.
      {"Set-Cookie: a=1\r\n", "z=9", "z=9; a=1"},
      {"Set-Cookie: a=1\r\n", "z=9;", "z=9; a=1"},
      {"Set-Cookie: a=1\r\n", "z=9; ", "z=9; a=1"},
      // Without Set-Cookie lines the entry value stays, less a final "; ".
      {"", "z=9", "z=9"},
      {"", "z=9; ", "z=9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    Variables v;
    v.newCookies = c.entryNewCookies;
    Process("HTTP/1.1 200 OK\r\n" + c.lines + "\r\n", v);
    EXPECT_EQ(v.newCookies.str(), c.want);
    EXPECT_EQ(v.cookies.str(), "");
  }
}

TEST(ProcessResponseHeaders, MergeWithCallerCookies) {
  const std::string block =
      "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n\r\n";
  Variables merged;
  merged.cookies = "a=0; c=3";
  Process(block, merged, /*mergeCookies=*/true);
  EXPECT_EQ(merged.newCookies.str(), "a=1; b=2; c=3");
  EXPECT_EQ(merged.cookies.str(), "a=1; b=2; c=3");

  Variables unmerged;
  unmerged.cookies = "a=0; c=3";
  Process(block, unmerged, /*mergeCookies=*/false);
  EXPECT_EQ(unmerged.newCookies.str(), "a=1; b=2");
  EXPECT_EQ(unmerged.cookies.str(), "a=0; c=3");

  // A deleted cookie removes the caller's one of that name.
  Variables deleted;
  deleted.cookies = "a=0; c=3";
  Process("HTTP/1.1 200 OK\r\nSet-Cookie: a=deleted; path=/\r\n\r\n", deleted);
  EXPECT_EQ(deleted.newCookies.str(), "c=3");
  EXPECT_EQ(deleted.cookies.str(), "c=3");
}

TEST(ProcessResponseHeaders, Location) {
  struct Case {
    std::string lines;
    const char* want;
  };
  const Case cases[] = {
      {"Location: http://a/b?c=d\r\n", "http://a/b?c=d"},
      {"location: /x\r\n", "/x"},  // the name in any case
      {"LOCATION: /x\r\n", "/x"},
      {"Location:/x\r\n", "entry-location"},  // the blank is required
      {"X-Location: /x\r\n", "entry-location"},
      {"Location: /first\r\nLocation: /second\r\n", "/second"},
      {"Location: \r\n", ""},
      {"Location: /\xD6\xD0\xCE\xC4\r\n", "/\xD6\xD0\xCE\xC4"},
      {"", "entry-location"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    Variables v;
    Process("HTTP/1.1 302 Found\r\n" + c.lines + "\r\n", v);
    EXPECT_EQ(v.location.str(), c.want);
  }
}

TEST(ProcessResponseHeaders, LinesWithoutColonOrOddBytes) {
  Variables v;
  Process("HTTP/1.1 200 OK\r\ngarbage\r\n\xB0\r\nSet-Cookie\r\n: \r\n\r\n", v);
  EXPECT_EQ(v.statusText.str(), "200 OK");
  EXPECT_EQ(v.newCookies.str(), "");
  EXPECT_EQ(v.location.str(), "entry-location");

  // An odd trailing byte is ignored.
  const Bytes raw = BytesConcat(
      AnsiToUnicode(Text("HTTP/1.1 200 OK\r\nLocation: /a\r\n"), /*dropTerminator=*/true),
      Bytes(std::string_view("Z")));
  ProcessResponseHeaders(raw, v.cookies, v.newCookies, v.location, v.statusText,
                         v.responseHeaders, true);
  EXPECT_EQ(v.responseHeaders.str(), "HTTP/1.1 200 OK\r\nLocation: /a\r\n");
  EXPECT_EQ(v.location.str(), "/a");
}

TEST(ProcessResponseHeaders, ProcessesEventsOncePerLine) {
  int calls = 0;
  ScopedProcessEventsHook hook([&calls] { ++calls; });
  Variables v;
  // Status line, two headers and the empty last line: four lines.
  Process("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nLocation: /x\r\n\r\n", v);
  EXPECT_EQ(calls, 4);

  calls = 0;
  Process("", v);
  EXPECT_EQ(calls, 0);

  // 10,000 header lines, each a cookie.
  std::string block = "HTTP/1.1 200 OK\r\n", want;
  for (int i = 0; i < 10000; ++i) {
    block += "Set-Cookie: c" + std::to_string(i) + "=\xD6\xD0; path=/\r\n";
    want += "c" + std::to_string(i) + "=\xD6\xD0; ";
  }
  block += "\r\n";
  want.resize(want.size() - 2);
  calls = 0;
  Variables many;
  Process(block, many, /*mergeCookies=*/false);
  EXPECT_EQ(calls, 10002);
  EXPECT_EQ(many.newCookies.str(), want);
}

TEST(ProcessResponseHeaders, HandlersMayChangeTheVariablesMidway) {
  Variables v;
  int line = 0;
  ScopedProcessEventsHook hook([&] {
    if (++line == 1) v.responseHeaders = Text();  // the lines still come from the block
  });
  Process("HTTP/1.1 200 OK\r\nLocation: /x\r\n\r\n", v);
  EXPECT_EQ(v.location.str(), "/x");
}

// Arbitrary bytes in every argument: a result by the rules, never a crash (the sanitizer build
// checks memory).
TEST(ProcessResponseHeaders, ArbitraryBytesNeverCrash) {
  std::mt19937 random(12345);
  const char* pieces[] = {"Set-Cookie: ", "Location: ", ";", "; ", "=", "\r\n", ":", " ",
                          "=deleted", "\xA1\xA1", "\x81", "\xD6\xD0", "\xFF\xFE"};
  auto randomBytes = [&](int pieceCount) {
    std::string bytes;
    for (int i = 0; i < pieceCount; ++i) {
      if (random() % 2) {
        bytes += pieces[random() % std::size(pieces)];
      } else {
        bytes += static_cast<char>(random() % 256);
      }
    }
    return bytes;
  };
  for (int round = 0; round < 2000; ++round) {
    Variables v;
    v.cookies = Text(randomBytes(8));
    v.newCookies = Text(randomBytes(4));
    ProcessResponseHeaders(Bytes(randomBytes(40)), v.cookies, v.newCookies, v.location,
                           v.statusText, v.responseHeaders, round % 2 == 0);
    ProcessResponseHeaders(Raw(randomBytes(40)), v.cookies, v.newCookies, v.location,
                           v.statusText, v.responseHeaders, true);
  }
}

}  // namespace
