/*
 * Decodes bytes to UTF-8 by feeding a Decoder one byte at a time from a Stream until its handler
 * reports finished. A single Decoder holds the state of every encoding, and Handle chooses the
 * handler by its encoding field; a handler that rejects a byte can push bytes back into the
 * Stream, where they are read before the remaining input. DecodeToUtf8 creates both objects for
 * one call and appends each Result's code points as UTF-8, so no state outlives a call.
 */
#pragma once
// The Encoding Standard's decoders written plainly, step by step as the standard states them:
// a stream of bytes that can have bytes put back in front, and one handler per encoding that
// takes one byte (or the end of the stream) and returns continue, finished, an error or code
// points. Slow and simple on purpose: the fuzz target holds the fast decoders to it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/encoding.h"
#include "base/encoding_indexes.h"

namespace reference {

// The end marker is -1 so it cannot clash with a byte, which Read returns as 0 to 255.
constexpr int kEnd = -1;

class Stream {
 public:
  explicit Stream(std::string_view bytes) : bytes_(bytes) {}
  // Bytes put back come out before the rest of the input; once both are used up every call returns
  // kEnd.
  int Read() {
    if (!prepended_.empty()) {
      const int b = prepended_.back();
      prepended_.pop_back();
      return b;
    }
    if (position_ == bytes_.size()) return kEnd;
    return static_cast<unsigned char>(bytes_[position_++]);
  }
  // Puts the bytes back so that the first of them is read next.
  void Prepend(std::initializer_list<int> bytes) {
    // Pushing in reverse leaves the first byte at the back: Prepend({a, b}) makes Read return a,
    // then b.
    for (auto it = std::rbegin(bytes); it != std::rend(bytes); ++it) prepended_.push_back(*it);
  }

 private:
  std::string_view bytes_;
  size_t position_ = 0;
  std::vector<int> prepended_;  // read from the back
};

// second is nonzero only when a handler gives two code points at once.
struct Result {
  enum Kind { kContinue, kFinished, kError, kCodePoints } kind;
  char32_t first = 0, second = 0;
};
inline Result Continue() { return {Result::kContinue}; }
inline Result Finished() { return {Result::kFinished}; }
inline Result Error() { return {Result::kError}; }
inline Result CodePoint(char32_t c, char32_t d = 0) { return {Result::kCodePoints, c, d}; }

inline bool In(int b, int low, int high) { return b >= low && b <= high; }
inline bool Ascii(int b) { return In(b, 0x00, 0x7F); }

template <typename T, size_t N>
char32_t IndexCodePoint(const T (&table)[N], long pointer) {
  // A negative pointer stands for no valid pointer and gives 0, which every caller treats as an
  // error.
  return pointer >= 0 ? encoding_index::At(table, static_cast<size_t>(pointer)) : 0;
}

inline char32_t Gb18030RangesCodePoint(long pointer) {
  // Pointers in the excluded gap or past the last range give 0, an error to the caller; 7457 is
  // answered directly rather than through the ranges.
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  if (pointer == 7457) return 0xE7C7;
  long offset = 0;
  char32_t codePoint = 0;
  // Takes the last range whose starting pointer is at most the given one, stopping at the first
  // larger, then adds the distance from that start to its code point.
  for (const auto& range : encoding_index::kGb18030Ranges) {
    if (range.pointer > pointer) break;
    offset = range.pointer;
    codePoint = range.codePoint;
  }
  return codePoint + static_cast<char32_t>(pointer - offset);
}

// Each decoder's state and handler.
struct Decoder {
  explicit Decoder(Encoding encoding) : encoding(encoding) {}
  Encoding encoding;
  // Every handler's state lives in this one struct; each encoding's handler reads and writes only
  // its own fields, the rest keeping their start values.
  int lead = 0, first = 0, second = 0, third = 0;
  // -1 means nothing pending, since 0 is a real byte value.
  int leadByte = -1, leadSurrogate = -1;
  bool seen = false, jis0212 = false, outputFlag = false;
  // ISO-2022-JP's state; outputState is where decoding returns after a failed escape.
  enum { kAscii, kRoman, kKatakana, kLeadByte, kTrailByte, kEscapeStart, kEscape } state = kAscii,
                                                                                  outputState = kAscii;
  // UTF-8: continuation bytes still needed and already seen, and the range the next one must fall
  // in.
  int needed = 0, seenBytes = 0, lower = 0x80, upper = 0xBF;
  char32_t codePoint = 0;

