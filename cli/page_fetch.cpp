/*
 * Turns one address into a PageFetch. FetchPage copies the command's RequestSettings into an
 * HttpRequestSettings, taking the cookies from the cookie file when one is named, and runs
 * FetchArticle. It then moves the transfer's outcome and the article's text into the result,
 * converting the platform's text to UTF-8. ReadPageMeta walks the parsed tree once for the page's
 * own metadata. FetchPage calls it, and the Markdown renderer, only when the caller wants them and
 * the selector found an article. The helpers in the unnamed namespace read header values, trim
 * blanks and test rel tokens for these two.
 */
#include "cli/page_fetch.h"

#include <ctime>

#include "article/article_fetch.h"
#include "base/code_page.h"
#include "cli/cookie_file.h"
#include "cli/url_parts.h"
#include "html/html_node_access.h"
#include "html/render/html_markdown.h"
#include "net/http_request.h"

namespace {

// Maps how the body was cut short to the English words of PageFetch::cutReason; kNone gives empty,
// since a whole body needs no reason.
const char* CutReason(BodyCut cut) {
  switch (cut) {
    case BodyCut::kNone: return "";
    case BodyCut::kSizeBound: return "size bound";
    case BodyCut::kDeadline: return "timed out";
    case BodyCut::kBrokenOff: return "the connection broke off";
    case BodyCut::kCancelled: return "cancelled";
    case BodyCut::kDecompressionBound: return "decompression bound";
  }
  // Reached only for a value outside the listed cases, which then reads as no reason.
  return "";
}

// The value of the named header in a raw header block, or empty.
std::string HeaderValue(std::string_view headers, std::string_view name) {
  // Scans line by line and takes the first matching line. A line matches only when the name is
  // followed directly by a colon, so "Retry-After-X:" never matches "Retry-After", and names
  // compare ASCII case-insensitively.
  size_t start = 0;
  while (start < headers.size()) {
    size_t end = headers.find('\n', start);
    if (end == std::string_view::npos) end = headers.size();
    std::string_view line = headers.substr(start, end - start);
    if (line.size() > name.size() && line[name.size()] == ':' &&
        AsciiLowerCopy(line.substr(0, name.size())) == AsciiLowerCopy(name)) {
      // Blanks and tabs after the colon are dropped, and so are a trailing CR or blanks:
      // "Retry-After:  120\r" gives "120".
      std::string_view value = line.substr(name.size() + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.remove_suffix(1);
      return std::string(value);
    }
    // A last line without LF ends at the block's end, and end + 1 then passes the size, which
    // stops the loop.
    start = end + 1;
  }
  return {};
}

std::string Trimmed(std::string_view utf8) {
  // The HTML whitespace set; every other byte, UTF-8 ones included, is kept.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  size_t begin = 0;
  size_t end = utf8.size();
  while (begin < end && blank(utf8[begin])) ++begin;
  while (end > begin && blank(utf8[end - 1])) --end;
  return std::string(utf8.substr(begin, end - begin));
}

// Sets field from the attribute unless an earlier element already did.
void Fill(std::string& field, const lxb_dom_node_t* element, std::string_view attribute) {
  if (field.empty()) field = Trimmed(AttributeValueOf(element, attribute));
}

bool HasToken(std::string_view list, std::string_view token) {
  // The list is lowered once, so the token must be passed in lower case; rel="Alternate CANONICAL"
  // then holds "canonical". The empty piece between two adjacent blanks never matches a non-empty
  // token.
  const std::string lower = AsciiLowerCopy(list);
  size_t start = 0;
  while (start < lower.size()) {
    size_t end = lower.find_first_of(" \t\n\r\f", start);
    if (end == std::string::npos) end = lower.size();
    if (std::string_view(lower).substr(start, end - start) == token) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

PageMeta ReadPageMeta(const HtmlNode& node) {
  PageMeta meta;
  // A node without a tree has no page to read, so every field stays empty.
  if (node.tree == nullptr) return meta;
  // One walk by tag: the whole of an 8 MB page in a few milliseconds.
  lxb_dom_node_t* const document = node.tree->document();
  bool htmlSeen = false;
  // The og: values are held apart and used only as fallbacks after the walk. A <meta
  // name=description> anywhere on the page therefore beats og:description, even when it comes
  // later.
  std::string ogDescription;
  std::string ogUrl;
  for (lxb_dom_node_t* element = document->first_child; element != nullptr;
       element = NextInSubtree(element, document)) {
    if (!IsElement(element) || element->ns != LXB_NS_HTML) continue;
    switch (element->local_name) {
      case LXB_TAG_HTML:
        // Only the first <html> element gives lang; the htmlSeen flag keeps a later one from
        // replacing it, even when the first gave an empty value.
        if (!htmlSeen) meta.lang = Trimmed(AttributeValueOf(element, "lang"));
        htmlSeen = true;
        break;
      case LXB_TAG_META: {
        // Names and properties are ASCII case-insensitive; content is only read for the keys kept.
        const std::string name = AsciiLower(Trimmed(AttributeValueOf(element, "name")));
        const std::string property = AsciiLower(Trimmed(AttributeValueOf(element, "property")));
        if (name == "description") Fill(meta.description, element, "content");
        if (name == "keywords") Fill(meta.keywords, element, "content");
        if (name == "author") Fill(meta.author, element, "content");
        if (property == "article:published_time") Fill(meta.published, element, "content");
        if (property == "og:site_name") Fill(meta.siteName, element, "content");
        if (property == "og:description") Fill(ogDescription, element, "content");
        if (property == "og:url") Fill(ogUrl, element, "content");
        break;
      }
      case LXB_TAG_LINK:
        // The emptiness test skips the token scan once a canonical was found; Fill alone would
        // keep the first value too.
        if (meta.canonical.empty() && HasToken(AttributeValueOf(element, "rel"), "canonical")) {
          Fill(meta.canonical, element, "href");
        }
        break;
      default:
        break;
    }
  }
  if (meta.description.empty()) meta.description = std::move(ogDescription);
  if (meta.canonical.empty()) meta.canonical = std::move(ogUrl);
  return meta;
}

PageFetch FetchPage(const std::string& url, const RequestSettings& settings, const PageFetchWanted& wanted) {
  HttpRequestSettings request;
  request.url = Utf8ToText(url);
  request.method = settings.method;
  request.postText = settings.postText;
  request.cookies = settings.cookies;
  // A named cookie file replaces the cookies given directly, supplying those it holds for this
  // address at the current time.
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
  ArticleFetch fetched = FetchArticle(request, wanted.progress, wanted.selector);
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
  // The host and port the transfer reported, when it reported a host, else those split from the
  // address as given.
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
  page.tooComplex = fetched.tooComplex;
  // Both need the parsed article, so a page whose selector matched nothing leaves markdown empty
  // and every meta field empty, whatever was wanted.
  if (wanted.markdown && fetched.hasArticle) page.markdown = ElementMarkdown(fetched.article, page.finalUrl);
  if (wanted.meta && fetched.hasArticle) page.meta = ReadPageMeta(fetched.article);
  page.cookieJar = std::move(fetched.outcome.cookieJar);
  return page;
}
