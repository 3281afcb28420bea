#include "cli/page_fetch.h"

#include "base/bytes.h"
#include "net/page_decoder.h"
#include "net/web_request.h"

FetchedArticle FetchArticle(HtmlDocument& document, const Text& url, const RequestSettings& settings) {
  FetchedArticle article;
  article.url = url;
  Text cookies = settings.cookies;
  Text responseHeaders;
  Bytes responseBody;
  const Text page = WebRequest(url, settings.method, settings.postText, &cookies, /*newCookies=*/nullptr,
                               settings.requestHeaders, &responseHeaders, settings.forbidRedirect,
                               settings.userName, settings.password, settings.proxy, settings.proxyUserName,
                               settings.proxyPassword, settings.timeoutSeconds, /*location=*/nullptr,
                               &article.status, &responseBody);
  // A response without a status line still counts when it brought a page.
  article.requestSucceeded = !IsWebRequestFailure(article.status) && !(article.status.empty() && page.empty());
  if (article.requestSucceeded) article.charset = PageCharset(responseBody, responseHeaders);
  article.view = ReadArticle(document, page);
  article.ok = article.requestSucceeded && article.view.hasArticle;
  return article;
}
