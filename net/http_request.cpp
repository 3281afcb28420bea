#include "net/http_request.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_page.h"
#include "base/event_hooks.h"
#include "net/curl_handle.h"
#include "net/request_headers.h"
#include "net/response_headers.h"
#include "net/transfer_limits.h"
#include "net/transport_options.h"
#include "net/url.h"

namespace {

using Clock = std::chrono::steady_clock;

// Failure codes; the messages are in FailureMessage (web_request.h lists them).
enum class Failure {
  kPlatform = 700,
  kUrl = 701,
  kSession = 702,
  kConnection = 703,
  kRequest = 704,
  kTimeouts = 705,
  kCertificate = 706,
  kCredentials = 707,
  kCookies = 708,
  kRedirects = 709,
  kHeaderBlock = 710,
  kSend = 711,
  kReceive = 712,
  kRead = 713,
};

constexpr const char* kVerbs[] = {"GET",     "POST",   "HEAD",  "PUT",
                                  "OPTIONS", "DELETE", "TRACE", "CONNECT"};
constexpr int kGet = 0;
constexpr int kPost = 1;
constexpr int kHead = 2;
constexpr long kMaxRedirects = 10;
constexpr int kLongestTimeoutSeconds = 14 * 24 * 3600;
constexpr auto kProgressInterval = std::chrono::milliseconds(50);
constexpr int kPollMilliseconds = 50;
constexpr size_t kSinkQueueBytes = size_t{512} << 10;

TransferLimits& Limits() {
  static TransferLimits limits;
  return limits;
}

// libcurl must be initialised once per process before any handle; C++ makes this thread-safe.
bool TransportAvailable() {
  static const bool available = [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return false;
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    bool http = false;
    bool https = false;
    for (const char* const* protocol = info->protocols; protocol && *protocol; ++protocol) {
      http = http || std::string_view(*protocol) == "http";
      https = https || std::string_view(*protocol) == "https";
    }
    return http && https;
  }();
  return available;
}

// What the callbacks collect during one transfer. Each new response (an interim 1xx one, or the
// next hop of a redirect) starts the header block and the body afresh, so what is left at the
// end belongs to the final response.
struct Transfer {
  CURL* handle = nullptr;
  std::string header;
  std::string body;
  long long bodySize = 0;  // bytes of the current response's body, kept or handed on
  // Where the body goes as it arrives instead of `body`, when the caller asked for that. What
  // libcurl hands over waits in `sinkPending` and goes on between the transport's steps, in
  // slices with the usual checks between them: a receiver that parses must not hold up a cancel
  // or a deadline while a fast server's bytes pour in.
  const std::function<void(std::string_view, std::string_view, bool)>* bodySink = nullptr;
  // Past kSinkQueueBytes waiting, the transfer pauses until they are handed on: the server's
  // bytes then wait in the socket, not in memory (a fast server's whole page queued here cost
  // as much memory again as the page).
  std::string sinkPending;
  std::string sinkHeader;
  bool sinkRestart = false;
  bool sinkPaused = false;
  long statusCode = 0;
  bool headersComplete = false;  // the final response's header block has fully arrived
  bool requestIssued = false;    // a connection stood and the request was about to be sent
  // Once the request is on its way, the transfer ends when nothing moves for idleLimit, or
  // when it has lasted totalLimit since the first request went out, however busy it is.
  std::chrono::seconds idleLimit{30};
  std::chrono::seconds totalLimit{300};
  long long maxBodyBytes = kMaxResponseBodyBytes;
  Clock::time_point lastActivity = Clock::now();
  Clock::time_point firstRequest;
  curl_off_t lastUploaded = 0;
  BodyCut stop = BodyCut::kNone;  // why the transfer was ended from this side, if it was
  bool idleTimeout = false;       // the time limit that ended it was the silence one
};

void StartResponse(Transfer& transfer) {
  transfer.header.clear();
  transfer.body.clear();
  transfer.bodySize = 0;
  transfer.statusCode = 0;
  transfer.headersComplete = false;
}

long StatusCodeOf(std::string_view statusLine) {
  const size_t blank = statusLine.find(' ');
  if (blank == std::string_view::npos) return 0;
  long code = 0;
  for (size_t i = blank + 1; i < statusLine.size() && i < blank + 4; ++i) {
    if (statusLine[i] < '0' || statusLine[i] > '9') return 0;
    code = code * 10 + (statusLine[i] - '0');
  }
  return code;
}

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

size_t OnHeaderLine(char* buffer, size_t size, size_t count, void* userData) noexcept {
  auto& transfer = *static_cast<Transfer*>(userData);
  const size_t length = size * count;
  transfer.lastActivity = Clock::now();
  std::string_view line(buffer, length);
  try {
    if (line.starts_with("HTTP/")) {
      StartResponse(transfer);
      transfer.statusCode = StatusCodeOf(line);
    } else if (transfer.headersComplete) {
      return length;  // trailers after a chunked body belong to no header block
    }
    line = WithoutLineEnd(line);
    transfer.header.append(line);
    transfer.header.append("\r\n");
    // The blank line ends a block; an interim 1xx block is followed by the real one.
    if (line.empty() && transfer.statusCode >= 200) transfer.headersComplete = true;
  } catch (...) {
    return 0;  // out of memory: abort the transfer
  }
  return length;
}

// The bytes the body may still grow by: the absolute bound, and for a compressed body a
// multiple of what has arrived on the wire so far. Sets `why` to the bound that is closer.
size_t BodyRoom(const Transfer& transfer, BodyCut& why) {
  const long long size = transfer.bodySize;
  long long room = transfer.maxBodyBytes - size;
  why = BodyCut::kSizeBound;
  curl_off_t sent = 0;
  if (curl_easy_getinfo(transfer.handle, CURLINFO_SIZE_DOWNLOAD_T, &sent) == CURLE_OK) {
    const long long ratioRoom =
        kDecompressionAllowance + kMaxDecompressionRatio * static_cast<long long>(sent) - size;
    if (ratioRoom < room) {
      room = ratioRoom;
      why = BodyCut::kDecompressionBound;
    }
  }
  return static_cast<size_t>(std::max(0LL, room));
}

size_t OnBodyData(char* buffer, size_t size, size_t count, void* userData) noexcept {
  auto& transfer = *static_cast<Transfer*>(userData);
  const size_t length = size * count;
  transfer.lastActivity = Clock::now();
  try {
    if (transfer.bodySink != nullptr) {
      if (transfer.sinkPending.size() >= kSinkQueueBytes) {
        // libcurl keeps these bytes and hands them over again once unpaused.
        transfer.sinkPaused = true;
        return CURL_WRITEFUNC_PAUSE;
      }
      const bool first = transfer.bodySize == 0;
      BodyCut why = BodyCut::kNone;
      const size_t room = BodyRoom(transfer, why);
      const size_t taken = std::min(length, room);
      transfer.bodySize += static_cast<long long>(taken);
      if (first) {
        transfer.sinkPending.clear();
        transfer.sinkHeader = transfer.header;
        transfer.sinkRestart = true;
      }
      transfer.sinkPending.append(buffer, taken);
      if (taken < length) {
        transfer.stop = why;
        return 0;  // past a bound: libcurl stops with a write error
      }
      return length;
    }
    if (transfer.body.empty()) {
      curl_off_t expected = -1;
      if (curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected) ==
              CURLE_OK &&
          expected > 0) {
        transfer.body.reserve(
            static_cast<size_t>(std::min<curl_off_t>(expected, transfer.maxBodyBytes)));
      }
    }
    BodyCut why = BodyCut::kNone;
    const size_t room = BodyRoom(transfer, why);
    if (length > room) {
      transfer.body.append(buffer, room);
      transfer.bodySize += static_cast<long long>(room);
      transfer.stop = why;
      return 0;  // past a bound: libcurl stops with a write error
    }
    transfer.body.append(buffer, length);
    transfer.bodySize += static_cast<long long>(length);
  } catch (...) {
    return 0;
  }
  return length;
}

