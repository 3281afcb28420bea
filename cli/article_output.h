#pragma once
// What quireon-fetch prints for one address, all in UTF-8 converted from the tool's text.

#include <QByteArray>

#include "article/article_reader.h"
#include "cli/page_fetch.h"

// The title on one line (line breaks inside it become blanks), then the article text with its
// line breaks as LF (CR LF when crlf), ending in a line break when it is not empty. The form of
// the -o files.
QByteArray FormatArticleText(const ArticleView& view, bool crlf);

// FormatArticleText followed by the empty line that separates one article from the next.
QByteArray FormatPlainRecord(const ArticleView& view, bool crlf);

// One line of JSON Lines, ending in LF, with the keys url, ok, status, title, text (line breaks
// CR LF, as the window holds them) and charset. Quotes, backslashes and control characters are
// escaped by Qt's JSON writer; other characters are written as UTF-8.
QByteArray FormatJsonRecord(const FetchedArticle& article);

// text in UTF-8, every character kept.
QString ToQString(const Text& text);
