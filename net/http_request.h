#pragma once
// PerformHttpRequest: one HTTP or HTTPS request, synchronous on the calling thread, that says
// what happened: whether a response came, its status code, the transport's own words for a
// failure and the host they concern, whether the body is whole and if not why, where redirects
// led. WebRequest (web_request.h) is a thin adapter over it and documents the settings that
// both share: address reading, methods, cookies, header block, redirects, credentials, proxy,
// timeouts, the body and time bounds (transfer_limits.h) and the failure messages 700..713.
//
// Success and failure are told apart by the outcome's fields, never by its status text: a
// server may send any text after its code, even one of the failure messages.
//  - failureCode == 0: a whole response arrived (any status; httpStatus >= 400 is the server
//    refusing, still a response). complete is then true.
//  - failureCode 700..710: the request was not attempted (bad address, refused settings).
//  - 711: nothing was sent (resolving, connecting, proxy, TLS); 712: no response (timeout
//    before the headers, connection closed, too many redirects); 713: the body did not arrive
//    whole, `cut` says why. After 713 `responded` is true when the headers were in, and
//    statusText then holds the status text (as WebRequest gives it), not the message.
//  - cancelled: the progress callback returned false; failureCode 713 wherever it happened,
//    cut kCancelled once the headers were in.
//
// Events: ProcessEvents runs as in WebRequest except the one of decoding (there is none here):
// once per response header line, then once per transport stage that succeeded on the way out.
// ReportTransferProgress and `progress` run at the start and then every ~50 ms while the
// transfer runs, also while nothing arrives; they run between the transport's steps, never
// inside libcurl, and the request dispatches no input through them.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/text.h"
#include "net/web_request.h"

// Called on the requesting thread every ~50 ms during the transfer with the body bytes
// received so far (as sent, before content decoding) and those announced (-1 when unknown).
// Returning false stops the transfer at once, as cancelled.
using TransferProgress = std::function<bool(long long received, long long expected)>;

// Why a body is not whole.
enum class BodyCut {
  kNone,
  kSizeBound,           // it passed maxBodyBytes (or the transfer limit's bound)
  kDeadline,            // a time limit ended it: silence for a timeout, or the whole deadline
  kBrokenOff,           // the connection broke off, or its compression was broken
  kCancelled,           // the progress callback asked to stop
  kDecompressionBound,  // it decompressed to far more than was sent (kMaxDecompressionRatio)
};

// A compressed body may decode to at most this many times its compressed size (beyond the
// first kDecompressionAllowance bytes): ordinary pages shrink 4 to 20 times, bombs thousands.
inline constexpr long long kMaxDecompressionRatio = 100;
inline constexpr long long kDecompressionAllowance = 1024 * 1024;

struct HttpRequestSettings {
  // WebRequest's parameters, same meanings and defaults.
  Text url;
  int method = 0;
  Text postText;
  Text cookies;     // cookies to send; the merged result comes back in HttpOutcome::cookies
  Text newCookies;  // what the caller's newCookies held: the response's cookies follow it
  Text requestHeaders;
  bool forbidRedirect = false;
  Text userName, password, proxy, proxyUserName, proxyPassword;
  int timeoutSeconds = 0;
  bool mergeCookies = true;
  bool completeHeaders = true;
  Bytes postBytes;
  bool normalizeHeaderNames = true;

  // Gets each request and response header line as sent and received (no line end), for a
  // verbose mode; incoming = from the server. Empty: no trace.
  std::function<void(bool incoming, std::string_view line)> headerTrace;
  // Fills HttpOutcome::cookieJar. Turns on the transport's own cookie store for the call, as a
  // non-empty `cookies` does.
  bool collectCookieJar = false;
  // The body bound; the lower of this and the transfer limits' bound holds.
  long long maxBodyBytes = kMaxResponseBodyBytes;
  // When set, receives the response body as it arrives (content encoding undone, within the
  // body bounds) instead of HttpOutcome::body, which then stays empty: called on the
  // requesting thread from inside the transfer with the response's raw header block (status
  // line first, lines as received) and the next bytes. `restart` is true on the first call of
  // each response: anything received before belonged to a response that was not the last (a
  // retry of the transport's), so the receiver starts over. Must not throw.
  std::function<void(std::string_view headerBlock, std::string_view bytes, bool restart)> bodySink;
};

struct HttpOutcome {
  bool responded = false;  // a response's header block arrived whole (whatever its status)
  bool cancelled = false;
  int httpStatus = 0;     // the final response's code; 0 when none
  int failureCode = 0;    // 0, or 700..713 as the message table
  Text statusText;        // what WebRequest gives in statusText: status text or message
  std::string cause;      // the transport's words ("Connection refused"...), English; empty
                          // after a whole response
  std::string host;       // the host the cause concerns (the proxy's when one was used),
  int port = 0;           // else the final address's
  bool complete = false;  // the body arrived whole
  BodyCut cut = BodyCut::kNone;
  long long bytesReceived = 0;   // body bytes as sent (compressed when it was)
  long long bytesExpected = -1;  // as announced by Content-Length; -1 unknown
  std::string finalUrl;          // the last address requested, after redirects
  int redirectCount = 0;
  std::string body;  // the body, content encoding undone
  // As WebRequest gives them, in UTF-8: the final response's header block (CR LF after each
  // line), its Location target, the response's cookies (after the caller's newCookies) and
  // the caller's cookies merged with them (unchanged from the settings when not merged).
  std::string responseHeaders, location, newCookies, cookies;
  std::vector<std::string> cookieJar;  // Netscape cookie-file lines, when asked for
};

// `onResponse`, when given, runs once a response has been processed (responded is true), before
// the events on the way out: a step that must come before handlers get their turn, as the
// page's decoding in WebRequest.
HttpOutcome PerformHttpRequest(const HttpRequestSettings& settings,
                               const TransferProgress& progress = {},
                               const std::function<void(HttpOutcome&)>& onResponse = {});

// The message of failure code 700..713 (web_request.h lists them); empty for any other code.
Text WebRequestFailureMessage(int failureCode);

// The places a request's response outputs go to, written as the response is processed (so
// handlers running at its event points see them), and a step run after the response and
// before the exit's events. WebRequest points them at its caller's variables; each is written
// only by the step that produces it.
struct HttpResponseTargets {
  Text& cookies;
  Text& newCookies;
  Text& location;
  Text& statusText;
  Text& responseHeaders;
  std::function<void(HttpOutcome&)> beforeExitEvents;
};
HttpOutcome PerformHttpRequestInto(const HttpRequestSettings& settings,
                                   const TransferProgress& progress, HttpResponseTargets& targets);