// Called once a connection (proxy tunnel and TLS included) stands, just before each request of
// the transfer is sent, the hops of a redirect included.
int OnRequestReady(void* userData, char*, char*, int, int) noexcept {
  auto& transfer = *static_cast<Transfer*>(userData);
  transfer.lastActivity = Clock::now();
  if (!transfer.requestIssued) transfer.firstRequest = transfer.lastActivity;
  transfer.requestIssued = true;
  StartResponse(transfer);
  return CURL_PREREQFUNC_OK;
}

// Hands the header lines to the caller's trace: outgoing blocks come whole, incoming lines one
// by one.
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* userData) noexcept {
  if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) return 0;
  const auto& trace = *static_cast<const std::function<void(bool, std::string_view)>*>(userData);
  try {
    std::string_view rest(data, size);
    while (!rest.empty()) {
      const size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      if (type == CURLINFO_HEADER_OUT && WithoutLineEnd(line).empty()) continue;
      trace(type == CURLINFO_HEADER_IN, WithoutLineEnd(line));
    }
  } catch (...) {
    // A trace that throws must not unwind through libcurl.
  }
  return 0;
}

bool IsConnectFailure(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_LOGIN_DENIED:
      return true;
    default:
      return false;
  }
}

enum class Stage { kComplete, kNotSent, kNoResponse, kBodyBroken };

