#pragma once
// One address through the request core and the article path, giving what the command reports
// about it, all in UTF-8. Safe to call from several threads at once: each call has its own
// transfer and its own document tree.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/fetch_options.h"
#include "html/html_tree.h"

// What a page says about itself, UTF-8, blanks trimmed; empty where the page does not say.
struct PageMeta {
  std::string lang;         // <html lang>
  std::string description;  // <meta name=description>, else og:description
  std::string keywords;     // <meta name=keywords>
  std::string author;       // <meta name=author>
  std::string published;    // <meta property=article:published_time>
  std::string canonical;    // <link rel=canonical href>, as written, else og:url
  std::string siteName;     // <meta property=og:site_name>
};

// The metadata of the page that node belongs to (any node of it), read in one walk over its
// <meta> and <link> elements; the first value given for a key wins. Empty for an empty node.
PageMeta ReadPageMeta(const HtmlNode& node);

struct PageFetch {
  std::string url;         // the address as given
  bool responded = false;  // a response's header block arrived, whatever its status
  int httpStatus = 0;      // 0 without a response
  int failureCode = 0;     // the routine's message number (700..713), 0 for none
  std::string failureMessage;  // that message, as the routine words it
  std::string status;      // the status text ("200 OK") or the routine's failure message
  std::string cause;       // the transport's own words for a failure, English; may be empty
  std::string host;        // the host asked, for messages
  int port = 0;
  bool complete = false;   // the whole body arrived
  std::string cutReason;   // why not, in English, when it did not
  long long bytes = 0;     // body bytes received
  long long bytesExpected = -1;
  std::string finalUrl;    // after redirects
  std::string retryAfter;  // the response's Retry-After value, if any
  std::string charset;     // the Encoding Standard's name; empty when nothing came back
  std::string title;       // line breaks as in the page's rendered title
  std::string text;        // the article's rendered text, LF line breaks
  std::string markdown;    // the article as Markdown, when asked for
  PageMeta meta;           // read when the article was found
  bool hasArticle = false; // the selector matched an element
  bool pageCut = false;    // the page was too large to parse whole
  bool tooComplex = false; // its style sheets needed more work than any page gets
  std::vector<std::string> cookieJar;  // Netscape cookie-file lines of the responses' cookies
};

struct PageFetchWanted {
  std::string_view selector = "#artContent";
  bool markdown = false;
  bool cookieJar = false;
  // The page's metadata (PageMeta), read only for the outputs that show it.
  bool meta = true;
  // Request and response header lines (incoming true for the response's), for -v.
  std::function<void(bool incoming, std::string_view line)> headerTrace;
  // Bytes received so far and expected (-1 unknown); called about every 50 ms during the
  // transfer, also while nothing arrives. Returning false stops it, as cancelled.
  std::function<bool(long long received, long long expected)> progress;
};

PageFetch FetchPage(const std::string& url, const RequestSettings& settings, const PageFetchWanted& wanted);
