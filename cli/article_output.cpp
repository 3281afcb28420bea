/*
 * Renders a fetched article as UTF-8 bytes, either as plain text with a one-line title and uniform
 * line breaks or as a compact JSON Lines record. Each Text is converted through TextToUtf8 first.
 */
#include "cli/article_output.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "base/code_page.h"

namespace {

QByteArray ToUtf8(const Text& text) {
  const std::string utf8 = TextToUtf8(text);
  return QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// CR LF pairs and lone LFs become the chosen break; a lone CR is not a line break and stays.
QByteArray WithLineBreaks(QByteArray text, bool crlf) {
  // Folding CR LF to LF first keeps the second replace from turning an existing CR LF into CR CR
  // LF.
  text.replace("\r\n", "\n");
  if (crlf) text.replace("\n", "\r\n");
  return text;
}

}  // namespace

QString ToQString(const Text& text) { return QString::fromUtf8(ToUtf8(text)); }

QByteArray FormatArticleText(const ArticleView& view, bool crlf) {
  const QByteArray lineBreak = crlf ? "\r\n" : "\n";
  QByteArray title = ToUtf8(view.title);
  title.replace("\r\n", " ").replace('\r', ' ').replace('\n', ' ');
  QByteArray result = title + lineBreak;
  const QByteArray text = WithLineBreaks(ToUtf8(view.text), crlf);
  result += text;
  // An empty text adds nothing after the title line, and a text already ending in the break gets
  // no second one.
  if (!text.isEmpty() && !text.endsWith(lineBreak)) result += lineBreak;
  return result;
}

QByteArray FormatPlainRecord(const ArticleView& view, bool crlf) {
  return FormatArticleText(view, crlf) + (crlf ? "\r\n" : "\n");
}

QByteArray FormatJsonRecord(const FetchedArticle& article) {
  const QJsonObject record{
      {"url", ToQString(article.url)},
      {"ok", article.ok},
      {"status", ToQString(article.status)},
      {"title", ToQString(article.view.title)},
      {"text", ToQString(article.view.text)},
      {"charset", ToQString(article.charset)},
  };
  return QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
}
