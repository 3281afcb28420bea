#pragma once
// CSS text-transform applied to UTF-8 text, as browsers apply it to rendered text: full case
// mappings (ß becomes SS, ligatures split), the language-sensitive ones (Turkish and
// Azerbaijani dotted and dotless i; Greek upper case without accents, a diaeresis kept or added
// where an accent marked a split diphthong, the disjunctive ή keeping its accent; Lithuanian i
// and j keeping their dot under other accents), the Greek final sigma, title case for
// `capitalize`, and `full-width` forms of ASCII. Characters outside what the C library knows,
// and bytes that are not UTF-8, pass unchanged. Internal to html/.
//
// Words for `capitalize` are found as Unicode's default word boundaries find them: letters and
// digits run on, an apostrophe or period between letters (a comma or period between digits)
// and combining marks do not end a word, `_` joins; ideographs, kana and the scripts written
// without spaces (Thai, Lao, Khmer, Myanmar) are words of their own, so a Latin letter right
// after 中 begins a word. Hangul, like Latin, runs on.

#include <cstddef>
#include <string>
#include <string_view>

#include "html/style/computed_style.h"
#include "html/style/css_style.h"

// `text` transformed. `atWordStart`: whether its first character begins a word (for
// `capitalize`: the text before it, perhaps in another element, ended with a non-letter).
std::string TransformText(std::string_view text, CssTextTransform transform, CaseLanguage casing,
                          bool atWordStart);

// Whether the last character of `utf8` is a letter or digit, so that text after it continues
// a word.
bool EndsInWordCharacter(std::string_view utf8);

// The bytes at the start of `utf8` that ::first-letter covers: the punctuation and spaces
// before the first typographic letter unit, the unit (a character other than punctuation or a
// space, with the combining marks after it), and the punctuation right after it. `found` is
// false when the text holds punctuation and spaces only (all of it is covered, and the letter
// may come in the text after it).
size_t FirstLetterLength(std::string_view utf8, bool& found);
