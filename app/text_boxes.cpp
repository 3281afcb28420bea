#include "app/text_boxes.h"

#include <QtGui/QTextDocument>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

#include <string>
#include <string_view>

#include "base/code_page.h"

QString TextToQString(const Text& text) {
  const std::u16string utf16 = TextToUtf16(text);
  return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

Text QStringToText(const QString& string) {
  return Utf16ToText(std::u16string_view(reinterpret_cast<const char16_t*>(string.utf16()),
                                         static_cast<size_t>(string.size())));
}

Text ReadBox(const QLineEdit& box) { return QStringToText(box.text()); }

QString BoxPlainText(const QPlainTextEdit& box) {
  // The raw text, not toPlainText(): that one turns no-break spaces into plain spaces. A line
  // separator (Shift+Enter) shows as a line break too, so it is copied as one.
  QString raw = box.document()->toRawText();
  for (QChar& character : raw) {
    if (character == QChar::ParagraphSeparator || character == QChar::LineSeparator) {
      character = QLatin1Char('\n');
    }
  }
  return raw;
}

Text ReadBox(const QPlainTextEdit& box) {
  return QStringToText(BoxPlainText(box).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

void ReplaceBox(QLineEdit& box, const Text& text) { box.setText(TextToQString(text)); }

void ReplaceBox(QPlainTextEdit& box, const Text& text) { ReplaceBox(box, TextToQString(text)); }

void ReplaceBox(QPlainTextEdit& box, const QString& text) {
  const QTextOption::WrapMode mode = LongestUnbrokenRun(text) > kLongestRunWrappedAtWords
                                         ? QTextOption::WrapAnywhere
                                         : QTextOption::WrapAtWordBoundaryOrAnywhere;
  if (box.wordWrapMode() != mode) {
    // Emptied first: a new wrap mode lays out what the box holds at once, and the old text may
    // be the kind that must not be laid out at word boundaries.
    box.clear();
    box.setWordWrapMode(mode);
  }
  box.setPlainText(text);
}

void SetPlaceholder(QPlainTextEdit& box, const QString& text) {
  if (box.placeholderText() == text) return;
  box.setPlaceholderText(text);
  box.viewport()->update();
}

qsizetype LongestUnbrokenRun(QStringView text) {
  qsizetype longest = 0;
  qsizetype run = 0;
  for (const QChar character : text) {
    // Surrogates (U+D800 up) count as breaking: they encode characters beyond U+FFFF.
    if (character.unicode() >= 0x1100 ||
        (character.isSpace() && character.unicode() != 0x00A0)) {  // no-break space: no break
      run = 0;
    } else if (++run > longest) {
      longest = run;
    }
  }
  return longest;
}
