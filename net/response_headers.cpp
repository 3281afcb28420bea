#include "net/response_headers.h"

#include <string>
#include <string_view>

#include "base/code_page.h"
#include "base/event_hooks.h"
#include "base/text_array.h"
#include "net/cookies.h"
#include "net/delimited_text.h"

namespace {

const Text kLineEnd("\r\n");
const Text kCookieSeparator("; ");

// Where the status text begins: after the first blank of the status line. For HTTP/1.0 and
// HTTP/1.1 that is byte 10; it also holds for a shorter version such as HTTP/2. A status line
// without a blank falls back to byte 10.
int StatusTextStart(const Text& headers) {
  const int blank = TextFind(headers, " ", 1, /*ignoreCase=*/false);
  const int lineEnd = TextFind(headers, kLineEnd, 1, /*ignoreCase=*/false);
  if (blank != -1 && (lineEnd == -1 || blank < lineEnd)) return blank + 1;
  return 10;
}

Text SetCookieValue(const Text& line) {
  if (TextFind(line, ";", 1, /*ignoreCase=*/false) != -1) {
    return TextBetween(line, "Set-Cookie:", ";");
  }
  return TextReplace(line, "Set-Cookie:", "", /*caseSensitive=*/false);
}

}  // namespace

void ProcessResponseHeaders(const Bytes& rawHeaderBlock, Text& cookies, Text& newCookies,
                            Text& location, Text& statusText, Text& responseHeaders,
                            bool mergeCookies) {
  // Worked on as a local copy: event handlers run during the loop below and may change the
  // caller's variables.
  const Text headers = UnicodeToAnsi(rawHeaderBlock);
  responseHeaders = headers;

  const int statusStart = StatusTextStart(headers);
  // The line end is sought byte by byte: the fallback start may lie inside a two-byte
  // character, and a scan by characters from there could pair a lead byte with the CR and run
  // on into the next line. A CR is never the second byte of a character, so nothing else changes.
  const size_t lineEnd = headers.view().find(kLineEnd.view(), static_cast<size_t>(statusStart - 1));
  const int statusEnd = lineEnd == std::string_view::npos ? -1 : static_cast<int>(lineEnd) + 1;
  statusText = TextMid(headers, statusStart, statusEnd - statusStart);

  // Collected in one buffer and stored once: appending to a Text line by line would copy the
  // whole string for every Set-Cookie line.
  std::string collected(newCookies.view());
  bool appended = false;
  for (const Text& line : TextSplit(headers, kLineEnd)) {
    if (TextEquals(TextLeftOf(line, ": "), "Set-Cookie")) {
      if (!appended && !collected.empty()) {
        // Keep the entry value and the first new cookie apart ("z=9" + "a=1" is not "z=9a=1").
        if (collected.back() == ';') {
          collected += ' ';
        } else if (!collected.ends_with(kCookieSeparator.view())) {
          collected += kCookieSeparator.view();
        }
      }
      collected += TextTrim(SetCookieValue(line)).view();
      collected += kCookieSeparator.view();
      appended = true;
    }
    if (TextCompare(TextLeft(line, 10), "Location: ", /*caseSensitive=*/false) == 0) {
      location = TextMid(line, 11, TextLength(line) - 10);
    }
    ProcessEvents();
  }
  if (collected.ends_with(kCookieSeparator.view())) collected.resize(collected.size() - 2);
  newCookies = Text(std::move(collected));

  if (mergeCookies && !TextEquals(cookies, Text())) newCookies = CookieMerge(cookies, newCookies);
}
