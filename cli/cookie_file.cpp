/*
 * Reads, matches, writes and merges Netscape cookie-file lines. ParseLine is the single line
 * parser: ParseCookieFile runs it over a file's content and MergeCookieLines over the lines a
 * batch's responses give, so both apply the same rules for the domain's dot, the path default and
 * the HttpOnly prefix. CookiesForUrl filters parsed entries by expiry, scheme, domain and path
 * into one Cookie string, and FormatCookieFile writes entries back in the same seven-field form. A
 * CookieJar's entries and its index map are changed only by MergeCookieLines, which keeps each
 * index value equal to its entry's position.
 */
#include "cli/cookie_file.h"

#include <cstdlib>

#include "cli/regular_file.h"
#include "cli/url_parts.h"

namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// Every tab ends a field, so "a\t\tb" gives three fields with an empty middle one, a trailing tab
// gives an empty last field, and a line without tabs gives one field.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// The entry must come in freshly constructed, since httpOnly is only ever set to true here. The CR
// is dropped so files with CRLF line ends parse. The HttpOnly prefix is tested before the comment
// test because it also starts with "#". The domain and name must not be empty; the value may be.
// includeSubdomains comes from the second field alone, not from the dot. An expiry that is not a
// number reads as 0, a session cookie.
bool ParseLine(std::string_view line, CookieFileEntry& entry) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.starts_with(kHttpOnlyPrefix)) {
    entry.httpOnly = true;
    line.remove_prefix(kHttpOnlyPrefix.size());
  } else if (line.empty() || line.front() == '#') {
    return false;
  }
  const std::vector<std::string_view> fields = SplitTabs(line);
  if (fields.size() != 7 || fields[0].empty() || fields[5].empty()) return false;
  std::string_view domain = fields[0];
  if (domain.front() == '.') domain.remove_prefix(1);
  entry.domain = AsciiLowerCopy(domain);
  entry.includeSubdomains = fields[1] == "TRUE";
  entry.path = fields[2].empty() ? "/" : std::string(fields[2]);
  entry.secure = fields[3] == "TRUE";
  entry.expires = std::strtoll(std::string(fields[4]).c_str(), nullptr, 10);
  entry.name = fields[5];
  entry.value = fields[6];
  return true;
}

// A subdomain matches only at a dot boundary: with domain "example.com", host "a.example.com"
// matches but "badexample.com" does not, since the character before the suffix must be '.'.
bool DomainMatches(const CookieFileEntry& entry, std::string_view host) {
  if (host == entry.domain) return true;
  return entry.includeSubdomains && host.size() > entry.domain.size() &&
         host.ends_with(entry.domain) && host[host.size() - entry.domain.size() - 1] == '.';
}

// A prefix match that must end at a segment boundary: "/docs" matches "/docs" and "/docs/a" but
// not "/docsx", and "/docs/" matches "/docs/x". Paths from ParseLine are never empty.
bool PathMatches(std::string_view cookiePath, std::string_view path) {
  if (!path.starts_with(cookiePath)) return false;
  return path.size() == cookiePath.size() || cookiePath.back() == '/' || path[cookiePath.size()] == '/';
}

}  // namespace

std::vector<CookieFileEntry> ParseCookieFile(std::string_view content) {
  std::vector<CookieFileEntry> entries;
  size_t start = 0;
  // A last line without a newline is still parsed; start then passes the end and the loop stops.
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    CookieFileEntry entry;
    if (ParseLine(content.substr(start, end - start), entry)) entries.push_back(std::move(entry));
    start = end + 1;
  }
  return entries;
}

bool ReadCookieFile(const std::string& path, std::vector<CookieFileEntry>& entries, std::string& error) {
  std::string reason;
  const FileDescriptor file = OpenRegularFile(AT_FDCWD, path.c_str(), O_RDONLY, /*followLinks=*/true, reason);
  if (!file.valid()) {
    error = "cannot read " + path + ": " + reason;
    return false;
  }
  std::string content;
  bool tooLarge = false;
  struct stat status {};
  // Measured first so that a large file is refused without reading it; the read is bounded
  // too, should it grow meanwhile.
  if (fstat(file.get(), &status) == 0 && static_cast<unsigned long long>(status.st_size) > kLargestCookieFileBytes) {
    tooLarge = true;
  }
  // When the size check already set tooLarge, the read is skipped; otherwise ReadAtMost sets
  // tooLarge itself if more than the limit arrives, and that flag picks which of the two messages
  // is given.
  if (tooLarge || !ReadAtMost(file.get(), kLargestCookieFileBytes, content, tooLarge, reason)) {
    error = tooLarge ? path + " is too large for a cookie file" : "cannot read " + path + ": " + reason;
    return false;
  }
  entries = ParseCookieFile(content);
  return true;
}

bool CanWriteCookieJar(const std::string& path, std::string& error) {
  struct stat status {};
  // stat follows symbolic links, so a link is judged by its target.
  if (stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return true;  // written when the batch ends
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  const std::string reason = NotRegularReason(status.st_mode);
  if (reason.empty()) return true;
  error = "cannot write " + path + ": " + reason;
  return false;
}

std::string CookiesForUrl(const std::vector<CookieFileEntry>& entries, std::string_view url, long long now) {
  const UrlParts parts = SplitUrl(url);
  std::string cookies;
  if (parts.host.empty()) return cookies;
  for (const CookieFileEntry& entry : entries) {
    // An expiry of 0 never expires; one equal to now already counts as expired.
    if (entry.expires != 0 && entry.expires <= now) continue;
    if (entry.secure && parts.scheme != "https") continue;
    if (!DomainMatches(entry, parts.host) || !PathMatches(entry.path, parts.path)) continue;
    if (!cookies.empty()) cookies += "; ";
    cookies += entry.name + "=" + entry.value;
  }
  return cookies;
}

std::string FormatCookieFile(const std::vector<CookieFileEntry>& entries) {
  std::string file = "# Netscape HTTP Cookie File\n";
  for (const CookieFileEntry& entry : entries) {
    // An entry with includeSubdomains gets the leading dot back, e.g.
    // ".example.com\tTRUE\t/\tFALSE\t0\tsid\tabc", which ParseLine reads back to the same entry.
    if (entry.httpOnly) file += kHttpOnlyPrefix;
    file += (entry.includeSubdomains ? "." : "") + entry.domain + '\t' + (entry.includeSubdomains ? "TRUE" : "FALSE") +
            '\t' + entry.path + '\t' + (entry.secure ? "TRUE" : "FALSE") + '\t' + std::to_string(entry.expires) +
            '\t' + entry.name + '\t' + entry.value + '\n';
  }
  return file;
}

void MergeCookieLines(CookieJar& jar, const std::vector<std::string>& lines) {
  // One key string is reused across lines so its buffer is not allocated anew for each.
  std::string key;
  for (const std::string& line : lines) {
    CookieFileEntry entry;
    if (!ParseLine(line, entry)) continue;
    // Fields never hold a tab (lines are split at tabs), so the key is unambiguous.
    key.assign(entry.domain).append(1, '\t').append(entry.path).append(1, '\t').append(entry.name);
    // The new position is stored before the push_back, so it equals the index the entry then
    // takes; a replaced entry keeps its position, which keeps the order of first setting.
    const auto [found, added] = jar.index_.try_emplace(key, jar.entries_.size());
    if (added) {
      jar.entries_.push_back(std::move(entry));
    } else {
      jar.entries_[found->second] = std::move(entry);
    }
  }
}
