// Web requests against servers that misbehave on purpose (hostile_server.py): every request
// must end, soon, with a result that says what happened, and what did arrive must be intact.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/code_page.h"
#include "html/html_document.h"
#include "local_servers.h"
#include "net/response_headers.h"
#include "net/transfer_limits.h"
#include "net/web_request.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Fetched {
  Text page;
  Text statusText = "unset";
  Text responseHeaders = "unset";
  Text location = "unset";
  Text cookies;
  Text newCookies;
  Bytes body;
  Clock::duration took{};
};

Text Message(const char* utf8) { return Utf8ToText(utf8); }

// Puts lower limits in force for one test and the previous ones back after it.
class ScopedTransferLimits {
 public:
  explicit ScopedTransferLimits(const TransferLimits& limits)
      : previous_(SetTransferLimits(limits)) {}
  ~ScopedTransferLimits() { SetTransferLimits(previous_); }

 private:
  TransferLimits previous_;
};

class HostileServerTest : public testing::Test {
 protected:
  void SetUp() override {
    port_ = HostileServerPort();
    ASSERT_NE(port_, 0) << "hostile test server did not start";
  }
  std::string Url(const std::string& path) const {
    return "http://" + LocalServers::Address(port_) + path;
  }
  Fetched Fetch(const std::string& path, int timeoutSeconds = 2, Text cookies = Text()) const {
    Fetched out;
    out.cookies = cookies;
    const Clock::time_point start = Clock::now();
    out.page = WebRequest(Text(Url(path)), 0, Text(), &out.cookies, &out.newCookies, Text(),
                          &out.responseHeaders, false, Text(), Text(), Text(), Text(), Text(),
                          timeoutSeconds, &out.location, &out.statusText, &out.body);
    out.took = Clock::now() - start;
    return out;
  }

  int port_ = 0;
};

TEST_F(HostileServerTest, OversizedHeaderBlocksAreRefusedNotCollected) {
  // The transport refuses a response whose header block passes its own bound (well under
  // 1 MB) rather than collect it: no response, whether the block is large or never ends.
  for (const char* path : {"/huge-header?size=1048576", "/endless-header",
                           "/many-cookies?count=100000"}) {
    SCOPED_TRACE(path);
    const Fetched fetched = Fetch(path, 2, "keep=1");
    EXPECT_EQ(fetched.statusText, Message("712 服务器未响应!"));
    EXPECT_TRUE(fetched.page.empty());
    EXPECT_EQ(fetched.responseHeaders, Text("unset"));
    EXPECT_EQ(fetched.cookies, Text("keep=1"));
    EXPECT_LT(fetched.took, std::chrono::seconds(10));
  }
}

TEST_F(HostileServerTest, LargeButAcceptedHeaderBlocksArriveWhole) {
  const Fetched fetched = Fetch("/huge-header?size=200000");
  EXPECT_EQ(fetched.statusText, Text("200 OK"));
  EXPECT_EQ(fetched.page, Text("ok"));
  EXPECT_NE(fetched.responseHeaders.str().find("X-Filler-000199: "), std::string::npos);

  // 5,000 cookies in one response, merged into the caller's.
  const Fetched cookies = Fetch("/many-cookies?count=5000", 2, "c0=old; mine=1");
  EXPECT_EQ(cookies.statusText, Text("200 OK"));
  EXPECT_EQ(cookies.cookies.str().rfind("c0=0; c1=1; ", 0), 0u);
  EXPECT_NE(cookies.cookies.str().find("; c4999=4999; mine=1"), std::string::npos);
  EXPECT_EQ(cookies.cookies.str().find("old"), std::string::npos);
}

TEST(HostileResponseHeaders, HundredThousandSetCookieLinesAreProcessed) {
  // The transport would not pass such a block on; the header step must cope all the same.
  std::string block = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < 100000; ++i) block += "Set-Cookie: c" + std::to_string(i) + "=v; Path=/\r\n";
  block += "\r\n";
  Text cookies = "c1=old; mine=1";
  Text newCookies, location, statusText, responseHeaders;
  ProcessResponseHeaders(AnsiToUnicode(Text(block)), cookies, newCookies, location, statusText,
                         responseHeaders, true);
  EXPECT_EQ(statusText, Text("200 OK"));
  EXPECT_EQ(cookies, newCookies);
  EXPECT_EQ(cookies.str().rfind("c0=v; c1=v; c2=v; ", 0), 0u);
  EXPECT_TRUE(cookies.view().ends_with("; c99999=v; mine=1"));
}

TEST_F(HostileServerTest, StatusLineWithoutReasonPhrase) {
  const Fetched fetched = Fetch("/no-reason");
  EXPECT_EQ(fetched.statusText, Text("200"));
  EXPECT_EQ(fetched.page, Text("hello"));
}

