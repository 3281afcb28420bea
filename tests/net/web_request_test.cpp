#include "net/web_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/event_hooks.h"
#include "local_servers.h"

namespace {

// Every parameter of one call, the outputs preset to markers that show whether they were written.
struct Exchange {
  std::string url;
  int method = 0;
  Text postText;
  Text cookies;
  Text newCookies;
  Text requestHeaders;
  bool forbidRedirect = false;
  Text userName, password, proxy, proxyUserName, proxyPassword;
  int timeoutSeconds = 5;
  bool mergeCookies = true;
  bool completeHeaders = true;
  Bytes postBytes;
  bool normalizeHeaderNames = true;

  Text responseHeaders = "unset";
  Text location = "unset";
  Text statusText = "unset";
  Bytes responseBody = Bytes(std::string_view("unset"));
  Text page;
  int events = 0;

  Exchange& Run() {
    ScopedProcessEventsHook counter([this] { ++events; });
    page = WebRequest(Text(url), method, postText, &cookies, &newCookies, requestHeaders,
                      &responseHeaders, forbidRedirect, userName, password, proxy, proxyUserName,
                      proxyPassword, timeoutSeconds, &location, &statusText, &responseBody,
                      mergeCookies, completeHeaders, postBytes, normalizeHeaderNames);
    return *this;
  }
  std::string Body() const { return responseBody.str(); }
  bool Echoed(const std::string& line) const {
    return ("\n" + Body()).find("\n" + line + "\n") != std::string::npos;
  }
  // The request header names the echo server saw, in order.
  std::vector<std::string> EchoedHeaderNames() const {
    std::vector<std::string> names;
    const std::string body = Body();
    for (size_t at = body.find("\nH "); at != std::string::npos; at = body.find("\nH ", at + 1)) {
      names.push_back(body.substr(at + 3, body.find(':', at) - at - 3));
    }
    return names;
  }
};

Text Message(const char* utf8) { return Utf8ToText(utf8); }

int CountLines(const Text& block) {
  int lines = 0;
  for (size_t at = block.str().find("\r\n"); at != std::string::npos;
       at = block.str().find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

class WebRequestTest : public testing::Test {
 protected:
  void SetUp() override {
    servers_ = LocalServers::Get();
    ASSERT_NE(servers_, nullptr) << "local test servers did not start";
  }
  Exchange Http(const std::string& path) const {
    Exchange exchange;
    exchange.url = servers_->HttpUrl(path);
    return exchange;
  }
  Exchange Https(const std::string& path) const {
    Exchange exchange;
    exchange.url = servers_->HttpsUrl(path);
    return exchange;
  }
  const LocalServers* servers_ = nullptr;
};

TEST_F(WebRequestTest, MethodIndexChoosesVerbAndOnlyPostGetsAContentType) {
  struct Case {
    int method;
    const char* verb;
  };
  const Case cases[] = {{-1, "GET"},    {0, "GET"},    {1, "POST"},  {2, "HEAD"},
                        {3, "PUT"},     {4, "OPTIONS"}, {5, "DELETE"}, {6, "TRACE"},
                        {7, "CONNECT"}, {8, "GET"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    Exchange exchange = Http("/echo");
    exchange.method = c.method;
    exchange.Run();
    EXPECT_EQ(exchange.statusText, Text("200 OK"));
    EXPECT_NE(exchange.responseHeaders.str().find(std::string("X-Method: ") + c.verb + "\r\n"),
              std::string::npos);
    if (c.method == 2) {
      EXPECT_TRUE(exchange.responseBody.empty());  // HEAD: headers only
      continue;
    }
    EXPECT_TRUE(exchange.Echoed(std::string("METHOD ") + c.verb));
    EXPECT_EQ(exchange.Echoed("H Content-Type: application/x-www-form-urlencoded"), c.method == 1);
  }
}

TEST_F(WebRequestTest, SendsTheComposedBlockAndNoHeadersOfItsOwn) {
  Exchange exchange = Http("/echo");
  exchange.Run();
  EXPECT_EQ(exchange.EchoedHeaderNames(),
            (std::vector<std::string>{"Host", "User-Agent", "Accept", "Accept-Encoding",
                                      "Accept-Language", "Cache-Control"}));
  EXPECT_TRUE(exchange.Echoed(
      "H User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)"));
  EXPECT_TRUE(exchange.Echoed("H Accept-Encoding: gbk, GB2312"));

  Exchange bare = Http("/echo");
  bare.completeHeaders = false;
  bare.method = 1;
  bare.postText = "x";
  bare.requestHeaders = "x-custom: 1\r\nX-Empty:";
  bare.Run();
  EXPECT_EQ(bare.EchoedHeaderNames(),
            (std::vector<std::string>{"Host", "X-Custom", "X-Empty", "Content-Length"}));
  EXPECT_TRUE(bare.Echoed("H X-Empty: "));

  // A large body must not make the transport wait for "100 Continue".
  Exchange large = Http("/echo");
  large.postBytes = Bytes(std::string(2 << 20, 'b'));
  large.Run();
  EXPECT_FALSE(large.Echoed("H Expect: 100-continue"));
  EXPECT_EQ(large.Body().size() - large.Body().find("BODY\n") - 5, size_t{2 << 20});
}

TEST_F(WebRequestTest, RefusesAHeaderBlockWithoutColonOrWithALoneLineBreak) {
  for (const char* headers : {"NoColonHere", "X-A: 1\nX-B: 2", "X-A: 1\rX-B: 2", ": no name"}) {
    SCOPED_TRACE(headers);
    Exchange exchange = Http("/echo");
    exchange.requestHeaders = headers;
    exchange.normalizeHeaderNames = false;
    exchange.Run();
    EXPECT_EQ(exchange.statusText, Message("710 设置协议头失败!"));
    EXPECT_EQ(exchange.responseHeaders, Text("unset"));
    EXPECT_EQ(exchange.events, 6);  // platform, address, session, timeouts, connection, request
  }
}

TEST_F(WebRequestTest, PostBodyIsBytesWhenGivenElseTheTextsBytes) {
  struct Case {
    Text postText;
    Bytes postBytes;
    std::string sent;
  };
  const Case cases[] = {
      {"a=1&b=\xD6\xD0", Bytes(), "a=1&b=\xD6\xD0"},  // GBK bytes, unconverted
      {"ignored", Bytes(std::string_view("\x00\x01z", 3)), std::string("\x00\x01z", 3)},
      {"", Bytes(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    Exchange exchange = Http("/echo");
    exchange.method = 1;
    exchange.postText = c.postText;
    exchange.postBytes = c.postBytes;
    exchange.Run();
    EXPECT_TRUE(exchange.Echoed("H Content-Length: " + std::to_string(c.sent.size())));
    const std::string body = exchange.Body();
    EXPECT_EQ(body.substr(body.find("\nBODY\n") + 6), c.sent);
  }
}

TEST_F(WebRequestTest, CookiesAreSentAndMergedWithTheResponses) {
  Exchange sent = Http("/echo");
  sent.cookies = "z=9; a=0";
  sent.Run();
  EXPECT_TRUE(sent.Echoed("H Cookie: z=9; a=0"));

  Exchange merged = Http("/setcookies");
  merged.cookies = "a=0; c=3";
  merged.Run();
  EXPECT_EQ(merged.newCookies, Text("a=1; b=2; c=3"));
  EXPECT_EQ(merged.cookies, Text("a=1; b=2; c=3"));

  Exchange unmerged = Http("/setcookies");
  unmerged.cookies = "a=0; c=3";
  unmerged.mergeCookies = false;
  unmerged.Run();
  EXPECT_EQ(unmerged.newCookies, Text("a=1; b=2"));
  EXPECT_EQ(unmerged.cookies, Text("a=0; c=3"));
}

TEST_F(WebRequestTest, CookiesSetDuringRedirectsReachTheNextHopOnlyWhenCookiesAreGiven) {
  Exchange withCookies = Http("/redirect/1");
  withCookies.cookies = "seed=1";
  withCookies.Run();
  EXPECT_EQ(withCookies.statusText, Text("200 OK"));
  const std::string body = withCookies.Body();
  EXPECT_NE(body.find("r1=one"), std::string::npos) << body;
  EXPECT_NE(body.find("r2=two"), std::string::npos) << body;
  EXPECT_NE(body.find("seed=1"), std::string::npos) << body;
  EXPECT_EQ(withCookies.location, Text("unset"));  // the final response has no Location

  Exchange without = Http("/redirect/1");
  without.Run();
  EXPECT_EQ(without.statusText, Text("200 OK"));
  EXPECT_EQ(without.Body().find("Cookie"), std::string::npos);
}

TEST_F(WebRequestTest, ForbiddenRedirectReturnsTheRedirectItself) {
  Exchange exchange = Http("/redirect/1");
  exchange.forbidRedirect = true;
  exchange.Run();
  EXPECT_EQ(exchange.statusText, Text("302 Found"));
  EXPECT_EQ(exchange.location, Text("/redirect/2"));
  EXPECT_EQ(exchange.newCookies, Text("r1=one"));
}

TEST_F(WebRequestTest, RedirectFromHttpsToHttpIsNotFollowed) {
  const std::string target = servers_->HttpUrl("/echo");
  Exchange exchange = Https("/to?url=" + target);
  exchange.Run();
  EXPECT_EQ(exchange.statusText, Text("302 Found"));
  EXPECT_EQ(exchange.location, Text(target));

  Exchange upward = Http("/to?url=" + servers_->HttpsUrl("/echo"));
  upward.Run();
  EXPECT_EQ(upward.statusText, Text("200 OK"));
  EXPECT_TRUE(upward.Echoed("METHOD GET"));
}

TEST_F(WebRequestTest, BasicAuthenticationOnlyWithBothCredentials) {
  struct Case {
    const char* userName;
    const char* password;
    bool inUrl;
    const char* status;
  };
  const Case cases[] = {
      {"user", "pass", false, "200 OK"},
      {"user", "", false, "401 Unauthorized"},
      {"", "pass", false, "401 Unauthorized"},
      {"", "", true, "401 Unauthorized"},  // user:pass@ inside the address is not used
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Exchange exchange = Http("/auth");
    if (c.inUrl) exchange.url = "http://user:pass@" + LocalServers::Address(servers_->http) + "/auth";
    exchange.userName = c.userName;
    exchange.password = c.password;
    exchange.Run();
    EXPECT_EQ(exchange.statusText, Text(c.status));
  }
}

TEST_F(WebRequestTest, ProxyForwardsHttpAndTunnelsHttps) {
  const std::string open = LocalServers::Address(servers_->proxy);
  const std::string guarded = LocalServers::Address(servers_->authProxy);
  struct Case {
    bool secure;
    std::string proxy;
    const char* user;
    const char* password;
    const char* status;  // null: the request never got through (711)
  };
  const Case cases[] = {
      {false, open, "", "", "200 OK"},
      {false, "http=" + open, "", "", "200 OK"},
      {true, open, "", "", "200 OK"},
      {false, guarded, "pu", "pp", "200 OK"},
      {true, guarded, "pu", "pp", "200 OK"},
      {false, guarded, "pu", "", "407 Proxy Authentication Required"},
      {true, guarded, "", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proxy + (c.secure ? " https " : " http ") + c.user);
    Exchange exchange = c.secure ? Https("/echo") : Http("/echo");
    exchange.proxy = Text(c.proxy);
    exchange.proxyUserName = c.user;
    exchange.proxyPassword = c.password;
    exchange.Run();
    if (c.status == nullptr) {
      EXPECT_EQ(exchange.statusText, Message("711 发送请求失败!"));
      continue;
    }
    EXPECT_EQ(exchange.statusText, Text(c.status));
    if (!c.secure && exchange.statusText == Text("200 OK")) {
      EXPECT_TRUE(exchange.Echoed("H X-Test-Proxy: yes"));  // went through the proxy
    }
  }
  // The https cases above really tunnelled through the open proxy.
  Exchange stats = Http("/proxy-stats");
  stats.url = "http://" + open + "/proxy-stats";
  stats.Run();
  EXPECT_EQ(stats.page, Text("connects=1 forwards=2"));
}

TEST_F(WebRequestTest, HttpsWithAnUntrustedCertificateStillWorks) {
  Exchange exchange = Https("/page/utf8");
  exchange.Run();
  EXPECT_EQ(exchange.statusText, Text("200 OK"));
  EXPECT_NE(exchange.page.str().find(Message("中文").str()), std::string::npos);
}

TEST_F(WebRequestTest, FailuresGiveTheirMessagesAndLeaveLaterOutputsAlone) {
  struct Case {
    std::string url;
    int timeoutSeconds;
    const char* message;
    int events;
  };
  const std::string refused = "http://" + LocalServers::Address(ClosedPort()) + "/";
  const Case cases[] = {
      {"ftp://127.0.0.1/file", 5, "701 解析URL地址失败!", 1},
      {"http://", 5, "701 解析URL地址失败!", 1},
      {"http://127.0.0.1:99999/", 5, "701 解析URL地址失败!", 1},
      {"mailto:someone@example.com", 5, "701 解析URL地址失败!", 1},
      {refused, 5, "711 发送请求失败!", 7},
      {servers_->HttpUrl("/never"), 1, "712 服务器未响应!", 8},
      {servers_->HttpUrl("/close"), 5, "712 服务器未响应!", 8},
      {servers_->HttpUrl("/loop"), 5, "712 服务器未响应!", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Exchange exchange;
    exchange.url = c.url;
    exchange.timeoutSeconds = c.timeoutSeconds;
    exchange.cookies = "keep=1";
    exchange.Run();
    EXPECT_EQ(exchange.statusText, Message(c.message));
    EXPECT_TRUE(exchange.page.empty());
    EXPECT_EQ(exchange.events, c.events);
    EXPECT_EQ(exchange.responseHeaders, Text("unset"));
    EXPECT_EQ(exchange.location, Text("unset"));
    EXPECT_EQ(exchange.responseBody, Bytes(std::string_view("unset")));
    EXPECT_EQ(exchange.cookies, Text("keep=1"));
    EXPECT_TRUE(exchange.newCookies.empty());
  }
}

TEST_F(WebRequestTest, AnyTimeoutValueIsAccepted) {
  for (const int seconds : {0, -5, 1, INT_MAX}) {
    SCOPED_TRACE(seconds);
    Exchange exchange = Http("/echo");
    exchange.timeoutSeconds = seconds;
    exchange.Run();
    EXPECT_EQ(exchange.statusText, Text("200 OK"));
  }
}

TEST_F(WebRequestTest, BodyCutOffMidwayIsProcessedAsFarAsItCame) {
  Exchange exchange = Http("/cut");
  exchange.Run();
  // The read failure's message is replaced by the status text, as the header step always does.
  EXPECT_EQ(exchange.statusText, Text("200 OK"));
  EXPECT_EQ(exchange.Body(), std::string(100, 'x'));
  EXPECT_EQ(exchange.page, Text(std::string(100, 'x')));
  EXPECT_EQ(exchange.events, 9 + CountLines(exchange.responseHeaders) + 1);
}

TEST_F(WebRequestTest, TimeoutLimitsEachSilenceNotTheWholeTransfer) {
  Exchange slow = Http("/drip");  // 1.5 s in all, never silent for a second
  slow.timeoutSeconds = 1;
  slow.Run();
  EXPECT_EQ(slow.statusText, Text("200 OK"));
  EXPECT_EQ(slow.page, Text("12345"));

  Exchange stalled = Http("/stall");  // silent after three of ten bytes
  stalled.timeoutSeconds = 1;
  stalled.Run();
  EXPECT_EQ(stalled.statusText, Text("200 OK"));
  EXPECT_EQ(stalled.page, Text("abc"));
}

TEST_F(WebRequestTest, NestedRequestFromAnEventHandlerLeavesTheOuterOneIntact) {
  Text inner;
  bool nested = false;
  ScopedProcessEventsHook handler([&] {
    if (nested) return;
    nested = true;
    inner = WebRequest(Text(servers_->HttpUrl("/page/utf8")));
  });
  Text statusText;
  const Text outer = WebRequest(Text(servers_->HttpUrl("/page/undeclared")), 0, Text(), nullptr,
                                nullptr, Text(), nullptr, false, Text(), Text(), Text(), Text(),
                                Text(), 5, nullptr, &statusText);
  EXPECT_EQ(outer, Utf8ToText("<html><body>中文页面</body></html>"));
  EXPECT_EQ(statusText, Text("200 OK"));
  EXPECT_NE(inner.str().find(Utf8ToText("中文 UTF-8").str()), std::string::npos);
}

TEST_F(WebRequestTest, BodiesArriveWholeWhateverTheirFraming) {
  Exchange chunked = Http("/chunked");
  chunked.Run();
  EXPECT_EQ(chunked.page, Text("first,second,third"));
  EXPECT_EQ(chunked.responseHeaders.str().find("X-Trailer"), std::string::npos);

  Exchange nul = Http("/nul");
  nul.Run();
  EXPECT_EQ(nul.responseBody, Bytes(std::string_view("before\0after\0end", 16)));
  EXPECT_EQ(nul.page, Text("before"));

  for (const char* path : {"/gzip", "/deflate"}) {
    Exchange compressed = Http(path);
    compressed.Run();
    EXPECT_EQ(compressed.page.str().rfind("<p>compressed with ", 0), 0u) << path;
  }

  Exchange interim = Http("/interim");
  interim.Run();
  EXPECT_EQ(interim.responseHeaders.str().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(interim.responseHeaders.str().find("X-Interim"), std::string::npos);
  EXPECT_EQ(interim.page, Text("final"));
}

TEST_F(WebRequestTest, FiftyMegabyteBodyReportsProgressWithoutDispatchingEvents) {
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> reports;
  const EventHook previous = SetTransferProgressHook([&] { reports.push_back(Clock::now()); });
  // The pause makes the transfer outlast one reporting interval however fast the machine.
  Exchange exchange = Http("/big?size=50000000&pause=0.2");
  exchange.Run();
  SetTransferProgressHook(previous);

  EXPECT_FALSE(reports.empty());
  ASSERT_EQ(exchange.responseBody.size(), 50000000);
  for (const int at : {0, 255, 256, 1048575, 49999999}) {
    EXPECT_EQ(BytesAt(exchange.responseBody, at + 1), at % 256) << at;
  }
  EXPECT_EQ(exchange.events, 9 + CountLines(exchange.responseHeaders) + 1);
  for (size_t i = 1; i < reports.size(); ++i) {
    EXPECT_GE(reports[i] - reports[i - 1], std::chrono::milliseconds(50));
  }
}

TEST_F(WebRequestTest, PagesAreDecodedFromTheirCharset) {
  struct Case {
    const char* page;
    const char* wantUtf8;  // a piece of the page text
  };
  const Case cases[] = {
      {"utf8", "<body>中文 UTF-8 € ✓</body>"},
      {"big5", "<body>繁體中文</body>"},
      {"gb18030", "<body>中文 😀</body>"},
      {"undeclared", "<body>中文页面</body>"},
      {"header-only", "<body>只在头里 ✓</body>"},
      {"bom", "<html><body>字节序 ✓</body></html>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Exchange exchange = Http(std::string("/page/") + c.page);
    exchange.Run();
    EXPECT_NE(exchange.page.str().find(Utf8ToText(c.wantUtf8).str()), std::string::npos)
        << exchange.page.str();
  }
}

TEST_F(WebRequestTest, CompleteRequestProcessesEventsNinePlusOnePerLinePlusOne) {
  Exchange exchange = Http("/setcookies");
  exchange.Run();
  const Text& headers = exchange.responseHeaders;
  EXPECT_EQ(headers.str().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(headers.str().substr(headers.str().size() - 4), "\r\n\r\n");
  EXPECT_EQ(exchange.events, 9 + CountLines(headers) + 1);
}

TEST_F(WebRequestTest, HeaderBytesAreReadAsUtf8ElseAsGbk) {
  Exchange utf8 = Http("/header-text");
  utf8.Run();
  EXPECT_NE(utf8.responseHeaders.str().find(Utf8ToText("X-Name: 中文\r\n").str()),
            std::string::npos);
  Exchange gbk = Http("/header-gbk");
  gbk.Run();
  EXPECT_NE(gbk.responseHeaders.str().find("X-Name: \xD6\xD0\xCE\xC4\r\n"), std::string::npos);
}

TEST_F(WebRequestTest, AddressIsSentAsABrowserWouldSendIt) {
  const std::string host = LocalServers::Address(servers_->http);
  struct Case {
    std::string url;
    const char* target;
  };
  const Case cases[] = {
      {"http://" + host + "?x=1", "/?x=1"},
      {"http://" + host + "/echo?a=b#fragment", "/echo?a=b"},
      {"  HTTP://" + host + "/echo?q=\xD6\xD0 1  ", "/echo?q=%E4%B8%AD%201"},
      {"http://" + host + "/echo/\xD6\xD0 x", "/echo/%E4%B8%AD%20x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Exchange exchange;
    exchange.url = c.url;
    exchange.Run();
    EXPECT_TRUE(exchange.Echoed(std::string("TARGET ") + c.target)) << exchange.Body();
  }
}

TEST_F(WebRequestTest, OmittedOutputsAreFine) {
  EXPECT_EQ(WebRequest(Text(servers_->HttpUrl("/page/undeclared"))),
            Utf8ToText("<html><body>中文页面</body></html>"));
  EXPECT_TRUE(WebRequest("ftp://nowhere/").empty());
}

}  // namespace
