/*
 * Replaces the document's contents with the page, then reads the title and the article element's
 * text from it.
 */
#include "article/article_reader.h"

ArticleView ReadArticle(HtmlDocument& document, const Text& page) {
  document.LoadHtml(page);
  const HtmlDocument article = document.GetElementById(kArticleElementId);
  ArticleView view;
  view.title = document.Title();
  view.text = article.InnerText();
  view.hasArticle = !article.IsEmpty();
  return view;
}