TEST_F(HostileServerTest, EndlessBodyStopsAtTheBound) {
  // The bound is lowered to 3 MiB so the test moves little data; the mechanism is the same.
  const long long bound = 3 * 1024 * 1024 + 17;
  ScopedTransferLimits limits({bound, kTransferDeadlineTimeouts});
  for (const char* path : {"/endless", "/endless-chunked"}) {
    SCOPED_TRACE(path);
    const Fetched fetched = Fetch(path);
    // The read failure's message gives way to the status text, as for any broken body.
    EXPECT_EQ(fetched.statusText, Text("200 OK"));
    EXPECT_EQ(fetched.body.size(), bound);
    EXPECT_EQ(fetched.body.str().find_first_not_of('z'), std::string::npos);
    EXPECT_EQ(fetched.page.size(), bound);
    EXPECT_LT(fetched.took, std::chrono::seconds(10));
  }
}

TEST_F(HostileServerTest, DripFeedEndsAtTheTransferDeadline) {
  // One byte a second is never a whole timeout of silence; the deadline of a few timeouts
  // for the whole transfer ends it all the same.
  ScopedTransferLimits limits({kMaxResponseBodyBytes, 2});
  const Fetched body = Fetch("/drip", 1);
  EXPECT_EQ(body.statusText, Text("200 OK"));
  EXPECT_GE(body.body.size(), 1);
  EXPECT_LE(body.body.size(), 4);
  EXPECT_EQ(body.body.str().find_first_not_of('d'), std::string::npos);
  EXPECT_LT(body.took, std::chrono::seconds(5));

  // Headers dripping in: the response never completes, so there is none.
  const Fetched header = Fetch("/drip-header", 1);
  EXPECT_EQ(header.statusText, Message("712 服务器未响应!"));
  EXPECT_EQ(header.responseHeaders, Text("unset"));
  EXPECT_LT(header.took, std::chrono::seconds(5));
}

TEST_F(HostileServerTest, RedirectLoopEndsWithNoResponse) {
  const Fetched fetched = Fetch("/loop-a", 2, "keep=1");
  EXPECT_EQ(fetched.statusText, Message("712 服务器未响应!"));
  EXPECT_TRUE(fetched.page.empty());
  EXPECT_EQ(fetched.cookies, Text("keep=1"));
  EXPECT_LT(fetched.took, std::chrono::seconds(10));
}

TEST_F(HostileServerTest, RedirectToAnotherSchemeIsTheResultNotFollowed) {
  for (const char* target : {"ftp://127.0.0.1/file", "file:///etc/passwd",
                             "gopher://127.0.0.1/", "dict://127.0.0.1:1/x",
                             "javascript:alert(1)", "data:text/html,hi"}) {
    SCOPED_TRACE(target);
    const Fetched fetched = Fetch(std::string("/redirect?to=") + target);
    EXPECT_EQ(fetched.statusText, Text("302 Found"));
    EXPECT_EQ(fetched.location, Text(target));
    EXPECT_TRUE(fetched.body.empty());
  }
}

TEST_F(HostileServerTest, ConnectionClosedAfterTheStatusLine) {
  const Fetched fetched = Fetch("/status-then-close");
  EXPECT_EQ(fetched.statusText, Message("712 服务器未响应!"));
  EXPECT_EQ(fetched.responseHeaders, Text("unset"));
}

TEST_F(HostileServerTest, BrokenCompressionGivesWhatCouldBeDecoded) {
  const Fetched invalid = Fetch("/bad-gzip");
  EXPECT_EQ(invalid.statusText, Text("200 OK"));
  EXPECT_TRUE(invalid.body.empty());
  EXPECT_TRUE(invalid.page.empty());

  // A stream cut short: the bytes decoded so far are kept, nothing past them is invented.
  std::string whole = "<p>";
  for (int i = 0; i < 1000; ++i) whole += "compressed page ";
  whole += "</p>";
  const Fetched cut = Fetch("/cut-gzip");
  EXPECT_EQ(cut.statusText, Text("200 OK"));
  EXPECT_FALSE(cut.page.empty());
  EXPECT_EQ(whole.rfind(cut.page.str(), 0), 0u);
}

TEST_F(HostileServerTest, CharsetNameOfFiveThousandCharactersKeepsTheGbkReading) {
  for (const char* where : {"header", "meta"}) {
    SCOPED_TRACE(where);
    const Fetched fetched = Fetch(std::string("/long-charset?in=") + where);
    EXPECT_EQ(fetched.statusText, Text("200 OK"));
    EXPECT_NE(fetched.page.str().find("<body>\xD6\xD0\xCE\xC4</body>"), std::string::npos);
  }
}

TEST_F(HostileServerTest, HundredThousandNestedElementsParseAndRead) {
  const Fetched fetched = Fetch("/nested?count=100000", 5);
  ASSERT_EQ(fetched.statusText, Text("200 OK"));
  HtmlDocument page;
  page.LoadHtml(fetched.page);
  const HtmlDocument article = page.GetElementById("artContent");
  EXPECT_EQ(article.InnerText(), Text("deep"));
  EXPECT_EQ(article.ParentNode().TagName(), Text("DIV"));
  EXPECT_EQ(page.Body().InnerText(), Text("deep"));
  EXPECT_EQ(page.QuerySelectorAll("div").Length(), 100000);
  EXPECT_EQ(page.QuerySelectorAll("div > p#artContent").Length(), 1);
}

}  // namespace
