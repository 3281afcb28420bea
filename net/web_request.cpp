/*
 * Adapts the long-parameter WebRequest call to PerformHttpRequestInto. It copies the inputs into
 * HttpRequestSettings, binds each output either to the caller's variable or to a local, and
 * decodes the body into the returned page inside a callback. IsWebRequestFailure tells the failure
 * messages apart from server status texts.
 */
#include "net/web_request.h"

#include "net/http_request.h"
#include "net/page_decoder.h"
#include "regex/regex_engine.h"

bool IsWebRequestFailure(const Text& statusText) {
  // Only a whole match against the message of a code from 700 to 713 counts, so a server status
  // text that merely starts with "711" is not a failure.
  for (int code = 700; code <= 713; ++code) {
    if (statusText == WebRequestFailureMessage(code)) return true;
  }
  return false;
}

Text WebRequest(const Text& url, int method, const Text& postText, Text* cookies, Text* newCookies,
                const Text& requestHeaders, Text* responseHeaders, bool forbidRedirect,
                const Text& userName, const Text& password, const Text& proxy,
                const Text& proxyUserName, const Text& proxyPassword, int timeoutSeconds,
                Text* location, Text* statusText, Bytes* responseBody, bool mergeCookies,
                bool completeHeaders, const Bytes& postBytes, bool normalizeHeaderNames) {
  HttpRequestSettings settings;
  settings.url = url;
  settings.method = method;
  settings.postText = postText;
  settings.requestHeaders = requestHeaders;
  settings.forbidRedirect = forbidRedirect;
  settings.userName = userName;
  settings.password = password;
  settings.proxy = proxy;
  settings.proxyUserName = proxyUserName;
  settings.proxyPassword = proxyPassword;
  settings.timeoutSeconds = timeoutSeconds;
  settings.mergeCookies = mergeCookies;
  settings.completeHeaders = completeHeaders;
  settings.postBytes = postBytes;
  settings.normalizeHeaderNames = normalizeHeaderNames;

  // The caller's variables, or locals standing in for the ones left out; the request writes
  // them in place, so handlers at its event points see them as they were before.
  Text localCookies, localNewCookies, localLocation, localStatusText, localResponseHeaders;
  Bytes localBody;
  // A null pointer binds the output to a local, so the request can always write through a
  // reference.
  Bytes& body = responseBody ? *responseBody : localBody;
  Text& headers = responseHeaders ? *responseHeaders : localResponseHeaders;
  Text page;
  // The targets hold references to these variables and locals, which all live until
  // PerformHttpRequestInto returns.
  HttpResponseTargets targets{cookies ? *cookies : localCookies,
                              newCookies ? *newCookies : localNewCookies,
                              location ? *location : localLocation,
                              statusText ? *statusText : localStatusText,
                              headers,
                              [&](HttpOutcome& outcome) {
                                // The body is moved out of the outcome into the caller's buffer or
                                // the local one. It is then decoded together with the header text
                                // bound above.
                                body = Bytes(std::move(outcome.body));
                                RegexEngine engine;
                                page = DecodePage(body, headers, engine);
                              }};
  PerformHttpRequestInto(settings, {}, targets);
  // When the callback never runs, page is still empty and the empty text is returned.
  return page;
}
