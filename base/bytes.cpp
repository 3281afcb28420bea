/*
 * Free functions over Bytes, each turning out-of-range counts and positions into an empty or
 * shorter result instead of failing.
 */
#include "base/bytes.h"

#include <cstdint>

int BytesLength(const Bytes& buffer) { return buffer.size(); }

int BytesAt(const Bytes& buffer, int i) {
  // Positions are 1-based, so i is shifted down by one; 0 and past-the-end give 0, the same as a
  // real zero byte.
  if (i < 1 || i > buffer.size()) return 0;
  return static_cast<unsigned char>(buffer.view()[static_cast<size_t>(i - 1)]);
}

bool BytesEquals(const Bytes& a, const Bytes& b) { return a.view() == b.view(); }

Bytes BlankBytes(int n) {
  if (n <= 0) return Bytes();
  return Bytes(std::string(static_cast<size_t>(n), '\0'));
}

Bytes BytesLeft(const Bytes& buffer, int n) {
  if (n <= 0) return Bytes();
  return Bytes(buffer.view().substr(0, static_cast<size_t>(n)));
}

Bytes BytesMid(const Bytes& buffer, int start, int n) {
  if (start < 1) start = 1;
  if (start > buffer.size() || n <= 0) return Bytes();
  // substr clamps n to what remains: for "abcd", start 3 and n 10 give "cd".
  return Bytes(buffer.view().substr(static_cast<size_t>(start - 1), static_cast<size_t>(n)));
}

Bytes BytesFromPointer(const void* address, int n) {
  if (address == nullptr || n <= 0) return Bytes();
  return Bytes(std::string_view(static_cast<const char*>(address), static_cast<size_t>(n)));
}

Bytes TextToBytes(const Text& text) { return Bytes(text.view()); }

Text BytesToText(const Bytes& buffer) { return Text(buffer.view()); }
