/*
 * Splits an address into scheme, host, port and path with plain string searches and no validation;
 * HostKey and LastPathSegment each split the address again and read one part.
 */
#include "cli/url_parts.h"

#include <charconv>

std::string AsciiLowerCopy(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

UrlParts SplitUrl(std::string_view url) {
  UrlParts parts;
  parts.path = "/";
  const size_t schemeEnd = url.find("://");
  // Without "://" every field keeps its default: empty scheme and host, port 0, path "/".
  if (schemeEnd == std::string_view::npos) return parts;
  parts.scheme = AsciiLowerCopy(url.substr(0, schemeEnd));
  std::string_view rest = url.substr(schemeEnd + 3);
  const size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  // The last "@" ends any user info, so "u@v@h" leaves host "h".
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view host = authority;
  std::string_view port;
  const size_t bracket = authority.rfind(']');
  const size_t colon = authority.rfind(':');
  // A colon separates a port only after any "]", so "[::1]" stays whole while "[::1]:8080" gives
  // port 8080.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  parts.host = AsciiLowerCopy(host);
  parts.port = parts.scheme == "https" ? 443 : 80;
  // from_chars leaves the default on bad digits ("h:x" keeps 80) and stops at the first non-digit
  // ("h:81x" gives 81).
  if (!port.empty()) std::from_chars(port.data(), port.data() + port.size(), parts.port);

  const size_t pathEnd = tail.find_first_of("?#");
  const std::string_view path = tail.substr(0, pathEnd);
  if (!path.empty() && path.front() == '/') parts.path = path;
  return parts;
}

std::string HostKey(std::string_view url) {
  const UrlParts parts = SplitUrl(url);
  return parts.scheme + "://" + parts.host + ":" + std::to_string(parts.port);
}

std::string LastPathSegment(std::string_view url) {
  const std::string path = SplitUrl(url).path;
  std::string segment = path.substr(path.rfind('/') + 1);
  const size_t dot = segment.rfind('.');
  // Requiring dot > 0 keeps a leading-dot name such as ".cfg" whole.
  if (dot != std::string::npos && dot > 0) segment.resize(dot);
  return segment;
}
