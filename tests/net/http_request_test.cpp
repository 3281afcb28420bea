// The request core's outcome against local servers: each way a request can end, said by the
// outcome's fields rather than by its status text.
#include "net/http_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/code_page.h"
#include "local_servers.h"

namespace {

using Clock = std::chrono::steady_clock;

// Expected fields of one outcome. cause is matched as a substring, except that an empty cause
// requires outcome.cause to be empty exactly.
struct Want {
  bool responded;
  int failureCode;
  int httpStatus;
  bool complete;
  BodyCut cut;
  const char* cause;  // a piece of it; "" for an empty cause
};

// One table row. Most rows keep the defaults; the waiting rows pass 1 second so the test does not
// sit through 5.
struct Case {
  const char* name;
  std::string url;
  Want want;
  int timeoutSeconds = 5;
  long long maxBodyBytes = kMaxResponseBodyBytes;
};

// Works only for outcomes that were not cancelled, since it also demands cancelled == false. On a
// mismatch, the actual cause is printed with the failure.
void ExpectOutcome(const HttpOutcome& outcome, const Want& want) {
  EXPECT_EQ(outcome.responded, want.responded);
  EXPECT_EQ(outcome.failureCode, want.failureCode);
  EXPECT_EQ(outcome.httpStatus, want.httpStatus);
  EXPECT_EQ(outcome.complete, want.complete);
  EXPECT_EQ(outcome.cut, want.cut);
  // want.cause must not be null: its first character is read to choose between exact and substring
  // matching.
  if (*want.cause == '\0') {
    EXPECT_EQ(outcome.cause, "");
  } else {
    EXPECT_NE(outcome.cause.find(want.cause), std::string::npos) << outcome.cause;
  }
  EXPECT_FALSE(outcome.cancelled);
}

class HttpRequestTest : public testing::Test {
 protected:
  // The ASSERTs stop the test before servers_ is dereferenced. Both servers start on the first
  // test that needs them and are reused by the rest.
  void SetUp() override {
    servers_ = LocalServers::Get();
    ASSERT_NE(servers_, nullptr) << "local test servers did not start";
    hostile_ = HostileServerPort();
    ASSERT_NE(hostile_, 0) << "hostile test server did not start";
  }
  std::string Hostile(const std::string& path) const {
    return "http://" + LocalServers::Address(hostile_) + path;
  }
  // The empty progress callback by default gives a request with no progress reporting.
  static HttpOutcome Perform(const std::string& url, int timeoutSeconds = 5,
                             const TransferProgress& progress = {}) {
    HttpRequestSettings settings;
    settings.url = Text(url);
    settings.timeoutSeconds = timeoutSeconds;
    return PerformHttpRequest(settings, progress);
  }

