#include "cli/page_fetch.h"

#include <cstdlib>
#include <ctime>

#include "base/bytes.h"
#include "base/code_page.h"
#include "cli/cookie_file.h"
#include "cli/url_parts.h"
#include "html/html_document.h"
#include "html/html_markdown.h"
#include "net/page_decoder.h"
#include "net/web_request.h"

namespace {

std::string Utf8(const Text& text) { return TextToUtf8(text); }

// CR LF pairs become LF; a lone CR stays.
std::string WithLfBreaks(std::string text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
  return result;
}

int LeadingNumber(std::string_view text) {
  int number = 0;
  size_t i = 0;
  for (; i < text.size() && i < 3 && text[i] >= '0' && text[i] <= '9'; ++i) number = number * 10 + (text[i] - '0');
  return i == 3 ? number : 0;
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
  PageFetch page;
  page.url = url;
  const UrlParts parts = SplitUrl(url);
  page.host = parts.host;
  page.port = parts.port;

  Text cookies = settings.cookies;
  if (!settings.cookieFile.empty()) {
    cookies = Utf8ToText(CookiesForUrl(settings.cookieFile, url, static_cast<long long>(std::time(nullptr))));
  }
  Text responseHeaders;
  Text status;
  Bytes body;
  const Text pageText = WebRequest(Utf8ToText(url), settings.method, settings.postText, &cookies, nullptr,
                                   settings.requestHeaders, &responseHeaders, settings.forbidRedirect,
                                   settings.userName, settings.password, settings.proxy, settings.proxyUserName,
                                   settings.proxyPassword, settings.timeoutSeconds, nullptr, &status, &body);
  page.status = Utf8(status);
  const std::string headers = Utf8(responseHeaders);
  page.responded = !IsWebRequestFailure(status) && !headers.empty();
  if (!page.responded) {
    page.failureCode = LeadingNumber(page.status);
    page.failureMessage = page.status;
    return page;
  }
  page.httpStatus = LeadingNumber(headers.substr(headers.find(' ') == std::string::npos ? 0 : headers.find(' ') + 1));
  page.bytes = body.size();
  // The routine reports a body that broke off with the status text: compare with what the
  // headers announced (when the body was sent as it is).
  const std::string announced = HeaderValue(headers, "Content-Length");
  page.complete = true;
  if (!announced.empty() && HeaderValue(headers, "Content-Encoding").empty()) {
    page.bytesExpected = std::atoll(announced.c_str());
    if (page.bytes < page.bytesExpected) {
      page.complete = false;
      page.cutReason = "the connection broke off";
      page.failureCode = 713;
      page.failureMessage = "713 读取数据失败!";
    }
  }
  page.finalUrl = url;
  page.retryAfter = HeaderValue(headers, "Retry-After");
  page.charset = Utf8(PageCharset(body, responseHeaders));

  HtmlDocument document;
  document.LoadHtml(pageText);
  const HtmlDocument article = document.QuerySelector(Utf8ToText(wanted.selector));
  page.title = Utf8(document.Title());
  page.text = WithLfBreaks(Utf8(article.InnerText()));
  page.hasArticle = !article.IsEmpty();
  if (wanted.markdown && page.hasArticle) page.markdown = PageMarkdown(Utf8(pageText), wanted.selector, page.finalUrl);
  return page;
}
