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
  size_t begin = 0, end = 0;  // where it stands in the text read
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
      // Its arguments are skipped as one unit: an unquoted url(...) as the one token it is,
      // any other function (a quoted url too) by its brackets. One scan either way, so a long
      // run of unclosed functions is read once, not once for each of them.
      const size_t unquotedUrlEnd = token.text == "url" ? SkipAtom(text, start) : start;
      if (unquotedUrlEnd > start + 3) {
        position = unquotedUrlEnd;
      } else {
        std::vector<char> open;
        position = std::min(ScanUntil(text, position + 1, ")", open) + 1, text.size());
      }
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
    const size_t begin = position;
    Token token = NextToken(text, position);
    token.begin = begin;
    token.end = position;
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

// Three-valued logic of media queries: a feature this reader does not know is unknown, and
// so is its negation.
enum class Truth : uint8_t { kFalse, kTrue, kUnknown };
Truth TruthOf(bool value) { return value ? Truth::kTrue : Truth::kFalse; }
Truth Not(Truth value) {
  return value == Truth::kUnknown ? value : TruthOf(value == Truth::kFalse);
}
Truth And(Truth a, Truth b) {
  if (a == Truth::kFalse || b == Truth::kFalse) return Truth::kFalse;
  return a == Truth::kUnknown || b == Truth::kUnknown ? Truth::kUnknown : Truth::kTrue;
}
Truth Or(Truth a, Truth b) {
  if (a == Truth::kTrue || b == Truth::kTrue) return Truth::kTrue;
  return a == Truth::kUnknown || b == Truth::kUnknown ? Truth::kUnknown : Truth::kFalse;
}

// A numeric media feature's value on this screen, in the unit ValueIn converts to.
bool ScreenValue(std::string_view feature, double& value) {
  if (feature == "width")
    value = kScreenWidth;
  else if (feature == "height")
    value = kScreenHeight;
  else if (feature == "aspect-ratio")
    value = kScreenWidth / kScreenHeight;
  else if (feature == "resolution" || feature == "pixel-ratio")
    value = 1;  // dppx
  else if (feature == "color")
    value = 8;  // bits per colour component
  else if (feature == "monochrome" || feature == "color-index" || feature == "grid")
    value = 0;
  else
    return false;
  return true;
}

// The value tokens [begin, end) in the unit of `feature`; false when they are not one.
bool ValueIn(std::string_view feature, const std::vector<Token>& tokens, size_t begin, size_t end,
             double& value) {
  if (begin >= end || tokens[begin].kind != Token::kNumber) return false;
  const Token& token = tokens[begin];
  if (feature == "aspect-ratio") {
    if (!token.text.empty()) return false;
    double denominator = 1;
    if (end - begin == 3 && IsDelim(tokens[begin + 1], '/') &&
        tokens[begin + 2].kind == Token::kNumber && tokens[begin + 2].text.empty()) {
      denominator = tokens[begin + 2].number;
    } else if (end - begin != 1) {
      return false;
    }
    if (denominator <= 0) return false;
    value = token.number / denominator;
    return true;
  }
  if (end - begin != 1) return false;
  if (feature == "width" || feature == "height") return LengthOf(token, value);
  if (feature == "resolution") {
    const std::string& unit = token.text;
    const double scale = unit == "dppx" || unit == "x" ? 1
                         : unit == "dpi"               ? 1.0 / 96
                         : unit == "dpcm"              ? 2.54 / 96
                                                       : 0;
    value = token.number * scale;
    return scale != 0;
  }
  value = token.number;
  return token.text.empty();
}

// A discrete feature's value on this screen; empty when unknown. A boolean test of the
// feature holds unless this value is the feature's "none" value.
std::string_view ScreenKeyword(std::string_view feature, std::string_view& none) {
  struct Entry {
    std::string_view feature, value, none;
  };
  static constexpr Entry kEntries[] = {
      {"orientation", "landscape", ""},
      {"prefers-color-scheme", "light", ""},
      {"prefers-reduced-motion", "no-preference", "no-preference"},
      {"prefers-reduced-transparency", "no-preference", "no-preference"},
      {"prefers-reduced-data", "no-preference", "no-preference"},
      {"prefers-contrast", "no-preference", "no-preference"},
      {"forced-colors", "none", "none"},
      {"inverted-colors", "none", "none"},
      {"hover", "hover", "none"},
      {"any-hover", "hover", "none"},
      {"pointer", "fine", "none"},
      {"any-pointer", "fine", "none"},
      {"color-gamut", "srgb", ""},
      {"dynamic-range", "standard", ""},
      {"video-dynamic-range", "standard", ""},
      {"display-mode", "browser", ""},
      {"scripting", "enabled", "none"},
      {"update", "fast", "none"},
      {"overflow-block", "scroll", "none"},
      {"overflow-inline", "scroll", "none"},
  };
  for (const Entry& entry : kEntries) {
    if (entry.feature == feature) {
      none = entry.none;
      return entry.value;
    }
  }
  none = {};
  return {};
}

