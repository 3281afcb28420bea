#pragma once
// The fetch command's document steps, shared by the window and the headless command so that
// both give exactly the same title and text for the same page.

#include "base/text.h"
#include "html/html_document.h"

// The element that holds the article body on the site's article pages.
inline constexpr const char* kArticleElementId = "artContent";

struct ArticleView {
  Text title;                // the document's title; empty when the page has none
  Text text;                 // the article element's rendered text, line breaks as CR LF
  bool hasArticle = false;   // the page has an element with the article id
};

// Loads page into document (replacing what it held), finds the article element, and reads the
// title and the element's text. An empty page gives an empty view.
ArticleView ReadArticle(HtmlDocument& document, const Text& page);
