#pragma once
// What quireon-fetch prints and saves for one address, in UTF-8.

#include <string>
#include <string_view>

#include "cli/fetch_outcome.h"
#include "cli/page_fetch.h"

// The title on one line (line breaks inside it become blanks), then the article text, lines
// ending in LF (CR LF when crlf), the last one too. The content of the saved .txt files.
std::string FormatArticleText(const PageFetch& page, bool crlf);

// The title as a level-one heading, a blank line, then the article's Markdown. The content of
// the saved .md files. With frontMatter, YAML front matter comes first: title, url (the final
// address when redirected) and the page's metadata keys it has, each value a double-quoted
// scalar with every character YAML would read otherwise escaped.
std::string FormatArticleMarkdown(const PageFetch& page, bool crlf, bool frontMatter = false);

// value as a YAML double-quoted scalar: quote, backslash, line breaks, tab and every other
// control character (C0, DEL, C1, U+2028, U+2029, U+FEFF) escaped; bytes that are not UTF-8
// become U+FFFD.
std::string YamlQuoted(std::string_view value);

// A record of the plain output: the article (text or Markdown) with every form feed in it
// shown as U+240C, then the separator line holding only a form feed.
std::string FormatPlainRecord(std::string article, bool crlf);

// The outcome of one address as it goes into JSON and messages.
struct RecordOutcome {
  FetchReport report;
  std::string file;  // the saved file's path; empty when none was saved
};

// One line of JSON Lines, ending in LF, keys in the documented order: url, final_url, ok,
// http_status, status, charset, title, text, meta (an object of lang, description, keywords,
// author, published, canonical, site_name, each only when the page gives it), file (only when
// saved), bytes, complete, error.
std::string FormatJsonRecord(const PageFetch& page, const RecordOutcome& outcome);
