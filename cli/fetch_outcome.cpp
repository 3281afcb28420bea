/*
 * Turns one fetch's result into the command's verdict. JudgeFetch checks in a fixed order (no
 * response, status of 400 or more, incomplete body, too complex, cut page, no article) and returns
 * the first failure kind found, with an English message naming the host. IsWorthRetrying decides
 * on its own whether another attempt may help, from the status and the transport's cause text.
 * ExitCodeTable and FailureKindName give each kind's exit-code meaning and its JSON word.
 */
#include "cli/fetch_outcome.h"

namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Host "example.org" with port 8080 gives "example.org:8080"; a port of 0 or less gives the host
// alone, and an empty host gives "the server".
std::string HostAndPort(const PageFetch& page) {
  if (page.host.empty()) return "the server";
  return page.port > 0 ? page.host + ":" + std::to_string(page.port) : page.host;
}

std::string NetworkMessage(const PageFetch& page) {
  // This code returns at once, without the cause appended, unlike every other failure below.
  if (page.failureCode == 701) return "not a usable http or https address";
  std::string message;
  if (page.failureCode == 712) {
    message = HostAndPort(page) + " did not respond";
  } else if (page.failureCode == 710) {
    message = "the request headers were refused";
  } else {
    message = "cannot reach " + HostAndPort(page);
  }
  if (!page.cause.empty()) message += ": " + page.cause;
  return message;
}

}  // namespace

const std::vector<ExitCodeRow>& ExitCodeTable() {
  static const std::vector<ExitCodeRow> table = {
      {0, "every address gave its article (or was skipped as already saved)"},
      {1, "a page has no element matching the selector"},
      {2, "usage error: bad option or unreadable address source; nothing was fetched"},
      {3, "an address line holds a NUL byte, is longer than 64 KiB or is not UTF-8, or is no http(s) address"},
      {4, "the server answered with an HTTP status of 400 or more"},
      {5, "a body broke off or was cut at a bound, or a page was too large to read whole"},
      {6, "no response: unknown host, refused or reset connection, timeout, TLS or proxy failure"},
      {7, "an article or the cookie jar could not be saved, or the -o folder is unusable"},
  };
  return table;
}

const char* FailureKindName(FetchFailure failure) {
  switch (failure) {
    case FetchFailure::kNone: return "";
    case FetchFailure::kNoArticle: return "no_article";
    case FetchFailure::kUsage: return "usage";
    case FetchFailure::kBadAddress: return "bad_address";
    case FetchFailure::kHttpStatus: return "http_status";
    case FetchFailure::kCutBody: return "cut_body";
    case FetchFailure::kNetwork: return "network";
    case FetchFailure::kNotSaved: return "not_saved";
  }
  return "";
}

// Only the first matching check counts, so a 404 whose body was also cut is reported as
// http_status, not cut_body. An empty report means success.
FetchReport JudgeFetch(const PageFetch& page) {
  if (!page.responded) {
    const bool badAddress = page.failureCode == 701;
    return {badAddress ? FetchFailure::kBadAddress : FetchFailure::kNetwork, NetworkMessage(page)};
  }
  if (page.httpStatus >= 400) {
    return {FetchFailure::kHttpStatus, HostAndPort(page) + " answered " + page.status};
  }
  if (!page.complete) {
    std::string message = "the body from " + HostAndPort(page) + " is incomplete: " + page.cutReason;
    message += " after " + std::to_string(page.bytes) + " bytes";
    if (page.bytesExpected >= 0) message += " of " + std::to_string(page.bytesExpected);
    if (!page.cause.empty()) message += " (" + page.cause + ")";
    return {FetchFailure::kCutBody, message};
  }
  if (page.tooComplex) {
    return {FetchFailure::kCutBody, "the page from " + HostAndPort(page) +
                                        " is too complex to render whole: its style sheets ran out "
                                        "of the styling budget, so the text may show what the page hides"};
  }
  if (page.pageCut) {
    return {FetchFailure::kCutBody, "the page from " + HostAndPort(page) + " is too large to read whole"};
  }
  if (!page.hasArticle) {
    return {FetchFailure::kNoArticle, "the page has no element matching the selector (" + page.status + ")"};
  }
  return {};
}

bool IsWorthRetrying(const PageFetch& page) {
  if (page.responded) {
    const int status = page.httpStatus;
    if (status == 429 || status == 502 || status == 503 || status == 504) return true;
    // A response with an incomplete body is retried unless it was cut at the size or decompression
    // bound, since a new attempt would hit the same bound again.
    return !page.complete && page.cutReason != "size bound" && page.cutReason != "decompression bound";
  }
  if (page.failureCode == 712) return true;  // timed out or closed before a response
  // Without a response, only codes 712 and 711 may be retried, and 711 only when the cause text
  // allows it.
  if (page.failureCode != 711) return false;
  const std::string& cause = page.cause;
  // Resolve, SSL and certificate failures are tested first, so they block a retry even when the
  // cause also says "connect" or "timed out".
  if (Contains(cause, "resolve") || Contains(cause, "SSL") || Contains(cause, "certificate")) return false;
  // An empty cause counts as worth retrying. "imed out" matches both "Timed out" and "timed out".
  return cause.empty() || Contains(cause, "refused") || Contains(cause, "reset") || Contains(cause, "connect") ||
         Contains(cause, "imed out") || Contains(cause, "Timeout") || Contains(cause, "Recv failure") ||
         Contains(cause, "Send failure") || Contains(cause, "Empty reply");
}
