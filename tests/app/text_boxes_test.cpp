#include "app/text_boxes.h"

#include <gtest/gtest.h>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextDocument>
#include <QtGui/QTextOption>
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

TEST(TextBoxes, PlainTextReadsEveryBreakAsLf) {
  QPlainTextEdit box;
  ReplaceBox(box, Utf8ToText("a\r\nb\rc\nd\u2028e\u00a0\r\n"));
  EXPECT_EQ(BoxPlainText(box), QStringLiteral("a\nb\nc\nd\ne\u00a0\n"));
}

TEST(TextBoxes, LongestUnbrokenRunCountsWhereNoLineMayBreak) {
  struct Case { QString text; qsizetype want; };
  const Case cases[] = {
      {QString(), 0},
      {QStringLiteral("ab cde\tf"), 3},
      {QStringLiteral("https://example.com/a-b?c=d"), 27},  // punctuation counts as unbroken
      {QStringLiteral("ab\u00a0cd"), 5},                    // so does a no-break space
      {QStringLiteral("abc中文defg"), 4},                    // CJK breaks between characters
      {QStringLiteral("x\nyy\u3000zzz"), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(LongestUnbrokenRun(c.text), c.want);
  }
}

TEST(TextBoxes, AnOverLongWordSwitchesTheBoxToWrappingAnywhere) {
  // Word wrapping is quadratic in the length of a word longer than a line; such a text is shown
  // wrapped anywhere, the next ordinary text at word boundaries again, and neither is changed.
  QPlainTextEdit box;
  const QString longWord = QStringLiteral("start ") +
                           QString(kLongestRunWrappedAtWords + 1, QLatin1Char('x')) +
                           QStringLiteral("\nend");
  struct Case { QString text; QTextOption::WrapMode mode; };
  const Case cases[] = {
      {QStringLiteral("ordinary words\n第二行"), QTextOption::WrapAtWordBoundaryOrAnywhere},
      {longWord, QTextOption::WrapAnywhere},
      {QString(kLongestRunWrappedAtWords, QLatin1Char('y')), QTextOption::WrapAtWordBoundaryOrAnywhere},
  };
  for (const Case& c : cases) {
    ReplaceBox(box, c.text);
    EXPECT_EQ(box.wordWrapMode(), c.mode);
    EXPECT_EQ(BoxPlainText(box), c.text);
  }
}

TEST(TextBoxes, FillingInStepsGivesTheWholeTextOrAPrefixOfWholeCharacters) {
  // Steps end after a line break where one is near, else never between a surrogate pair's
  // halves; a stop leaves a prefix; nothing of the fill can be undone.
  const QString emoji = QStringLiteral("😀");
  const QString pairs = QString(kFillStepCharacters - 1, QLatin1Char('a')) + emoji.repeated(kFillStepCharacters);
  const QString lines = (QString(999, QLatin1Char('b')) + QLatin1Char('\n')).repeated(200);
  for (const QString& text : {pairs, lines, QStringLiteral("short\n")}) {
    SCOPED_TRACE(text.size());
    QPlainTextEdit box;
    box.setPlainText(QStringLiteral("earlier"));
    int steps = 0;
    EXPECT_TRUE(ReplaceBoxInSteps(box, text, [&steps] { return ++steps > 0; }));
    EXPECT_EQ(BoxPlainText(box), text);
    EXPECT_EQ(steps > 0, text.size() > kFillStepCharacters);
    EXPECT_FALSE(box.document()->isUndoAvailable());

    if (steps == 0) continue;
    EXPECT_FALSE(ReplaceBoxInSteps(box, text, [] { return false; }));
    const QString part = BoxPlainText(box);
    EXPECT_TRUE(text.startsWith(part));
    EXPECT_GE(part.size(), kFillStepCharacters / 2);
    EXPECT_LE(part.size(), kFillStepCharacters);
    EXPECT_FALSE(part.back().isHighSurrogate());
  }
}

TEST(TextBoxes, LinesFilledInStepsShareParagraphsAndCopyAsLineBreaks) {
  // Over a hundred thousand lines: as many paragraphs made the fill take a third of a second.
  const QString text = QStringLiteral("一行文字 line\n\n").repeated(20000) + QStringLiteral("end");
  QPlainTextEdit box;
  EXPECT_TRUE(ReplaceBoxInSteps(box, text, [] { return true; }));
  EXPECT_LT(box.document()->blockCount(), 40000 / 32);
  EXPECT_EQ(BoxPlainText(box), text);
  EXPECT_EQ(box.document()->toPlainText(), text);
  box.selectAll();
  box.copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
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
