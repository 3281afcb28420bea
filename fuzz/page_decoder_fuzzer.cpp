// The page decoder over any body bytes and any declared character set names, in a meta tag or
// a Content-Type header: nothing crashes, the charset reported is one the decoder knows, and
// PageCharset names the one DecodePage used whenever decoding could be done; the UTF-8 reading
// chooses the same and gives well-formed UTF-8.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/bytes.h"
#include "base/encoding.h"
#include "base/event_hooks.h"
#include "base/text.h"
#include "net/charset_labels.h"
#include "net/page_decoder.h"
#include "regex/regex_engine.h"
#include "fuzz/fuzz_check.h"

namespace {

// A charset name: a known label (sometimes with case and blanks changed) or any bytes.
std::string CharsetName(FuzzedDataProvider& provider) {
  static const char* const kLabels[] = {
      "utf-8", "UTF-8", "gbk", "GBK", "gb2312", "big5", "shift_jis", "utf-16", "utf-16le",
      "utf-16be", "x-user-defined", "replacement", "iso-2022-kr", "latin1", "euc-kr",
      "iso-2022-jp", "gb18030", "koi8-u", " utf-8 ", "unicode-1-1-utf-8", "x-gbk"};
  if (provider.ConsumeBool()) {
    return kLabels[provider.ConsumeIntegralInRange<size_t>(0, std::size(kLabels) - 1)];
  }
  return provider.ConsumeRandomLengthString(40);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const int shape = provider.ConsumeIntegralInRange<int>(0, 3);
  const std::string label = CharsetName(provider);
  std::string headers = "HTTP/1.1 200 OK\r\n";
  if (shape & 1) headers += "Content-Type: text/html; charset=" + label + "\r\n";
  headers += "\r\n";
  std::string body;
  if (shape & 2) body = "<html><head><meta charset=\"" + label + "\">";
  body += provider.ConsumeRemainingBytesAsString();
  const Bytes bodyBytes{std::string_view(body)};

  const Charset* direct = CharsetForLabel(label);
  if (direct != nullptr) CHECK(CharsetForLabel(direct->name) == direct);

  RegexEngine engine;
  Text charsetUsed;
  int events = 0;
  {
    ScopedProcessEventsHook counter([&] { ++events; });
    DecodePage(bodyBytes, Text(headers), engine, &charsetUsed);
  }
  CHECK(events <= 1);
  const Charset* used = CharsetForLabel(charsetUsed.view());
  CHECK(used != nullptr && used->encoding != Encoding::kReplacement);
  CHECK(PageCharset(bodyBytes, Text(headers)) == charsetUsed);

  // The UTF-8 reading: same choice, well-formed output, the same with the body handed over.
  const DecodedPage page = DecodePageToUtf8(body, headers);
  CHECK(Text(page.charset) == charsetUsed);
  CHECK(ValidUtf8Length(page.utf8) == page.utf8.size());
  const DecodedPage owned = DecodeOwnedPageToUtf8(std::string(body), headers);
  CHECK(owned.utf8 == page.utf8 && owned.charset == page.charset);
  return 0;
}
