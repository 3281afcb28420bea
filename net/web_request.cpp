#include "net/web_request.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_page.h"
#include "base/event_hooks.h"
#include "net/curl_handle.h"
#include "net/page_decoder.h"
#include "net/request_headers.h"
#include "net/response_headers.h"
#include "net/transfer_limits.h"
#include "net/url.h"
#include "regex/regex_engine.h"

namespace {

enum class Failure {
  kPlatform, kUrl, kSession, kTimeouts, kConnection, kRequest, kCredentials, kCertificate,
  kCookies, kRedirects, kHeaderBlock, kSend, kReceive, kRead,
  kLast = kRead,
};

// The messages are the system's own texts; the source holds them as UTF-8.
Text FailureMessage(Failure failure) {
  switch (failure) {
    case Failure::kPlatform: return Utf8ToText("700 当前系统不支持WinHttp服务!");
    case Failure::kUrl: return Utf8ToText("701 解析URL地址失败!");
    case Failure::kSession: return Utf8ToText("702 创建WinHttp会话失败!");
    case Failure::kTimeouts: return Utf8ToText("705 设置超时时间失败!");
    case Failure::kConnection: return Utf8ToText("703 创建WinHttp连接失败!");
    case Failure::kRequest: return Utf8ToText("704 创建WinHttp请求失败!");
    case Failure::kCredentials: return Utf8ToText("707 设置代理凭证失败!");
    case Failure::kCertificate: return Utf8ToText("忽略错误/证书错误  失败！");
    case Failure::kCookies: return Utf8ToText("708 禁止自动设置Cookies失败!");
    case Failure::kRedirects: return Utf8ToText("709 重定向设置失败!");
    case Failure::kHeaderBlock: return Utf8ToText("710 设置协议头失败!");
    case Failure::kSend: return Utf8ToText("711 发送请求失败!");
    case Failure::kReceive: return Utf8ToText("712 服务器未响应!");
    case Failure::kRead: return Utf8ToText("713 读取数据失败!");
  }
  return Text();
}

constexpr const char* kVerbs[] = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE",
                                  "CONNECT"};
constexpr int kGet = 0;
constexpr int kPost = 1;
constexpr int kHead = 2;
constexpr long kMaxRedirects = 10;
constexpr int kLongestTimeoutSeconds = 14 * 24 * 3600;
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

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
  long statusCode = 0;
  bool headersComplete = false;  // the final response's header block has fully arrived
  bool requestIssued = false;    // a connection stood and the request was about to be sent
  std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
  // Once the request is on its way, the transfer ends when nothing moves for idleLimit, or
  // when it has lasted totalLimit since the first request went out, however busy it is.
  std::chrono::seconds idleLimit{30};
  std::chrono::seconds totalLimit{300};
  long long maxBodyBytes = kMaxResponseBodyBytes;
  std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point firstRequest;
  curl_off_t lastUploaded = 0;
  bool timedOut = false;  // ended by one of the two limits above
};