// One media feature in parentheses (tokens between them), for this screen.
Truth FeatureMatches(const std::vector<Token>& tokens, size_t begin, size_t end) {
  const size_t count = end - begin;
  if (count == 0) return Truth::kUnknown;
  const Token& name = tokens[begin];
  double value = 0;
  std::string_view none;
  if (name.kind == Token::kIdent && count == 1) {
    if (ScreenValue(name.text, value)) return TruthOf(value != 0);
    const std::string_view keyword = ScreenKeyword(name.text, none);
    if (keyword.empty()) return Truth::kUnknown;
    return TruthOf(keyword != none);
  }
  if (name.kind == Token::kIdent && count >= 3 && IsDelim(tokens[begin + 1], ':')) {
    std::string_view feature = name.text;
    if (feature.substr(0, 8) == "-webkit-") feature.remove_prefix(8);
    std::string_view bound;
    if (feature.substr(0, 4) == "min-" || feature.substr(0, 4) == "max-") {
      bound = feature.substr(0, 3);
      feature.remove_prefix(4);
    }
    if (feature.substr(0, 7) == "device-") feature.remove_prefix(7);
    if (ScreenValue(feature, value)) {
      double wanted = 0;
      if (!ValueIn(feature, tokens, begin + 2, end, wanted)) return Truth::kUnknown;
      return TruthOf(bound == "min"   ? value >= wanted
                     : bound == "max" ? value <= wanted
                                      : value == wanted);
    }
    if (!bound.empty() || count != 3 || tokens[begin + 2].kind != Token::kIdent)
      return Truth::kUnknown;
    const std::string_view keyword = ScreenKeyword(feature, none);
    if (keyword.empty()) return Truth::kUnknown;
    return TruthOf(tokens[begin + 2].text == keyword);
  }
  // Range forms: (width >= 600px), (400px < width <= 900px): values and the feature
  // between comparison operators.
  struct Segment {
    size_t begin, end;
  };
  std::vector<Segment> segments{{begin, begin}};
  std::vector<std::string> ops;
  for (size_t i = begin; i < end; ++i) {
    const Token& token = tokens[i];
    if (token.kind == Token::kDelim &&
        (token.delim == '<' || token.delim == '>' || token.delim == '=')) {
      std::string op(1, token.delim);
      if (token.delim != '=' && i + 1 < end && IsDelim(tokens[i + 1], '=')) {
        op += '=';
        ++i;
      }
      segments.back().end = i + 1 - op.size();
      ops.push_back(op);
      segments.push_back({i + 1, i + 1});
    }
  }
  segments.back().end = end;
  if (segments.size() < 2 || segments.size() > 3) return Truth::kUnknown;
  const bool firstNamed =
      segments[0].end - segments[0].begin == 1 && tokens[segments[0].begin].kind == Token::kIdent;
  const size_t at = segments.size() == 2 && firstNamed ? 0 : 1;
  const Segment named = segments[at];
  if (named.end - named.begin != 1 || tokens[named.begin].kind != Token::kIdent)
    return Truth::kUnknown;
  const std::string& feature = tokens[named.begin].text;
  double screen = 0;
  if (!ScreenValue(feature, screen)) return Truth::kUnknown;
  bool matched = true;
  for (size_t s = 0; s < segments.size(); ++s) {
    if (s == at) continue;
    double bound = 0;
    if (!ValueIn(feature, tokens, segments[s].begin, segments[s].end, bound))
      return Truth::kUnknown;
    matched =
        matched && (s < at ? Compare(bound, ops[s], screen) : Compare(screen, ops[s - 1], bound));
  }
  if (segments.size() == 3 && (ops[0][0] == '=' || ops[0][0] != ops[1][0]))
    return Truth::kUnknown;  // a < width > b and the like do not parse
  return TruthOf(matched);
}

// The kClose that matches the kOpen at `open`, or `end`.
size_t MatchingClose(const std::vector<Token>& tokens, size_t open, size_t end) {
  int depth = 0;
  for (size_t i = open; i < end; ++i) {
    if (tokens[i].kind == Token::kOpen) ++depth;
    if (tokens[i].kind == Token::kClose && --depth == 0) return i;
  }
  return end;
}

constexpr size_t kMaxConditionNesting = 32;

