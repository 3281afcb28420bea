#pragma once
// Internal to regex/: where each UTF-16 code unit of a converted Text came from.

#include <vector>

#include "base/text.h"

// For each code unit of TextToUtf16(text), the 0-based byte offset in `text` of the character
// that produced it (both units of a surrogate pair give the same offset), followed by one entry
// holding text's length. Exact for invalid sequences too: it follows the conversion one
// character at a time, so each byte that the conversion replaced by U+FFFD maps to itself.
std::vector<int> UnitByteOffsets(const Text& text);
