/*
 * Converts between the request core's values and libcurl's: it picks the proxy entry for one
 * scheme, turns the Text header block into a libcurl header list, and turns raw response header
 * bytes into UTF-16LE for the header reader. The three functions share no state, and each works on
 * its own std::string copy of its input.
 */
#include "net/transport_options.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/code_page.h"

// Entries are split at ";", blank or tab, and empty ones are skipped. The first entry whose name
// before "=" matches the scheme in any case wins: "http=a:1;HTTPS=b:2" with secure gives "b:2".
// The first unlabelled entry is the fallback.
std::string SelectProxy(const Text& proxy, bool secure) {
  const std::string setting = TextToUtf8(proxy);
  std::string unlabelled;
  size_t start = 0;
  while (start < setting.size()) {
    size_t end = setting.find_first_of("; \t", start);
    if (end == std::string::npos) end = setting.size();
    const std::string_view entry = std::string_view(setting).substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    const size_t equals = entry.find('=');
    const size_t slash = entry.find('/');
    if (equals == std::string_view::npos || (slash != std::string_view::npos && slash < equals)) {
      if (unlabelled.empty()) unlabelled = std::string(entry);
      continue;
    }
    std::string scheme(entry.substr(0, equals));
    for (char& c : scheme) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (scheme == (secure ? "https" : "http")) return std::string(entry.substr(equals + 1));
  }
  return unlabelled;
}

namespace {

// A line names the header when its first name.size() bytes equal `name` ignoring ASCII case and
// the next byte is ":" or ";", the latter being the empty-value form. "Accept-Encoding: x" does
// not count as "Accept" because "-" follows.
bool HasHeader(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    if (line.size() <= name.size() || (line[name.size()] != ':' && line[name.size()] != ';')) {
      continue;
    }
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      char c = line[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      char n = name[i];
      if (n >= 'A' && n <= 'Z') n = static_cast<char>(n - 'A' + 'a');
      same = c == n;
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

bool BuildHeaderList(const Text& block, bool sendsBody, CurlHeaderList& list) {
  std::vector<std::string> lines;
  const std::string utf8 = TextToUtf8(block);
  size_t start = 0;
  // "<=" lets a block without a final CR LF still yield its last line. A final CR LF yields one
  // empty line, which is then skipped.
  while (start <= utf8.size()) {
    size_t end = utf8.find("\r\n", start);
    if (end == std::string::npos) end = utf8.size();
    std::string line = utf8.substr(start, end - start);
    start = end + 2;
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const size_t colon = line.find(':');
    // Splitting happens only at CR LF, so any CR or LF still in a line is a lone one.
    if (colon == 0 || colon == std::string::npos ||
        line.find_first_of("\r\n") != std::string::npos) {
      return false;
    }
    // "X-A:" and "X-A:  " both become "X-A;".
    if (line.find_first_not_of(" \t", colon + 1) == std::string::npos) {
      line.resize(colon);
      line += ';';
    }
    lines.push_back(std::move(line));
  }
  std::vector<std::string> suppressed;
  // A name the block lacks is appended as a bare "Name:", which libcurl reads as dropping its own
  // header of that name. These entries come after the caller's lines.
  for (const char* name : {"Accept", "Accept-Encoding", "Expect"}) {
    if (!HasHeader(lines, name)) suppressed.push_back(std::string(name) + ":");
  }
  if (sendsBody && !HasHeader(lines, "Content-Type")) suppressed.push_back("Content-Type:");
  for (const std::string& line : lines) {
    if (!CurlListAppend(list, line.c_str())) return false;
  }
  for (const std::string& line : suppressed) {
    if (!CurlListAppend(list, line.c_str())) return false;
  }
  return true;
}

namespace {

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    int follow = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF)
      follow = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      follow = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      follow = 3;
    else
      return false;
    // The last continuation byte is at i + follow and must lie inside the buffer; a sequence cut
    // off at the end makes the block count as non-UTF-8.
    if (i + follow >= bytes.size()) return false;
    for (int k = 1; k <= follow; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += follow + 1;
  }
  return true;
}

}  // namespace

// NUL bytes are removed before the check. Pure ASCII is valid UTF-8 and takes the UTF-8 path; any
// other bytes stay as they are and AnsiToUnicode reads them in the ANSI code page.
Bytes HeaderBlockAsUnicode(std::string raw) {
  std::erase(raw, '\0');
  const Text text = IsValidUtf8(raw) ? Utf8ToText(raw) : Text(std::move(raw));
  return AnsiToUnicode(text);
}