// A condition of @media or @supports: operands in parentheses (a nested condition, or a
// leaf that `leaf(begin, end)` judges from the tokens inside) or functions (`function`),
// joined by `and` or by `or` (not both at one level), and `not` before a lone operand.
// Kept on an explicit stack of levels. `valid` is cleared when it does not parse.
template <typename Leaf, typename Function>
Truth EvaluateCondition(const std::vector<Token>& tokens, size_t begin, size_t end, Leaf&& leaf,
                        Function&& function, bool& valid) {
  struct Level {
    Truth value = Truth::kFalse;
    bool have = false;
    int op = 0;  // 1 and, 2 or
    bool negate = false;
    bool negated = false;
    bool expectOperand = true;
  };
  std::vector<Level> levels(1);
  valid = false;
  size_t i = begin;
  while (i < end) {
    const Token& token = tokens[i];
    Truth operand = Truth::kFalse;
    if (levels.back().expectOperand) {
      Level& level = levels.back();
      if (IsIdent(token, "not") && !level.have && !level.negate) {
        level.negate = true;
        ++i;
        continue;
      }
      if (token.kind == Token::kOpen) {
        const size_t close = MatchingClose(tokens, i, end);
        if (close >= end) return Truth::kFalse;
        const bool nested =
            i + 1 < close && (tokens[i + 1].kind == Token::kOpen || IsIdent(tokens[i + 1], "not") ||
                              tokens[i + 1].kind == Token::kFunction);
        if (nested) {
          if (levels.size() >= kMaxConditionNesting) return Truth::kFalse;
          levels.emplace_back();
          ++i;
          continue;
        }
        operand = leaf(i + 1, close);
        i = close + 1;
      } else if (token.kind == Token::kFunction) {
        operand = function(token);
        ++i;
      } else {
        return Truth::kFalse;
      }
    } else {
      Level& level = levels.back();
      if ((IsIdent(token, "and") || IsIdent(token, "or")) && !level.negated) {
        const int op = token.text == "and" ? 1 : 2;
        if (level.op != 0 && level.op != op) return Truth::kFalse;
        level.op = op;
        level.expectOperand = true;
        ++i;
        continue;
      }
      if (token.kind != Token::kClose || levels.size() == 1) return Truth::kFalse;
      operand = level.value;
      levels.pop_back();
      ++i;
    }
    Level& target = levels.back();
    if (target.negate) {
      operand = Not(operand);
      target.negate = false;
      target.negated = true;
    }
    target.value = !target.have     ? operand
                   : target.op == 1 ? And(target.value, operand)
                                    : Or(target.value, operand);
    target.have = true;
    target.expectOperand = false;
  }
  if (levels.size() != 1 || levels.back().expectOperand) return Truth::kFalse;
  valid = true;
  return levels.back().value;
}

// One media query of a list. `valid` is cleared when it does not parse.
Truth QueryMatches(const std::vector<Token>& tokens, size_t begin, size_t end, bool& valid) {
  valid = false;
  const auto leaf = [&tokens](size_t from, size_t to) { return FeatureMatches(tokens, from, to); };
  const auto function = [](const Token&) { return Truth::kUnknown; };
  if (begin >= end) return Truth::kFalse;
  size_t i = begin;
  bool negate = false;
  const bool typed =
      tokens[i].kind == Token::kIdent &&
      !(IsIdent(tokens[i], "not") && i + 1 < end && tokens[i + 1].kind == Token::kOpen);
  if (!typed) return EvaluateCondition(tokens, begin, end, leaf, function, valid);
  if (IsIdent(tokens[i], "not")) {
    negate = true;
    ++i;
  } else if (IsIdent(tokens[i], "only")) {
    ++i;
  }
  if (i >= end || tokens[i].kind != Token::kIdent) return Truth::kFalse;
  const std::string& type = tokens[i].text;
  if (type == "and" || type == "or" || type == "not" || type == "only" || type == "layer")
    return Truth::kFalse;
  Truth matches = TruthOf(type == "all" || type == "screen");
  ++i;
  if (i < end) {
    if (!IsIdent(tokens[i], "and") || i + 1 >= end) return Truth::kFalse;
    // An `or` outside parentheses after a media type does not parse.
    int depth = 0;
    for (size_t j = i + 1; j < end; ++j) {
      depth += tokens[j].kind == Token::kOpen ? 1 : tokens[j].kind == Token::kClose ? -1 : 0;
      if (depth == 0 && IsIdent(tokens[j], "or")) return Truth::kFalse;
    }
    bool conditionValid = false;
    const Truth condition = EvaluateCondition(tokens, i + 1, end, leaf, function, conditionValid);
    if (!conditionValid) return Truth::kFalse;
    matches = And(matches, condition);
  }
  valid = true;
  return negate ? Not(matches) : matches;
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
    if (QueryMatches(tokens, begin, i, valid) == Truth::kTrue && valid) return true;
    begin = i + 1;
  }
  return false;
}