  const LocalServers* servers_ = nullptr;
  int hostile_ = 0;
};

TEST_F(HttpRequestTest, EachWayARequestEndsHasItsOutcome) {
  // Nothing listens on this port, so a connection to it is refused.
  const std::string refusedPort = std::to_string(ClosedPort());
  const Case cases[] = {
      {"whole", servers_->HttpUrl("/page/utf8"), {true, 0, 200, true, BodyCut::kNone, ""}},
      {"refused by the server",
       servers_->HttpUrl("/missing"),
       {true, 0, 404, true, BodyCut::kNone, ""}},
      // A status line that reads like a failure message is a response all the same.
      {"failure-like status", Hostile("/failure-status"), {true, 0, 711, true, BodyCut::kNone, ""}},
      {"connection refused",
       "http://127.0.0.1:" + refusedPort + "/",
       {false, 711, 0, false, BodyCut::kNone, "Connection refused"}},
      {"unknown host",
       "http://quireon-test.invalid/",
       {false, 711, 0, false, BodyCut::kNone, "resolve host: quireon-test.invalid"}},
      {"TLS with a server that speaks none",
       "https://" + LocalServers::Address(servers_->http) + "/",
       {false, 711, 0, false, BodyCut::kNone, "SSL"}},
      {"no response in time",
       servers_->HttpUrl("/never"),
       {false, 712, 0, false, BodyCut::kNone, "timed out"},
       1},
      {"body stalls",
       servers_->HttpUrl("/stall"),
       {true, 713, 200, false, BodyCut::kDeadline, "timed out"},
       1},
      {"body cut short",
       servers_->HttpUrl("/cut"),
       {true, 713, 200, false, BodyCut::kBrokenOff, "900 bytes remaining"}},
      {"body past the bound",
       Hostile("/endless"),
       {true, 713, 200, false, BodyCut::kSizeBound, "bound of 1000000 bytes"},
       5,
       1000000},
      {"decompression bomb",
       Hostile("/gzip-bomb"),
       {true, 713, 200, false, BodyCut::kDecompressionBound, "compressed size"}},
      {"redirect loop",
       servers_->HttpUrl("/loop"),
       {false, 712, 0, false, BodyCut::kNone, "redirects"}},
  };
  // SCOPED_TRACE adds the row's name to every failure reported inside the loop body.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequestSettings settings;
    settings.url = Text(c.url);
    settings.timeoutSeconds = c.timeoutSeconds;
    // Every row sets the bound; only the "past the bound" row lowers it, to 1,000,000.
    settings.maxBodyBytes = c.maxBodyBytes;
    const HttpOutcome outcome = PerformHttpRequest(settings);
    ExpectOutcome(outcome, c.want);
    // The message only where the transport failed; otherwise the response's own status text.
    if (c.want.failureCode != 0 && !c.want.responded) {
      EXPECT_EQ(outcome.statusText, WebRequestFailureMessage(c.want.failureCode));
    } else {
      // rfind(x, 0) == 0 is a prefix test. For example, the 404 row passes only if statusText
      // begins with "404".
      EXPECT_EQ(outcome.statusText.str().rfind(std::to_string(c.want.httpStatus), 0), 0u);
    }
  }
}

TEST_F(HttpRequestTest, CauseNamesTheHostAndPort) {
  const int port = ClosedPort();
  const HttpOutcome refused = Perform("http://127.0.0.1:" + std::to_string(port) + "/x");
  EXPECT_EQ(refused.host, "127.0.0.1");
  EXPECT_EQ(refused.port, port);

  const HttpOutcome unknown = Perform("http://quireon-test.invalid/");
  EXPECT_EQ(unknown.host, "quireon-test.invalid");
  // With no port in the URL, the reported port is 80, even though the host never resolved.
  EXPECT_EQ(unknown.port, 80);

  // Through a proxy, nothing is reached but the proxy.
  HttpRequestSettings settings;
  settings.url = Text("http://example.invalid/");
  // The proxy points at the closed port, so the request fails at the proxy, and the outcome names
  // the proxy instead of the target URL's host.
  settings.proxy = Text("127.0.0.1:" + std::to_string(port));
  const HttpOutcome proxied = PerformHttpRequest(settings);
  EXPECT_EQ(proxied.failureCode, 711);
  EXPECT_EQ(proxied.host, "127.0.0.1");
  EXPECT_EQ(proxied.port, port);
}

