#include "cli/page_fetch.h"

#include <ctime>

#include "article/article_fetch.h"
#include "base/code_page.h"
#include "cli/cookie_file.h"
#include "cli/url_parts.h"
#include "html/render/html_markdown.h"
#include "net/http_request.h"

namespace {

const char* CutReason(BodyCut cut) {
  switch (cut) {
    case BodyCut::kNone: return "";
    case BodyCut::kSizeBound: return "size bound";
    case BodyCut::kDeadline: return "timed out";
    case BodyCut::kBrokenOff: return "the connection broke off";
    case BodyCut::kCancelled: return "cancelled";
    case BodyCut::kDecompressionBound: return "decompression bound";
  }
  return "";
}

// The value of the named header in a raw header block, or empty.
std::string HeaderValue(std::string_view headers, std::string_view name) {
  size_t start = 0;
  while (start < headers.size()) {
    size_t end = headers.find('\n', start);
    if (end == std::string_view::npos) end = headers.size();
    std::string_view line = headers.substr(start, end - start);
    if (line.size() > name.size() && line[name.size()] == ':' &&
        AsciiLowerCopy(line.substr(0, name.size())) == AsciiLowerCopy(name)) {
      std::string_view value = line.substr(name.size() + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.remove_suffix(1);
      return std::string(value);
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

PageFetch FetchPage(const std::string& url, const RequestSettings& settings, const PageFetchWanted& wanted) {
  HttpRequestSettings request;
  request.url = Utf8ToText(url);
  request.method = settings.method;
  request.postText = settings.postText;
  request.cookies = settings.cookies;
  if (!settings.cookieFile.empty()) {
    request.cookies = Utf8ToText(CookiesForUrl(settings.cookieFile, url, static_cast<long long>(std::time(nullptr))));
  }
  request.requestHeaders = settings.requestHeaders;
  request.forbidRedirect = settings.forbidRedirect;
  request.userName = settings.userName;
  request.password = settings.password;
  request.proxy = settings.proxy;
  request.proxyUserName = settings.proxyUserName;
  request.proxyPassword = settings.proxyPassword;
  request.timeoutSeconds = settings.timeoutSeconds;
  request.headerTrace = wanted.headerTrace;
  request.collectCookieJar = wanted.cookieJar;
  TransferProgress progress;
  if (wanted.progress) {
    progress = [&wanted](long long received, long long expected) {
      wanted.progress(received, expected);
      return true;
    };
  }

  ArticleFetch fetched = FetchArticle(request, progress, wanted.selector);
  const HttpOutcome& outcome = fetched.outcome;
  PageFetch page;
  page.url = url;
  page.responded = outcome.responded;
  page.httpStatus = outcome.httpStatus;
  page.failureCode = outcome.failureCode;
  page.failureMessage = outcome.failureCode != 0 ? TextToUtf8(WebRequestFailureMessage(outcome.failureCode)) : "";
  page.status = TextToUtf8(outcome.statusText);
  page.cause = outcome.cause;
  const UrlParts parts = SplitUrl(url);
  page.host = outcome.host.empty() ? parts.host : outcome.host;
  page.port = outcome.host.empty() ? parts.port : outcome.port;
  page.complete = outcome.complete;
  page.cutReason = CutReason(outcome.cut);
  page.bytes = outcome.bytesReceived;
  page.bytesExpected = outcome.bytesExpected;
  page.finalUrl = outcome.finalUrl;
  page.retryAfter = HeaderValue(outcome.responseHeaders, "Retry-After");
  page.charset = std::move(fetched.charset);
  page.title = std::move(fetched.title);
  page.text = std::move(fetched.text);
  page.hasArticle = fetched.hasArticle;
  page.pageCut = fetched.pageCut;
  if (wanted.markdown && fetched.hasArticle) page.markdown = ElementMarkdown(fetched.article, page.finalUrl);
  page.cookieJar = std::move(fetched.outcome.cookieJar);
  return page;
}
