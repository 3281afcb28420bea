#pragma once
// The two commands that hand something to the desktop: text onto the clipboard and an address
// to the user's default handler. Neither reports anything; a refusal leaves things as they were.

#include <QtCore/QString>

#include "base/text.h"

// The maker's profile page that the link label opens.
inline constexpr const char* kProfileAddress =
    "https://forum.example.com/home.php?mod=space&uid=27183";

// Puts text on the system clipboard as Unicode text, replacing what it held, every character as
// it is (the window hands over LF line breaks, the desktop's own). An empty text leaves an empty
// text on the clipboard.
void CopyTextToClipboard(const QString& text);

// Opens address with the desktop's default handler for it (the web browser for a web address).
void OpenAddress(const Text& address);
