#include "html/style/css_syntax.h"

#include <algorithm>
#include <cstdint>

#include "base/utf8.h"

namespace {

bool IsNewline(char c) { return c == '\n' || c == '\r' || c == '\f'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || IsNewline(c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c) || c == '-'; }
char AsciiLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool StartsEscape(std::string_view text, size_t position) {
  return position + 1 < text.size() && text[position] == '\\' && !IsNewline(text[position + 1]);
}

bool StartsIdent(std::string_view text, size_t position) {
  if (position >= text.size()) return false;
  const char c = text[position];
  if (IsNameStart(c)) return true;
  if (c == '\\') return StartsEscape(text, position);
  if (c == '-' && position + 1 < text.size()) {
    const char next = text[position + 1];
    return IsNameStart(next) || next == '-' || StartsEscape(text, position + 1);
  }
  return false;
}

bool IsUrlOpening(std::string_view text, size_t position) {
  if (position + 4 > text.size() || text[position + 3] != '(') return false;
  if (position > 0 && IsNameChar(text[position - 1])) return false;
  return AsciiLowerChar(text[position]) == 'u' && AsciiLowerChar(text[position + 1]) == 'r' &&
         AsciiLowerChar(text[position + 2]) == 'l';
}

// Past the comment, string, escape or unquoted url(...) that begins at `position`, or past
// one byte. Unclosed ones run to the end, as CSS reads them.
size_t SkipAtom(std::string_view text, size_t position) {
  const char c = text[position];
  if (c == '/' && position + 1 < text.size() && text[position + 1] == '*') {
    const size_t end = text.find("*/", position + 2);
    return end == std::string_view::npos ? text.size() : end + 2;
  }
  if (c == '"' || c == '\'') {
    size_t i = position + 1;
    while (i < text.size()) {
      if (text[i] == c) return i + 1;
      if (IsNewline(text[i])) return i;  // a bad string ends before its line break
      i += text[i] == '\\' ? 2 : 1;
    }
    return text.size();
  }
  if (c == '\\') return StartsEscape(text, position) ? position + 2 : position + 1;
  if (IsUrlOpening(text, position)) {
    size_t i = position + 4;
    while (i < text.size() && IsSpace(text[i])) ++i;
    // A quoted url is an ordinary function: its '(' is left for the bracket count.
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) return position + 3;
    while (i < text.size() && text[i] != ')') i += text[i] == '\\' ? 2 : 1;
    return std::min(i + 1, text.size());
  }
  return position + 1;
}

// The position of the first byte of `stops` met outside brackets, strings and comments at
// or after `position`, or the end of `text`. `open` is scratch space for the closers awaited.
size_t ScanUntil(std::string_view text, size_t position, std::string_view stops,
                 std::vector<char>& open) {
  open.clear();
  while (position < text.size()) {
    const char c = text[position];
    if (open.empty() && stops.find(c) != std::string_view::npos) return position;
    switch (c) {
      case '{':
        open.push_back('}');
        break;
      case '(':
        open.push_back(')');
        break;
      case '[':
        open.push_back(']');
        break;
      case '}':
      case ')':
      case ']':
        // A closer that does not close the innermost block is an ordinary token.
        if (!open.empty() && open.back() == c) open.pop_back();
        break;
      default:
        break;
    }
    position = SkipAtom(text, position);
  }
  return position;
}

size_t SkipSpaceAndComments(std::string_view text, size_t position) {
  while (position < text.size()) {
    if (IsSpace(text[position])) {
      ++position;
    } else if (text.substr(position, 2) == "/*") {
      position = SkipAtom(text, position);
    } else {
      break;
    }
  }
  return position;
}

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Reads the name at `position` (StartsIdent holds there), escapes undone, ASCII lower case.
std::string ReadName(std::string_view text, size_t& position) {
  std::string name;
  while (position < text.size()) {
    const char c = text[position];
    if (IsNameChar(c)) {
      name += AsciiLowerChar(c);
      ++position;
    } else if (StartsEscape(text, position)) {
      ++position;
      if (IsHexDigit(text[position])) {
        uint32_t codePoint = 0;
        for (int digits = 0; digits < 6 && position < text.size() && IsHexDigit(text[position]);
             ++digits, ++position) {
          const char h = AsciiLowerChar(text[position]);
          codePoint = codePoint * 16 + static_cast<uint32_t>(IsDigit(h) ? h - '0' : h - 'a' + 10);
        }
        if (position < text.size() && IsSpace(text[position])) ++position;
        if (codePoint < 0x80)
          codePoint = static_cast<unsigned char>(AsciiLowerChar(static_cast<char>(codePoint)));
        // NUL, surrogates and values past Unicode are replaced, as CSS escapes are.
        const bool scalar = codePoint != 0 && codePoint <= 0x10FFFF &&
                            (codePoint < 0xD800 || codePoint > 0xDFFF);
        AppendUtf8(name, scalar ? static_cast<char32_t>(codePoint) : U'\uFFFD');
      } else {
        name += AsciiLowerChar(text[position]);
        ++position;
      }
    } else {
      break;
    }
  }
  return name;
}

