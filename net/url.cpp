/*
 * Reads an http or https address the way a browser's address bar does and splits it into a
 * ParsedUrl. ParseUrl strips tabs, line breaks and surrounding blanks, matches the scheme, and
 * cuts the authority at the first "/", "\", "?" or "#". It drops any user information and hands
 * the host and port to ParseHostAndPort. AppendEscaped then writes the path and query into
 * objectName. The caller's ParsedUrl is assigned only once every step has succeeded.
 */
#include "net/url.h"

#include <string_view>

#include "base/code_page.h"

namespace {

// Bytes 0x00 to 0x20, space included, and DEL.
bool IsAsciiSpaceOrControl(unsigned char c) { return c <= 0x20 || c == 0x7F; }

// Only `text` is lower-cased, so `prefix` must already be lower case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Bytes a browser escapes before sending; "%" itself stays so existing escapes survive.
bool NeedsEscape(unsigned char c, bool inQuery) {
  // Each byte of a non-ASCII character is escaped: "é", UTF-8 C3 A9, becomes "%C3%A9". In the
  // query, braces and backquote stay as they are and an apostrophe is escaped; in the path it is
  // the other way round.
  if (IsAsciiSpaceOrControl(c) || c >= 0x80) return true;
  switch (c) {
    case '"': case '<': case '>': return true;
    case '`': case '{': case '}': return !inQuery;
    case '\'': return inQuery;
    default: return false;
  }
}

// Two upper-case hex digits follow the "%": a space, 0x20, gives "%20".
void AppendEscaped(std::string_view part, bool inQuery, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char byte : part) {
    const auto c = static_cast<unsigned char>(byte);
    if (NeedsEscape(c, inQuery)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += byte;
    }
  }
}

// Characters that can't stand in a host name; everything else (non-ASCII included, for
// international names) is left to the transport.
bool IsForbiddenInHost(unsigned char c) {
  if (IsAsciiSpaceOrControl(c)) return true;
  switch (c) {
    case '#': case '/': case ':': case '<': case '>': case '?': case '@': case '[':
    case '\\': case ']': case '^': case '|': case '%': case '"':
      return true;
    default:
      return false;
  }
}

// The five-digit limit keeps the value at or below 99999, so int cannot overflow before the range
// check. "0" and "65536" are refused, and "080" gives 80.
bool ParsePort(std::string_view digits, int& port) {
  if (digits.empty() || digits.size() > 5) return false;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return false;
  port = value;
  return true;
}

// The host and port part of an authority (user information already removed).
bool ParseHostAndPort(std::string_view hostPort, ParsedUrl& parsed) {
  std::string_view portText;
  if (!hostPort.empty() && hostPort.front() == '[') {
    const size_t close = hostPort.find(']');
    // close < 2 refuses "[]". Inside the brackets only hex digits, colons and dots may appear.
    if (close == std::string_view::npos || close < 2) return false;
    for (const char c : hostPort.substr(1, close - 1)) {
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex && c != ':' && c != '.') return false;
    }
    parsed.host = std::string(hostPort.substr(0, close + 1));
    const std::string_view rest = hostPort.substr(close + 1);
    if (!rest.empty()) {
      // After "]" only ":port" may follow.
      if (rest.front() != ':') return false;
      portText = rest.substr(1);
    }
  } else {
    // The first colon splits host from port, so "a:b:c" leaves port text "b:c", which ParsePort
    // refuses.
    const size_t colon = hostPort.find(':');
    const std::string_view host = hostPort.substr(0, colon);
    if (host.empty()) return false;
    for (const char c : host) {
      if (IsForbiddenInHost(static_cast<unsigned char>(c))) return false;
    }
    parsed.host = std::string(host);
    if (colon != std::string_view::npos) portText = hostPort.substr(colon + 1);
  }
  // The default is set first and stays when there is no port text; ParsePort overwrites it only on
  // success.
  parsed.port = parsed.secure ? 443 : 80;
  // "host:" with nothing after the colon means the default port, as in browsers.
  return portText.empty() || ParsePort(portText, parsed.port);
}

}  // namespace

std::string ParsedUrl::TransportUrl() const {
  return (secure ? "https://" : "http://") + host + ":" + std::to_string(port) + objectName;
}

bool ParseUrl(const Text& url, ParsedUrl& parsed) {
  // Browsers drop tabs and line breaks anywhere in a pasted address, and blanks around it.
  std::string address;
  // The address becomes UTF-8 here, so non-ASCII characters reach AppendEscaped as UTF-8 bytes.
  for (const char c : TextToUtf8(url)) {
    if (c != '\t' && c != '\n' && c != '\r') address += c;
  }
  size_t first = 0;
  size_t last = address.size();
  while (first < last && IsAsciiSpaceOrControl(static_cast<unsigned char>(address[first]))) ++first;
  while (last > first && IsAsciiSpaceOrControl(static_cast<unsigned char>(address[last - 1]))) --last;
  std::string_view rest = std::string_view(address).substr(first, last - first);

  ParsedUrl result;
  if (StartsWithIgnoringCase(rest, "https://")) {
    result.secure = true;
    rest.remove_prefix(8);
  } else if (StartsWithIgnoringCase(rest, "http://")) {
    rest.remove_prefix(7);
  } else {
    return false;
  }

  // A backslash ends the authority just as a slash does.
  const size_t authorityEnd = rest.find_first_of("/\\?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  // Taking the last "@" drops a password that itself holds "@": "u:p@ss@host" leaves "host".
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (!ParseHostAndPort(authority, result)) return false;

  // The fragment is cut before the query is found, so "?a#b?c" sends "?a".
  rest = rest.substr(0, rest.find('#'));
  const size_t queryStart = rest.find('?');
  std::string path(rest.substr(0, queryStart));
  // Browsers read a backslash in an http address as a slash.
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.empty()) path = "/";
  AppendEscaped(path, /*inQuery=*/false, result.objectName);
  if (queryStart != std::string_view::npos) {
    // The query is escaped together with its leading "?".
    AppendEscaped(rest.substr(queryStart), /*inQuery=*/true, result.objectName);
  }
  parsed = std::move(result);
  return true;
}