void StartResponse(Transfer& transfer) {
  transfer.header.clear();
  transfer.body.clear();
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

size_t OnHeaderLine(char* buffer, size_t size, size_t count, void* userData) noexcept {
  auto& transfer = *static_cast<Transfer*>(userData);
  const size_t length = size * count;
  transfer.lastActivity = std::chrono::steady_clock::now();
  std::string_view line(buffer, length);
  try {
    if (line.starts_with("HTTP/")) {
      StartResponse(transfer);
      transfer.statusCode = StatusCodeOf(line);
    } else if (transfer.headersComplete) {
      return length;  // trailers after a chunked body belong to no header block
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    transfer.header.append(line);
    transfer.header.append("\r\n");
    // The blank line ends a block; an interim 1xx block is followed by the real one.
    if (line.empty() && transfer.statusCode >= 200) transfer.headersComplete = true;
  } catch (...) {
    return 0;  // out of memory: abort the transfer
  }
  return length;
}

size_t OnBodyData(char* buffer, size_t size, size_t count, void* userData) noexcept {
  auto& transfer = *static_cast<Transfer*>(userData);
  const size_t length = size * count;
  transfer.lastActivity = std::chrono::steady_clock::now();
  try {
    if (transfer.body.empty()) {
      curl_off_t expected = -1;
      if (curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected) ==
              CURLE_OK &&
          expected > 0) {
        transfer.body.reserve(
            static_cast<size_t>(std::min<curl_off_t>(expected, transfer.maxBodyBytes)));
      }
    }
    const size_t room = static_cast<size_t>(transfer.maxBodyBytes) - transfer.body.size();
    if (length > room) {
      transfer.body.append(buffer, room);
      return 0;  // past the bound: libcurl stops with a write error
    }
    transfer.body.append(buffer, length);
  } catch (...) {
    return 0;
  }
  return length;
}

// Called once a connection (proxy tunnel and TLS included) stands, just before each request of
// the transfer is sent, the hops of a redirect included.
int OnRequestReady(void* userData, char*, char*, int, int) noexcept {
  auto& transfer = *static_cast<Transfer*>(userData);
  transfer.lastActivity = std::chrono::steady_clock::now();
  if (!transfer.requestIssued) transfer.firstRequest = transfer.lastActivity;
  transfer.requestIssued = true;
  StartResponse(transfer);
  return CURL_PREREQFUNC_OK;
}

// libcurl calls this at least once a second, also while nothing arrives.
int OnProgress(void* userData, curl_off_t, curl_off_t, curl_off_t uploaded, curl_off_t) noexcept {
  auto& transfer = *static_cast<Transfer*>(userData);
  const auto now = std::chrono::steady_clock::now();
  if (uploaded != transfer.lastUploaded) {
    transfer.lastUploaded = uploaded;
    transfer.lastActivity = now;
  }
  if (transfer.requestIssued && (now - transfer.lastActivity > transfer.idleLimit ||
                                  now - transfer.firstRequest > transfer.totalLimit)) {
    transfer.timedOut = true;
    return 1;  // aborts the transfer
  }
  if (now - transfer.lastProgress >= kProgressInterval) {
    transfer.lastProgress = now;
    try {
      ReportTransferProgress();
    } catch (...) {
      // A hook that throws must not unwind through libcurl.
    }
  }
  return 0;
}

// The entry of a proxy setting that serves this scheme: per-scheme lists name the scheme
// ("http=host:port;https=host:port"), a bare "host:port" serves both.
std::string SelectProxy(const Text& proxy, bool secure) {
  const std::string setting = TextToUtf8(proxy);
  std::string unlabelled;
  size_t start = 0;
  while (start < setting.size()) {
    size_t end = setting.find_first_of("; \t", start);
    if (end == std::string::npos) end = setting.size();
    const std::string_view entry = std::string_view(setting).substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    const size_t equals = entry.find('=');
    const size_t slash = entry.find('/');
    if (equals == std::string_view::npos || (slash != std::string_view::npos && slash < equals)) {
      if (unlabelled.empty()) unlabelled = std::string(entry);
      continue;
    }
    std::string scheme(entry.substr(0, equals));
    for (char& c : scheme) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (scheme == (secure ? "https" : "http")) return std::string(entry.substr(equals + 1));
  }
  return unlabelled;
}

bool HasHeader(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    if (line.size() <= name.size() || (line[name.size()] != ':' && line[name.size()] != ';')) {
      continue;
    }
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      char c = line[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      char n = name[i];
      if (n >= 'A' && n <= 'Z') n = static_cast<char>(n - 'A' + 'a');
      same = c == n;
    }
    if (same) return true;
  }
  return false;
}

// The header block as libcurl's list: each line as it stands, in UTF-8. An empty value is
// written "Name;", libcurl's way to send a header without a value. libcurl's own Accept,
// Accept-Encoding, Expect and (for a body) Content-Type are switched off unless the block has
// them, so the server sees the block's headers and no others besides Host and Content-Length.
bool BuildHeaderList(const Text& block, bool sendsBody, CurlHeaderList& list) {
  std::vector<std::string> lines;
  const std::string utf8 = TextToUtf8(block);
  size_t start = 0;
  while (start <= utf8.size()) {
    size_t end = utf8.find("\r\n", start);
    if (end == std::string::npos) end = utf8.size();
    std::string line = utf8.substr(start, end - start);
    start = end + 2;
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string::npos ||
        line.find_first_of("\r\n") != std::string::npos) {
      return false;
    }
    if (line.find_first_not_of(" \t", colon + 1) == std::string::npos) {
      line.resize(colon);
      line += ';';
    }
    lines.push_back(std::move(line));
  }
  std::vector<std::string> suppressed;
  for (const char* name : {"Accept", "Accept-Encoding", "Expect"}) {
    if (!HasHeader(lines, name)) suppressed.push_back(std::string(name) + ":");
  }
  if (sendsBody && !HasHeader(lines, "Content-Type")) suppressed.push_back("Content-Type:");
  for (const std::string& line : lines) {
    if (!CurlListAppend(list, line.c_str())) return false;
  }
  for (const std::string& line : suppressed) {
    if (!CurlListAppend(list, line.c_str())) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    int follow = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) follow = 1;
    else if (c >= 0xE0 && c <= 0xEF) follow = 2;
    else if (c >= 0xF0 && c <= 0xF4) follow = 3;
    else return false;
    if (i + follow >= bytes.size()) return false;
    for (int k = 1; k <= follow; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += follow + 1;
  }
  return true;
}

