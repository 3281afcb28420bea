/*
 * Checks the Bytes helpers: positions count from 1, cuts clamp starts and lengths that fall
 * outside the data rather than failing, and a read past either end gives 0. Unlike Text, a Bytes
 * keeps zero bytes until it is turned into text.
 */
#include "base/bytes.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

Bytes Raw(std::string_view bytes) { return Bytes(bytes); }

// A start below 1 is moved to 1 without shortening the length, so BytesMid(three, 0, 2) still
// gives two bytes, where TextMid("gb2312", 0, 2) gives none.
TEST(Bytes, CutsClampDifferentlyFromText) {
  const Bytes three = Raw(std::string_view("\x01\x02\x03", 3));
  EXPECT_EQ(BytesMid(three, 0, 2).view(), std::string_view("\x01\x02", 2));
  EXPECT_EQ(BytesMid(three, INT_MIN, 1).view(), std::string_view("\x01", 1));
  EXPECT_TRUE(BytesMid(three, 4, 1).empty());
  EXPECT_EQ(BytesMid(three, 2, INT_MAX).view(), std::string_view("\x02\x03", 2));
  EXPECT_TRUE(BytesMid(three, 1, 0).empty());
  EXPECT_EQ(BytesLeft(three, 9), three);
  EXPECT_TRUE(BytesLeft(three, -1).empty());
  EXPECT_EQ(BytesAt(three, 3), 3);
  EXPECT_EQ(BytesAt(Raw("\xFF"), 1), 255);  // unsigned, unlike CharCode
  EXPECT_EQ(BytesAt(three, 0), 0);
  EXPECT_EQ(BytesAt(three, 4), 0);
}

// Zero bytes count in the length, but the conversion to text ends at the first one. A null pointer
// gives empty bytes whatever count comes with it.
TEST(Bytes, ZeroBytesAndTextBoundary) {
  const Bytes withZero = Raw(std::string_view("AB\0C", 4));
  EXPECT_EQ(BytesLength(withZero), 4);
  EXPECT_EQ(BytesToText(withZero).str(), "AB");
  EXPECT_EQ(TextToBytes("AB").view(), "AB");
  EXPECT_TRUE(TextToBytes("").empty());
  EXPECT_EQ(BlankBytes(3).view(), std::string_view("\0\0\0", 3));
  EXPECT_TRUE(BlankBytes(-3).empty());
  EXPECT_EQ(BytesConcat(Raw("a"), Bytes(), withZero).size(), 5);
  EXPECT_TRUE(BytesEquals(Bytes(), Raw("")));
  const char memory[] = {'x', '\0', 'y'};
  EXPECT_EQ(BytesFromPointer(memory, 3).size(), 3);
  EXPECT_TRUE(BytesFromPointer(memory, 0).empty());
  EXPECT_TRUE(BytesFromPointer(nullptr, 5).empty());
}

}  // namespace
