#pragma once
// What quireon-fetch prints and saves for one address, in UTF-8.

#include <string>

#include "cli/fetch_outcome.h"
#include "cli/page_fetch.h"

// The title on one line (line breaks inside it become blanks), then the article text, lines
// ending in LF (CR LF when crlf), the last one too. The content of the saved .txt files.
std::string FormatArticleText(const PageFetch& page, bool crlf);

// The title as a level-one heading, a blank line, then the article's Markdown. The content of
// the saved .md files.
std::string FormatArticleMarkdown(const PageFetch& page, bool crlf);

// A record of the plain output: the article (text or Markdown) with every form feed in it
// shown as U+240C, then the separator line holding only a form feed.
std::string FormatPlainRecord(std::string article, bool crlf);

// The outcome of one address as it goes into JSON and messages.
struct RecordOutcome {
  FetchReport report;
  std::string file;  // the saved file's path; empty when none was saved
};

// One line of JSON Lines, ending in LF, keys in the documented order: url, final_url, ok,
// http_status, status, charset, title, text, file (only when saved), bytes, complete, error.
std::string FormatJsonRecord(const PageFetch& page, const RecordOutcome& outcome);