// The raw header block as UTF-16LE, the form response_headers.h reads. Header bytes are UTF-8
// when they are valid UTF-8, else taken as GBK text, which is what servers here send.
Bytes HeaderBlockAsUnicode(std::string raw) {
  std::erase(raw, '\0');
  const Text text = IsValidUtf8(raw) ? Utf8ToText(raw) : Text(std::move(raw));
  return AnsiToUnicode(text);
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

enum class Outcome { kComplete, kNotSent, kNoResponse, kBodyBroken };

Outcome Classify(CURLcode code, const Transfer& transfer) {
  // libcurl also reports success when the connection closes inside the header block (after
  // the status line, say); without the block's empty line there is no whole response.
  if (code == CURLE_OK) return transfer.headersComplete ? Outcome::kComplete : Outcome::kNoResponse;
  if (transfer.timedOut) {
    return transfer.headersComplete ? Outcome::kBodyBroken : Outcome::kNoResponse;
  }
  if (transfer.headersComplete) {
    // A redirect to http from https is refused, not followed: that response is the final one.
    if (code == CURLE_UNSUPPORTED_PROTOCOL) return Outcome::kComplete;
    if (code == CURLE_TOO_MANY_REDIRECTS) return Outcome::kNoResponse;
    // The next hop of a redirect could not be reached.
    if (IsConnectFailure(code)) return Outcome::kNotSent;
    return Outcome::kBodyBroken;
  }
  if (!transfer.requestIssued || IsConnectFailure(code)) return Outcome::kNotSent;
  return Outcome::kNoResponse;
}

// The caller's variables, or locals standing in for the ones left out.
struct Outputs {
  Text localCookies, localNewCookies, localResponseHeaders, localLocation, localStatusText;
  Bytes localResponseBody;
  Text& cookies;
  Text& newCookies;
  Text& responseHeaders;
  Text& location;
  Text& statusText;
  Bytes& responseBody;

  Outputs(Text* cookiesIn, Text* newCookiesIn, Text* responseHeadersIn, Text* locationIn,
          Text* statusTextIn, Bytes* responseBodyIn)
      : cookies(cookiesIn ? *cookiesIn : localCookies),
        newCookies(newCookiesIn ? *newCookiesIn : localNewCookies),
        responseHeaders(responseHeadersIn ? *responseHeadersIn : localResponseHeaders),
        location(locationIn ? *locationIn : localLocation),
        statusText(statusTextIn ? *statusTextIn : localStatusText),
        responseBody(responseBodyIn ? *responseBodyIn : localResponseBody) {}
};

struct Request {
  const Text& url;
  int method;
  const Text& postText;
  const Text& requestHeaders;
  bool forbidRedirect;
  const Text& userName;
  const Text& password;
  const Text& proxy;
  const Text& proxyUserName;
  const Text& proxyPassword;
  int timeoutSeconds;
  bool mergeCookies;
  bool completeHeaders;
  const Bytes& postBytes;
  bool normalizeHeaderNames;
};

// One call's transport: owns the handle and the header list until the call ends, so they are
// released only after the exit's event processing.
class Call {
 public:
  Call(const Request& request, Outputs& outputs, RegexEngine& engine)
      : request_(request), out_(outputs), engine_(engine) {}

  // The page text; `stagesPassed` counts the transport stages that succeeded and `earlyExit`
  // tells that an option was refused (no events on the way out then).
  Text Run(int& stagesPassed, bool& earlyExit);

 private:
  template <typename Value>
  bool Set(CURLoption option, Value value) {
    return curl_easy_setopt(handle_.get(), option, value) == CURLE_OK;
  }
  Text Fail(Failure failure) {
    out_.statusText = FailureMessage(failure);
    return Text();
  }

  const Request& request_;
  Outputs& out_;
  RegexEngine& engine_;
  CurlEasyHandle handle_;
  CurlHeaderList headerList_;
  Transfer transfer_;
  std::string transportUrl_, proxy_, userName_, password_, proxyUserName_, proxyPassword_;
};

Text Call::Run(int& stagesPassed, bool& earlyExit) {
  stagesPassed = 0;
  earlyExit = false;
  if (!TransportAvailable()) return Fail(Failure::kPlatform);
  ++stagesPassed;

  ParsedUrl url;
  if (!ParseUrl(request_.url, url)) return Fail(Failure::kUrl);
  ++stagesPassed;

  // Session: the handle and everything that holds for the whole call.
  handle_.reset(curl_easy_init());
  if (!handle_) return Fail(Failure::kSession);
  transfer_.handle = handle_.get();
  proxy_ = request_.proxy.empty() ? std::string() : SelectProxy(request_.proxy, url.secure);
  const char* redirectProtocols = url.secure ? "https" : "http,https";
  // An empty proxy also keeps libcurl from taking one from the environment.
  if (!Set(CURLOPT_PROXY, proxy_.c_str()) || !Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) ||
      !Set(CURLOPT_NOSIGNAL, 1L) || !Set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1}) ||
      !Set(CURLOPT_PROTOCOLS_STR, "http,https") ||
      !Set(CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols) ||
      !Set(CURLOPT_ACCEPT_ENCODING, "") || !Set(CURLOPT_BUFFERSIZE, 256L * 1024) ||
      !Set(CURLOPT_HEADERFUNCTION, OnHeaderLine) || !Set(CURLOPT_HEADERDATA, &transfer_) ||
      !Set(CURLOPT_WRITEFUNCTION, OnBodyData) || !Set(CURLOPT_WRITEDATA, &transfer_) ||
      !Set(CURLOPT_PREREQFUNCTION, OnRequestReady) || !Set(CURLOPT_PREREQDATA, &transfer_) ||
      !Set(CURLOPT_XFERINFOFUNCTION, OnProgress) || !Set(CURLOPT_XFERINFODATA, &transfer_) ||
      !Set(CURLOPT_NOPROGRESS, 0L)) {
    return Fail(Failure::kSession);
  }
  ++stagesPassed;

  // One timeout per phase, never a deadline for the whole transfer.
  // libcurl refuses a timeout whose milliseconds overflow an int; weeks are as good as forever.
  const long seconds =
      request_.timeoutSeconds > 0 ? std::min(request_.timeoutSeconds, kLongestTimeoutSeconds) : 30;
  // Resolving and connecting (proxy tunnel and TLS included) have libcurl's own limit; after
  // that the progress callback ends a transfer that stays silent for as long.
  if (!Set(CURLOPT_CONNECTTIMEOUT, seconds)) return Fail(Failure::kTimeouts);
  transfer_.idleLimit = std::chrono::seconds(seconds);
  // Also bounded in time: a server dripping a byte now and then never falls silent.
  const TransferLimits limits = CurrentTransferLimits();
  transfer_.totalLimit = std::chrono::seconds(seconds) * std::max(1, limits.deadlineTimeouts);
  transfer_.maxBodyBytes = std::max(0LL, std::min(limits.maxBodyBytes, kMaxResponseBodyBytes));
  ++stagesPassed;

  transportUrl_ = url.TransportUrl();
  if (!Set(CURLOPT_URL, transportUrl_.c_str())) return Fail(Failure::kConnection);
  ++stagesPassed;

  const int method = request_.method >= 0 && request_.method <= 7 ? request_.method : kGet;
  const Bytes body = request_.postBytes.empty() ? TextToBytes(request_.postText) : request_.postBytes;
  const bool sendsBody = method != kHead && (method != kGet || !body.empty());
  bool methodSet = true;
  if (method == kHead) {
    methodSet = Set(CURLOPT_NOBODY, 1L);
  } else if (sendsBody) {
    methodSet = Set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{body.size()}) &&
                Set(CURLOPT_POSTFIELDS, body.data()) &&
                (method == kPost || Set(CURLOPT_CUSTOMREQUEST, kVerbs[method]));
  }
  if (!methodSet) return Fail(Failure::kRequest);
  ++stagesPassed;

  earlyExit = true;
  if (!request_.userName.empty() && !request_.password.empty()) {
    userName_ = TextToUtf8(request_.userName);
    password_ = TextToUtf8(request_.password);
    if (!Set(CURLOPT_HTTPAUTH, CURLAUTH_BASIC) || !Set(CURLOPT_USERNAME, userName_.c_str()) ||
        !Set(CURLOPT_PASSWORD, password_.c_str())) {
      return Fail(Failure::kCredentials);
    }
  }
  if (!request_.proxyUserName.empty() && !request_.proxyPassword.empty()) {
    proxyUserName_ = TextToUtf8(request_.proxyUserName);
    proxyPassword_ = TextToUtf8(request_.proxyPassword);
    if (!Set(CURLOPT_PROXYAUTH, CURLAUTH_BASIC) ||
        !Set(CURLOPT_PROXYUSERNAME, proxyUserName_.c_str()) ||
        !Set(CURLOPT_PROXYPASSWORD, proxyPassword_.c_str())) {
      return Fail(Failure::kCredentials);
    }
  }
  if (!Set(CURLOPT_SSL_VERIFYPEER, 0L) || !Set(CURLOPT_SSL_VERIFYHOST, 0L) ||
      !Set(CURLOPT_PROXY_SSL_VERIFYPEER, 0L) || !Set(CURLOPT_PROXY_SSL_VERIFYHOST, 0L)) {
    return Fail(Failure::kCertificate);
  }
  // The cookie store lives in the handle, so it lasts exactly this call.
  if (!out_.cookies.empty() && !Set(CURLOPT_COOKIEFILE, "")) return Fail(Failure::kCookies);
  if (!Set(CURLOPT_FOLLOWLOCATION, request_.forbidRedirect ? 0L : 1L) ||
      !Set(CURLOPT_MAXREDIRS, kMaxRedirects)) {
    return Fail(Failure::kRedirects);
  }
  earlyExit = false;

  const Text block = ComposeRequestHeaders(request_.requestHeaders, out_.cookies, request_.method,
                                           request_.completeHeaders,
                                           request_.normalizeHeaderNames);
  if (!BuildHeaderList(block, sendsBody, headerList_) ||
      !Set(CURLOPT_HTTPHEADER, headerList_.get())) {
    return Fail(Failure::kHeaderBlock);
  }
  ++stagesPassed;

  const CURLcode code = curl_easy_perform(handle_.get());
  const Outcome outcome = Classify(code, transfer_);
  if (outcome == Outcome::kNotSent) return Fail(Failure::kSend);
  ++stagesPassed;
  if (outcome == Outcome::kNoResponse) return Fail(Failure::kReceive);
  ++stagesPassed;
  if (outcome == Outcome::kBodyBroken) out_.statusText = FailureMessage(Failure::kRead);

  ProcessResponseHeaders(HeaderBlockAsUnicode(std::move(transfer_.header)), out_.cookies,
                         out_.newCookies, out_.location, out_.statusText, out_.responseHeaders,
                         request_.mergeCookies);
  out_.responseBody = Bytes(std::move(transfer_.body));
  return DecodePage(out_.responseBody, out_.responseHeaders, engine_);
}

}  // namespace