  Result Handle(Stream& stream, int b);
};

inline Result Utf8(Decoder& d, Stream& stream, int b) {
  // Input that ends inside a sequence gives one error for the whole sequence.
  if (b == kEnd && d.needed != 0) {
    d.needed = 0;
    return Error();
  }
  if (b == kEnd) return Finished();
  if (d.needed == 0) {
    if (In(b, 0x00, 0x7F)) return CodePoint(static_cast<char32_t>(b));
    if (In(b, 0xC2, 0xDF)) {
      d.needed = 1;
      // The lead byte's low bits start the code point; each continuation byte adds six more.
      d.codePoint = b & 0x1F;
    } else if (In(b, 0xE0, 0xEF)) {
      // Narrowed second-byte ranges reject overlong forms (after E0 and F0), surrogates (after ED)
      // and values above U+10FFFF (after F4).
      if (b == 0xE0) d.lower = 0xA0;
      if (b == 0xED) d.upper = 0x9F;
      d.needed = 2;
      d.codePoint = b & 0xF;
    } else if (In(b, 0xF0, 0xF4)) {
      if (b == 0xF0) d.lower = 0x90;
      if (b == 0xF4) d.upper = 0x8F;
      d.needed = 3;
      d.codePoint = b & 0x7;
    } else {
      return Error();
    }
    return Continue();
  }
  // A byte outside the range ends the sequence with one error and is put back to be read as a
  // fresh byte: C3 41 gives U+FFFD, then "A".
  if (!In(b, d.lower, d.upper)) {
    d.codePoint = 0;
    d.needed = d.seenBytes = 0;
    d.lower = 0x80;
    d.upper = 0xBF;
    stream.Prepend({b});
    return Error();
  }
  d.lower = 0x80;
  d.upper = 0xBF;
  // For C3 A9 the lead leaves 0x03, then (0x03 << 6) | 0x29 gives U+00E9.
  d.codePoint = (d.codePoint << 6) | (b & 0x3F);
  if (++d.seenBytes != d.needed) return Continue();
  const char32_t c = d.codePoint;
  d.codePoint = 0;
  d.needed = d.seenBytes = 0;
  return CodePoint(c);
}

inline Result Gb18030(Decoder& d, Stream& stream, int b) {
  // With no bytes pending the end finishes; with any pending it gives one error and clears them.
  if (b == kEnd && d.first == 0 && d.second == 0 && d.third == 0) return Finished();
  if (b == kEnd) {
    d.first = d.second = d.third = 0;
    return Error();
  }
  // A third byte is held, so this is the fourth of a four-byte sequence and must be 0x30 to 0x39.
  if (d.third != 0) {
    if (!In(b, 0x30, 0x39)) {
      // Only the first byte is dropped with the error; the other three are read again.
      stream.Prepend({d.second, d.third, b});
      d.first = d.second = d.third = 0;
      return Error();
    }
    // Bytes 81 30 81 30 give pointer 0 and 81 30 81 31 give 1; the last byte varies fastest.
    const char32_t c = Gb18030RangesCodePoint(
        (((d.first - 0x81L) * 10 + d.second - 0x30) * 126 + d.third - 0x81) * 10 + b - 0x30);
    d.first = d.second = d.third = 0;
    return c == 0 ? Error() : CodePoint(c);
  }
  if (d.second != 0) {
    if (In(b, 0x81, 0xFE)) {
      d.third = b;
      return Continue();
    }
    // A digit second byte not followed by 0x81 to 0xFE: both bytes go back and only the lead is
    // dropped.
    stream.Prepend({d.second, b});
    d.first = d.second = 0;
    return Error();
  }
  if (d.first != 0) {
    if (In(b, 0x30, 0x39)) {
      d.second = b;
      return Continue();
    }
    const int lead = d.first;
    d.first = 0;
    long pointer = -1;
    // The offsets skip 0x7F: trail 0x40 is column 0, 0x7E is 62 and 0x80 is 63, giving 190 columns
    // per lead.
    const int offset = b < 0x7F ? 0x40 : 0x41;
    if (In(b, 0x40, 0x7E) || In(b, 0x80, 0xFE)) pointer = (lead - 0x81L) * 190 + (b - offset);
    const char32_t c = IndexCodePoint(encoding_index::kGb18030, pointer);
    if (c != 0) return CodePoint(c);
    // An ASCII trail is put back so it still comes out as itself after the error.
    if (Ascii(b)) stream.Prepend({b});
    return Error();
  }
  if (Ascii(b)) return CodePoint(static_cast<char32_t>(b));
  if (b == 0x80) return CodePoint(0x20AC);
  if (In(b, 0x81, 0xFE)) {
    d.first = b;
    return Continue();
  }
  return Error();
}

inline Result Big5(Decoder& d, Stream& stream, int b) {
  if (b == kEnd && d.lead != 0) {
    d.lead = 0;
    return Error();
  }
  if (b == kEnd) return Finished();
  if (d.lead != 0) {
    const int lead = d.lead;
    d.lead = 0;
    long pointer = -1;
    // The offsets make trails 0x40..0x7E columns 0..62 and 0xA1..0xFE columns 63..156, 157 per
    // lead.
    const int offset = b < 0x7F ? 0x40 : 0x62;
    if (In(b, 0x40, 0x7E) || In(b, 0xA1, 0xFE)) pointer = (lead - 0x81L) * 157 + (b - offset);
    // These four pointers decode to a letter and a combining mark, the only two-code-point results
    // here.
    if (pointer == 1133) return CodePoint(0x00CA, 0x0304);
    if (pointer == 1135) return CodePoint(0x00CA, 0x030C);
    if (pointer == 1164) return CodePoint(0x00EA, 0x0304);
    if (pointer == 1166) return CodePoint(0x00EA, 0x030C);
    const char32_t c = IndexCodePoint(encoding_index::kBig5, pointer);
    if (c != 0) return CodePoint(c);
    if (Ascii(b)) stream.Prepend({b});
    return Error();
  }
  if (Ascii(b)) return CodePoint(static_cast<char32_t>(b));
  if (In(b, 0x81, 0xFE)) {
    d.lead = b;
    return Continue();
  }
  return Error();
}

inline Result EucJp(Decoder& d, Stream& stream, int b) {
  if (b == kEnd && d.lead != 0) {
    d.lead = 0;
    return Error();
  }
  if (b == kEnd) return Finished();
  // 0x8E followed by A1..DF maps onto the consecutive range starting at U+FF61.
  if (d.lead == 0x8E && In(b, 0xA1, 0xDF)) {
    d.lead = 0;
    return CodePoint(0xFF61 - 0xA1 + static_cast<char32_t>(b));
  }
  // After 0x8F the next byte becomes the lead, and the flag sends the following pair's lookup to
  // kJis0212 instead of kJis0208.
  if (d.lead == 0x8F && In(b, 0xA1, 0xFE)) {
    d.jis0212 = true;
    d.lead = b;
    return Continue();
  }
  if (d.lead != 0) {
    const int lead = d.lead;
    d.lead = 0;
    char32_t c = 0;
    if (In(lead, 0xA1, 0xFE) && In(b, 0xA1, 0xFE)) {
      const long pointer = (lead - 0xA1L) * 94 + b - 0xA1;
      c = d.jis0212 ? IndexCodePoint(encoding_index::kJis0212, pointer)
                    : IndexCodePoint(encoding_index::kJis0208, pointer);
    }
    // The flag is cleared whether or not the lookup succeeds.
    d.jis0212 = false;
    if (c != 0) return CodePoint(c);
    if (Ascii(b)) stream.Prepend({b});
    return Error();
  }
  if (Ascii(b)) return CodePoint(static_cast<char32_t>(b));
  if (b == 0x8E || b == 0x8F || In(b, 0xA1, 0xFE)) {
    d.lead = b;
    return Continue();
  }
  return Error();
}

inline Result Iso2022Jp(Decoder& d, Stream& stream, int b) {
  // outputFlag is set by a completed escape and cleared by anything else, so two escapes with
  // nothing between them give an error.
  switch (d.state) {
    case Decoder::kAscii:
      if (b == 0x1B) {
        d.state = Decoder::kEscapeStart;
        return Continue();
      }
      // 0x0E and 0x0F are errors though they are ASCII; kEnd fails this test, being negative, and
      // finishes below.
      if (In(b, 0x00, 0x7F) && b != 0x0E && b != 0x0F) {
        d.outputFlag = false;
        return CodePoint(static_cast<char32_t>(b));
      }
      if (b == kEnd) return Finished();
      d.outputFlag = false;
      return Error();
    case Decoder::kRoman:
      if (b == 0x1B) {
        d.state = Decoder::kEscapeStart;
        return Continue();
      }
      if (b == 0x5C) {
        d.outputFlag = false;
        return CodePoint(0x00A5);
      }
      if (b == 0x7E) {
        d.outputFlag = false;
        return CodePoint(0x203E);
      }
      if (In(b, 0x00, 0x7F) && b != 0x0E && b != 0x0F) {
        d.outputFlag = false;
        return CodePoint(static_cast<char32_t>(b));
      }
      if (b == kEnd) return Finished();
      d.outputFlag = false;
      return Error();
    case Decoder::kKatakana:
      if (b == 0x1B) {
        d.state = Decoder::kEscapeStart;
        return Continue();
      }
      if (In(b, 0x21, 0x5F)) {
        d.outputFlag = false;
        return CodePoint(0xFF61 - 0x21 + static_cast<char32_t>(b));
      }
      if (b == kEnd) return Finished();
      d.outputFlag = false;
      return Error();
    case Decoder::kLeadByte:
      if (b == 0x1B) {
        d.state = Decoder::kEscapeStart;
        return Continue();
      }
      if (In(b, 0x21, 0x7E)) {
        d.outputFlag = false;
        d.lead = b;
        d.state = Decoder::kTrailByte;
        return Continue();
      }
      if (b == kEnd) return Finished();
      d.outputFlag = false;
      return Error();
    case Decoder::kTrailByte:
      if (b == 0x1B) {
        // An escape inside a two-byte character is an error, but the escape itself still begins.
        d.state = Decoder::kEscapeStart;
        return Error();
      }
      if (In(b, 0x21, 0x7E)) {
        d.state = Decoder::kLeadByte;
        const char32_t c =
            IndexCodePoint(encoding_index::kJis0208, (d.lead - 0x21L) * 94 + b - 0x21);
        return c == 0 ? Error() : CodePoint(c);
      }
      if (b == kEnd) {
        d.state = Decoder::kLeadByte;
        // kEnd is put back so the next call sees the end again in lead-byte state and finishes.
        stream.Prepend({b});
        return Error();
      }
      d.state = Decoder::kLeadByte;
      return Error();
    case Decoder::kEscapeStart:
      if (b == 0x24 || b == 0x28) {
        d.lead = b;
        d.state = Decoder::kEscape;
        return Continue();
      }
      // Not an escape: the byte is put back and decoding resumes in the state before the 0x1B,
      // which is dropped with one error.
      stream.Prepend({b});
      d.outputFlag = false;
      d.state = d.outputState;
      return Error();
    case Decoder::kEscape: {
      const int lead = d.lead;
      d.lead = 0;
      int next = -1;
      if (lead == 0x28 && b == 0x42) next = Decoder::kAscii;
      if (lead == 0x28 && b == 0x4A) next = Decoder::kRoman;
      if (lead == 0x28 && b == 0x49) next = Decoder::kKatakana;
      if (lead == 0x24 && (b == 0x40 || b == 0x42)) next = Decoder::kLeadByte;
      if (next >= 0) {
        // state and outputState change together so a later failed escape returns to this state.
        d.state = d.outputState = static_cast<decltype(d.state)>(next);
        const bool output = d.outputFlag;
        d.outputFlag = true;
        return output ? Error() : Continue();
      }
      // An unknown escape puts back both bytes after 0x1B, to be decoded in the earlier state.
      stream.Prepend({lead, b});
      d.outputFlag = false;
      d.state = d.outputState;
      return Error();
    }
  }
  return Error();
}

inline Result ShiftJis(Decoder& d, Stream& stream, int b) {
  if (b == kEnd && d.lead != 0) {
    d.lead = 0;
    return Error();
  }
  if (b == kEnd) return Finished();
  if (d.lead != 0) {
    const int lead = d.lead;
    d.lead = 0;
    long pointer = -1;
    const int offset = b < 0x7F ? 0x40 : 0x41;
    // Leads 0x81..0x9F and 0xE0..0xFC are numbered 0..30 and 31..59, with 188 trails each.
    const int leadOffset = lead < 0xA0 ? 0x81 : 0xC1;
    if (In(b, 0x40, 0x7E) || In(b, 0x80, 0xFC)) pointer = (lead - leadOffset) * 188L + b - offset;
    // Pointers 8836..10715 map straight to U+E000 onward: 8836 gives U+E000 and 10715 gives
    // U+E757.
    if (In(pointer, 8836, 10715)) return CodePoint(static_cast<char32_t>(0xE000 - 8836 + pointer));
    const char32_t c = IndexCodePoint(encoding_index::kJis0208, pointer);
    if (c != 0) return CodePoint(c);
    if (Ascii(b)) stream.Prepend({b});
    return Error();
  }
  if (Ascii(b) || b == 0x80) return CodePoint(static_cast<char32_t>(b));
  if (In(b, 0xA1, 0xDF)) return CodePoint(0xFF61 - 0xA1 + static_cast<char32_t>(b));
  if (In(b, 0x81, 0x9F) || In(b, 0xE0, 0xFC)) {
    d.lead = b;
    return Continue();
  }
  return Error();
}

inline Result EucKr(Decoder& d, Stream& stream, int b) {
  if (b == kEnd && d.lead != 0) {
    d.lead = 0;
    return Error();
  }
  if (b == kEnd) return Finished();
  if (d.lead != 0) {
    const int lead = d.lead;
    d.lead = 0;
    long pointer = -1;
    // Trails 0x41..0xFE give 190 columns per lead; any other trail leaves the pointer at -1, an
    // error.
    if (In(b, 0x41, 0xFE)) pointer = (lead - 0x81L) * 190 + (b - 0x41);
    const char32_t c = IndexCodePoint(encoding_index::kEucKr, pointer);
    if (c != 0) return CodePoint(c);
    if (Ascii(b)) stream.Prepend({b});
    return Error();
  }
  if (Ascii(b)) return CodePoint(static_cast<char32_t>(b));
  if (In(b, 0x81, 0xFE)) {
    d.lead = b;
    return Continue();
  }
  return Error();
}

inline Result Utf16(Decoder& d, Stream& stream, int b, bool bigEndian) {
  if (b == kEnd && (d.leadByte >= 0 || d.leadSurrogate >= 0)) {
    d.leadByte = d.leadSurrogate = -1;
    return Error();
  }
  if (b == kEnd) return Finished();
  // The first byte of each pair is held until the second arrives.
  if (d.leadByte < 0) {
    d.leadByte = b;
    return Continue();
  }
  // Little-endian 41 00 and big-endian 00 41 both give unit 0x0041.
  const int unit = bigEndian ? (d.leadByte << 8) + b : (b << 8) + d.leadByte;
  d.leadByte = -1;
  if (d.leadSurrogate >= 0) {
    const int leadSurrogate = d.leadSurrogate;
    d.leadSurrogate = -1;
    if (In(unit, 0xDC00, 0xDFFF)) {
      // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      return CodePoint(static_cast<char32_t>(0x10000 + ((leadSurrogate - 0xD800) << 10) +
                                             (unit - 0xDC00)));
    }
    // A lead surrogate not followed by a trail is one error; the new unit's bytes go back in their
    // stream order to be decoded afresh.
    const int byte1 = unit >> 8, byte2 = unit & 0xFF;
    if (bigEndian) {
      stream.Prepend({byte1, byte2});
    } else {
      stream.Prepend({byte2, byte1});
    }
    return Error();
  }
  if (In(unit, 0xD800, 0xDBFF)) {
    d.leadSurrogate = unit;
    return Continue();
  }
  // A trail surrogate with no lead before it is an error.
  if (In(unit, 0xDC00, 0xDFFF)) return Error();
  return CodePoint(static_cast<char32_t>(unit));
}

