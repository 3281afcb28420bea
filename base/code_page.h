#pragma once
// Conversion between Text (GB18030, the superset of GBK) and Unicode, through the same gb18030
// tables the page decoders use (the GB 18030-2022 mapping of the Encoding Standard), so a Text
// and a decoded page read the same bytes as the same characters. GB18030 is byte-identical to
// GBK for every character GBK has and encodes every other character too, so nothing is lost on
// the way. Invalid input never stops a conversion: each invalid sequence becomes one U+FFFD
// (in the target's own encoding), as the Encoding Standard's decoders count them, and the
// conversion goes on. U+E5E5, which gb18030 does not encode, becomes U+FFFD as well. Results
// that would hold a zero byte end before it, as a Text never holds one.

#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/text.h"

// The UTF-16LE code units of text followed by one zero code unit (two zero bytes), or without it
// when dropTerminator is true. The empty text gives the empty buffer, with no terminator.
Bytes AnsiToUnicode(const Text& text, bool dropTerminator = false);

// The UTF-16LE code units in wide (a trailing odd byte is ignored) as Text, ending before the
// first zero code unit.
Text UnicodeToAnsi(const Bytes& wide);

// The same conversions over native strings, for libraries that take UTF-16 or UTF-8.
std::u16string TextToUtf16(const Text& text);
Text Utf16ToText(std::u16string_view utf16);
std::string TextToUtf8(const Text& text);
Text Utf8ToText(std::string_view utf8);
