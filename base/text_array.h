#pragma once
// TextArray: an ordered list of texts numbered from 1, as TextSplit makes it.

#include <vector>

#include "base/text.h"

class TextArray {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // Element i for i in 1..Count(); the empty text outside that range.
  const Text& At(int i) const;
  void Clear() { items_.clear(); }

  std::vector<Text>::const_iterator begin() const { return items_.begin(); }
  std::vector<Text>::const_iterator end() const { return items_.end(); }

 private:
  friend void TextArrayAppend(TextArray& array, Text text);
  std::vector<Text> items_;
};

// Adds text as element Count() + 1.
void TextArrayAppend(TextArray& array, Text text);