bool SupportsConditionHolds(std::string_view condition, const CssSupportsChecks& supports) {
  const std::vector<Token> tokens = Tokens(condition);
  const auto text = [&](size_t from, size_t to) {
    return TrimSpace(condition.substr(tokens[from].begin, tokens[to - 1].end - tokens[from].begin));
  };
  const auto leaf = [&](size_t from, size_t to) {
    if (to - from < 3 || tokens[from].kind != Token::kIdent || !IsDelim(tokens[from + 1], ':'))
      return Truth::kFalse;
    const std::string& name = tokens[from].text;
    if (name.substr(0, 2) == "--") return Truth::kTrue;
    return TruthOf(supports.declaration && supports.declaration(name, text(from + 2, to)));
  };
  const auto function = [&](const Token& token) {
    if (token.text != "selector") return Truth::kFalse;
    const size_t open = condition.find('(', token.begin);
    if (open == std::string_view::npos || token.end == 0 || condition[token.end - 1] != ')' ||
        open + 1 > token.end - 1)
      return Truth::kFalse;
    const std::string_view argument = TrimSpace(condition.substr(open + 1, token.end - 2 - open));
    if (argument.empty()) return Truth::kFalse;
    return TruthOf(!supports.selector || supports.selector(argument));
  };
  bool valid = false;
  const Truth result = EvaluateCondition(tokens, 0, tokens.size(), leaf, function, valid);
  return valid && result == Truth::kTrue;
}

uint32_t CssLayerOrder::Add(uint32_t parent) {
  if (children_.size() >= kMaxLayers + 1) return parent;
  const uint32_t id = static_cast<uint32_t>(children_.size());
  children_.emplace_back();
  children_[parent].push_back(id);
  return id;
}

uint32_t CssLayerOrder::Declare(uint32_t parent, std::string_view name) {
  std::pair<uint32_t, std::string> key(parent, name);
  const auto found = named_.find(key);
  if (found != named_.end()) return found->second;
  const uint32_t id = Add(parent);
  if (id != parent) named_.emplace(std::move(key), id);
  return id;
}

uint32_t CssLayerOrder::Anonymous(uint32_t parent) { return Add(parent); }

std::vector<uint32_t> CssLayerOrder::Ranks() const {
  // Post-order: a layer's sub-layers, in order, before the layer itself; the rules in no
  // layer (the root) come last.
  std::vector<uint32_t> ranks(children_.size(), 0);
  std::vector<std::pair<uint32_t, size_t>> stack{{kUnlayered, 0}};
  uint32_t next = 0;
  while (!stack.empty()) {
    auto& [layer, child] = stack.back();
    if (child < children_[layer].size()) {
      const uint32_t sub = children_[layer][child++];
      stack.emplace_back(sub, 0);
    } else {
      ranks[layer] = next++;
      stack.pop_back();
    }
  }
  return ranks;
}

namespace {

// The parts of a selector list at its top-level commas, trimmed.
std::vector<std::string_view> SplitList(std::string_view list) {
  std::vector<std::string_view> parts;
  std::vector<char> open;
  size_t position = 0;
  while (true) {
    const size_t comma = ScanUntil(list, position, ",", open);
    parts.push_back(TrimSpace(list.substr(position, comma - position)));
    if (comma >= list.size()) return parts;
    position = comma + 1;
  }
}

// Whether `text` holds `&` (outside strings, comments and escapes).
template <typename Each>
void ForEachAmpersand(std::string_view text, Each&& each) {
  for (size_t position = 0; position < text.size();) {
    if (text[position] == '&') each(position);
    position = SkipAtom(text, position);
  }
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLowerChar(a[i]) != AsciiLowerChar(b[i])) return false;
  }
  return true;
}

