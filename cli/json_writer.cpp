#include "cli/json_writer.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendEscape(std::string& out, unsigned code) {
  out += "\\u00";
  out += kHexDigits[(code >> 4) & 0xF];
  out += kHexDigits[code & 0xF];
}

}  // namespace

int Utf8CharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  int length = 0;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < static_cast<size_t>(length)) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (int i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

namespace {

// U+2028 and U+2029 are escaped: JavaScript before ES2019 ends a line at them. Called only at
// a well-formed three-byte character.
bool IsLineOrParagraphSeparator(std::string_view utf8, size_t i) {
  return utf8[i] == '\xE2' && utf8[i + 1] == '\x80' && (utf8[i + 2] == '\xA8' || utf8[i + 2] == '\xA9');
}

// C1 controls (U+0080 to U+009F) are escaped as C0 ones are: a terminal acts on them (U+009B
// starts a control sequence) when the JSON goes to one. Called only at a well-formed character.
bool IsC1Control(std::string_view utf8, size_t i, int length) {
  return length == 2 && utf8[i] == '\xC2' && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8) {
  out.reserve(out.size() + utf8.size() + 2);
  out += '"';
  size_t i = 0;
  while (i < utf8.size()) {
    // Plain ASCII and well-formed characters go in one append per run: an article is megabytes.
    size_t run = i;
    while (run < utf8.size()) {
      const unsigned char c = static_cast<unsigned char>(utf8[run]);
      if (c < 0x80) {
        if (c < 0x20 || c == '"' || c == '\\') break;
        ++run;
        continue;
      }
      const int length = Utf8CharacterLength(utf8.substr(run));
      if (length == 0 || (length == 3 && IsLineOrParagraphSeparator(utf8, run)) || IsC1Control(utf8, run, length)) break;
      run += static_cast<size_t>(length);
    }
    out.append(utf8.data() + i, run - i);
    i = run;
    if (i == utf8.size()) break;
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: AppendEscape(out, c); break;
      }
      ++i;
    } else if (const int length = Utf8CharacterLength(utf8.substr(i)); length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else if (length == 2) {
      AppendEscape(out, static_cast<unsigned char>(utf8[i + 1]));
      i += 2;
    } else {
      out += utf8[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 3;
    }
  }
  out += '"';
}