Stage Classify(CURLcode code, const Transfer& transfer) {
  // libcurl also reports success when the connection closes inside the header block (after
  // the status line, say); without the block's empty line there is no whole response.
  if (code == CURLE_OK) return transfer.headersComplete ? Stage::kComplete : Stage::kNoResponse;
  if (transfer.stop == BodyCut::kDeadline || transfer.stop == BodyCut::kCancelled) {
    if (transfer.headersComplete) return Stage::kBodyBroken;
    return transfer.requestIssued ? Stage::kNoResponse : Stage::kNotSent;
  }
  if (transfer.headersComplete) {
    // A redirect to http from https is refused, not followed: that response is the final one.
    if (code == CURLE_UNSUPPORTED_PROTOCOL) return Stage::kComplete;
    if (code == CURLE_TOO_MANY_REDIRECTS) return Stage::kNoResponse;
    // The next hop of a redirect could not be reached.
    if (IsConnectFailure(code)) return Stage::kNotSent;
    return Stage::kBodyBroken;
  }
  if (!transfer.requestIssued || IsConnectFailure(code)) return Stage::kNotSent;
  return Stage::kNoResponse;
}

struct UrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One part of a parsed address; empty when it has none.
std::string UrlPart(CURLU* url, CURLUPart what, unsigned flags = 0) {
  char* part = nullptr;
  std::string value;
  if (curl_url_get(url, what, &part, flags) == CURLUE_OK && part != nullptr) value = part;
  curl_free(part);
  return value;
}

// Host and port of an address as libcurl reads it ("host:port" is taken as http), and the
// address itself without a port its scheme implies. `fallbackPort` when it names no port and
// its scheme implies none.
void SplitAddress(const std::string& address, int fallbackPort, std::string& host, int& port,
                  std::string* normalised = nullptr) {
  const std::unique_ptr<CURLU, UrlCleanup> url(curl_url());
  const std::string full = address.find("://") == std::string::npos ? "http://" + address : address;
  if (!url || curl_url_set(url.get(), CURLUPART_URL, full.c_str(), 0) != CURLUE_OK) return;
  host = UrlPart(url.get(), CURLUPART_HOST);
  const std::string number = UrlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  port = number.empty() ? fallbackPort : std::atoi(number.c_str());
  if (normalised) *normalised = UrlPart(url.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
}

// libcurl's words, with the system's for the error behind them when they leave it out
// ("Couldn't connect to server" says nothing of a refusal).
std::string TransportCause(CURL* handle, CURLcode code, const char* errorText) {
  std::string cause = errorText[0] != '\0' ? std::string(errorText) : curl_easy_strerror(code);
  while (!cause.empty() && cause.back() == '\n') cause.pop_back();
  long systemError = 0;
  if (curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &systemError) == CURLE_OK && systemError != 0) {
    char buffer[256];
    const std::string words = strerror_r(static_cast<int>(systemError), buffer, sizeof buffer);
    if (cause.find(words) == std::string::npos) cause += " (" + words + ")";
  }
  return cause;
}

std::string Seconds(std::chrono::seconds limit) { return std::to_string(limit.count()); }

