#pragma once
// The parts of an http or https address the command needs for itself (per-host limits, cookie
// matching, file names), read leniently: the request core does the real parsing.

#include <string>
#include <string_view>

struct UrlParts {
  std::string scheme;  // lower case; empty when the address has no "scheme://"
  std::string host;    // lower case, without user info and port; empty when there is none
  int port = 0;        // the given port, or the scheme's default (80, 443)
  std::string path;    // from the first "/" up to "?" or "#"; "/" when none
};

UrlParts SplitUrl(std::string_view url);

// "scheme://host:port", the key that groups requests to one server.
std::string HostKey(std::string_view url);

// The last segment of the path without its extension ("/a/b/123.html" gives "123"), percent
// escapes left as they are; empty when the path ends in "/".
std::string LastPathSegment(std::string_view url);

std::string AsciiLowerCopy(std::string_view text);
