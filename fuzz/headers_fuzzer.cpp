// Request header composition and response header processing over any bytes: nothing crashes,
// and what the block promises holds. A composed block keeps the caller's lines in front (when
// nothing rewrites them) and always carries the cookies it was given; normalising changes only
// the case of names; a processed response keeps its block whole, yields a status text from
// inside it, and processes events once per line.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/bytes.h"
#include "base/code_page.h"
#include "base/event_hooks.h"
#include "base/text.h"
#include "base/text_array.h"
#include "net/request_headers.h"
#include "net/response_headers.h"
#include "fuzz/fuzz_check.h"

namespace {

bool Contains(const Text& text, const Text& sought, bool ignoreCase) {
  return TextFind(text, sought, 1, ignoreCase) != -1;
}

std::string AsciiLower(std::string_view bytes) {
  std::string lower(bytes);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Header-like input is more interesting than noise: pieces are picked from a small vocabulary
// or taken raw.
Text HeaderishText(FuzzedDataProvider& provider, size_t pieces) {
  static const char* const kPieces[] = {
      "\r\n", ": ", ":", "; ", ";", "-", " ", "Set-Cookie: ", "set-cookie: ", "Location: ",
      "LOCATION: ", "Connection: keep-alive", "Connection", "keep-alive", "Cookie:", "Cookie: ",
      "user-agent: x", "accept: ", "content-type:", "HTTP/1.1 200 OK", "HTTP/2 ", "=deleted",
      "\xD6\xD0", "\xA1\xA1", "\x81", "a=1", "b=2"};
  std::string text;
  for (size_t i = 0; i < pieces && provider.remaining_bytes() > 0; ++i) {
    if (provider.ConsumeBool()) {
      text += kPieces[provider.ConsumeIntegralInRange<size_t>(0, std::size(kPieces) - 1)];
    } else {
      text += provider.ConsumeRandomLengthString(12);
    }
  }
  return Text(text);
}

void FuzzCompose(FuzzedDataProvider& provider) {
  const bool completeHeaders = provider.ConsumeBool();
  const bool normalize = provider.ConsumeBool();
  const int method = provider.ConsumeIntegralInRange<int>(-1, 8);
  const Text cookies = HeaderishText(provider, 4);
  const Text lines = HeaderishText(provider, 24);

  const Text block = ComposeRequestHeaders(lines, cookies, method, completeHeaders, normalize);
  if (!cookies.empty()) CHECK(Contains(block, "Cookie:", /*ignoreCase=*/true));
  // Without a Connection line and without renaming, the caller's lines lead the block as given.
  if (!normalize && !lines.empty() && !Contains(lines, "Connection", /*ignoreCase=*/false)) {
    CHECK(block.view().starts_with(lines.view()));
    CHECK(block.view().substr(lines.view().size()).starts_with("\r\n"));
  }

  // Normalising keeps exactly the lines with a colon and changes nothing but the case of bytes.
  const Text normalized = NormalizeHeaderNames(lines);
  std::string kept;
  for (const Text& line : TextSplit(lines, "\r\n")) {
    if (TextFind(line, ":") == -1) continue;
    kept += line.view();
    kept += "\r\n";
  }
  if (!kept.empty()) kept.resize(kept.size() - 2);
  CHECK(AsciiLower(normalized.view()) == AsciiLower(kept));

  HeaderValue(lines, HeaderishText(provider, 2));
}

void FuzzResponse(FuzzedDataProvider& provider) {
  const bool mergeCookies = provider.ConsumeBool();
  const bool rawUnits = provider.ConsumeBool();
  Text cookies = HeaderishText(provider, 3);
  Text newCookies = HeaderishText(provider, 2);
  Text location = "unchanged";
  Text statusText;
  Text responseHeaders;
  const Text cookiesBefore = cookies;
  const Text newCookiesBefore = newCookies;

  // Either any UTF-16 code units at all (odd lengths and lone surrogates included) or a block
  // made from header-like text.
  const Bytes raw = rawUnits ? Bytes(provider.ConsumeRemainingBytesAsString())
                             : AnsiToUnicode(HeaderishText(provider, 64));
  int events = 0;
  if (std::getenv("FUZZ_SHOW") != nullptr) {
    std::fprintf(stderr, "block [%s]\nraw", UnicodeToAnsi(raw).c_str());
    for (const char byte : raw.view()) {
      std::fprintf(stderr, " %02x", static_cast<unsigned char>(byte));
    }
    std::fprintf(stderr, "\n");
  }
  {
    ScopedProcessEventsHook counter([&] { ++events; });
    ProcessResponseHeaders(raw, cookies, newCookies, location, statusText, responseHeaders,
                           mergeCookies);
  }

  CHECK(responseHeaders == UnicodeToAnsi(raw));
  CHECK(events == TextSplit(responseHeaders, "\r\n").Count());
  // The status text may begin inside a two-byte character (byte 10 of a line without a blank).
  CHECK(responseHeaders.view().find(statusText.view()) != std::string_view::npos);
  CHECK(statusText.view().find("\r\n") == std::string_view::npos);
  if (!Contains(responseHeaders, "Location: ", /*ignoreCase=*/true)) {
    CHECK(location == Text("unchanged"));
  }
  if (mergeCookies && !cookiesBefore.empty()) {
    CHECK(cookies == newCookies);
  } else {
    CHECK(cookies == cookiesBefore);
    // What newCookies held comes first (less a final separator), whatever was appended.
    std::string_view entry = newCookiesBefore.view();
    if (entry.ends_with("; ")) entry.remove_suffix(2);
    CHECK(newCookies.view().starts_with(entry));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  if (provider.ConsumeBool()) {
    FuzzCompose(provider);
  } else {
    FuzzResponse(provider);
  }
  return 0;
}
