#pragma once
// The -o files: one UTF-8 .txt per article, named from its title, never replacing a file.

#include <QString>

#include "article/article_reader.h"

// A file name (without extension) made from title: path separators, characters other file
// systems refuse and control characters become "_"; blanks and dots are trimmed from both ends
// (no hidden files, no "." or ".."); at most 200 UTF-8 bytes, cut between characters; an empty
// result becomes "untitled".
QString SafeFileName(const QString& title);

struct WrittenFile {
  QString path;   // the file written; empty on failure
  QString error;  // why nothing was written
};

// Writes FormatArticleText(view, crlf) to "<name>.txt" in directory (created when missing),
// or to "<name> (2).txt", "<name> (3).txt" ... when that name is taken. Creation is exclusive,
// so a file that appears meanwhile is not replaced either.
WrittenFile WriteArticleFile(const QString& directory, const ArticleView& view, bool crlf);
