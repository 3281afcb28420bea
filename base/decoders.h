/*
 * Decodes a whole byte buffer in one of the supported encodings into calls on a sink: PutAscii for
 * ASCII runs, Put for one code point, PutReplacement for each error, and PutUtf8 and PutPacked for
 * sinks whose kUtf8 is true. Decode picks the decoder from the Encoding value, and one contiguous
 * block of single-byte encodings shares a table-driven loop. Most decoders alternate TakeAscii
 * with an inner loop that consumes non-ASCII sequences until the next ASCII byte.
 */
#pragma once
// Internal to base/: the Encoding Standard's decoders over a whole input at once, writing to a
// sink (utf_sinks.h). Each follows the standard's state machine, written with look-ahead
// instead of stored state: "prepend the byte to the stream" becomes "do not step over it", and
// the end of the input in the middle of a sequence gives one U+FFFD, as the standard's end-of-
// stream step does. ASCII runs go to the sink in bulk.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/encoding.h"
#include "base/encoding_indexes.h"
#include "base/gb18030.h"

namespace decoders {

using Byte = unsigned char;

inline bool InRange(Byte b, Byte low, Byte high) { return b >= low && b <= high; }
inline bool IsAscii(Byte b) { return b < 0x80; }

// Length of the run of ASCII bytes at the start of [at, at + n).
inline size_t AsciiRun(const Byte* at, size_t n) {
  size_t i = 0;
  while (i + 8 <= n) {
    uint64_t word;
    std::memcpy(&word, at + i, 8);
    const uint64_t high = word & 0x8080808080808080ULL;
    // Eight bytes are tested per step, and memcpy avoids an unaligned load. On a little-endian
    // machine the first byte is the lowest, so the lowest set high bit marks the first non-ASCII
    // byte: for 'a', 'b', 0xC3 that bit is 23, and 23 / 8 gives 2.
    if (high != 0) return i + static_cast<size_t>(__builtin_ctzll(high) / 8);
    i += 8;
  }
  while (i < n && IsAscii(at[i])) ++i;
  return i;
}

// Hands the ASCII run at `i` to the sink and steps over it; true when input remains.
template <typename Sink>
inline bool TakeAscii(const Byte* in, size_t n, size_t& i, Sink& sink) {
  const size_t run = AsciiRun(in + i, n - i);
  if (run > 0) {
    sink.PutAscii(reinterpret_cast<const char*>(in + i), run);
    i += run;
  }
  return i < n;
}

// After an invalid pair: the standard reads an ASCII trail byte again.
inline size_t PairErrorStep(Byte trail) { return IsAscii(trail) ? 1 : 2; }

// Length of the well-formed UTF-8 sequence at `at` (1..4), or 0 when it is not one.
inline size_t Utf8SequenceLength(const Byte* at, size_t n) {
  const Byte b = at[0];
  if (b < 0x80) return 1;
  // 0xC0 and 0xC1 are excluded because they could only start overlong forms.
  if (InRange(b, 0xC2, 0xDF)) return n >= 2 && (at[1] & 0xC0) == 0x80 ? 2 : 0;
  if (InRange(b, 0xE0, 0xEF)) {
    if (n < 3) return 0;
    // After 0xE0 the second byte must be at least 0xA0 to reject overlong forms; after 0xED at
    // most 0x9F to reject the surrogates.
    const Byte low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
    return InRange(at[1], low, high) && (at[2] & 0xC0) == 0x80 ? 3 : 0;
  }
  if (InRange(b, 0xF0, 0xF4)) {
    if (n < 4) return 0;
    // 0xF0 needs at least 0x90 against overlong forms; 0xF4 at most 0x8F keeps the value at or
    // below U+10FFFF.
    const Byte low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
    return InRange(at[1], low, high) && (at[2] & 0xC0) == 0x80 && (at[3] & 0xC0) == 0x80 ? 4
                                                                                         : 0;
  }
  // 0x80 to 0xC1 and 0xF5 to 0xFF never begin a sequence.
  return 0;
}

inline size_t ValidUtf8Prefix(const Byte* in, size_t n) {
  size_t i = 0;
  while (i < n) {
    i += AsciiRun(in + i, n - i);
    // Runs of multi-byte characters (the body of CJK text) stay in this inner loop; the common
    // two- and three-byte forms are checked on one 32-bit load.
    while (i < n && in[i] >= 0x80) {
      if (i + 4 <= n) {
        uint32_t word;
        std::memcpy(&word, in + i, 4);
        const Byte lead = static_cast<Byte>(word);
        // On a little-endian machine the low byte is in[i]; the mask checks a 1110xxxx lead and
        // two 10xxxxxx bytes. Leads 0xE0 and 0xED go to the full check because their second byte
        // has a narrower range.
        if ((word & 0xC0C0F0) == 0x8080E0 && lead != 0xE0 && lead != 0xED) {
          i += 3;
          continue;
        }
        // A 110xxxxx lead of at least 0xC2 and one 10xxxxxx byte. Both fast checks need four bytes
        // left, so sequences near the end take the full check.
        if ((word & 0xC0E0) == 0x80C0 && lead >= 0xC2) {
          i += 2;
          continue;
        }
      }
      const size_t length = Utf8SequenceLength(in + i, n - i);
      if (length == 0) return i;
      i += length;
    }
  }
  return n;
}

// Bytes an ill-formed sequence at `at` spans: the lead byte and the continuation bytes that
// were in range before the one that failed (the standard's "maximal subpart").
inline size_t Utf8ErrorLength(const Byte* at, size_t n) {
  const Byte b = at[0];
  size_t needed;
  Byte low = 0x80, high = 0xBF;
  if (InRange(b, 0xC2, 0xDF)) {
    needed = 1;
  } else if (InRange(b, 0xE0, 0xEF)) {
    needed = 2;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (InRange(b, 0xF0, 0xF4)) {
    needed = 3;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  size_t seen = 1;
  // Only the first continuation byte has the narrowed range. For E0 80 the error spans one byte
  // and 0x80 becomes a second error; for E2 82 41 it spans two and 'A' is read next; E2 82 at the
  // very end spans both, one U+FFFD.
  while (seen <= needed && seen < n && InRange(at[seen], low, high)) {
    low = 0x80;
    high = 0xBF;
    ++seen;
  }
  return seen;
}

// The sequence must already be well-formed; each form keeps only its payload bits.
inline char32_t Utf8CodePoint(const Byte* at, size_t length) {
  switch (length) {
    case 1:
      return at[0];
    case 2:
      return (char32_t{at[0] & 0x1Fu} << 6) | (at[1] & 0x3F);
    case 3:
      return (char32_t{at[0] & 0x0Fu} << 12) | (char32_t{at[1] & 0x3Fu} << 6) | (at[2] & 0x3F);
    default:
      return (char32_t{at[0] & 0x07u} << 18) | (char32_t{at[1] & 0x3Fu} << 12) |
             (char32_t{at[2] & 0x3Fu} << 6) | (at[3] & 0x3F);
  }
}

template <typename Sink>
void DecodeUtf8(const Byte* in, size_t n, Sink& sink) {
  size_t i = 0;
  while (i < n) {
    // A UTF-8 sink takes the longest well-formed run unchanged, then one U+FFFD for the ill-formed
    // part after it.
    if constexpr (Sink::kUtf8) {
      const size_t valid = ValidUtf8Prefix(in + i, n - i);
      sink.PutUtf8(reinterpret_cast<const char*>(in + i), valid);
      i += valid;
      if (i == n) break;
      sink.PutReplacement();
      i += Utf8ErrorLength(in + i, n - i);
    } else {
      if (!TakeAscii(in, n, i, sink)) break;
      const size_t length = Utf8SequenceLength(in + i, n - i);
      if (length == 0) {
        sink.PutReplacement();
        i += Utf8ErrorLength(in + i, n - i);
      } else {
        sink.Put(Utf8CodePoint(in + i, length));
        i += length;
      }
    }
  }
}

template <typename Sink>
void DecodeSingleByte(const uint16_t* high, const Byte* in, size_t n, Sink& sink) {
  size_t i = 0;
  while (TakeAscii(in, n, i, sink)) {
    while (i < n && in[i] >= 0x80) {
      // The table is indexed by the byte minus 0x80; 0 marks a byte with no mapping.
      const char32_t c = high[in[i] - 0x80];
      if (c == 0) {
        sink.PutReplacement();
      } else {
        sink.Put(c);
      }
      ++i;
    }
  }
}

template <typename Sink>
void DecodeGb18030(const Byte* in, size_t n, Sink& sink) {
  [[maybe_unused]] const uint32_t* packed = nullptr;
  // The packed table is fetched only for UTF-8 sinks; [[maybe_unused]] covers the instantiation
  // that never reads it.
  if constexpr (Sink::kUtf8) packed = gb18030::PackedUtf8ByPointer();
  size_t i = 0;
  while (TakeAscii(in, n, i, sink)) {
    while (i < n && in[i] >= 0x80) {
      const Byte first = in[i];
      if (first == 0x80) {
        sink.Put(0x20AC);
        ++i;
        continue;
      }
      // 0xFF never leads, and a lead that is the last byte is one error.
      if (first == 0xFF || i + 1 == n) {
        sink.PutReplacement();
        ++i;
        continue;
      }
      const Byte second = in[i + 1];
      if (InRange(second, 0x30, 0x39)) {
        // A four-byte sequence. The end of the input within it is one error; a wrong byte in
        // it costs only the first byte, the others are read again.
        if (i + 2 == n) {
          sink.PutReplacement();
          // Setting i to n ends both loops, since TakeAscii then returns false.
          i = n;
          break;
        }
        const Byte third = in[i + 2];
        if (!InRange(third, 0x81, 0xFE)) {
          sink.PutReplacement();
          ++i;
          continue;
        }
        if (i + 3 == n) {
          sink.PutReplacement();
          i = n;
          break;
        }
        const Byte fourth = in[i + 3];
        if (!InRange(fourth, 0x30, 0x39)) {
          sink.PutReplacement();
          ++i;
          continue;
        }
        // Ten second-byte values, 126 third-byte values and ten fourth-byte values per step: 81 30
        // 81 30 is pointer 0. RangesCodePoint's 0 is read as no code point.
        const uint32_t pointer =
            (((first - 0x81u) * 10 + (second - 0x30u)) * 126 + (third - 0x81u)) * 10 +
            (fourth - 0x30u);
        const char32_t c = gb18030::RangesCodePoint(pointer);
        if (c == 0) {
          sink.PutReplacement();
        } else {
          sink.Put(c);
        }
        i += 4;
        continue;
      }
      if (InRange(second, 0x40, 0x7E) || InRange(second, 0x80, 0xFE)) {
        // Each lead has 190 trails, 0x40 to 0x7E and 0x80 to 0xFE, with 0x7F skipped, so trails
        // above it subtract 0x41: 81 40 is pointer 0 and 81 80 is 63.
        const uint32_t pointer = (first - 0x81u) * 190 + (second - (second < 0x7F ? 0x40u : 0x41u));
        if constexpr (Sink::kUtf8) {
          sink.PutPacked(packed[pointer]);
        } else {
          sink.Put(encoding_index::kGb18030[pointer]);
        }
        i += 2;
        continue;
      }
      sink.PutReplacement();
      // An ASCII trail outside both ranges, as in 81 20, costs only the lead, and the space is
      // decoded next.
      i += PairErrorStep(second);
    }
  }
}

template <typename Sink>
void DecodeBig5(const Byte* in, size_t n, Sink& sink) {
  size_t i = 0;
  while (TakeAscii(in, n, i, sink)) {
    while (i < n && in[i] >= 0x80) {
      const Byte lead = in[i];
      if (!InRange(lead, 0x81, 0xFE) || i + 1 == n) {
        sink.PutReplacement();
        ++i;
        continue;
      }
      const Byte trail = in[i + 1];
      if (InRange(trail, 0x40, 0x7E) || InRange(trail, 0xA1, 0xFE)) {
        // 157 trails per lead: 0x40 to 0x7E give 0 to 62 and 0xA1 to 0xFE give 63 to 156, so 81 A1
        // is pointer 63.
        const uint32_t pointer = (lead - 0x81u) * 157 + (trail - (trail < 0x7F ? 0x40u : 0x62u));
        // Four pointers stand for a letter with a combining mark.
        if (pointer == 1133 || pointer == 1135 || pointer == 1164 || pointer == 1166) {
          // Below 1164 the base is U+00CA, otherwise U+00EA; 1133 and 1164 add U+0304, 1135 and
          // 1166 add U+030C.
          sink.Put(pointer < 1164 ? 0x00CA : 0x00EA);
          sink.Put(pointer == 1133 || pointer == 1164 ? 0x0304 : 0x030C);
          i += 2;
          continue;
        }
        // A 0 result is taken as no mapping and falls to the error below.
        const char32_t c = encoding_index::At(encoding_index::kBig5, pointer);
        if (c != 0) {
          sink.Put(c);
          i += 2;
          continue;
        }
      }
      sink.PutReplacement();
      i += PairErrorStep(trail);
    }
  }
}

template <typename Sink>
void DecodeEucJp(const Byte* in, size_t n, Sink& sink) {
  size_t i = 0;
  while (TakeAscii(in, n, i, sink)) {
    while (i < n && in[i] >= 0x80) {
      const Byte lead = in[i];
      if (!(lead == 0x8E || lead == 0x8F || InRange(lead, 0xA1, 0xFE)) || i + 1 == n) {
        sink.PutReplacement();
        ++i;
        continue;
      }
      const Byte trail = in[i + 1];
      // 8E A1 gives U+FF61 and 8E DF gives U+FF9F.
      if (lead == 0x8E && InRange(trail, 0xA1, 0xDF)) {
        sink.Put(0xFF61 - 0xA1 + trail);  // half-width katakana
        i += 2;
        continue;
      }
      if (lead == 0x8F && InRange(trail, 0xA1, 0xFE)) {
        // A JIS X 0212 pair follows the 0x8F.
        if (i + 2 == n) {
          sink.PutReplacement();
          i = n;
          break;
        }
        const Byte last = in[i + 2];
        const char32_t c =
            InRange(last, 0xA1, 0xFE)
                ? encoding_index::At(encoding_index::kJis0212, (trail - 0xA1u) * 94 + last - 0xA1)
                : 0;
        if (c != 0) {
          sink.Put(c);
          i += 3;
        } else {
          sink.PutReplacement();
          // Skips 0x8F and the trail; the third byte is read again when ASCII, so 8F A1 41 gives
          // U+FFFD then 'A'.
          i += 1 + PairErrorStep(last);
        }
        continue;
      }
      // JIS X 0208 rows of 94 from 0xA1, so A1 A1 is index 0; 8E or 8F with an out-of-range trail
      // also ends here as an error.
      const char32_t c =
          InRange(lead, 0xA1, 0xFE) && InRange(trail, 0xA1, 0xFE)
              ? encoding_index::At(encoding_index::kJis0208, (lead - 0xA1u) * 94 + trail - 0xA1)
              : 0;
      if (c != 0) {
        sink.Put(c);
        i += 2;
      } else {
        sink.PutReplacement();
        i += PairErrorStep(trail);
      }
    }
  }
}

template <typename Sink>
void DecodeShiftJis(const Byte* in, size_t n, Sink& sink) {
  size_t i = 0;
  while (TakeAscii(in, n, i, sink)) {
    while (i < n && in[i] >= 0x80) {
      const Byte lead = in[i];
      if (lead == 0x80) {
        sink.Put(0x80);
        ++i;
        continue;
      }
      if (InRange(lead, 0xA1, 0xDF)) {
        sink.Put(0xFF61 - 0xA1 + lead);
        ++i;
        continue;
      }
      if (!(InRange(lead, 0x81, 0x9F) || InRange(lead, 0xE0, 0xFC)) || i + 1 == n) {
        sink.PutReplacement();
        ++i;
        continue;
      }
      const Byte trail = in[i + 1];
      if (InRange(trail, 0x40, 0x7E) || InRange(trail, 0x80, 0xFC)) {
        // Leads 0x81 to 0x9F are rows 0 to 30 and 0xE0 to 0xFC continue from 31, with 188 trails
        // each: E0 40 is 31 times 188, pointer 5828.
        const uint32_t pointer = (lead - (lead < 0xA0 ? 0x81u : 0xC1u)) * 188 +
                                 (trail - (trail < 0x7F ? 0x40u : 0x41u));
        // The user-defined rows map into the private use area.
        const char32_t c = pointer >= 8836 && pointer <= 10715
                               ? 0xE000 - 8836 + pointer
                               : encoding_index::At(encoding_index::kJis0208, pointer);
        if (c != 0) {
          sink.Put(c);
          i += 2;
          continue;
        }
      }
      sink.PutReplacement();
      i += PairErrorStep(trail);
    }
  }
}

template <typename Sink>
void DecodeEucKr(const Byte* in, size_t n, Sink& sink) {
  size_t i = 0;
  while (TakeAscii(in, n, i, sink)) {
    while (i < n && in[i] >= 0x80) {
      const Byte lead = in[i];
      if (!InRange(lead, 0x81, 0xFE) || i + 1 == n) {
        sink.PutReplacement();
        ++i;
        continue;
      }
      const Byte trail = in[i + 1];
      // Trails 0x41 to 0xFE, 190 per lead: 81 41 is index 0.
      const char32_t c =
          InRange(trail, 0x41, 0xFE)
              ? encoding_index::At(encoding_index::kEucKr, (lead - 0x81u) * 190 + trail - 0x41)
              : 0;
      if (c != 0) {
        sink.Put(c);
        i += 2;
      } else {
        sink.PutReplacement();
        i += PairErrorStep(trail);
      }
    }
  }
}

template <typename Sink>
void DecodeUtf16(bool bigEndian, const Byte* in, size_t n, Sink& sink) {
  const auto unitAt = [&](size_t at) -> char32_t {
    return bigEndian ? (char32_t{in[at]} << 8) | in[at + 1] : (char32_t{in[at + 1]} << 8) | in[at];
  };
  size_t i = 0;
  while (i + 1 < n) {
    const char32_t unit = unitAt(i);
    if (unit < 0xD800 || unit > 0xDFFF) {
      sink.Put(unit);
      i += 2;
    } else if (unit >= 0xDC00) {
      sink.PutReplacement();  // a trail surrogate alone
      i += 2;
    } else if (i + 3 >= n) {
      // The input ends after a lead surrogate (and perhaps one more byte): one error.
      sink.PutReplacement();
      return;
    } else {
      const char32_t next = unitAt(i + 2);
      // The next unit must be 0xDC00 to 0xDFFF. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // U+1F600.
      if (InRange(static_cast<Byte>(next >> 8), 0xDC, 0xDF)) {
        sink.Put(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        i += 4;
      } else {
        sink.PutReplacement();  // the unit after it is read again
        i += 2;
      }
    }
  }
  if (i < n) sink.PutReplacement();  // an odd byte at the end
}

template <typename Sink>
void DecodeUserDefined(const Byte* in, size_t n, Sink& sink) {
  size_t i = 0;
  // Bytes 0x80 to 0xFF become U+F780 to U+F7FF.
  while (TakeAscii(in, n, i, sink)) {
    while (i < n && in[i] >= 0x80) sink.Put(0xF780 + in[i++] - 0x80);
  }
}

// ISO-2022-JP keeps a real state across escape sequences, so its decoder keeps the standard's
// states as they are.
template <typename Sink>
void DecodeIso2022Jp(const Byte* in, size_t n, Sink& sink) {
  enum State { kAscii, kRoman, kKatakana, kLeadByte, kTrailByte, kEscapeStart, kEscape };
  // outputState is the state set by the last valid escape, the one a failed escape returns to.
  State state = kAscii, outputState = kAscii;
  Byte lead = 0;
  // output is true only right after a valid escape; any other byte clears it.
  bool output = false;
  constexpr int kEnd = -1;
  size_t i = 0;
  while (true) {
    // The end of input is -1, so each state still takes its own end step.
    const int b = i < n ? in[i] : kEnd;
    ++i;  // a byte read again steps back below
    switch (state) {
      case kAscii:
      case kRoman:
      case kKatakana:
      case kLeadByte:
        if (b == 0x1B) {
          state = kEscapeStart;
          continue;
        }
        // The end in these states stops with no error, even when a lead byte is expected.
        if (b == kEnd) return;
        output = false;
        if (state == kAscii && b <= 0x7F && b != 0x0E && b != 0x0F) {
          sink.Put(static_cast<char32_t>(b));
        } else if (state == kRoman && b <= 0x7F && b != 0x0E && b != 0x0F) {
          // In Roman, 0x5C is U+00A5 and 0x7E is U+203E.
          sink.Put(b == 0x5C ? 0xA5 : b == 0x7E ? 0x203E : static_cast<char32_t>(b));
        } else if (state == kKatakana && InRange(static_cast<Byte>(b), 0x21, 0x5F)) {
          sink.Put(0xFF61 - 0x21 + static_cast<char32_t>(b));
        } else if (state == kLeadByte && InRange(static_cast<Byte>(b), 0x21, 0x7E)) {
          lead = static_cast<Byte>(b);
          state = kTrailByte;
        } else {
          sink.PutReplacement();
        }
        continue;
      case kTrailByte:
        if (b == 0x1B) {
          state = kEscapeStart;
          // An escape where a trail was due drops the lead as one error.
          sink.PutReplacement();
          continue;
        }
        state = kLeadByte;
        if (b != kEnd && InRange(static_cast<Byte>(b), 0x21, 0x7E)) {
          const char32_t c = encoding_index::At(encoding_index::kJis0208,
                                                (lead - 0x21u) * 94 + static_cast<Byte>(b) - 0x21);
          if (c != 0) {
            sink.Put(c);
          } else {
            sink.PutReplacement();
          }
          continue;
        }
        // At the end, i steps back so the next pass sees the end again in kLeadByte and returns; a
        // non-end byte outside 0x21 to 0x7E is consumed with the lead.
        if (b == kEnd) --i;
        sink.PutReplacement();
        continue;
      case kEscapeStart:
        if (b == 0x24 || b == 0x28) {
          lead = static_cast<Byte>(b);
          state = kEscape;
          continue;
        }
        // Any byte but 0x24 or 0x28 after ESC: ESC is one error and that byte is read again in the
        // earlier state.
        --i;
        output = false;
        state = outputState;
        sink.PutReplacement();
        continue;
      case kEscape: {
        const Byte escapeLead = lead;
        lead = 0;
        int next = -1;
        if (escapeLead == 0x28 && b == 0x42) next = kAscii;
        if (escapeLead == 0x28 && b == 0x4A) next = kRoman;
        if (escapeLead == 0x28 && b == 0x49) next = kKatakana;
        if (escapeLead == 0x24 && (b == 0x40 || b == 0x42)) next = kLeadByte;
        if (next >= 0) {
          state = outputState = static_cast<State>(next);
          const bool wasOutput = output;
          output = true;
          if (wasOutput) sink.PutReplacement();  // two escapes in a row hide nothing
          continue;
        }
        // Both bytes are read again in the state before the escape.
        i -= 2;
        output = false;
        state = outputState;
        sink.PutReplacement();
        continue;
      }
    }
  }
}

template <typename Sink>
void Decode(Encoding encoding, const Byte* in, size_t n, Sink& sink) {
  const auto index = static_cast<int>(encoding);
  // The single-byte encodings are the contiguous Encoding values kIbm866 to kXMacCyrillic, and
  // index kSingleByte in that order.
  if (index >= static_cast<int>(Encoding::kIbm866) &&
      index <= static_cast<int>(Encoding::kXMacCyrillic)) {
    DecodeSingleByte(encoding_index::kSingleByte[index - static_cast<int>(Encoding::kIbm866)], in,
                     n, sink);
    return;
  }
  switch (encoding) {
    case Encoding::kGbk:
    case Encoding::kGb18030:
      return DecodeGb18030(in, n, sink);
    case Encoding::kBig5:
      return DecodeBig5(in, n, sink);
    case Encoding::kEucJp:
      return DecodeEucJp(in, n, sink);
    case Encoding::kIso2022Jp:
      return DecodeIso2022Jp(in, n, sink);
    case Encoding::kShiftJis:
      return DecodeShiftJis(in, n, sink);
    case Encoding::kEucKr:
      return DecodeEucKr(in, n, sink);
    case Encoding::kReplacement:
      // Any non-empty input gives exactly one U+FFFD; empty input gives nothing.
      if (n > 0) sink.PutReplacement();
      return;
    case Encoding::kUtf16Be:
    case Encoding::kUtf16Le:
      return DecodeUtf16(encoding == Encoding::kUtf16Be, in, n, sink);
    case Encoding::kXUserDefined:
      return DecodeUserDefined(in, n, sink);
    default:
      return DecodeUtf8(in, n, sink);
  }
}

}  // namespace decoders
