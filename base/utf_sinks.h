#pragma once
// Internal to base/: where the decoders put the characters they read. Each sink takes ASCII
// runs in bulk, single code points, and U+FFFD for each error.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/gb18030.h"

// The UTF-8 bytes of code point `c` in the low bytes (first byte lowest) and their number in
// the highest byte, so that one 4-byte store and a step by the count writes them.
constexpr uint32_t PackUtf8(char32_t c) {
  if (c < 0x80) return (1u << 24) | c;
  if (c < 0x800) return (2u << 24) | (0xC0 | (c >> 6)) | ((0x80 | (c & 0x3F)) << 8);
  if (c < 0x10000) {
    return (3u << 24) | (0xE0 | (c >> 12)) | ((0x80 | ((c >> 6) & 0x3F)) << 8) |
           ((0x80 | (c & 0x3F)) << 16);
  }
  return 0;  // four bytes do not fit beside their count; Utf8Sink::Put writes those
}

// Gathers output in a small buffer appended to the string chunk by chunk, so the string grows
// only by what is written (no zero-filled worst-case buffer) and the inner loops need no
// capacity checks beyond one comparison.
class ChunkedOutput {
 public:
  explicit ChunkedOutput(std::string& out) : out_(out) {}
  ~ChunkedOutput() { Flush(); }
  ChunkedOutput(const ChunkedOutput&) = delete;
  ChunkedOutput& operator=(const ChunkedOutput&) = delete;

  void Append(const char* bytes, size_t n) {
    if (n > kSize - used_) {
      Flush();
      if (n >= kSize / 2) {
        out_.append(bytes, n);
        return;
      }
    }
    std::memcpy(buffer_ + used_, bytes, n);
    used_ += n;
  }

  // Room for at least `n` (at most kSlack) bytes at the returned position; Advance after.
  char* Room(size_t n) {
    if (n > kSize - used_) Flush();
    return buffer_ + used_;
  }
  void Advance(size_t n) { used_ += n; }

  void Flush() {
    out_.append(buffer_, used_);
    used_ = 0;
  }

 private:
  static constexpr size_t kSize = 16384;
  std::string& out_;
  size_t used_ = 0;
  char buffer_[kSize];
};

class Utf8Sink {
 public:
  static constexpr bool kUtf8 = true;  // takes PutUtf8 and PutPacked
  explicit Utf8Sink(std::string& out) : output_(out) {}

  void PutAscii(const char* bytes, size_t n) { output_.Append(bytes, n); }
  // Bytes already known to be well-formed UTF-8.
  void PutUtf8(const char* bytes, size_t n) { output_.Append(bytes, n); }

  void PutPacked(uint32_t packed) {
    char* at = output_.Room(4);
    std::memcpy(at, &packed, 4);  // the count byte is overwritten by what follows
    output_.Advance(packed >> 24);
  }

  void Put(char32_t c) {
    if (c < 0x10000) {
      PutPacked(PackUtf8(c));
      return;
    }
    char* at = output_.Room(4);
    at[0] = static_cast<char>(0xF0 | (c >> 18));
    at[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    at[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    at[3] = static_cast<char>(0x80 | (c & 0x3F));
    output_.Advance(4);
  }

  void PutReplacement() { output_.Append("\xEF\xBF\xBD", 3); }

 private:
  ChunkedOutput output_;
};

// UTF-16 code units in native order.
class Utf16Sink {
 public:
  static constexpr bool kUtf8 = false;
  explicit Utf16Sink(std::u16string& out) : out_(out) {}

  void PutAscii(const char* bytes, size_t n) { out_.append(bytes, bytes + n); }
  void Put(char32_t c) {
    if (c < 0x10000) {
      out_.push_back(static_cast<char16_t>(c));
      return;
    }
    c -= 0x10000;
    out_.push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
    out_.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
  }
  void PutReplacement() { out_.push_back(u'\xFFFD'); }

 private:
  std::u16string& out_;
};

// GB18030 bytes, the form of Text. What gb18030 cannot encode becomes U+FFFD.
class Gb18030Sink {
 public:
  static constexpr bool kUtf8 = false;
  explicit Gb18030Sink(std::string& out) : output_(out), bmp_(gb18030::BmpBytes()) {}

  void PutAscii(const char* bytes, size_t n) { output_.Append(bytes, n); }
  void Put(char32_t c) {
    const size_t n = gb18030::Encode(c, output_.Room(4), bmp_);
    if (n == 0) {
      PutReplacement();
      return;
    }
    output_.Advance(n);
  }
  void PutReplacement() { output_.Append("\x84\x31\xA4\x37", 4); }

 private:
  ChunkedOutput output_;
  const uint32_t* bmp_;
};
