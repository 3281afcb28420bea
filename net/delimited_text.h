#pragma once
// Cutting a text at delimiters: the part after, before or between occurrences. Each returns
// the empty text when a delimiter is not found. `ignoreCase` folds A-Z with a-z in every
// search (as TextFind does); searches scan by characters, so a delimiter never matches from
// the second byte of a two-byte character.

#include "base/text.h"

// The text after one occurrence of `delimiter`.
// start >= 0: the last occurrence lying wholly within the first (length - start) bytes; with
//             the default 0, the last occurrence in the whole text.
// start < 0:  the first occurrence at or after position -start.
Text TextRightOf(const Text& text, const Text& delimiter, int start = 0, bool ignoreCase = false);

// The text before one occurrence of `delimiter`.
// start >= 0: the first occurrence at or after position start (0 and 1 both mean the
//             beginning); with the default, the first occurrence in the whole text.
// start -1:   the last occurrence in the whole text.
// start <= -2: the last occurrence lying wholly within the first (length + start) bytes.
Text TextLeftOf(const Text& text, const Text& delimiter, int start = 0, bool ignoreCase = false);

// The text between the first `left` at or after `start` (0 and 1 mean the beginning) and the
// first `right` after it; empty when either is missing or they touch. In both delimiters the
// placeholder "#引号" (GBK bytes 23 D2 FD BA C5) stands for a double quote, so a delimiter
// holding quotes can be written without them.
Text TextBetween(const Text& text, const Text& left, const Text& right, int start = 0,
                 bool ignoreCase = false);
