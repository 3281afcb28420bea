#pragma once
// PageStreamDecoder: DecodePageToUtf8 (page_decoder.h) for a body that arrives in pieces. The
// charset is chosen by the same rules as soon as the first kCharsetHeadBytes bytes are in (or
// at the end, for a shorter body), and the text is handed on in UTF-8 as it is decoded, so a
// parser can read the page while the rest is still on its way. Pieces may end anywhere, inside
// a character too: the text handed on, taken together, is exactly DecodePageToUtf8's for the
// whole body.
//
// How pieces are cut for the decoders: in the ASCII-based encodings a byte below 0x40 other
// than a digit ends every sequence a decoder may be in the middle of (none of them takes such
// a byte as a trailing byte, and after an error it is read as itself), so each piece is decoded
// up to the last such byte and the rest waits for the next piece; UTF-16 is cut between code
// units and never after a leading surrogate; a stateful ISO-2022-JP page is decoded whole at
// the end.

#include <functional>
#include <string>
#include <string_view>

#include "base/encoding.h"

class PageStreamDecoder {
 public:
  // `sink` gets the UTF-8 text, piece by piece, in order.
  explicit PageStreamDecoder(std::function<void(std::string_view utf8)> sink);

  // The header block of the response the body belongs to (its Content-Type may name the
  // charset); before the first Feed.
  void SetHeaders(std::string_view responseHeaders) { headers_.assign(responseHeaders); }
  // The next bytes of the body.
  void Feed(std::string_view bytes);
  // The body is over: the bytes still held are decoded (an unfinished sequence gives U+FFFD).
  void Finish();
  // Starts over for another body.
  void Reset();

  // The canonical name of the charset the page is read in; empty until it is chosen.
  const std::string& charset() const { return charset_; }

 private:
  void Choose();
  void DecodeAvailable(bool last);

  std::function<void(std::string_view)> sink_;
  std::string headers_;
  std::string charset_;
  Encoding encoding_ = Encoding::kUtf8;
  bool chosen_ = false;
  bool bomChecked_ = false;
  std::string pending_;  // bytes not decoded yet
  size_t checked_ = 0;   // how many of them are known to hold no byte that ends a sequence
  std::string decoded_;  // reused output buffer
};