// The tokens keyword values and media queries are made of; everything else is kOther.
struct Token {
  enum Kind { kEnd, kSpace, kIdent, kFunction, kNumber, kDelim, kOpen, kClose, kOther };
  Kind kind = kEnd;
  std::string text;   // an identifier's or function's name, a number's unit
  double number = 0;  // a number's value
  char delim = 0;
};

Token NextToken(std::string_view text, size_t& position) {
  Token token;
  if (position >= text.size()) return token;
  const size_t start = position;
  const char c = text[position];
  if (IsSpace(c) || text.substr(position, 2) == "/*") {
    position = SkipSpaceAndComments(text, position);
    token.kind = Token::kSpace;
    return token;
  }
  if (StartsIdent(text, position)) {
    token.text = ReadName(text, position);
    token.kind = Token::kIdent;
    if (position < text.size() && text[position] == '(') {
      token.kind = Token::kFunction;
      // Its arguments are skipped as one unit.
      std::vector<char> open;
      const size_t end = ScanUntil(text, position + 1, ")", open);
      if (token.text == "url")
        position = SkipAtom(text, start);
      else
        position = std::min(end + 1, text.size());
      if (position <= start) position = start + 1;
    }
    return token;
  }
  const bool signedNumber =
      (c == '+' || c == '-') && position + 1 < text.size() &&
      (IsDigit(text[position + 1]) ||
       (text[position + 1] == '.' && position + 2 < text.size() && IsDigit(text[position + 2])));
  const bool number = IsDigit(c) || signedNumber ||
                      (c == '.' && position + 1 < text.size() && IsDigit(text[position + 1]));
  if (number) {
    size_t i = position + (signedNumber ? 1 : 0);
    double value = 0;
    while (i < text.size() && IsDigit(text[i])) value = value * 10 + (text[i++] - '0');
    if (i + 1 < text.size() && text[i] == '.' && IsDigit(text[i + 1])) {
      double scale = 0.1;
      for (++i; i < text.size() && IsDigit(text[i]); ++i, scale /= 10)
        value += (text[i] - '0') * scale;
    }
    token.number = c == '-' ? -value : value;
    token.kind = Token::kNumber;
    position = i;
    if (position < text.size() && text[position] == '%') {
      token.text = "%";
      ++position;
    } else if (StartsIdent(text, position)) {
      token.text = ReadName(text, position);
    }
    return token;
  }
  if (c == '(') {
    token.kind = Token::kOpen;
    ++position;
    return token;
  }
  if (c == ')') {
    token.kind = Token::kClose;
    ++position;
    return token;
  }
  position = SkipAtom(text, position);
  const bool single = position == start + 1;
  token.kind = single && c != '"' && c != '\'' && c != '\\' ? Token::kDelim : Token::kOther;
  token.delim = c;
  return token;
}

// The tokens of `text`, blanks and comments left out.
std::vector<Token> Tokens(std::string_view text) {
  std::vector<Token> tokens;
  size_t position = 0;
  while (position < text.size()) {
    Token token = NextToken(text, position);
    if (token.kind != Token::kSpace) tokens.push_back(std::move(token));
  }
  return tokens;
}

bool IsIdent(const Token& token, std::string_view name) {
  return token.kind == Token::kIdent && token.text == name;
}
bool IsDelim(const Token& token, char delim) {
  return token.kind == Token::kDelim && token.delim == delim;
}

// The screen a desktop browser would show the page on.
constexpr double kScreenWidth = 1280;
constexpr double kScreenHeight = 800;
constexpr double kFontSize = 16;

// A length in CSS pixels; false when the token is not one.
bool LengthOf(const Token& token, double& pixels) {
  if (token.kind != Token::kNumber) return false;
  const std::string& unit = token.text;
  double scale = 0;
  if (unit.empty())
    scale = token.number == 0 ? 1 : 0;
  else if (unit == "px")
    scale = 1;
  else if (unit == "em" || unit == "rem")
    scale = kFontSize;
  else if (unit == "pt")
    scale = 96.0 / 72;
  else if (unit == "pc")
    scale = 16;
  else if (unit == "in")
    scale = 96;
  else if (unit == "cm")
    scale = 96 / 2.54;
  else if (unit == "mm")
    scale = 96 / 25.4;
  if (scale == 0) return false;
  pixels = token.number * scale;
  return true;
}

