/*
 * Rewrites control bytes and malformed UTF-8 as visible text, passing printable characters through
 * unchanged, one input character at a time.
 */
#include "cli/terminal_text.h"

#include "cli/json_writer.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string VisibleOnTerminal(std::string_view utf8, bool keepLineBreaks) {
  std::string visible;
  visible.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c < 0x7F) {
      visible += static_cast<char>(c);
      ++i;
    } else if (c < 0x80) {
      if (keepLineBreaks && (c == '\t' || c == '\n')) {
        visible += static_cast<char>(c);
      } else {
        visible += '^';
        // Caret notation adds 0x40, so ESC (0x1B) gives "^[" and NUL gives "^@"; DEL has no such
        // partner and is shown as "^?".
        visible += c == 0x7F ? '?' : static_cast<char>(c + 0x40);
      }
      ++i;
    } else {
      const int length = Utf8CharacterLength(utf8.substr(i));
      // C1 controls U+0080..U+009F are the two-byte sequences C2 80 to C2 9F.
      const bool c1Control = length == 2 && c == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
      if (length == 0 || c1Control) {
        visible += kReplacement;
        // A malformed lead byte consumes only itself, so decoding resumes at the very next byte.
        i += length == 0 ? 1 : 2;
      } else {
        visible.append(utf8.substr(i, static_cast<size_t>(length)));
        i += static_cast<size_t>(length);
      }
    }
  }
  return visible;
}