// One call's transport: owns the handle and the header list until the call ends, so they are
// released only after the exit's event processing.
class Call {
 public:
  Call(const HttpRequestSettings& settings, const TransferProgress& progress,
       HttpResponseTargets& targets)
      : settings_(settings), progress_(progress), out_(targets) {}

  // Runs the request up to the processed response. `stagesPassed` counts the transport stages
  // that succeeded and `earlyExit` tells that an option was refused (no events on the way out).
  void Run(HttpOutcome& outcome, int& stagesPassed, bool& earlyExit);

  // The checks made between the transport's steps, and from its progress callback (`inside`),
  // which libcurl calls often while data flows; false ends the transfer. The hooks run only
  // between the steps, never inside libcurl, so whatever they do cannot re-enter it.
  bool Tick(bool inside);
  // Hands the body bytes waiting for the caller's receiver on, in slices; between slices, while
  // `mayStop`, the checks of Tick run, and false (the rest dropped) when one ends the transfer.
  bool DrainBody(bool mayStop);

 private:
  template <typename Value>
  bool Set(CURLoption option, Value value) {
    return curl_easy_setopt(handle_.get(), option, value) == CURLE_OK;
  }
  void Fail(HttpOutcome& outcome, Failure failure) {
    outcome.failureCode = static_cast<int>(failure);
    out_.statusText = WebRequestFailureMessage(outcome.failureCode);
  }
  CURLcode Perform();
  void Report(CURLcode code, Stage stage, HttpOutcome& outcome);

  const HttpRequestSettings& settings_;
  const TransferProgress& progress_;
  HttpResponseTargets& out_;
  CurlEasyHandle handle_;
  CurlHeaderList headerList_;
  Transfer transfer_;
  char errorText_[CURL_ERROR_SIZE] = {};
  Clock::time_point lastProgress_;  // none yet: the first tick reports at once
  std::string transportUrl_, proxy_, userName_, password_, proxyUserName_, proxyPassword_;
};

bool Call::Tick(bool inside) {
  const auto now = Clock::now();
  curl_off_t uploaded = 0;
  if (curl_easy_getinfo(handle_.get(), CURLINFO_SIZE_UPLOAD_T, &uploaded) == CURLE_OK &&
      uploaded != transfer_.lastUploaded) {
    transfer_.lastUploaded = uploaded;
    transfer_.lastActivity = now;
  }
  if (transfer_.requestIssued && (now - transfer_.lastActivity > transfer_.idleLimit ||
                                  now - transfer_.firstRequest > transfer_.totalLimit)) {
    transfer_.idleTimeout = now - transfer_.lastActivity > transfer_.idleLimit;
    transfer_.stop = BodyCut::kDeadline;
    return false;
  }
  if (inside || now - lastProgress_ < kProgressInterval) return true;
  lastProgress_ = now;
  try {
    ReportTransferProgress();
    if (progress_) {
      curl_off_t received = 0;
      curl_off_t expected = -1;
      curl_easy_getinfo(handle_.get(), CURLINFO_SIZE_DOWNLOAD_T, &received);
      curl_easy_getinfo(handle_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
      if (!progress_(received, expected)) {
        transfer_.stop = BodyCut::kCancelled;
        return false;
      }
    }
  } catch (...) {
    // A hook that throws does not end the transfer.
  }
  return true;
}

int OnTransferInfo(void* call, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  return static_cast<Call*>(call)->Tick(/*inside=*/true) ? 0 : 1;
}

// Drives the transfer through a multi handle so that this thread gets control back every
// poll interval, also while nothing arrives: the progress hooks keep their pace and a cancel
// or a time limit ends the transfer at once.
bool Call::DrainBody(bool mayStop) {
  if (transfer_.bodySink == nullptr) return true;
  constexpr size_t kSlice = size_t{64} << 10;
  std::string& pending = transfer_.sinkPending;
  size_t at = 0;
  bool going = true;
  while (at < pending.size() || transfer_.sinkRestart) {
    const std::string_view slice = std::string_view(pending).substr(at, kSlice);
    (*transfer_.bodySink)(transfer_.sinkHeader, slice, transfer_.sinkRestart);
    transfer_.sinkRestart = false;
    at += slice.size();
    if (mayStop && at < pending.size() && !Tick(/*inside=*/false)) {
      going = false;
      at = pending.size();
    }
  }
  pending.clear();
  return going;
}

CURLcode Call::Perform() {
  struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
  };
  std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), handle_.get()) != CURLM_OK) {
    return CURLE_OUT_OF_MEMORY;
  }
  CURLcode result = CURLE_OK;
  for (bool done = false; !done;) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_OUT_OF_MEMORY;
      break;
    }
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE) {
        result = message->data.result;
        done = true;
      }
    }
    if (!DrainBody(/*mayStop=*/!done && running != 0)) {
      result = transfer_.stop == BodyCut::kCancelled ? CURLE_ABORTED_BY_CALLBACK
                                                     : CURLE_OPERATION_TIMEDOUT;
      break;
    }
    const bool resumed = transfer_.sinkPaused && !done;
    if (resumed) {
      // May hand the kept bytes over at once, into the emptied queue.
      transfer_.sinkPaused = false;
      const CURLcode code = curl_easy_pause(handle_.get(), CURLPAUSE_CONT);
      if (code != CURLE_OK) {
        result = code;
        break;
      }
    }
    if (done || running == 0) break;
    if (!Tick(/*inside=*/false)) {
      result = transfer_.stop == BodyCut::kCancelled ? CURLE_ABORTED_BY_CALLBACK
                                                     : CURLE_OPERATION_TIMEDOUT;
      break;
    }
    if (resumed) continue;  // bytes are waiting in the socket: no need to wait for them
    if (curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK) {
      result = CURLE_OUT_OF_MEMORY;
      break;
    }
  }
  DrainBody(/*mayStop=*/false);  // what arrived before the transfer ended another way
  curl_multi_remove_handle(multi.get(), handle_.get());
  return result;
}