TEST_F(HttpRequestTest, BytesReceivedAndAnnounced) {
  const HttpOutcome cut = Perform(servers_->HttpUrl("/cut"));
  // These match the "900 bytes remaining" cause in the table: 1,000 announced minus 100 received.
  EXPECT_EQ(cut.bytesReceived, 100);
  EXPECT_EQ(cut.bytesExpected, 1000);
  EXPECT_EQ(cut.body, std::string(100, 'x'));

  // An immediately invoked lambda, so that the custom bound can be set and the result kept const.
  const HttpOutcome bound = [&] {
    HttpRequestSettings settings;
    settings.url = Text(Hostile("/endless"));
    settings.maxBodyBytes = 1000000;
    return PerformHttpRequest(settings);
  }();
  // The body is cut to exactly the bound and no more. This response gives bytesExpected -1.
  EXPECT_EQ(bound.body.size(), 1000000u);
  EXPECT_EQ(bound.bytesExpected, -1);

  // The bomb stops near its ratio, far below the absolute bound.
  const HttpOutcome bomb = Perform(Hostile("/gzip-bomb"));
  EXPECT_GT(bomb.bytesReceived, 0);
  // The output may not exceed the allowance plus the ratio times the compressed bytes received.
  // The second check keeps it under 8 MiB (8 << 20 = 8,388,608 bytes).
  EXPECT_LE(static_cast<long long>(bomb.body.size()),
            kDecompressionAllowance + kMaxDecompressionRatio * bomb.bytesReceived);
  EXPECT_LT(bomb.body.size(), 8u << 20);
}

// A receiver slower than the server: the transfer waits for it (pausing) instead of queueing
// the body, and every byte still arrives once and in order, as does a bounded body's cut.
TEST_F(HttpRequestTest, SlowBodyReceiverGetsEveryByteInOrder) {
  constexpr long long kSize = 6'000'000;
  // One pass with the default bound and one with 2,500,000, which cuts the 6,000,000-byte body.
  for (const long long bound : {kMaxResponseBodyBytes, 2'500'000LL}) {
    SCOPED_TRACE(bound);
    std::string received;
    int restarts = 0;
    HttpRequestSettings settings;
    settings.url = Text(servers_->HttpUrl("/big?size=" + std::to_string(kSize)));
    settings.maxBodyBytes = bound;
    // The first view is ignored. The 300 µs sleep per call makes the receiver slower than the
    // server.
    settings.bodySink = [&](std::string_view, std::string_view bytes, bool restart) {
      restarts += restart ? 1 : 0;
      received.append(bytes);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    };
    const HttpOutcome outcome = PerformHttpRequest(settings);
    // For the smaller bound, want = min(6,000,000, 2,500,000) = 2,500,000.
    const size_t want = static_cast<size_t>(std::min(kSize, bound));
    EXPECT_EQ(outcome.complete, bound > kSize);
    // The restart flag must be raised exactly once per transfer, so no piece is delivered again.
    EXPECT_EQ(restarts, 1);
    ASSERT_EQ(received.size(), want);
    // When a sink is given, the bytes go only to the sink, and outcome.body stays empty.
    EXPECT_TRUE(outcome.body.empty());
    // Samples every 4,093rd byte; byte i must equal i mod 256. For example, byte 4,093 must be
    // 253.
    for (size_t i = 0; i < want; i += 4093) {
      ASSERT_EQ(static_cast<unsigned char>(received[i]), i % 256) << "at byte " << i;
    }
  }
}

TEST_F(HttpRequestTest, RedirectsAreCountedAndTheFinalAddressKept) {
  // /redirect/1 ends at /echo after two hops; finalUrl is the address the body came from.
  const HttpOutcome followed = Perform(servers_->HttpUrl("/redirect/1"));
  EXPECT_TRUE(followed.complete);
  EXPECT_EQ(followed.httpStatus, 200);
  EXPECT_EQ(followed.redirectCount, 2);
  EXPECT_EQ(followed.finalUrl, servers_->HttpUrl("/echo"));

  HttpRequestSettings settings;
  settings.url = Text(servers_->HttpUrl("/redirect/1"));
  // With redirects forbidden, the 302 itself is the outcome. location keeps the header's relative
  // value as given, and finalUrl stays the requested URL.
  settings.forbidRedirect = true;
  const HttpOutcome kept = PerformHttpRequest(settings);
  EXPECT_EQ(kept.httpStatus, 302);
  EXPECT_EQ(kept.redirectCount, 0);
  EXPECT_EQ(kept.location, "/redirect/2");
  EXPECT_EQ(kept.finalUrl, servers_->HttpUrl("/redirect/1"));
}

