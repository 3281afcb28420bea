#pragma once
// The boundary between the commands' Text and the toolkit's Unicode strings, and how text goes
// into and out of the boxes. Text is GB18030, which encodes every Unicode character, so nothing
// is lost either way; an invalid byte sequence in a Text shows as U+FFFD.
//
// The multi-line box keeps line breaks as paragraph breaks of its own: CR LF, a lone CR and a
// lone LF written into it all become one break. ReadBox gives CR LF for each break (and for each
// U+2028 line separator, which the box also shows as a break), the form of the Text commands;
// BoxPlainText gives LF, the form of the desktop's clipboard.
//
// Filling the multi-line box: a run of characters without a place to break a line makes the
// toolkit's word wrapping quadratic in the run's length (a 1 MB run takes about 20 s of CPU).
// A text holding a run longer than kLongestRunWrappedAtWords is shown wrapped anywhere, which
// stays linear; other texts wrap at word boundaries. Either way the text itself is not changed.

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <functional>

#include "base/text.h"

class QLineEdit;
class QPlainTextEdit;

// Laying out a run this long at word boundaries takes a few milliseconds.
inline constexpr int kLongestRunWrappedAtWords = 8000;

QString TextToQString(const Text& text);
// Ends before the first U+0000, as a Text holds no zero byte.
Text QStringToText(const QString& string);

// The whole text of a box, as the commands read it.
Text ReadBox(const QLineEdit& box);
Text ReadBox(const QPlainTextEdit& box);
// The multi-line box's whole text with LF line breaks and every other character as it is.
QString BoxPlainText(const QPlainTextEdit& box);

// Replaces the whole text of a box, the user's edits and selection included.
void ReplaceBox(QLineEdit& box, const Text& text);
void ReplaceBox(QPlainTextEdit& box, const Text& text);
void ReplaceBox(QPlainTextEdit& box, const QString& text);

// A step of ReplaceBoxInSteps: laid out in a few milliseconds.
inline constexpr qsizetype kFillStepCharacters = 1 << 16;
// How often ReplaceBoxInSteps asks whether to go on, at most.
inline constexpr int kFillAskIntervalMs = 40;

// Replaces the whole text as ReplaceBox does, about kFillStepCharacters at a time (a step ends
// after a line break where one is near, never inside a surrogate pair). After the first step,
// and then after the first step ending kFillAskIntervalMs or more after the last asking, `goOn`
// runs (the window lets events through there); when it returns false the box keeps the part
// filled so far. True when the whole text went in. The undo history is cleared either way. The
// box may be destroyed inside `goOn`: the fill then ends without touching it. Lines are joined
// into paragraphs of up to 64 by line separators, which BoxPlainText and copying give back as
// line breaks: the box's cost is per paragraph (an 8 MB article: 330 ms as one paragraph a
// line, 45 ms so).
bool ReplaceBoxInSteps(QPlainTextEdit& box, const QString& text, const std::function<bool()>& goOn);

// Sets the text shown while the box is empty and repaints the whole box: the toolkit repaints
// only when the placeholder appears or disappears, so one reason replacing another would be
// drawn over the old one, cut to the lines that changed for other causes.
void SetPlaceholder(QPlainTextEdit& box, const QString& text);

// The length of the longest run of characters that may hold no line-break opportunity: no
// white space and nothing from the scripts that break between any two characters (from U+1100
// up: Hangul, CJK, kana and the like). Errs towards long: punctuation inside a run is counted.
qsizetype LongestUnbrokenRun(QStringView text);