void Call::Report(CURLcode code, Stage stage, HttpOutcome& outcome) {
  char* effective = nullptr;
  if (curl_easy_getinfo(handle_.get(), CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
      effective != nullptr) {
    outcome.finalUrl = effective;
  }
  long redirects = 0;
  curl_easy_getinfo(handle_.get(), CURLINFO_REDIRECT_COUNT, &redirects);
  outcome.redirectCount = static_cast<int>(redirects);
  curl_off_t received = 0;
  curl_off_t expected = -1;
  curl_easy_getinfo(handle_.get(), CURLINFO_SIZE_DOWNLOAD_T, &received);
  curl_easy_getinfo(handle_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
  outcome.bytesReceived = received;
  outcome.bytesExpected = expected;

  // A failure to reach anything through a proxy concerns the proxy.
  if (stage == Stage::kNotSent && !proxy_.empty()) {
    SplitAddress(proxy_, 1080, outcome.host, outcome.port);
  } else {
    SplitAddress(outcome.finalUrl, 80, outcome.host, outcome.port, &outcome.finalUrl);
  }

  if (stage == Stage::kComplete) return;
  const std::string got = " with " + std::to_string(received) + " bytes received";
  switch (transfer_.stop) {
    case BodyCut::kDeadline:
      outcome.cause =
          transfer_.idleTimeout
              ? "Operation timed out: nothing moved for " + Seconds(transfer_.idleLimit) +
                    " seconds" + got
              : "Transfer deadline of " + Seconds(transfer_.totalLimit) + " seconds passed" + got;
      break;
    case BodyCut::kCancelled:
      outcome.cause = "Transfer cancelled" + got;
      break;
    case BodyCut::kSizeBound:
      outcome.cause =
          "Body larger than the bound of " + std::to_string(transfer_.maxBodyBytes) + " bytes";
      break;
    case BodyCut::kDecompressionBound:
      outcome.cause = "Body decompressed to more than " + std::to_string(kMaxDecompressionRatio) +
                      " times its compressed size";
      break;
    default:
      outcome.cause = TransportCause(handle_.get(), code, errorText_);
  }
  if (stage == Stage::kBodyBroken) {
    outcome.cut = transfer_.stop != BodyCut::kNone ? transfer_.stop : BodyCut::kBrokenOff;
  }
}

void Call::Run(HttpOutcome& outcome, int& stagesPassed, bool& earlyExit) {
  stagesPassed = 0;
  earlyExit = false;
  if (!TransportAvailable()) return Fail(outcome, Failure::kPlatform);
  ++stagesPassed;

  ParsedUrl url;
  if (!ParseUrl(settings_.url, url)) return Fail(outcome, Failure::kUrl);
  ++stagesPassed;
  outcome.host = url.host;
  outcome.port = url.port;

  // Session: the handle and everything that holds for the whole call.
  handle_.reset(curl_easy_init());
  if (!handle_) return Fail(outcome, Failure::kSession);
  transfer_.handle = handle_.get();
  proxy_ = settings_.proxy.empty() ? std::string() : SelectProxy(settings_.proxy, url.secure);
  const char* redirectProtocols = url.secure ? "https" : "http,https";
  // An empty proxy also keeps libcurl from taking one from the environment. No connection is
  // reused: the handle lives for this call only, so reuse could only serve the hops of a
  // redirect, and a server that closes without saying so made libcurl retry a dead
  // connection until it gave up there.
  if (!Set(CURLOPT_PROXY, proxy_.c_str()) || !Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) ||
      !Set(CURLOPT_NOSIGNAL, 1L) || !Set(CURLOPT_FORBID_REUSE, 1L) ||
      !Set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1}) ||
      !Set(CURLOPT_PROTOCOLS_STR, "http,https") ||
      !Set(CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols) || !Set(CURLOPT_ACCEPT_ENCODING, "") ||
      !Set(CURLOPT_BUFFERSIZE, 256L * 1024) || !Set(CURLOPT_ERRORBUFFER, errorText_) ||
      !Set(CURLOPT_HEADERFUNCTION, OnHeaderLine) || !Set(CURLOPT_HEADERDATA, &transfer_) ||
      !Set(CURLOPT_WRITEFUNCTION, OnBodyData) || !Set(CURLOPT_WRITEDATA, &transfer_) ||
      !Set(CURLOPT_PREREQFUNCTION, OnRequestReady) || !Set(CURLOPT_PREREQDATA, &transfer_) ||
      !Set(CURLOPT_XFERINFOFUNCTION, OnTransferInfo) || !Set(CURLOPT_XFERINFODATA, this) ||
      !Set(CURLOPT_NOPROGRESS, 0L)) {
    return Fail(outcome, Failure::kSession);
  }
  if (settings_.headerTrace &&
      (!Set(CURLOPT_DEBUGFUNCTION, OnDebug) || !Set(CURLOPT_DEBUGDATA, &settings_.headerTrace) ||
       !Set(CURLOPT_VERBOSE, 1L))) {
    return Fail(outcome, Failure::kSession);
  }
  ++stagesPassed;

  // Resolving and connecting (proxy tunnel and TLS included) have libcurl's own limit; after
  // that the transfer ends when it stays silent for as long.
  // libcurl refuses a timeout whose milliseconds overflow an int; weeks are as good as forever.
  const long seconds = settings_.timeoutSeconds > 0
                           ? std::min(settings_.timeoutSeconds, kLongestTimeoutSeconds)
                           : 30;
  if (!Set(CURLOPT_CONNECTTIMEOUT, seconds)) return Fail(outcome, Failure::kTimeouts);
  transfer_.idleLimit = std::chrono::seconds(seconds);
  // Also bounded in time: a server dripping a byte now and then never falls silent.
  const TransferLimits limits = CurrentTransferLimits();
  transfer_.totalLimit = std::chrono::seconds(seconds) * std::max(1, limits.deadlineTimeouts);
  transfer_.maxBodyBytes =
      std::max(0LL, std::min({limits.maxBodyBytes, settings_.maxBodyBytes, kMaxResponseBodyBytes}));
  if (settings_.bodySink) transfer_.bodySink = &settings_.bodySink;
  ++stagesPassed;

  transportUrl_ = url.TransportUrl();
  if (!Set(CURLOPT_URL, transportUrl_.c_str())) return Fail(outcome, Failure::kConnection);
  ++stagesPassed;

  const int method = settings_.method >= 0 && settings_.method <= 7 ? settings_.method : kGet;
  const std::string_view body =
      settings_.postBytes.empty() ? settings_.postText.view() : settings_.postBytes.view();
  const bool sendsBody = method != kHead && (method != kGet || !body.empty());
  bool methodSet = true;
  if (method == kHead) {
    methodSet = Set(CURLOPT_NOBODY, 1L);
  } else if (sendsBody) {
    methodSet =
        Set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{static_cast<curl_off_t>(body.size())}) &&
        Set(CURLOPT_POSTFIELDS, body.data()) &&
        (method == kPost || Set(CURLOPT_CUSTOMREQUEST, kVerbs[method]));
  }
  if (!methodSet) return Fail(outcome, Failure::kRequest);
  ++stagesPassed;

  earlyExit = true;
  if (!settings_.userName.empty() && !settings_.password.empty()) {
    userName_ = TextToUtf8(settings_.userName);
    password_ = TextToUtf8(settings_.password);
    if (!Set(CURLOPT_HTTPAUTH, CURLAUTH_BASIC) || !Set(CURLOPT_USERNAME, userName_.c_str()) ||
        !Set(CURLOPT_PASSWORD, password_.c_str())) {
      return Fail(outcome, Failure::kCredentials);
    }
  }
  if (!settings_.proxyUserName.empty() && !settings_.proxyPassword.empty()) {
    proxyUserName_ = TextToUtf8(settings_.proxyUserName);
    proxyPassword_ = TextToUtf8(settings_.proxyPassword);
    if (!Set(CURLOPT_PROXYAUTH, CURLAUTH_BASIC) ||
        !Set(CURLOPT_PROXYUSERNAME, proxyUserName_.c_str()) ||
        !Set(CURLOPT_PROXYPASSWORD, proxyPassword_.c_str())) {
      return Fail(outcome, Failure::kCredentials);
    }
  }
  if (!Set(CURLOPT_SSL_VERIFYPEER, 0L) || !Set(CURLOPT_SSL_VERIFYHOST, 0L) ||
      !Set(CURLOPT_PROXY_SSL_VERIFYPEER, 0L) || !Set(CURLOPT_PROXY_SSL_VERIFYHOST, 0L)) {
    return Fail(outcome, Failure::kCertificate);
  }
  // The cookie store lives in the handle, so it lasts exactly this call.
  if ((!out_.cookies.empty() || settings_.collectCookieJar) && !Set(CURLOPT_COOKIEFILE, "")) {
    return Fail(outcome, Failure::kCookies);
  }
  if (!Set(CURLOPT_FOLLOWLOCATION, settings_.forbidRedirect ? 0L : 1L) ||
      !Set(CURLOPT_MAXREDIRS, kMaxRedirects)) {
    return Fail(outcome, Failure::kRedirects);
  }
  earlyExit = false;

  const Text block =
      ComposeRequestHeaders(settings_.requestHeaders, out_.cookies, settings_.method,
                            settings_.completeHeaders, settings_.normalizeHeaderNames);
  if (!BuildHeaderList(block, sendsBody, headerList_) ||
      !Set(CURLOPT_HTTPHEADER, headerList_.get())) {
    return Fail(outcome, Failure::kHeaderBlock);
  }
  ++stagesPassed;

  const CURLcode code = Perform();
  const Stage stage = Classify(code, transfer_);
  Report(code, stage, outcome);
  outcome.cancelled = transfer_.stop == BodyCut::kCancelled;
  if (settings_.collectCookieJar) {
    curl_slist* jar = nullptr;
    if (curl_easy_getinfo(handle_.get(), CURLINFO_COOKIELIST, &jar) == CURLE_OK) {
      for (const curl_slist* line = jar; line != nullptr; line = line->next) {
        outcome.cookieJar.emplace_back(line->data);
      }
      curl_slist_free_all(jar);
    }
  }
  // A cancel is a failed read wherever it happened, never a response nor a refused send.
  if (outcome.cancelled && stage != Stage::kBodyBroken) return Fail(outcome, Failure::kRead);
  if (stage == Stage::kNotSent) return Fail(outcome, Failure::kSend);
  ++stagesPassed;
  if (stage == Stage::kNoResponse) return Fail(outcome, Failure::kReceive);
  ++stagesPassed;
  outcome.responded = true;
  outcome.httpStatus = static_cast<int>(transfer_.statusCode);
  outcome.complete = stage == Stage::kComplete;
  if (stage == Stage::kBodyBroken) Fail(outcome, Failure::kRead);

  ProcessResponseHeaders(HeaderBlockAsUnicode(std::move(transfer_.header)), out_.cookies,
                         out_.newCookies, out_.location, out_.statusText, out_.responseHeaders,
                         settings_.mergeCookies);
  // A cancelled transfer stays a failure for callers that read the text only.
  if (outcome.cancelled) out_.statusText = WebRequestFailureMessage(outcome.failureCode);
  outcome.body = std::move(transfer_.body);
}

}  // namespace

