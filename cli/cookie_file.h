#pragma once
// Netscape cookie files, the format curl and browser exporters use: one cookie a line, seven
// fields separated by tabs (domain, include-subdomains TRUE/FALSE, path, secure TRUE/FALSE,
// expiry in Unix seconds with 0 for a session cookie, name, value). Lines starting with "#"
// are comments, except that a "#HttpOnly_" prefix marks an HttpOnly cookie's domain.

#include <string>
#include <string_view>
#include <unordered_map>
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

// The largest cookie file read; a larger one is refused rather than read whole.
inline constexpr size_t kLargestCookieFileBytes = 16 * 1024 * 1024;

// Reads the cookie file at path (a symbolic link to one is followed) into entries, only when it
// is a regular file of at most kLargestCookieFileBytes: a FIFO would block the run and a device
// such as /dev/zero would never end. False with error ("cannot read NAME: reason", "NAME is too
// large for a cookie file") otherwise.
bool ReadCookieFile(const std::string& path, std::vector<CookieFileEntry>& entries, std::string& error);

// Whether a cookie jar may be written at path: absent, or a regular file (through a symbolic
// link too). False with error ("cannot write NAME: reason") otherwise, so that a jar that
// cannot be written is refused before any request.
bool CanWriteCookieJar(const std::string& path, std::string& error);

// The cookie string ("a=1; b=2") of the entries that go with a request to url at time `now`:
// domain and path match, secure ones only over https, expired ones left out. Malformed
// addresses get none.
std::string CookiesForUrl(const std::vector<CookieFileEntry>& entries, std::string_view url, long long now);

// A whole cookie file, with the format's header line, one entry a line.
std::string FormatCookieFile(const std::vector<CookieFileEntry>& entries);

// The cookies the responses of a batch set, in the order they were first set. Entries are
// indexed by domain, path and name, so a merge costs what its lines cost, not what the jar
// holds: a batch of any length stays linear.
class CookieJar {
 public:
  const std::vector<CookieFileEntry>& Entries() const { return entries_; }

 private:
  friend void MergeCookieLines(CookieJar& jar, const std::vector<std::string>& lines);
  std::vector<CookieFileEntry> entries_;
  std::unordered_map<std::string, size_t> index_;  // "domain\tpath\tname" -> position in entries_
};

// Adds lines (cookie-file lines as the request core gives them) to jar: an entry with the same
// domain, path and name is replaced where it stands.
void MergeCookieLines(CookieJar& jar, const std::vector<std::string>& lines);

inline std::string FormatCookieFile(const CookieJar& jar) { return FormatCookieFile(jar.Entries()); }
