#pragma once
// Internal to regex/: rewrites a pattern of the engine's ECMAScript-style dialect (see
// regex_engine.h) into PCRE2 syntax for a 16-bit, non-UTF compile with PCRE2_UCP.
//
// PCRE2_UCP is what makes case folding reach beyond ASCII, but it also widens \w \d \s \b to
// Unicode, so those escapes become explicit ASCII classes here, inside character classes too.
// Escapes and constructs that PCRE2 would read with another meaning are rewritten (\v, unknown
// letter escapes, "[" inside a class, a hyphen next to a class escape, [] and [^]) or rejected.

#include <string>
#include <string_view>

// Writes the PCRE2 form of `pattern` into `translated` and returns true; returns false for a
// construct the dialect does not have ("(?" forms other than groups and lookaround, "(*",
// a quantifier directly after another, an unterminated class). Other syntax errors are left
// for PCRE2 to report. With `ignoreCase`, the complement classes (\W inside [...]) leave out
// the two non-ASCII letters that fold to ASCII, so they do not fold back onto k and s.
bool TranslatePattern(std::u16string_view pattern, bool ignoreCase, std::u16string& translated);
