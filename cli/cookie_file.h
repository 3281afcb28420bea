#pragma once
// Netscape cookie files, the format curl and browser exporters use: one cookie a line, seven
// fields separated by tabs (domain, include-subdomains TRUE/FALSE, path, secure TRUE/FALSE,
// expiry in Unix seconds with 0 for a session cookie, name, value). Lines starting with "#"
// are comments, except that a "#HttpOnly_" prefix marks an HttpOnly cookie's domain.

#include <string>
#include <string_view>
#include <vector>

struct CookieFileEntry {
  std::string domain;  // without a leading dot
  bool includeSubdomains = false;
  std::string path = "/";
  bool secure = false;
  long long expires = 0;  // Unix seconds; 0: session cookie
  std::string name;
  std::string value;
  bool httpOnly = false;
};

// The cookies of a file's content; lines that are not cookies are skipped.
std::vector<CookieFileEntry> ParseCookieFile(std::string_view content);

// The cookie string ("a=1; b=2") of the entries that go with a request to url at time `now`:
// domain and path match, secure ones only over https, expired ones left out. Malformed
// addresses get none.
std::string CookiesForUrl(const std::vector<CookieFileEntry>& entries, std::string_view url, long long now);

// A whole cookie file, with the format's header line, one entry a line.
std::string FormatCookieFile(const std::vector<CookieFileEntry>& entries);

// Adds lines (cookie-file lines as the request core gives them) to jar: an entry with the same
// domain, path and name is replaced.
void MergeCookieLines(std::vector<CookieFileEntry>& jar, const std::vector<std::string>& lines);