// Writes a nested rule's selector list out against its parent's (`parent`, already written
// out): `&` becomes the parent (as `:is()` unless the parent is one selector standing first),
// and a selector without `&` is taken as a descendant of the parent. False when nothing is
// left or the result grows too long.
bool WriteNested(std::string_view parent, std::string_view list, std::string& written) {
  const bool single = SplitList(parent).size() == 1;
  const std::string wrapped = ":is(" + std::string(parent) + ")";
  written.clear();
  for (std::string_view part : SplitList(list)) {
    if (part.empty()) continue;  // drops only itself, as a selector that does not parse
    if (!written.empty()) written += ", ";
    bool any = false;
    size_t copied = 0;
    ForEachAmpersand(part, [&](size_t at) {
      written.append(part.substr(copied, at - copied));
      const char after = at + 1 < part.size() ? part[at + 1] : ' ';
      const bool plain = single && at == 0 &&
                         (IsSpace(after) || after == '.' || after == '#' || after == '[' ||
                          after == ':' || after == '>' || after == '+' || after == '~');
      written += plain ? std::string_view(parent) : std::string_view(wrapped);
      copied = at + 1;
      any = true;
    });
    if (any) {
      written.append(part.substr(copied));
    } else {
      written += single ? std::string_view(parent) : std::string_view(wrapped);
      written += ' ';
      written += part;
    }
    if (written.size() > kMaxWrittenSelector) return false;
  }
  return !written.empty();
}

// Writes a selector list inside @scope out: `:scope` and `&` stand for the root, other
// selectors are put below it (without adding to their specificity) unless `below` is false,
// and elements at or below a limit inside the root are excluded.
bool WriteScoped(std::string_view root, std::string_view limit, std::string_view list,
                 std::string& written, bool below = true) {
  const std::string isRoot = ":is(" + std::string(root) + ")";
  const std::string whereRoot = ":where(" + std::string(root) + ")";
  std::string exclusion;
  if (!limit.empty()) {
    const std::string inLimit = whereRoot + " :where(" + std::string(limit) + ")";
    exclusion = ":not(" + inLimit + ", " + inLimit + " *)";
  }
  written.clear();
  for (std::string_view part : SplitList(list)) {
    if (part.empty()) continue;  // drops only itself, as a selector that does not parse
    if (!written.empty()) written += ", ";
    // `:scope` is written as `&` first, so one pass replaces both.
    std::string text;
    for (size_t at = 0; at < part.size();) {
      const bool scope = part[at] == ':' && at + 6 <= part.size() &&
                         EqualsIgnoringAsciiCase(part.substr(at, 6), ":scope") &&
                         (at + 6 == part.size() || !IsNameChar(part[at + 6]));
      if (scope) {
        text += '&';
        at += 6;
        continue;
      }
      const size_t next = SkipAtom(part, at);
      text.append(part.substr(at, next - at));
      at = next;
    }
    bool any = false;
    size_t copied = 0;
    ForEachAmpersand(text, [&](size_t at) {
      written.append(text, copied, at - copied);
      written += isRoot;
      copied = at + 1;
      any = true;
    });
    if (any || !below) {
      written.append(text, copied);
    } else {
      written += whereRoot;
      written += ' ';
      written += text;
    }
    written += exclusion;
    if (written.size() > kMaxWrittenSelector) return false;
  }
  return !written.empty();
}

// The names of `@layer a.b, c`, each as its dotted segments; none for an anonymous layer.
// False when the list does not parse.
bool ReadLayerNames(std::string_view prelude, std::vector<std::vector<std::string>>& names) {
  names.clear();
  const std::vector<Token> tokens = Tokens(prelude);
  if (tokens.empty()) return true;
  names.emplace_back();
  bool expectName = true;
  for (const Token& token : tokens) {
    if (expectName) {
      if (token.kind != Token::kIdent) return false;
      // As written: layer names are case-sensitive.
      names.back().emplace_back(prelude.substr(token.begin, token.end - token.begin));
      expectName = false;
    } else if (IsDelim(token, '.')) {
      expectName = true;
    } else if (IsDelim(token, ',')) {
      names.emplace_back();
      expectName = true;
    } else {
      return false;
    }
  }
  return !expectName;
}

}  // namespace

namespace {

// One open block while a sheet is read.
struct Frame {
  // Declarations may stand in it (a style rule's block, or an at-rule's inside one, or
  // @scope's); they apply to `selector`.
  bool declarations = false;
  // Style rules in it are written against the @scope root rather than nested in `selector`
  // (which holds the root, for declarations standing directly in @scope).
  bool scoped = false;
  std::string_view selector;   // written out; empty outside style rules
  std::string_view scopeRoot;  // the innermost @scope's, written out
  std::string_view scopeLimit;
  uint32_t layer = CssLayerOrder::kUnlayered;
  size_t runStart = std::string_view::npos;  // declarations since the last nested rule
  size_t runEnd = 0;
};

class SheetReader {
 public:
  SheetReader(std::string_view sheet, CssLayerOrder& layers, CssSheetRules& out,
              const CssSupportsChecks& supports)
      : sheet_(sheet), layers_(layers), out_(out), supports_(supports) {}

