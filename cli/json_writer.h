#pragma once
// JSON text written straight from UTF-8: strings are escaped byte by byte (quote, backslash,
// C0 and C1 control characters, so that no control reaches a terminal the JSON is shown on;
// U+2028 and U+2029 too, so a line can be pasted into a script), and a
// byte sequence that is not UTF-8 becomes U+FFFD, so the output is always valid JSON.

#include <string>
#include <string_view>

void AppendJsonString(std::string& out, std::string_view utf8);

// The length of the UTF-8 character at the start of text (1 to 4), or 0 when text does not
// start with a well-formed one.
int Utf8CharacterLength(std::string_view text);
