// A page given whole and the same bytes given in random pieces, through the streaming decoder
// and the tree builder as the article path feeds them, must give the same charset, title and
// article text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "article/article_fetch.h"
#include "fuzz/fuzz_check.h"
#include "html/html_tree.h"
#include "net/page_decoder.h"
#include "net/page_stream_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  static const char* const kHeaders[] = {
      "", "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n",
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=shift_jis\r\n\r\n",
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-16le\r\n\r\n"};
  // Index 0 gives no header block at all; the others declare UTF-8, Shift_JIS or UTF-16LE.
  const std::string headers = kHeaders[provider.ConsumeIntegralInRange<size_t>(0, 3)];
  std::vector<size_t> pieces;
  const size_t pieceCount = provider.ConsumeIntegralInRange<size_t>(0, 16);
  // Up to 16 cut lengths of 0 to 64 bytes are consumed before the body, so the body is whatever
  // input remains; zero lengths feed empty pieces.
  for (size_t i = 0; i < pieceCount; ++i) pieces.push_back(provider.ConsumeIntegralInRange<size_t>(0, 64));
  const std::string body = provider.ConsumeRemainingBytesAsString();
  // Setting FUZZ_SHOW prints the input when reproducing a case.
  if (std::getenv("FUZZ_SHOW") != nullptr) {
    std::fprintf(stderr, "headers [%s]\nbody [%s]\n", headers.c_str(), body.c_str());
  }

  const DecodedPage whole = DecodePageToUtf8(body, headers);
  const ArticleContent expected = ReadArticleUtf8(whole.utf8);

  HtmlTreeBuilder builder;
  PageStreamDecoder decoder([&](std::string_view utf8) { builder.Feed(utf8); });
  decoder.SetHeaders(headers);
  size_t from = 0;
  for (size_t length : pieces) {
    // Once the cuts reach the body's end the rest are ignored; substr clamps a cut that runs past
    // the end.
    if (from >= body.size()) break;
    decoder.Feed(std::string_view(body).substr(from, length));
    from += length;
  }
  // Whatever the cuts left uncovered goes in as one last piece, so the decoder is given every byte
  // of the body.
  if (from < body.size()) decoder.Feed(std::string_view(body).substr(from));
  decoder.Finish();
  CHECK(decoder.charset() == whole.charset);
  // The tree is finished only after decoder.Finish, so anything Finish passes to the callback is
  // part of it.
  const ArticleContent streamed = ReadArticleTree(builder.Finish());
  CHECK(streamed.title == expected.title);
  CHECK(streamed.hasArticle == expected.hasArticle);
  CHECK(streamed.text == expected.text);
  CHECK(streamed.pageCut == expected.pageCut);
  return 0;
}