  void Run() {
    frames_.emplace_back();
    size_t position = 0;
    while (true) {
      position = SkipSpaceAndComments(sheet_, position);
      if (position >= sheet_.size()) break;
      Frame& frame = frames_.back();
      const char c = sheet_[position];
      const bool top = frames_.size() == 1;
      if (top && (sheet_.substr(position, 4) == "<!--" || sheet_.substr(position, 3) == "-->")) {
        position += c == '<' ? 4 : 3;
        continue;
      }
      if (c == '}' && !top) {
        Close();
        ++position;
        continue;
      }
      if (c == '@') {
        position = AtRule(position);
        continue;
      }
      const size_t stop = ScanUntil(sheet_, position,
                                    top                  ? "{"
                                    : frame.declarations ? ";{}"
                                                         : "{}",
                                    open_);
      if (stop >= sheet_.size() && !frame.declarations) break;  // never opened a block: dropped
      if (frame.declarations &&
          (stop >= sheet_.size() || sheet_[stop] != '{' || sheet_.substr(position, 2) == "--")) {
        // A declaration (a custom property's value may hold a {} block).
        size_t end = stop;
        if (stop < sheet_.size() && sheet_[stop] == '{')
          end = ScanUntil(sheet_, position, ";}", open_);
        if (frame.runStart == std::string_view::npos) frame.runStart = position;
        frame.runEnd = end;
        position = end < sheet_.size() && sheet_[end] == ';' ? end + 1 : end;
        continue;
      }
      if (sheet_[stop] == '}') {
        position = stop;  // dropped; the '}' closes the enclosing block
        continue;
      }
      position = StyleRule(TrimSpace(sheet_.substr(position, stop - position)), stop + 1);
    }
    while (frames_.size() > 1) Close();
  }

 private:
  void Flush(Frame& frame) {
    if (frame.runStart != std::string_view::npos && !frame.selector.empty()) {
      out_.rules.push_back(
          CssStyleRule{frame.selector, sheet_.substr(frame.runStart, frame.runEnd - frame.runStart),
                       frame.layer});
    }
    frame.runStart = std::string_view::npos;
  }
  void Close() {
    Flush(frames_.back());
    frames_.pop_back();
  }
  // Past the block that opens at `blockStart` - 1, unread.
  size_t SkipBlock(size_t blockStart) {
    return std::min(ScanUntil(sheet_, blockStart, "}", open_) + 1, sheet_.size());
  }
  // Enters a block whose items are read next; false when nesting is too deep (the caller
  // skips it).
  bool Enter(const Frame& frame) {
    if (frames_.size() >= static_cast<size_t>(kMaxRuleNesting)) return false;
    Flush(frames_.back());
    frames_.push_back(frame);
    frames_.back().runStart = std::string_view::npos;
    return true;
  }
  std::string_view Keep(std::string text) {
    keptBytes_ += text.size();
    return out_.texts.emplace_back(std::move(text));
  }
  // Whether `size` more bytes of written-out selectors fit: a few times the sheet, so many
  // nested rules under a long parent list cannot make the sheet's rules grow without end.
  bool Fits(size_t size) const {
    return keptBytes_ + size <= kMaxWrittenPerSheetByte * sheet_.size() + kMaxWrittenSelector;
  }

  size_t StyleRule(std::string_view prelude, size_t blockStart) {
    const Frame& parent = frames_.back();
    Frame frame = parent;
    frame.declarations = true;
    frame.scoped = false;
    if (prelude.empty()) return SkipBlock(blockStart);
    if (parent.scoped) {
      if (!WriteScoped(parent.scopeRoot, parent.scopeLimit, prelude, written_) ||
          !Fits(written_.size()))
        return SkipBlock(blockStart);
      frame.selector = Keep(written_);
    } else if (!parent.selector.empty()) {
      if (!WriteNested(parent.selector, prelude, written_) || !Fits(written_.size()))
        return SkipBlock(blockStart);
      frame.selector = Keep(written_);
    } else {
      frame.selector = prelude;
    }
    return Enter(frame) ? blockStart : SkipBlock(blockStart);
  }