Text WebRequestFailureMessage(int failureCode) {
  // The messages are the system's own texts; the source holds them as UTF-8.
  switch (static_cast<Failure>(failureCode)) {
    case Failure::kPlatform:
      return Utf8ToText("700 当前系统不支持WinHttp服务!");
    case Failure::kUrl:
      return Utf8ToText("701 解析URL地址失败!");
    case Failure::kSession:
      return Utf8ToText("702 创建WinHttp会话失败!");
    case Failure::kTimeouts:
      return Utf8ToText("705 设置超时时间失败!");
    case Failure::kConnection:
      return Utf8ToText("703 创建WinHttp连接失败!");
    case Failure::kRequest:
      return Utf8ToText("704 创建WinHttp请求失败!");
    case Failure::kCredentials:
      return Utf8ToText("707 设置代理凭证失败!");
    case Failure::kCertificate:
      return Utf8ToText("忽略错误/证书错误  失败！");
    case Failure::kCookies:
      return Utf8ToText("708 禁止自动设置Cookies失败!");
    case Failure::kRedirects:
      return Utf8ToText("709 重定向设置失败!");
    case Failure::kHeaderBlock:
      return Utf8ToText("710 设置协议头失败!");
    case Failure::kSend:
      return Utf8ToText("711 发送请求失败!");
    case Failure::kReceive:
      return Utf8ToText("712 服务器未响应!");
    case Failure::kRead:
      return Utf8ToText("713 读取数据失败!");
  }
  return Text();
}

