#include "app/text_boxes.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtGui/QTextCursor>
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

namespace {

// Sets the wrap mode the text needs.
void WrapFor(QPlainTextEdit& box, const QString& text) {
  const QTextOption::WrapMode mode = LongestUnbrokenRun(text) > kLongestRunWrappedAtWords
                                         ? QTextOption::WrapAnywhere
                                         : QTextOption::WrapAtWordBoundaryOrAnywhere;
  if (box.wordWrapMode() != mode) {
    // Emptied first: a new wrap mode lays out what the box holds at once, and the old text may
    // be the kind that must not be laid out at word boundaries.
    box.clear();
    box.setWordWrapMode(mode);
  }
}

// Where the step from `start` ends: after the last line break in its second half, else at the
// step's length, moved back off a pair's first half.
qsizetype StepEnd(const QString& text, qsizetype start) {
  if (text.size() - start <= kFillStepCharacters) return text.size();
  qsizetype end = start + kFillStepCharacters;
  const qsizetype lineBreak = text.lastIndexOf(QLatin1Char('\n'), end - 1);
  if (lineBreak >= start + kFillStepCharacters / 2) return lineBreak + 1;
  if (text.at(end - 1).isHighSurrogate()) --end;
  return end;
}

// Lines go into the box's paragraphs a few dozen at a time, joined by line separators, which
// show and copy (BoxPlainText) as line breaks: each paragraph costs the document a few
// microseconds of its own, and an 8 MB article has over a hundred thousand lines. A paragraph
// stays short enough to be laid out at once when it scrolls into view.
class LineGrouping {
 public:
  QString Group(QStringView piece) {
    QString grouped = piece.toString();
    for (QChar& character : grouped) {
      ++length_;
      if (character != QLatin1Char('\n')) continue;
      if (++lines_ < kLinesPerParagraph && length_ < kParagraphCharacters) {
        character = QChar::LineSeparator;
      } else {
        lines_ = 0;
        length_ = 0;
      }
    }
    return grouped;
  }

 private:
  static constexpr int kLinesPerParagraph = 64;
  static constexpr qsizetype kParagraphCharacters = 8192;
  int lines_ = 0;
  qsizetype length_ = 0;
};

}  // namespace

void ReplaceBox(QPlainTextEdit& box, const QString& text) {
  WrapFor(box, text);
  box.setPlainText(text);
}

bool ReplaceBoxInSteps(QPlainTextEdit& box, const QString& text, const std::function<bool()>& goOn) {
  if (text.size() <= kFillStepCharacters) {
    ReplaceBox(box, text);
    return true;
  }
  WrapFor(box, text);
  box.clear();
  QTextDocument& document = *box.document();
  // Steps are not edits of the user's: none goes on the undo stack.
  document.setUndoRedoEnabled(false);
  QTextCursor end(&document);
  // goOn lets events through: the box may be destroyed there.
  const QPointer<QPlainTextEdit> alive(&box);
  QElapsedTimer sinceAsked;
  bool whole = true;
  LineGrouping grouping;
  for (qsizetype start = 0; start < text.size();) {
    const qsizetype stop = StepEnd(text, start);
    end.movePosition(QTextCursor::End);
    end.insertText(grouping.Group(QStringView(text).mid(start, stop - start)));
    start = stop;
    if (start >= text.size()) break;
    // Each pass over the events repaints the box: asked every step, the fill took half as long
    // again as in one piece.
    if (sinceAsked.isValid() && sinceAsked.elapsed() < kFillAskIntervalMs) continue;
    sinceAsked.start();
    const bool more = goOn();
    if (!alive) return false;
    if (!more) {
      whole = false;
      break;
    }
  }
  document.setUndoRedoEnabled(true);
  box.moveCursor(QTextCursor::Start);
  return whole;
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
