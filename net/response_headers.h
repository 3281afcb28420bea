#pragma once
// Turns the raw response header block into what the caller of a web request gets back: the
// headers as text, the status text, the cookies the response sets, the redirect target, and,
// when asked, the caller's cookies merged with the new ones. Nothing here fails.

#include "base/bytes.h"
#include "base/text.h"

// `rawHeaderBlock` holds UTF-16LE code units: the status line, one header per line, each line
// ended by CR LF, and an empty line at the end. The other arguments are the caller's variables:
//  - responseHeaders := the block as Text.
//  - statusText := the status line after its protocol version, up to the first CR LF (byte 10
//    on, for "HTTP/1.1 200 OK"); empty when no CR LF follows.
//  - newCookies: for each line whose name before the first ": " is exactly "Set-Cookie", the
//    cookie before its first ";" (attributes dropped), trimmed, is appended with "; " between
//    items and none after the last. What newCookies held on entry comes first; a "; " is put
//    between it and the first new cookie so that the two don't fuse into one item.
//  - location := the rest of the last line starting with "Location: " (name in any case, the
//    blank required); unchanged when there is none.
//  - ProcessEvents runs once per line, the empty last line included.
//  - When mergeCookies is true and cookies is not empty: newCookies := CookieMerge(cookies,
//    newCookies), which writes the same text into cookies. Otherwise cookies is left alone.
void ProcessResponseHeaders(const Bytes& rawHeaderBlock, Text& cookies, Text& newCookies,
                            Text& location, Text& statusText, Text& responseHeaders,
                            bool mergeCookies);
