#pragma once
// Bytes: a counted byte buffer that may hold zero bytes. Positions start at 1; empty and null
// are the same value. Operations return new buffers and leave their arguments alone.

#include <string>
#include <string_view>

#include "base/text.h"

class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
  explicit Bytes(std::string&& bytes) : bytes_(std::move(bytes)) {}

  const char* data() const { return bytes_.data(); }
  std::string_view view() const { return bytes_; }
  const std::string& str() const { return bytes_; }
  std::string&& release() && { return std::move(bytes_); }
  int size() const { return static_cast<int>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }

  friend bool operator==(const Bytes& a, const Bytes& b) { return a.bytes_ == b.bytes_; }

 private:
  std::string bytes_;
};

// Number of bytes; 0 for the empty buffer.
int BytesLength(const Bytes& buffer);

// The byte at position i (1..length) as 0..255; 0 outside that range.
int BytesAt(const Bytes& buffer, int i);

template <typename... Buffers>
Bytes BytesConcat(const Buffers&... parts) {
  std::string joined;
  joined.reserve((parts.view().size() + ... + 0));
  (joined.append(parts.view()), ...);
  return Bytes(std::move(joined));
}

// Same length and bytes.
bool BytesEquals(const Bytes& a, const Bytes& b);

// n zero bytes; empty when n <= 0.
Bytes BlankBytes(int n);

// The first n bytes; empty when n <= 0; all of buffer when n >= its length.
Bytes BytesLeft(const Bytes& buffer, int n);

// n bytes from position start (below 1 counts as 1, unlike TextMid); empty when start > length
// or n <= 0; the rest of buffer when fewer than n remain.
Bytes BytesMid(const Bytes& buffer, int start, int n);

// A copy of the n bytes at address; empty when n <= 0 or address is null.
Bytes BytesFromPointer(const void* address, int n);

// The bytes of text; empty for the empty text.
Bytes TextToBytes(const Text& text);

// The bytes of buffer before its first zero byte (all of them when there is none).
Text BytesToText(const Bytes& buffer);