bool IsWebRequestFailure(const Text& statusText) {
  for (int failure = 0; failure <= static_cast<int>(Failure::kLast); ++failure) {
    if (statusText == FailureMessage(static_cast<Failure>(failure))) return true;
  }
  return false;
}

TransferLimits CurrentTransferLimits() { return Limits(); }

TransferLimits SetTransferLimits(const TransferLimits& limits) {
  const TransferLimits previous = Limits();
  Limits() = limits;
  return previous;
}

Text WebRequest(const Text& url, int method, const Text& postText, Text* cookies,
                Text* newCookies, const Text& requestHeaders, Text* responseHeaders,
                bool forbidRedirect, const Text& userName, const Text& password,
                const Text& proxy, const Text& proxyUserName, const Text& proxyPassword,
                int timeoutSeconds, Text* location, Text* statusText, Bytes* responseBody,
                bool mergeCookies, bool completeHeaders, const Bytes& postBytes,
                bool normalizeHeaderNames) {
  RegexEngine engine;
  Outputs outputs(cookies, newCookies, responseHeaders, location, statusText, responseBody);
  const Request request{url, method, postText, requestHeaders, forbidRedirect, userName,
                        password, proxy, proxyUserName, proxyPassword, timeoutSeconds,
                        mergeCookies, completeHeaders, postBytes, normalizeHeaderNames};
  Call call(request, outputs, engine);
  int stagesPassed = 0;
  bool earlyExit = false;
  Text page = call.Run(stagesPassed, earlyExit);
  if (!earlyExit) {
    for (int i = 0; i < stagesPassed; ++i) ProcessEvents();
  }
  return page;
}
