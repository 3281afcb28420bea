// HtmlElementList: counting from 1 and the empty values outside the list.

#include <gtest/gtest.h>

#include "html/html_document.h"
#include "tests/html/text_printer.h"

namespace {

// Item and ElementAt both take indices that count from 1, and both default to the first element.
// Every index outside 1 to Length() gives an empty element and does not fail.
TEST(HtmlElementList, IndicesCountFromOne) {
  HtmlDocument page;
  page.LoadHtml("<p>1</p><p>2</p><p>3</p>");
  HtmlElementList list = page.GetElementsByTagName("p");
  ASSERT_EQ(list.Length(), 3);
  EXPECT_EQ(list.Item().TextContent(), Text("1"));
  EXPECT_EQ(list.ElementAt().TextContent(), Text("1"));
  EXPECT_EQ(list.Item(3).TextContent(), Text("3"));
  EXPECT_EQ(list.ElementAt(2).OuterHtml(), list.Item(2).OuterHtml());
  // The smallest int is written as -2147483647 - 1 because 2147483648 alone is not an int literal,
  // so negating it would give a wider type.
  for (int outside : {0, -1, 4, -2147483647 - 1, 2147483647}) {
    SCOPED_TRACE(outside);
    EXPECT_TRUE(list.Item(outside).IsEmpty());
    EXPECT_TRUE(list.ElementAt(outside).IsEmpty());
  }
}

TEST(HtmlElementList, EmptyAndCopiedLists) {
  HtmlElementList empty;
  EXPECT_EQ(empty.Length(), 0);
  EXPECT_TRUE(empty.Item().IsEmpty());

  HtmlDocument page;
  page.LoadHtml("<b>x</b>");
  HtmlElementList list = page.GetElementsByTagName("b");
  HtmlElementList copy = list;
  // After Attach(nullptr) the original list reports no elements, yet the copy taken before it
  // still yields its element.
  list.Attach(nullptr);
  EXPECT_EQ(list.Length(), 0);
  EXPECT_EQ(copy.Item(1).TextContent(), Text("x"));
}

}  // namespace