TransferLimits CurrentTransferLimits() { return Limits(); }

TransferLimits SetTransferLimits(const TransferLimits& limits) {
  const TransferLimits previous = Limits();
  Limits() = limits;
  return previous;
}

HttpOutcome PerformHttpRequestInto(const HttpRequestSettings& settings,
                                   const TransferProgress& progress, HttpResponseTargets& targets) {
  HttpOutcome outcome;
  Call call(settings, progress, targets);
  int stagesPassed = 0;
  bool earlyExit = false;
  call.Run(outcome, stagesPassed, earlyExit);
  outcome.statusText = targets.statusText;
  if (outcome.responded && targets.beforeExitEvents) targets.beforeExitEvents(outcome);
  if (!earlyExit) {
    for (int i = 0; i < stagesPassed; ++i) ProcessEvents();
  }
  return outcome;
}

HttpOutcome PerformHttpRequest(const HttpRequestSettings& settings,
                               const TransferProgress& progress,
                               const std::function<void(HttpOutcome&)>& onResponse) {
  Text cookies = settings.cookies;
  Text newCookies = settings.newCookies;
  Text location, statusText, responseHeaders;
  const auto fill = [&](HttpOutcome& outcome) {
    outcome.cookies = TextToUtf8(cookies);
    outcome.newCookies = TextToUtf8(newCookies);
    outcome.location = TextToUtf8(location);
    outcome.responseHeaders = TextToUtf8(responseHeaders);
  };
  bool filled = false;
  HttpResponseTargets targets{
      cookies, newCookies, location, statusText, responseHeaders, [&](HttpOutcome& outcome) {
        fill(outcome);
        filled = true;
        if (onResponse) onResponse(outcome);
      }};
  HttpOutcome outcome = PerformHttpRequestInto(settings, progress, targets);
  if (!filled) fill(outcome);
  return outcome;
}
