#pragma once
// CSS text-transform applied to UTF-8 text, as browsers apply it to rendered text: full case
// mappings (ß becomes SS, ligatures split), Turkish and Azerbaijani dotted and dotless i, the
// Greek final sigma, title case for `capitalize`, and `full-width` forms of ASCII.
// Characters outside what the C library knows, and bytes that are not UTF-8, pass unchanged.
// Internal to html/.

#include <string>
#include <string_view>

#include "html/style/css_style.h"

// `text` transformed. `atWordStart`: whether its first character begins a word (for
// `capitalize`: the text before it, perhaps in another element, ended with a non-letter).
std::string TransformText(std::string_view text, CssTextTransform transform, bool turkicCasing,
                          bool atWordStart);

// Whether the last character of `utf8` is a letter or digit, so that text after it continues
// a word.
bool EndsInWordCharacter(std::string_view utf8);
