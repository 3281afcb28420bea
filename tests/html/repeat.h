#pragma once
// Builds the long and deep pages of the hostile-input tests.

#include <string>
#include <string_view>

inline std::string Repeat(std::string_view piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}
