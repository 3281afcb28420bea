#include "app/text_boxes.h"

#include <gtest/gtest.h>

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

#include "base/code_page.h"

namespace {

TEST(TextBoxes, EveryCharacterSurvivesTheRoundTrip) {
  // Text beyond GBK (emoji, Hangul, the euro sign), no-break spaces, tabs and CR LF breaks,
  // leading, doubled and trailing ones included.
  const char* const cases[] = {
      "",
      "https://www.example.com/p?id=1&x=%E4",
      "第一行\r\n第二行",
      "\r\n\r\n中间\r\n\r\n",
      "不换行\u00a0空格\t制表",
      "表情😀 한국어 €",
  };
  for (const char* utf8 : cases) {
    SCOPED_TRACE(utf8);
    const Text text = Utf8ToText(utf8);
    QPlainTextEdit multiLine;
    ReplaceBox(multiLine, text);
    EXPECT_EQ(ReadBox(multiLine), text);
    if (TextFind(text, "\r") > 0) continue;  // a single-line box holds one line
    QLineEdit singleLine;
    ReplaceBox(singleLine, text);
    EXPECT_EQ(ReadBox(singleLine), text);
  }
}

TEST(TextBoxes, EveryLineBreakReadsBackAsCrLf) {
  struct Case { const char* written; const char* read; };
  const Case cases[] = {
      {"a\nb", "a\r\nb"},
      {"a\rb", "a\r\nb"},
      {"a\r\n\nb", "a\r\n\r\nb"},
      {"a\u2028b", "a\r\nb"},  // Shift+Enter's line separator shows as a break
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    QPlainTextEdit box;
    ReplaceBox(box, Utf8ToText(c.written));
    EXPECT_EQ(ReadBox(box), Utf8ToText(c.read));
  }
}

TEST(TextBoxes, ConversionToUnicodeAndBack) {
  EXPECT_EQ(TextToQString(Utf8ToText("中文😀")), QStringLiteral("中文😀"));
  EXPECT_EQ(QStringToText(QStringLiteral("中文😀")), Utf8ToText("中文😀"));
  // A Text holds no zero byte: the string ends there.
  EXPECT_EQ(QStringToText(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")), Text("ab"));
  // A broken GB18030 sequence shows as the replacement character, not as nothing.
  EXPECT_EQ(TextToQString(Text("a\x81")), QStringLiteral("a\uFFFD"));
}

}  // namespace
