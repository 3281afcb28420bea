#pragma once
// Text bound for a terminal with its control characters made visible, so that a page or a
// server cannot send escape sequences to it: C0 controls and DEL in caret notation ("^[",
// "^?"), C1 controls and bytes that are not UTF-8 as U+FFFD. Tab and line feed stay when
// keepLineBreaks is set (article text); otherwise they are shown too (one-line messages).

#include <string>
#include <string_view>

std::string VisibleOnTerminal(std::string_view utf8, bool keepLineBreaks);
