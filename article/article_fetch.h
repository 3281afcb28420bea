#pragma once
// The article path in UTF-8, from the request to title and text, for the window and the
// headless command: one request; the body decoded once into UTF-8 (its charset chosen in that
// step) and released; the page parsed; the article element found by a CSS selector; the
// title and the element's rendered text read in UTF-8. No Text on the way, so nothing is
// converted twice and a NUL byte cuts nothing (the tree builder's rules apply to it).
//
// What the user sees is what the Text path (article_reader.h) gives for the same page, except
// that line breaks are LF and a NUL byte no longer ends the page.
//
// Events: the request's (see http_request.h), plus one where the page is decoded, before the
// request's events on the way out; none after. So ProcessEvents runs as often as for
// WebRequest, and a fetch started by a handler inside has ended before this one's page is read.

#include <string>
#include <string_view>

#include "html/html_tree.h"
#include "net/http_request.h"

// The site's article element.
inline constexpr std::string_view kArticleSelector = "#artContent";

struct ArticleContent {
  std::string title;        // the document's title, UTF-8; empty when it has none
  std::string text;         // the article element's rendered text, UTF-8, LF line breaks
  bool hasArticle = false;  // an element matched the selector
  bool pageCut = false;     // the parser's budget ended the page early: it is incomplete
  HtmlNode article;         // the element (keeping its tree alive); empty when none
};

struct ArticleFetch : ArticleContent {
  HttpOutcome outcome;  // what the request did; its body released once decoded
  std::string charset;  // the Encoding Standard's name the page was read in; empty
                        // when no response came
};

// Requests settings.url and reads the article of the page that comes back, whatever its
// status (an error page may hold the element too; the outcome says what the response was).
// Nothing is decoded or parsed when no response came; a transfer cancelled after the headers is
// read as far as it came (outcome.cut says kCancelled), as a body the server cut.
ArticleFetch FetchArticle(const HttpRequestSettings& settings,
                          const TransferProgress& progress = {},
                          std::string_view selector = kArticleSelector);

// The same steps for a page already in hand. The selector is a CSS selector (first match in
// document order); a plain "#name" is looked up by id exactly as HtmlDocument::GetElementById
// does. A selector that does not parse matches nothing.
ArticleContent ReadArticleUtf8(std::string_view utf8Page,
                               std::string_view selector = kArticleSelector);
