#include "net/page_stream_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "net/page_decoder.h"
#include "tests/net/feed_in_pieces.h"

namespace {

// The text and charset of `body` given in pieces cut at `cuts` (ascending offsets).
DecodedPage DecodeInPieces(std::string_view body, std::string_view headers,
                           const std::vector<size_t>& cuts) {
  DecodedPage page;
  PageStreamDecoder decoder([&](std::string_view utf8) { page.utf8.append(utf8); });
  FeedInPieces(decoder, headers, body, cuts);
  page.charset = decoder.charset();
  return page;
}

std::string Padding(size_t bytes) { return "<!--" + std::string(bytes, '-') + "-->"; }

// Each decoder, with sequences the decoders treat specially (four-byte GB18030, trail bytes in
// the ASCII range, errors in the middle of a sequence, surrogate pairs), the charset coming
// from a meta tag, a byte-order mark or the header block; the body cut in two at every byte,
// the charset decided before and after its head is in.
TEST(PageStreamDecoder, AnyCutGivesTheWholeBodysText) {
  struct Case {
    const char* name;
    std::string body;
    std::string headers;
  };
  const std::string gbkText = "\xD6\xD0\xCE\xC4 \x81\x40\x81\x30\x81\x30 \x81\x30\xFF\x41 a\x81<p>";
  const Case cases[] = {
      {"gbk meta", "<meta charset=gbk>" + gbkText + Padding(1100) + gbkText, ""},
      {"gbk default", gbkText + Padding(1100) + gbkText, ""},
      {"utf-8 header", "\xE4\xB8\xAD\xF0\x9F\x98\x80\xE4\xB8 x\xC3<b>" + Padding(1030) +
                           "\xE4\xB8\xAD\xF0\x9F\x98\x80\xED\xA0\x80",
       "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"},
      {"utf-8 bom", "\xEF\xBB\xBF\xE4\xB8\xAD<p>\xF0\x9F\x98", ""},
      {"big5", "<meta charset=big5>\xA4\xA4\xA4\x40 \x87\x40\xA4<i>" + Padding(1024) + "\xA4\xA4", ""},
      {"shift_jis", "<meta charset=shift_jis>\x82\xA0\x81\x40\xE0<i>\x82" + Padding(1024), ""},
      {"euc-jp", "<meta charset=euc-jp>\xA4\xA2\x8E\xB1\x8F\xB0\xA1\x8F<p>" + Padding(1024), ""},
      {"euc-kr", "<meta charset=euc-kr>\xB0\xA1\x81\x41\xB0<p>" + Padding(1024), ""},
      {"iso-2022-jp", "<meta charset=iso-2022-jp>\x1B$B$\"\x1B(B a \x1B$B$" + Padding(1024), ""},
      {"utf-16le bom", std::string("\xFF\xFE<\0p\0>\0=\xD8\x00\xDF\x3D\xD8z\0", 16) + "x", ""},
      {"windows-1252", "<meta charset=latin1>caf\xE9 \x80\x81", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedPage whole = DecodePageToUtf8(c.body, c.headers);
    for (size_t cut = 0; cut <= c.body.size(); ++cut) {
      const DecodedPage pieces = DecodeInPieces(c.body, c.headers, {cut});
      ASSERT_EQ(pieces.utf8, whole.utf8) << "cut at " << cut;
      ASSERT_EQ(pieces.charset, whole.charset) << "cut at " << cut;
    }
  }
}

// Random pieces, many of them a byte long, as a slow link delivers them.
TEST(PageStreamDecoder, RandomPiecesGiveTheWholeBodysText) {
  std::string body = "<meta charset=gb18030>";
  std::mt19937 random(7);
  for (int i = 0; i < 4000; ++i) body += static_cast<char>(random() % 256);
  const DecodedPage whole = DecodePageToUtf8(body, "");
  for (int round = 0; round < 20; ++round) {
    std::vector<size_t> cuts;
    for (size_t at = random() % 8; at < body.size(); at += 1 + random() % (round + 2)) cuts.push_back(at);
    ASSERT_EQ(DecodeInPieces(body, "", cuts).utf8, whole.utf8) << "round " << round;
  }
}

TEST(PageStreamDecoder, ShortAndEmptyBodies) {
  EXPECT_EQ(DecodeInPieces("", "", {}).utf8, "");
  EXPECT_EQ(DecodeInPieces("", "", {}).charset, "GBK");
  EXPECT_EQ(DecodeInPieces("\xEF\xBB", "", {1}).utf8, DecodePageToUtf8("\xEF\xBB", "").utf8);
}

}  // namespace