bool Compare(double left, std::string_view op, double right) {
  if (op == "<") return left < right;
  if (op == "<=") return left <= right;
  if (op == ">") return left > right;
  if (op == ">=") return left >= right;
  return op == "=" && left == right;
}

// One media feature in parentheses (tokens between them). False for what this screen does
// not have and for features it cannot judge.
bool FeatureMatches(const std::vector<Token>& tokens, size_t begin, size_t end) {
  const size_t count = end - begin;
  if (count == 0) return false;
  const Token& name = tokens[begin];
  if (name.kind == Token::kIdent && count == 1) {
    return name.text == "color" || name.text == "hover" || name.text == "pointer" ||
           name.text == "any-hover" || name.text == "any-pointer" || name.text == "width" ||
           name.text == "height";
  }
  if (name.kind == Token::kIdent && count == 3 && IsDelim(tokens[begin + 1], ':')) {
    const Token& value = tokens[begin + 2];
    std::string_view feature = name.text;
    std::string_view bound;
    if (feature.substr(0, 4) == "min-" || feature.substr(0, 4) == "max-") {
      bound = feature.substr(0, 3);
      feature.remove_prefix(4);
    }
    if (feature.substr(0, 7) == "device-") feature.remove_prefix(7);
    double pixels = 0;
    if (feature == "width" || feature == "height") {
      if (!LengthOf(value, pixels)) return false;
      const double size = feature == "width" ? kScreenWidth : kScreenHeight;
      return bound == "min" ? size >= pixels : bound == "max" ? size <= pixels : size == pixels;
    }
    if (!bound.empty() || value.kind != Token::kIdent) return false;
    if (feature == "orientation") return value.text == "landscape";
    if (feature == "prefers-color-scheme") return value.text == "light";
    if (feature == "hover" || feature == "any-hover") return value.text == "hover";
    if (feature == "pointer" || feature == "any-pointer") return value.text == "fine";
    if (feature == "scripting") return value.text == "enabled";
    return false;
  }
  // Range forms: (width >= 600px), (400px < width <= 900px).
  std::string_view feature;
  std::string op;
  double leftBound = 0;
  bool haveLeft = false;
  bool matched = true;
  bool sawFeature = false;
  for (size_t i = begin; i < end;) {
    const Token& token = tokens[i];
    if (token.kind == Token::kIdent) {
      if (sawFeature) return false;
      if (token.text != "width" && token.text != "height") return false;
      feature = token.text;
      sawFeature = true;
      if (haveLeft && !op.empty()) {
        matched =
            matched && Compare(leftBound, op, feature == "width" ? kScreenWidth : kScreenHeight);
        op.clear();
      }
      ++i;
    } else if (token.kind == Token::kDelim &&
               (token.delim == '<' || token.delim == '>' || token.delim == '=')) {
      op = token.delim;
      if (token.delim != '=' && i + 1 < end && IsDelim(tokens[i + 1], '=')) {
        op += '=';
        ++i;
      }
      ++i;
    } else {
      double pixels = 0;
      if (!LengthOf(token, pixels) || op.empty() == sawFeature) return false;
      if (sawFeature) {
        matched = matched && Compare(feature == "width" ? kScreenWidth : kScreenHeight, op, pixels);
        op.clear();
      } else {
        leftBound = pixels;
        haveLeft = true;
      }
      ++i;
    }
  }
  return sawFeature && op.empty() && matched;
}

// One media query of a list. `valid` is cleared when it does not parse.
bool QueryMatches(const std::vector<Token>& tokens, size_t begin, size_t end, bool& valid) {
  valid = false;
  size_t i = begin;
  bool negate = false;
  if (i < end && IsIdent(tokens[i], "not")) {
    negate = true;
    ++i;
  } else if (i < end && IsIdent(tokens[i], "only")) {
    ++i;
  }
  bool matches = true;
  bool needCondition = false;
  if (i < end && tokens[i].kind == Token::kIdent) {
    const std::string& type = tokens[i].text;
    if (type == "and" || type == "or" || type == "not" || type == "only") return false;
    matches = type == "all" || type == "screen";
    ++i;
    if (i < end) {
      if (!IsIdent(tokens[i], "and")) return false;
      ++i;
      needCondition = true;
    }
  } else {
    needCondition = true;
  }
  bool first = true;
  while (needCondition || i < end) {
    needCondition = false;
    if (!first) {
      if (!IsIdent(tokens[i], "and")) return false;
      if (++i >= end) return false;
    }
    first = false;
    if (i >= end || tokens[i].kind != Token::kOpen) return false;
    size_t close = i + 1;
    while (close < end && tokens[close].kind != Token::kClose) {
      if (tokens[close].kind == Token::kOpen) return false;  // nested conditions: not judged
      ++close;
    }
    if (close >= end) return false;
    matches = FeatureMatches(tokens, i + 1, close) && matches;
    i = close + 1;
  }
  valid = true;
  return negate ? !matches : matches;
}

}  // namespace