  size_t AtRule(size_t position) {
    size_t namePosition = position + 1;
    const std::string name =
        StartsIdent(sheet_, namePosition) ? ReadName(sheet_, namePosition) : "";
    const bool top = frames_.size() == 1;
    const size_t preludeEnd = ScanUntil(sheet_, namePosition, top ? ";{" : ";{}", open_);
    if (preludeEnd >= sheet_.size()) return sheet_.size();
    const std::string_view prelude =
        TrimSpace(sheet_.substr(namePosition, preludeEnd - namePosition));
    const Frame& frame = frames_.back();
    if (sheet_[preludeEnd] == '}') return preludeEnd;  // closes the enclosing block
    if (sheet_[preludeEnd] == ';') {
      if (name == "layer" && !prelude.empty() && ReadLayerNames(prelude, names_)) {
        for (const std::vector<std::string>& dotted : names_) DeclareLayer(frame.layer, dotted);
      }
      return preludeEnd + 1;
    }
    const size_t blockStart = preludeEnd + 1;
    Frame inner = frames_.back();
    if (name == "media") {
      if (!MediaQueryListMatches(prelude)) return SkipBlock(blockStart);
    } else if (name == "supports") {
      if (!SupportsConditionHolds(prelude, supports_)) return SkipBlock(blockStart);
    } else if (name == "layer") {
      if (!ReadLayerNames(prelude, names_) || names_.size() > 1) return SkipBlock(blockStart);
      inner.layer =
          names_.empty() ? layers_.Anonymous(frame.layer) : DeclareLayer(frame.layer, names_[0]);
    } else if (name == "scope") {
      if (!Scope(prelude, inner)) return SkipBlock(blockStart);
    } else if (name == "property") {
      const size_t end = SkipBlock(blockStart);
      if (prelude.substr(0, 2) == "--" && frame.selector.empty()) {
        const size_t blockEnd = end > blockStart && sheet_[end - 1] == '}' ? end - 1 : end;
        out_.properties.push_back(
            CssPropertyRule{prelude, sheet_.substr(blockStart, blockEnd - blockStart)});
      }
      return end;
    } else {
      // @container (no layout to size a container), @starting-style, @font-face,
      // @keyframes, @page...: nothing here for the rendered text.
      return SkipBlock(blockStart);
    }
    return Enter(inner) ? blockStart : SkipBlock(blockStart);
  }

  uint32_t DeclareLayer(uint32_t parent, const std::vector<std::string>& dotted) {
    uint32_t layer = parent;
    for (const std::string& segment : dotted) layer = layers_.Declare(layer, segment);
    return layer;
  }

  // `@scope (root) to (limit)`, either part optional (no root: the parent rule's elements, or
  // the whole document at the top).
  bool Scope(std::string_view prelude, Frame& inner) {
    std::string_view root, limit;
    size_t position = 0;
    const auto parenthesised = [&](std::string_view& part) {
      position = SkipSpaceAndComments(prelude, position);
      if (position >= prelude.size() || prelude[position] != '(') return false;
      const size_t close = ScanUntil(prelude, position + 1, ")", open_);
      if (close >= prelude.size()) return false;
      part = TrimSpace(prelude.substr(position + 1, close - position - 1));
      position = close + 1;
      return !part.empty();
    };
    if (position < prelude.size() && prelude[SkipSpaceAndComments(prelude, 0)] == '(') {
      if (!parenthesised(root)) return false;
    }
    position = SkipSpaceAndComments(prelude, position);
    if (position < prelude.size()) {
      size_t word = position;
      if (!StartsIdent(prelude, word) || ReadName(prelude, word) != "to") return false;
      position = word;
      if (!parenthesised(limit)) return false;
      if (SkipSpaceAndComments(prelude, position) < prelude.size()) return false;
    }
    const Frame& outer = frames_.back();
    if (root.empty()) {
      if (outer.selector.empty())
        root = ":root";
      else
        root = outer.selector;
    } else if (outer.scoped) {
      if (!WriteScoped(outer.scopeRoot, outer.scopeLimit, root, written_)) return false;
      root = Keep(written_);
    } else if (!outer.selector.empty()) {
      if (!WriteNested(outer.selector, root, written_)) return false;
      root = Keep(written_);
    }
    if (!limit.empty()) {
      // The limit's own `:scope` and `&` stand for the root too.
      if (!WriteScoped(root, "", limit, written_, false)) return false;
      limit = Keep(written_);
    }
    inner.scopeRoot = root;
    inner.scopeLimit = limit;
    inner.declarations = true;
    inner.scoped = true;
    inner.selector = Keep(":where(" + std::string(root) + ")");
    return true;
  }

  std::string_view sheet_;
  CssLayerOrder& layers_;
  CssSheetRules& out_;
  const CssSupportsChecks& supports_;
  std::vector<Frame> frames_;
  std::vector<char> open_;
  std::string written_;
  std::vector<std::vector<std::string>> names_;
  size_t keptBytes_ = 0;
  static constexpr size_t kMaxWrittenPerSheetByte = 8;
};

}  // namespace

void ReadStyleRules(std::string_view sheet, CssLayerOrder& layers, CssSheetRules& out,
                    const CssSupportsChecks& supports) {
  SheetReader(sheet, layers, out, supports).Run();
}

