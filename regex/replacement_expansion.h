#pragma once
// Internal to regex/: the $-references of a replacement text, expanded for one match the way
// JavaScript's String.prototype.replace does.

#include <string>
#include <string_view>

// Appends `replacement` to `out` with $$, $&, $`, $' and $n / $nn expanded. `offsets` holds
// (groupCount + 1) pairs of start and end code-unit offsets into `subject`, the whole match first;
// a group that took no part has -1 for both and expands to nothing. $nn takes two digits when
// that group exists, else one digit when that group exists, else the text stays as written
// (so $0, $00 and references beyond groupCount are kept literally).
void ExpandReplacement(std::u16string_view replacement, std::u16string_view subject,
                       const int* offsets, int groupCount, std::u16string& out);