TEST_F(HttpRequestTest, CancelEndsTheTransferAtOnce) {
  struct CancelCase {
    const char* name;
    std::string url;
    long long cancelFrom;  // bytes received
    bool responded;
  };
  // Both servers go silent for 30 s; the timeout is longer still.
  const CancelCase cases[] = {
      {"while waiting for the response", servers_->HttpUrl("/never"), 0, false},
      {"inside the body", servers_->HttpUrl("/stall"), 3, true},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Records every (received, expected) pair passed to the progress callback, in call order.
    std::vector<std::pair<long long, long long>> calls;
    const Clock::time_point start = Clock::now();
    // Returning false from the callback is what ends these transfers. With cancelFrom 0, it goes
    // on for two calls and stops at the third. With cancelFrom 3, it stops at the first call that
    // reports 3 or more bytes.
    const HttpOutcome outcome = Perform(c.url, 60, [&](long long received, long long expected) {
      calls.emplace_back(received, expected);
      return received < c.cancelFrom || (c.cancelFrom == 0 && calls.size() < 3);
    });
    // The servers stay silent for 30 s and the timeout is 60 s, so finishing within 10 s proves
    // the cancel ended it.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.responded, c.responded);
    EXPECT_EQ(outcome.failureCode, 713);
    EXPECT_FALSE(outcome.complete);
    // A body cut is recorded only when a response had begun; cancelling before the response leaves
    // kNone.
    EXPECT_EQ(outcome.cut, c.responded ? BodyCut::kCancelled : BodyCut::kNone);
    // Never a success for those who read the text only.
    EXPECT_EQ(outcome.statusText, WebRequestFailureMessage(713));
    ASSERT_FALSE(calls.empty());
    if (c.responded) {
      // The stopping call saw 3 of the 10 announced bytes.
      EXPECT_EQ(calls.back(), std::make_pair(3LL, 10LL));
    }
  }
}

TEST_F(HttpRequestTest, HeaderTraceAndCookieJar) {
  HttpRequestSettings settings;
  settings.url = Text(servers_->HttpUrl("/redirect/1"));
  settings.collectCookieJar = true;
  std::vector<std::pair<bool, std::string>> lines;
  // Each traced line comes with its direction: false for sent, true for received.
  settings.headerTrace = [&](bool incoming, std::string_view line) {
    lines.emplace_back(incoming, std::string(line));
  };
  const HttpOutcome outcome = PerformHttpRequest(settings);
  ASSERT_TRUE(outcome.complete);

  // True when a line in the given direction starts with the given text.
  const auto has = [&](bool incoming, const std::string& start) {
    for (const auto& [in, line] : lines) {
      if (in == incoming && line.rfind(start, 0) == 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(false, "GET /redirect/1 HTTP/1.1"));
  EXPECT_TRUE(has(false, "GET /echo HTTP/1.1"));
  EXPECT_TRUE(has(false, "User-Agent: Mozilla/5.0"));
  EXPECT_TRUE(has(true, "Location: /redirect/2"));
  // Lines arrive with their CR/LF endings removed, on both directions.
  for (const auto& [in, line] : lines) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);

  // Cookies set along the redirects, in the cookie file's tab-separated lines.
  ASSERT_EQ(outcome.cookieJar.size(), 2u);
  // Each cookie is looked up on its own, so the order of lines in the jar does not matter. A line
  // must start with the host field and end with the name and value fields.
  for (const char* cookie : {"\tr1\tone", "\tr2\ttwo"}) {
    bool found = false;
    for (const std::string& line : outcome.cookieJar) {
      found = found || (line.rfind("127.0.0.1\t", 0) == 0 && line.ends_with(cookie));
    }
    EXPECT_TRUE(found) << cookie;
  }
}

}  // namespace