bool MediaQueryListMatches(std::string_view queries) {
  const std::vector<Token> tokens = Tokens(queries);
  if (tokens.empty()) return true;
  size_t begin = 0;
  int depth = 0;
  for (size_t i = 0; i <= tokens.size(); ++i) {
    if (i < tokens.size()) {
      if (tokens[i].kind == Token::kOpen) ++depth;
      if (tokens[i].kind == Token::kClose) --depth;
      if (!(depth == 0 && IsDelim(tokens[i], ','))) continue;
    }
    bool valid = false;
    if (QueryMatches(tokens, begin, i, valid) && valid) return true;
    begin = i + 1;
  }
  return false;
}

void ReadStyleRules(std::string_view sheet, std::vector<CssStyleRule>& rules) {
  std::vector<char> open;
  size_t position = 0;
  int mediaDepth = 0;  // @media blocks entered; a '}' at a rule's start closes the innermost
  while (true) {
    position = SkipSpaceAndComments(sheet, position);
    if (position >= sheet.size()) return;
    const char c = sheet[position];
    if (mediaDepth == 0 &&
        (sheet.substr(position, 4) == "<!--" || sheet.substr(position, 3) == "-->")) {
      position += c == '<' ? 4 : 3;
      continue;
    }
    if (c == '}' && mediaDepth > 0) {
      --mediaDepth;
      ++position;
      continue;
    }
    const std::string_view stops = mediaDepth > 0 ? "{}" : "{";
    if (c == '@') {
      size_t namePosition = position + 1;
      const std::string name =
          StartsIdent(sheet, namePosition) ? ReadName(sheet, namePosition) : "";
      const size_t preludeEnd = ScanUntil(sheet, namePosition, mediaDepth > 0 ? ";{}" : ";{", open);
      if (preludeEnd >= sheet.size()) return;
      if (sheet[preludeEnd] == ';') {
        position = preludeEnd + 1;
      } else if (sheet[preludeEnd] == '}') {
        position = preludeEnd;  // closes the enclosing block
      } else if (name == "media" &&
                 MediaQueryListMatches(sheet.substr(namePosition, preludeEnd - namePosition))) {
        ++mediaDepth;
        position = preludeEnd + 1;
      } else {
        position = ScanUntil(sheet, preludeEnd + 1, "}", open) + 1;
      }
      continue;
    }
    const size_t preludeEnd = ScanUntil(sheet, position, stops, open);
    if (preludeEnd >= sheet.size()) return;  // never opened a block: dropped
    if (sheet[preludeEnd] == '}') {
      position = preludeEnd;  // dropped; the '}' closes the enclosing @media block
      continue;
    }
    const size_t blockEnd = ScanUntil(sheet, preludeEnd + 1, "}", open);
    rules.push_back(CssStyleRule{TrimSpace(sheet.substr(position, preludeEnd - position)),
                                 sheet.substr(preludeEnd + 1, blockEnd - preludeEnd - 1)});
    position = blockEnd + 1;
  }
}

bool NextDeclaration(std::string_view block, size_t& position, CssDeclaration& declaration,
                     bool& wellFormed) {
  while (true) {
    position = SkipSpaceAndComments(block, position);
    if (position < block.size() && block[position] == ';') {
      ++position;
      continue;
    }
    break;
  }
  if (position >= block.size()) return false;
  std::vector<char> open;
  const size_t end = ScanUntil(block, position, ";", open);
  const std::string_view item = block.substr(position, end - position);
  position = end < block.size() ? end + 1 : block.size();

  wellFormed = false;
  declaration.name.clear();
  declaration.keywords.clear();
  declaration.keywordsOnly = true;
  declaration.important = false;
  size_t at = 0;
  if (!StartsIdent(item, at)) return true;
  declaration.name = ReadName(item, at);
  at = SkipSpaceAndComments(item, at);
  if (at >= item.size() || item[at] != ':') return true;
  ++at;
  std::vector<Token> value = Tokens(item.substr(at));
  const size_t count = value.size();
  if (count >= 2 && IsIdent(value[count - 1], "important") && IsDelim(value[count - 2], '!')) {
    declaration.important = true;
    value.resize(count - 2);
  }
  for (Token& token : value) {
    if (token.kind == Token::kIdent)
      declaration.keywords.push_back(std::move(token.text));
    else
      declaration.keywordsOnly = false;
  }
  // A value holding `{}` (a nested rule read as a declaration) is not one.
  wellFormed = !value.empty();
  return true;
}

