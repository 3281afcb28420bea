#pragma once
// Turns a response body into the page text the rest of the program reads. The character set is
// chosen in this order:
//  1. a `meta` tag in the first 1,024 bytes of the body (read as GBK text, ending before the
//     first NUL byte) matching kCharsetPattern, searched with the engine's default options
//     (case-insensitive, multiline, global). The name "gbk" or "gb2312", exactly in that case,
//     keeps the bytes as they are. Any other name is resolved as a browser resolves it (see
//     charset_labels.h; in a meta tag UTF-16 means UTF-8 and x-user-defined means
//     windows-1252) and the whole body is decoded from it. A name that designates no
//     character set keeps the GBK reading.
//  2. without a declared name: a byte-order mark (UTF-8, UTF-16LE, UTF-16BE);
//  3. then the charset parameter of the last Content-Type line of `responseHeaders`;
//  4. then GBK: the body's bytes taken as they are, ending before the first NUL byte.
// A decoded page has its byte-order mark removed; invalid sequences become U+FFFD and decoding
// goes on. ProcessEvents runs once whenever the engine's search could be run.
//
// Decoding follows the Encoding Standard's decoders (base/encoding.h); invalid sequences give
// one U+FFFD each. DecodePageToUtf8 makes the same choice and decodes the whole body straight
// to UTF-8, a GBK page by the gb18030 decoder (what "keeps the bytes" means in UTF-8). It never
// stops at a NUL byte (NUL stays U+0000, for the HTML tokenizer to deal with) and processes no
// events.

#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/encoding.h"
#include "base/text.h"

class RegexEngine;

// The meta declaration sought in the page head; the first capture group is the name.
inline constexpr const char* kCharsetPattern = "<meta.+?charset=[^\\w]?([-\\w]+)";

// Number of bytes at the start of the page that the meta declaration is sought in.
inline constexpr int kCharsetHeadBytes = 1024;

// The page text of `body`. `charsetUsed`, when given, receives the canonical name of the
// character set the text was read in ("UTF-8", "Big5", "GBK" ...).
Text DecodePage(const Bytes& body, const Text& responseHeaders, RegexEngine& engine,
                Text* charsetUsed = nullptr);

// The canonical name of the character set DecodePage would read `body` in, without decoding it
// and without processing events.
Text PageCharset(const Bytes& body, const Text& responseHeaders);

struct DecodedPage {
  std::string utf8;
  std::string charset;  // the canonical name of the charset the page was read in
};

// The page text of `body` in UTF-8.
DecodedPage DecodePageToUtf8(std::string_view body, std::string_view responseHeaders);

// The canonical name of the charset and the decoder DecodePageToUtf8 reads a body in, chosen
// from its first kCharsetHeadBytes bytes (all of it when shorter) and the header block: the
// rest of the body does not change the choice.
struct PageEncoding {
  const char* charset;
  Encoding encoding;
};
PageEncoding ChoosePageEncoding(std::string_view head, std::string_view responseHeaders);

// DecodePageToUtf8, taking the body over: a well-formed UTF-8 page keeps its buffer (no copy), any
// other leaves `body` empty once decoded, so the raw bytes never outlive the decoding.
DecodedPage DecodeOwnedPageToUtf8(std::string&& body, std::string_view responseHeaders);
