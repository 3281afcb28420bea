#pragma once
// Cookie strings: name=value items separated by the two bytes "; ". An item's name is the part
// before its first "=" (all of it when there is none), trimmed of blanks; names compare byte
// for byte, so SID and sid are two cookies. An item ending in "=deleted" stands for a cookie
// the server removed. A final ";" or "; " on input adds no item. Items otherwise pass through
// byte for byte, an empty item between two separators included.

#include "base/text.h"

// Merges the cookies a response set (`newCookies`) into the caller's `cookies`: first the items
// of `newCookies` in their order, then the items of `cookies` whose name no item of
// `newCookies` has (of several with one name, only the first); then items ending in "=deleted"
// and exact repeats are dropped. Items of `newCookies` that share a name all stay. The result
// is also stored into `cookies`. Both may be the same variable.
Text CookieMerge(Text& cookies, const Text& newCookies);

// The name of one item: the bytes before its first "=" (all of them when it has none),
// trimmed of blanks.
Text CookieName(const Text& item);

// `list` split at `separator` with every piece that repeats an earlier piece byte for byte
// removed, the rest joined again with `separator` in their order.
Text DistinctItems(const Text& list, const Text& separator);
