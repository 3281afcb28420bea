#pragma once
// One address through the window's own steps: WebRequest, then ReadArticle on a document that
// is reused from address to address, as the window reuses its global document.

#include "article/article_reader.h"
#include "base/text.h"
#include "cli/fetch_options.h"
#include "html/html_document.h"

struct FetchedArticle {
  Text url;
  Text status;   // the status text ("200 OK") or the routine's failure message
  Text charset;  // the character set the page was decoded from; empty when nothing came back
  ArticleView view;
  bool requestSucceeded = false;  // a response arrived (whatever its status code)
  bool ok = false;                // requestSucceeded and the page has the article element
};

FetchedArticle FetchArticle(HtmlDocument& document, const Text& url, const RequestSettings& settings);
