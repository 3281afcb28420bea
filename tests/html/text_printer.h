#pragma once
// Lets GoogleTest show a Text's bytes in failure messages.

#include <gtest/gtest.h>

#include <ostream>

#include "base/text.h"

inline void PrintTo(const Text& text, std::ostream* out) {
  *out << ::testing::PrintToString(text.str());
}
