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

Text ReadBox(const QPlainTextEdit& box) {
  // The raw text, not toPlainText(): that one turns no-break spaces into plain spaces. A line
  // separator (Shift+Enter) shows as a line break too, so it is copied as one.
  QString raw = box.document()->toRawText();
  raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  raw.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  return QStringToText(raw);
}

void ReplaceBox(QLineEdit& box, const Text& text) { box.setText(TextToQString(text)); }

void ReplaceBox(QPlainTextEdit& box, const Text& text) { box.setPlainText(TextToQString(text)); }
