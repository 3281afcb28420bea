#pragma once
// The boundary between the commands' Text and the toolkit's Unicode strings. Text is GB18030,
// which encodes every Unicode character, so nothing is lost either way; an invalid byte sequence
// in a Text shows as U+FFFD.
//
// The multi-line box keeps line breaks as paragraph breaks of its own: CR LF, a lone CR and a
// lone LF written into it all become one break, and reading it back gives CR LF for each break
// (and for each U+2028 line separator, which it also shows as a break), the form the commands
// and the clipboard use.

#include <QtCore/QString>

#include "base/text.h"

class QLineEdit;
class QPlainTextEdit;

QString TextToQString(const Text& text);
// Ends before the first U+0000, as a Text holds no zero byte.
Text QStringToText(const QString& string);

// The whole text of a box, as the commands read it.
Text ReadBox(const QLineEdit& box);
Text ReadBox(const QPlainTextEdit& box);

// Replaces the whole text of a box, the user's edits and selection included.
void ReplaceBox(QLineEdit& box, const Text& text);
void ReplaceBox(QPlainTextEdit& box, const Text& text);
