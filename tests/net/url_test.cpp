#include "net/url.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseUrl, ReadsAddressesAsBrowsersDo) {
  struct Case {
    const char* url;
    const char* transportUrl;  // null: refused
  };
  const Case cases[] = {
      {"http://example.com", "http://example.com:80/"},
      {"https://example.com", "https://example.com:443/"},
      {"HtTpS://Example.com:8443/a/b?c=d", "https://Example.com:8443/a/b?c=d"},
      {"http://example.com?q=1", "http://example.com:80/?q=1"},
      {"http://example.com/p#frag", "http://example.com:80/p"},
      {"http://example.com/p?q#frag?x", "http://example.com:80/p?q"},
      {"http://user:secret@example.com/", "http://example.com:80/"},
      {"http://example.com:/", "http://example.com:80/"},
      {"http://[::1]:8080/x", "http://[::1]:8080/x"},
      {"http://example.com/a b\"<>`", "http://example.com:80/a%20b%22%3C%3E%60"},
      {"http://example.com/?a b'", "http://example.com:80/?a%20b%27"},
      {"http://example.com/%41%zz", "http://example.com:80/%41%zz"},  // escapes kept as written
      {"http://example.com/\xD6\xD0", "http://example.com:80/%E4%B8%AD"},  // GBK in, UTF-8 out
      {"http://example.com\\a\\b", "http://example.com:80/a/b"},
      {" \thttp://exa\nmple.com/x \r\n", "http://example.com:80/x"},
      {"ftp://example.com/", nullptr},
      {"example.com", nullptr},
      {"http:/example.com", nullptr},
      {"http://", nullptr},
      {"http://:80/", nullptr},
      {"http://example.com:0/", nullptr},
      {"http://example.com:65536/", nullptr},
      {"http://example.com:8a/", nullptr},
      {"http://exa mple.com/", nullptr},
      {"http://[::1/", nullptr},
      {"http://[::1]x/", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ParsedUrl parsed;
    const bool ok = ParseUrl(Text(c.url), parsed);
    EXPECT_EQ(ok, c.transportUrl != nullptr);
    if (ok && c.transportUrl != nullptr) {
      EXPECT_EQ(parsed.TransportUrl(), c.transportUrl);
    }
  }
}

}  // namespace
