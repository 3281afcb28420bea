#pragma once
// The encodings of the WHATWG Encoding Standard and their decoders, which go straight to UTF-8
// (or to Text). Each decoder follows the standard's algorithm to the letter: an invalid or
// cut-short sequence becomes one U+FFFD and decoding goes on where the standard goes on (a byte
// it reads again is read again), so a page reads here as it reads in a browser. NUL bytes
// decode to U+0000 like any other character. A byte-order mark is not looked for: the caller
// chooses the encoding and strips the mark.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"

// In the order of the standard's encoding list.
enum class Encoding : uint8_t {
  kUtf8,
  // The single-byte encodings.
  kIbm866,
  kIso8859_2,
  kIso8859_3,
  kIso8859_4,
  kIso8859_5,
  kIso8859_6,
  kIso8859_7,
  kIso8859_8,
  kIso8859_8I,
  kIso8859_10,
  kIso8859_13,
  kIso8859_14,
  kIso8859_15,
  kIso8859_16,
  kKoi8R,
  kKoi8U,
  kMacintosh,
  kWindows874,
  kWindows1250,
  kWindows1251,
  kWindows1252,
  kWindows1253,
  kWindows1254,
  kWindows1255,
  kWindows1256,
  kWindows1257,
  kWindows1258,
  kXMacCyrillic,
  // The multi-byte ones; GBK decodes exactly as gb18030.
  kGbk,
  kGb18030,
  kBig5,
  kEucJp,
  kIso2022Jp,
  kShiftJis,
  kEucKr,
  kReplacement,  // any input decodes to one U+FFFD; the empty input to nothing
  kUtf16Be,
  kUtf16Le,
  kXUserDefined,
};

// Appends the UTF-8 text of `bytes`, read in `encoding`, to `out`.
void AppendDecodedUtf8(Encoding encoding, std::string_view bytes, std::string& out);

// The UTF-8 text of `bytes` read in `encoding`.
std::string DecodeToUtf8(Encoding encoding, std::string_view bytes);

// The same decoding into Text; it ends before the first U+0000, as a Text holds no zero byte.
Text DecodeToText(Encoding encoding, std::string_view bytes);

// Number of bytes at the start of `bytes` that are well-formed UTF-8; it ends between two
// characters. Equal to bytes.size() when all of it is.
size_t ValidUtf8Length(std::string_view bytes);
