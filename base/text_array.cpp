/*
 * Reads TextArray elements by 1-based index and appends them to its vector.
 */
#include "base/text_array.h"

const Text& TextArray::At(int i) const {
  // Static, so out-of-range reads can still return a reference.
  static const Text kEmpty;
  if (i < 1 || i > Count()) return kEmpty;
  return items_[static_cast<size_t>(i - 1)];
}

void TextArrayAppend(TextArray& array, Text text) { array.items_.push_back(std::move(text)); }