inline Result Decoder::Handle(Stream& stream, int b) {
  // Encodings from kIbm866 to kXMacCyrillic are all handled here as single-byte.
  const int index = static_cast<int>(encoding);
  if (index >= static_cast<int>(Encoding::kIbm866) &&
      index <= static_cast<int>(Encoding::kXMacCyrillic)) {
    if (b == kEnd) return Finished();
    if (Ascii(b)) return CodePoint(static_cast<char32_t>(b));
    // The row is index − 1 in enum order and the column b − 0x80; 0 marks an unmapped byte.
    const char32_t c = encoding_index::kSingleByte[index - 1][b - 0x80];
    return c == 0 ? Error() : CodePoint(c);
  }
  switch (encoding) {
    case Encoding::kGbk:
    // gbk shares the gb18030 handler.
    case Encoding::kGb18030:
      return Gb18030(*this, stream, b);
    case Encoding::kBig5:
      return Big5(*this, stream, b);
    case Encoding::kEucJp:
      return EucJp(*this, stream, b);
    case Encoding::kIso2022Jp:
      return Iso2022Jp(*this, stream, b);
    case Encoding::kShiftJis:
      return ShiftJis(*this, stream, b);
    case Encoding::kEucKr:
      return EucKr(*this, stream, b);
    case Encoding::kReplacement:
      if (b == kEnd) return Finished();
      // Any input gives one error for its first byte and then finishes, ignoring the rest; empty
      // input finishes with nothing.
      if (seen) return Finished();
      seen = true;
      return Error();
    case Encoding::kUtf16Be:
    case Encoding::kUtf16Le:
      return Utf16(*this, stream, b, encoding == Encoding::kUtf16Be);
    case Encoding::kXUserDefined:
      if (b == kEnd) return Finished();
      if (Ascii(b)) return CodePoint(static_cast<char32_t>(b));
      // Bytes 0x80..0xFF map in order to U+F780..U+F7FF.
      return CodePoint(0xF780 + static_cast<char32_t>(b) - 0x80);
    default:
      // UTF-8 and any encoding not named above use the UTF-8 handler.
      return Utf8(*this, stream, b);
  }
}

// Writes one code point as one to four UTF-8 bytes chosen by its size; U+00E9 gives C3 A9.
inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The standard's "run": handle bytes until the decoder is finished; each error is one U+FFFD.
inline std::string DecodeToUtf8(Encoding encoding, std::string_view bytes) {
  Stream stream(bytes);
  Decoder decoder(encoding);
  std::string out;
  while (true) {
    // Each pass reads exactly one byte or kEnd, including bytes a handler put back.
    const Result result = decoder.Handle(stream, stream.Read());
    if (result.kind == Result::kFinished) return out;
    if (result.kind == Result::kError) AppendUtf8(out, 0xFFFD);
    if (result.kind == Result::kCodePoints) {
      AppendUtf8(out, result.first);
      // A second code point, from Big5's pairs, follows the first.
      if (result.second != 0) AppendUtf8(out, result.second);
    }
  }
}

}  // namespace reference