namespace {

// The position of the next `var(` at or after `position` outside strings and comments, or
// npos.
size_t FindVar(std::string_view text, size_t position) {
  while (position < text.size()) {
    if (position + 4 <= text.size() && AsciiLowerChar(text[position]) == 'v' &&
        AsciiLowerChar(text[position + 1]) == 'a' && AsciiLowerChar(text[position + 2]) == 'r' &&
        text[position + 3] == '(' && (position == 0 || !IsNameChar(text[position - 1])))
      return position;
    position = SkipAtom(text, position);
  }
  return std::string_view::npos;
}

// The name right after the `var(` at `start`, and the position after it.
std::string_view VarName(std::string_view text, size_t start, size_t& after) {
  size_t position = SkipSpaceAndComments(text, start + 4);
  const size_t begin = position;
  while (position < text.size() &&
         (IsNameChar(text[position]) || StartsEscape(text, position)))
    position += text[position] == '\\' ? 2 : 1;
  after = position;
  return text.substr(begin, position - begin);
}

}  // namespace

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
  declaration.hasVar = false;
  size_t at = 0;
  if (!StartsIdent(item, at)) return true;
  declaration.name = ReadName(item, at);
  declaration.rawName = item.substr(0, at);
  at = SkipSpaceAndComments(item, at);
  if (at >= item.size() || item[at] != ':') return true;
  ++at;
  const std::string_view valueText = item.substr(at);
  std::vector<Token> value = Tokens(valueText);
  const size_t count = value.size();
  size_t valueEnd = valueText.size();
  if (count >= 2 && IsIdent(value[count - 1], "important") && IsDelim(value[count - 2], '!')) {
    declaration.important = true;
    valueEnd = value[count - 2].begin;
    value.resize(count - 2);
  }
  declaration.value = TrimSpace(valueText.substr(0, valueEnd));
  declaration.hasVar = FindVar(declaration.value, 0) != std::string_view::npos;
  const bool custom = declaration.name.size() > 2 && declaration.name.substr(0, 2) == "--";
  for (Token& token : value) {
    if (token.kind == Token::kIdent)
      declaration.keywords.push_back(std::move(token.text));
    else
      declaration.keywordsOnly = false;
  }
  wellFormed = !value.empty() || custom;
  return true;
}


std::vector<std::string_view> CssVarReferences(std::string_view value) {
  std::vector<std::string_view> names;
  for (size_t at = FindVar(value, 0); at != std::string_view::npos; at = FindVar(value, at + 4)) {
    size_t after = 0;
    const std::string_view name = VarName(value, at, after);
    if (name.size() > 2 && name.substr(0, 2) == "--") names.push_back(name);
  }
  return names;
}

bool CssSubstituteVars(std::string_view value,
                       const std::function<bool(std::string_view, std::string_view&)>& lookup,
                       size_t limit, std::string& out) {
  out.clear();
  // Pieces of text still to copy: the value, then each fallback taken, innermost last.
  struct Piece {
    std::string_view text;
    size_t position;
  };
  std::vector<Piece> pieces{{value, 0}};
  while (!pieces.empty()) {
    Piece& piece = pieces.back();
    const size_t at = FindVar(piece.text, piece.position);
    const size_t copyEnd = at == std::string_view::npos ? piece.text.size() : at;
    out.append(piece.text.substr(piece.position, copyEnd - piece.position));
    if (out.size() > limit) return false;
    if (at == std::string_view::npos) {
      pieces.pop_back();
      continue;
    }
    size_t after = 0;
    const std::string_view name = VarName(piece.text, at, after);
    after = SkipSpaceAndComments(piece.text, after);
    if (after < piece.text.size() && piece.text[after] != ',' && piece.text[after] != ')')
      return false;  // more than a name before the fallback
    std::vector<char> open;
    const size_t close = ScanUntil(piece.text, after, ")", open);
    const size_t fallback = after < close && piece.text[after] == ',' ? after + 1
                                                                       : std::string_view::npos;
    const std::string_view text = piece.text;
    piece.position = std::min(close + 1, text.size());  // an unclosed var() ends with the text
    if (name.size() <= 2 || name.substr(0, 2) != "--") return false;
    std::string_view found;
    if (lookup(name, found)) {
      out.append(found);
      if (out.size() > limit) return false;
      continue;
    }
    if (fallback == std::string_view::npos) return false;
    if (pieces.size() >= kMaxVarNesting) return false;
    pieces.push_back(Piece{text.substr(fallback, close - fallback), 0});
  }
  return true;
}
