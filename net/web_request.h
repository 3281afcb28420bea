#pragma once
// WebRequest: one HTTP or HTTPS request, synchronous on the calling thread, over a fresh libcurl
// handle that nothing outlives. Returns the response body decoded into Text (page_decoder.h), or
// the empty text on every failure, with the failure's message in `statusText`. It is a thin
// adapter over PerformHttpRequest (http_request.h), whose outcome tells what happened without
// reading texts; new callers use that.
//
// Parameters (all but `url` may be left out). In/out and out parameters are pointers to the
// caller's variables; null means "not wanted" and the routine works on a local instead. Each is
// written only by the step that produces it: a failure before that step leaves it as it was.
//  url             http or https only (url.h tells how it is read).
//  method          0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE, 6 TRACE, 7 CONNECT; any
//                  other value is GET. HEAD sends no body.
//  postText        the body's bytes, used only when postBytes is empty.
//  cookies         in/out: cookies to send ("a=1; b=2"); merged with the response's cookies
//                  when mergeCookies is true. While it is not empty the transport keeps cookies
//                  of its own for the call, so cookies set during redirects go to the next hop.
//  newCookies      in/out: the response's cookies are appended (or the merge result stored).
//  requestHeaders  extra header lines, CR LF between them (request_headers.h composes the block
//                  that is sent). An empty line is skipped; a line without a colon, or holding
//                  a lone CR or LF, refuses the block (message 710).
//  responseHeaders out: the final response's raw header block as Text, CR LF after each line.
//  forbidRedirect  true: a redirect response is the result, its target in `location`.
//                  Otherwise up to 10 redirects are followed, never from https to http.
//  userName, password             Basic credentials for the server, used only when both are
//                                 given; a user:password inside the url is never used.
//  proxy           "host:port" (or a per-scheme list "http=host:port;https=host:port"); http
//                  addresses are forwarded, https ones tunnelled with CONNECT.
//  proxyUserName, proxyPassword   Basic credentials for the proxy, used only when both given.
//  timeoutSeconds  for each phase: resolve and connect, then no progress while sending or
//                  receiving for that long. 0 or less means 30. The whole transfer may last
//                  at most ten times as long, so that a server dripping bytes cannot hold the
//                  call forever (transfer_limits.h).
//  location        out: target of the final response's Location header.
//  statusText      out: the status text ("200 OK") or the failure message.
//  responseBody    out: the body as received, content encoding (gzip, deflate, br, zstd)
//                  already undone.
//  mergeCookies, completeHeaders, normalizeHeaderNames: see response_headers.h and
//                  request_headers.h.
//  postBytes       the body, sent instead of postText when not empty.
//
// Failure messages (Text, byte for byte):
//  "700 当前系统不支持WinHttp服务!"  the transport offers no http and https
//  "701 解析URL地址失败!"            the address is not a usable http or https address
//  "702 创建WinHttp会话失败!", "705 设置超时时间失败!", "703 创建WinHttp连接失败!",
//  "704 创建WinHttp请求失败!"        the transport refused the handle or its options
//  "707 设置代理凭证失败!", "忽略错误/证书错误  失败！", "708 禁止自动设置Cookies失败!",
//  "709 重定向设置失败!"             an option was refused (no events are processed then)
//  "710 设置协议头失败!"             the header block was refused
//  "711 发送请求失败!"               resolving, connecting, the proxy, TLS or sending failed
//  "712 服务器未响应!"               no response: timeout, connection closed before the
//                                    headers, too many redirects
//  "713 读取数据失败!"               the body broke off (or passed kMaxResponseBodyBytes, or
//                                    the transfer outlasted its ten timeouts); the
//                                    headers and the bytes so far are still processed, so the
//                                    status text then replaces this message.
//
// Events: on the way out ProcessEvents runs once for each transport stage that succeeded
// (platform, address, session, timeouts, connection, request, header block, send, receive:
// nine for a complete request), besides once per response header line and once in decoding.
// None run while the transport works; ReportTransferProgress runs then, at most every 50 ms.

#include "base/bytes.h"
#include "base/text.h"

// Bodies are cut off past this size (message 713): 256 MiB.
inline constexpr long long kMaxResponseBodyBytes = 256LL * 1024 * 1024;

Text WebRequest(const Text& url, int method = 0, const Text& postText = Text(),
                Text* cookies = nullptr, Text* newCookies = nullptr,
                const Text& requestHeaders = Text(), Text* responseHeaders = nullptr,
                bool forbidRedirect = false, const Text& userName = Text(),
                const Text& password = Text(), const Text& proxy = Text(),
                const Text& proxyUserName = Text(), const Text& proxyPassword = Text(),
                int timeoutSeconds = 0, Text* location = nullptr, Text* statusText = nullptr,
                Bytes* responseBody = nullptr, bool mergeCookies = true,
                bool completeHeaders = true, const Bytes& postBytes = Bytes(),
                bool normalizeHeaderNames = true);

// True when statusText is one of the failure messages above rather than a response's status
// text. Status texts are whatever a server sends after its code, so messages compare whole.
bool IsWebRequestFailure(const Text& statusText);
