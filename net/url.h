#pragma once
// The address of one web request, split the way the transport needs it. Only http and https are
// accepted. The address is read the way a browser's address bar reads it:
//  - blanks and control characters around it are ignored; the scheme is matched in any case;
//  - a user name and password written before "@" are dropped: they never authenticate;
//  - the fragment ("#...") is never sent;
//  - a query without a path requests "/?query";
//  - non-ASCII characters and blanks in the path and query are percent-encoded as UTF-8,
//    existing "%xx" escapes are kept as they are.

#include <string>

#include "base/text.h"

struct ParsedUrl {
  bool secure = false;      // scheme https
  std::string host;         // UTF-8; an IPv6 literal keeps its brackets
  int port = 0;             // the address's port, else 80 or 443
  std::string objectName;   // path and query, percent-encoded, always starting with "/"

  // "scheme://host:port/object", what the transport is given.
  std::string TransportUrl() const;
};

// False when the address is not http or https, has no host, or has an unusable port or host.
bool ParseUrl(const Text& url, ParsedUrl& parsed);
