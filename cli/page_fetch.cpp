#include "cli/page_fetch.h"

#include "base/bytes.h"
#include "base/code_page.h"
#include "net/page_decoder.h"
#include "net/web_request.h"

namespace {

// The routine's failure messages. HTTP status texts begin with a three-digit code below 600,
// but a server may send any text after its code, so the messages are matched whole.
constexpr const char* kFailureMessages[] = {
    "700 当前系统不支持WinHttp服务!", "701 解析URL地址失败!",     "702 创建WinHttp会话失败!",
    "703 创建WinHttp连接失败!",       "704 创建WinHttp请求失败!", "705 设置超时时间失败!",
    "707 设置代理凭证失败!",          "忽略错误/证书错误  失败！", "708 禁止自动设置Cookies失败!",
    "709 重定向设置失败!",            "710 设置协议头失败!",       "711 发送请求失败!",
    "712 服务器未响应!",              "713 读取数据失败!",
};

}  // namespace

bool IsRequestFailure(const Text& status) {
  for (const char* message : kFailureMessages) {
    if (status == Utf8ToText(message)) return true;
  }
  return false;
}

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
  article.requestSucceeded = !IsRequestFailure(article.status) && !(article.status.empty() && page.empty());
  if (article.requestSucceeded) article.charset = PageCharset(responseBody, responseHeaders);
  article.view = ReadArticle(document, page);
  article.ok = article.requestSucceeded && article.view.hasArticle;
  return article;
}
