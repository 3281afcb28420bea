/*
 * Turns the text of a selector, or of a comma-separated selector list, into the program's
 * SelectorList and ComplexSelector form, with lexbor's CSS selector parser doing the grammar.
 * Rewrite first swaps the parts lexbor should not see (shadow-tree selectors, pseudo-elements,
 * :lang(), :dir(), :scope and states that never hold) for numbered attribute markers, recording
 * each in a Special. ReadComplex parses the arguments of :host(), :host-context() and ::slotted()
 * first, then the rewritten text. Converter walks lexbor's result, turning each lexbor selector
 * into a SimpleSelector, putting the markers' specials back and summing specificity; every marker
 * must be used exactly once. SelectorReader keeps one lexbor memory, selectors state and parser
 * for all its parses and cleans them after each one.
 */
#include "html/style/selector_syntax.h"

#include <lexbor/css/css.h>
#include <lexbor/css/selectors/selectors.h>

#include <algorithm>
#include <charconv>

#include "base/utf8.h"

namespace {

// The five characters CSS syntax counts as whitespace; a vertical tab is not among them.
bool IsWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Precondition: IsHexDigit(c). For letters, OR-ing 0x20 folds 'A'..'F' onto 'a'..'f', so 'C' gives
// 'c' - 'a' + 10 = 12.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}
// Any byte of 0x80 or more counts, so every byte of a multi-byte UTF-8 character is taken into a
// name as it stands.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
// ASCII-only lower casing: bytes of non-ASCII characters are left unchanged.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return lower;
}
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsWhitespace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhitespace(text.back())) text.remove_suffix(1);
  return text;
}

// Where the comment opening at `i` ("/*") ends; an unterminated one runs to the end.
size_t SkipComment(std::string_view text, size_t i) {
  const size_t end = text.find("*/", i + 2);
  return end == std::string_view::npos ? text.size() : end + 2;
}
// Where the string opening at `i` ends (after its quote, or at an unescaped line break).
size_t SkipString(std::string_view text, size_t i) {
  // A backslash skips the character after it, so an escaped quote or an escaped line break stays
  // inside the string. An unescaped line break is not consumed: the returned position is the break
  // itself, and there the last character read is not the quote.
  const char quote = text[i];
  for (size_t j = i + 1; j < text.size(); ++j) {
    if (text[j] == '\\') {
      ++j;
    } else if (text[j] == quote) {
      return j + 1;
    } else if (text[j] == '\n') {
      return j;
    }
  }
  return text.size();
}
// Decodes the escape at `i` (a backslash) into `out` and returns where it ends.
size_t ReadEscape(std::string_view text, size_t i, std::string* out) {
  size_t j = i + 1;
  // A backslash at the very end of the text decodes to U+FFFD.
  if (j >= text.size()) {
    if (out != nullptr) AppendUtf8(*out, U'\uFFFD');
    return j;
  }
  // A non-hex character stands for itself; only that one byte is consumed here.
  if (!IsHexDigit(text[j])) {
    if (out != nullptr) out->push_back(text[j]);
    return j + 1;
  }
  char32_t code = 0;
  // At most six hex digits are read: `\41 x` reads 0x41, the single space after it is consumed
  // below, and 'A' is written.
  for (int count = 0; count < 6 && j < text.size() && IsHexDigit(text[j]); ++count, ++j) {
    code = code * 16 + static_cast<char32_t>(HexValue(text[j]));
  }
  // One whitespace after the digits belongs to the escape, with CRLF counted as one.
  if (j < text.size() && IsWhitespace(text[j])) {
    j += text.compare(j, 2, "\r\n") == 0 ? 2 : 1;
  }
  // Zero, surrogates and values past the Unicode range all become U+FFFD.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (out != nullptr) AppendUtf8(*out, code);
  return j;
}
// Reads a name (identifier characters and escapes) from `i`, undoing escapes into `name`.
size_t ReadName(std::string_view text, size_t i, std::string& name) {
  name.clear();
  while (i < text.size()) {
    // A backslash before a line break, or as the last character, is no escape; it is not a name
    // character either, so it ends the name.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
      i = ReadEscape(text, i, &name);
    } else if (IsNameChar(text[i])) {
      name.push_back(text[i++]);
    } else {
      break;
    }
  }
  return i;
}
// Where the bracket opening at `i` closes (after the closer), or npos when it never does.
// Strings, comments and escapes inside are skipped; ( [ { nest.
size_t SkipBlock(std::string_view text, size_t i) {
  // `open` holds the closers still expected, innermost last. A closer that does not match the
  // innermost opener gives npos, as does reaching the end with any still open: `(a[b)]` fails at
  // `)`. Escaped brackets and brackets in strings or comments never count.
  std::string open;
  for (size_t j = i; j < text.size();) {
    const char c = text[j];
    if (c == '\\') {
      j = ReadEscape(text, j, nullptr);
    } else if (c == '"' || c == '\'') {
      j = SkipString(text, j);
    } else if (c == '/' && j + 1 < text.size() && text[j + 1] == '*') {
      j = SkipComment(text, j);
    } else if (c == '(' || c == '[' || c == '{') {
      open.push_back(c == '(' ? ')' : c == '[' ? ']' : '}');
      ++j;
    } else if (c == ')' || c == ']' || c == '}') {
      if (open.empty() || open.back() != c) return std::string_view::npos;
      open.pop_back();
      ++j;
      if (open.empty()) return j;
    } else {
      ++j;
    }
  }
  return std::string_view::npos;
}

// The argument of :lang(): a comma-separated list of identifiers and strings.
bool ReadLanguageRanges(std::string_view text, std::vector<std::string>& ranges) {
  // True at the start and after each comma, so a leading, doubled or trailing comma fails.
  bool expectItem = true;
  size_t i = 0;
  std::string item;
  while (i < text.size()) {
    const char c = text[i];
    if (IsWhitespace(c)) {
      ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      i = SkipComment(text, i);
    } else if (c == ',' && !expectItem) {
      expectItem = true;
      ++i;
    } else if (expectItem && (c == '"' || c == '\'')) {
      const size_t end = SkipString(text, i);
      // The string must have closed on its own quote: when SkipString stops before an unescaped
      // line break or at the end, the last character read is not the quote and the argument fails.
      if (end == i || text[end - 1] != c || end - i < 2) return false;
      item.clear();
      // The content between the quotes, with escapes undone and an escaped line break dropped as a
      // line continuation.
      for (size_t j = i + 1; j + 1 < end;) {
        if (text[j] == '\\') {
          if (text[j + 1] == '\n') {
            j += 2;
          } else {
            j = ReadEscape(text, j, &item);
          }
        } else {
          item.push_back(text[j++]);
        }
      }
      ranges.push_back(Lower(item));
      expectItem = false;
      i = end;
    } else if (expectItem && (IsNameChar(c) || c == '\\')) {
      i = ReadName(text, i, item);
      // An identifier may not start with a digit, nor with `-` followed by a digit: `2x` and `-1`
      // fail, while `-` and `--x` pass.
      if (item.empty() || (item[0] >= '0' && item[0] <= '9') ||
          (item[0] == '-' && item.size() > 1 && item[1] >= '0' && item[1] <= '9')) {
        return false;
      }
      ranges.push_back(Lower(item));
      expectItem = false;
    } else {
      return false;
    }
  }
  // An empty argument fails. `:lang(en, "FR")` gives the ranges "en" and "fr".
  return !expectItem && !ranges.empty();
}

PseudoElement PseudoElementNamed(std::string_view name) {
  if (name == "before") return PseudoElement::kBefore;
  if (name == "after") return PseudoElement::kAfter;
  if (name == "first-line") return PseudoElement::kFirstLine;
  if (name == "first-letter") return PseudoElement::kFirstLetter;
  if (name == "marker") return PseudoElement::kMarker;
  if (name == "placeholder") return PseudoElement::kPlaceholder;
  if (name == "selection") return PseudoElement::kSelection;
  if (name == "backdrop") return PseudoElement::kBackdrop;
  // Every other name maps to kOther.
  return PseudoElement::kOther;
}

// States of interaction, navigation and media playback: none holds for a page as loaded.
bool IsNeverState(std::string_view name) {
  // Matched against the lower-cased name, so every entry must stay lower case.
  static constexpr std::string_view kNames[] = {
      "hover", "active", "focus", "focus-visible", "focus-within", "visited", "target",
      "target-within", "current", "past", "future", "user-invalid", "user-valid", "local-link",
      "fullscreen", "modal", "picture-in-picture", "playing", "paused", "seeking", "buffering",
      "stalled", "muted", "volume-locked", "autofill", "-webkit-autofill", "popover-open",
      "drop", "blank", "valid", "invalid", "in-range", "out-of-range",
  };
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// What the rewrite took out of the text: one simple selector, or a pseudo-element; for
// :host(), :host-context() and ::slotted() the text of their argument, read apart.
struct Special {
  // The simple selector a marker stands for, used only when pseudoElement is kNone.
  SimpleSelector simple;
  PseudoElement pseudoElement = PseudoElement::kNone;
  bool hasArgument = false;
  std::string_view argument;
  // The packed specificity of the argument, filled in by ReadComplex and added by
  // Converter::Attribute when the marker is met.
  uint32_t argumentSpecificity = 0;
  // The argument of ::slotted(), parsed as a list of one one-compound selector.
  std::shared_ptr<const SelectorList> slotted;
};

// Replaces what lexbor should not see by `[\/qN]` (an attribute name no HTML element can
// carry: the tokenizer ends a name at `/`), N indexing `specials`. False when the text's
// brackets do not balance or nest deeper than the limit, or when it holds a shadow-tree
// selector and `shadowSelectors` is false (inside the argument of one).
bool Rewrite(std::string_view text, std::string& out, std::vector<Special>& specials,
             bool shadowSelectors) {
  // Markers are numbered from the vector's current size, so N always indexes the whole `specials`.
  out.clear();
  std::string closers;  // of the ( and [ open at this point
  std::string name;
  // The first special gives `[\/q0]`, the next `[\/q1]`, and so on.
  const auto addMarker = [&out, &specials](Special special) {
    out += "[\\/q";
    out += std::to_string(specials.size());
    out += ']';
    specials.push_back(std::move(special));
  };
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\\') {
      // Escapes are copied verbatim, so an escaped `:` or bracket is never read as syntax here.
      const size_t end = ReadEscape(text, i, nullptr);
      out.append(text.substr(i, end - i));
      i = end;
    } else if (c == '"' || c == '\'') {
      const size_t end = SkipString(text, i);
      out.append(text.substr(i, end - i));
      i = end;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      // Kept for lexbor's tokenizer, for which a comment separates nothing (`a/**/b` is no
      // descendant selector).
      const size_t end = SkipComment(text, i);
      out.append(text.substr(i, end - i));
      i = end;
    } else if (c == '{' || c == '}') {
      return false;  // never part of a selector
    } else if (c == '(' || c == '[') {
      closers.push_back(c == '(' ? ')' : ']');
      // The nesting limit is applied to the text itself, so lexbor never sees deeper brackets.
      if (closers.size() > static_cast<size_t>(kMaxSelectorNesting)) return false;
      out.push_back(c);
      ++i;
      if (c == '[') {
        // `[*|name]` (any namespace), which lexbor does not take: attributes are matched by
        // name alone here, so it reads as `[name]`.
        size_t j = i;
        while (j < text.size() && IsWhitespace(text[j])) ++j;
        // A `|=` right after `*` is the dash-match operator rather than a namespace, so that text
        // is left as written. `[ *|href]` is written out as `[href]`.
        if (j + 2 < text.size() && text[j] == '*' && text[j + 1] == '|' && text[j + 2] != '=') {
          i = j + 2;
        }
      }
    } else if (c == ')' || c == ']') {
      if (closers.empty() || closers.back() != c) return false;
      closers.pop_back();
      out.push_back(c);
      ++i;
    } else if (c == ':' && (closers.empty() || closers.back() == ')')) {
      const bool doubled = i + 1 < text.size() && text[i + 1] == ':';
      const size_t nameStart = i + (doubled ? 2 : 1);
      const size_t nameEnd = ReadName(text, nameStart, name);
      const std::string lower = Lower(name);
      const bool function = nameEnd < text.size() && text[nameEnd] == '(';
      // A lone `:` copies one character and leaves the rest to lexbor, which then rejects it.
      if (name.empty()) {
        out.push_back(c);
        ++i;
        continue;
      }
      Special special;
      // The shadow-tree selectors `::slotted()`, `:host`, `:host()` and `:host-context()`. Only
      // their argument's text is kept here; ReadComplex parses it apart.
      if ((doubled && lower == "slotted" && function) ||
          (!doubled && (lower == "host" || (function && lower == "host-context")))) {
        if (!shadowSelectors) return false;
        special.pseudoElement = doubled ? PseudoElement::kSlotted : PseudoElement::kNone;
        special.simple.kind = lower == "host-context" ? SimpleSelector::Kind::kHostContext
                                                      : SimpleSelector::Kind::kHost;
        i = nameEnd;
        if (function) {
          const size_t end = SkipBlock(text, nameEnd);
          if (end == std::string_view::npos) return false;
          special.hasArgument = true;
          // `end` is past the closing parenthesis, so two bytes come off: for `:host(.a)` the
          // argument is `.a`.
          special.argument = text.substr(nameEnd + 1, end - nameEnd - 2);
          i = end;
        }
        addMarker(std::move(special));
        continue;
      }
      // Any name written with `::`, and the four pseudo-elements also allowed with one colon. A
      // functional pseudo-element has its argument skipped whole and becomes kOther.
      if (doubled || (!function && (lower == "before" || lower == "after" ||
                                    lower == "first-line" || lower == "first-letter"))) {
        special.pseudoElement = PseudoElementNamed(lower);
        if (function) {
          special.pseudoElement = PseudoElement::kOther;
          const size_t end = SkipBlock(text, nameEnd);
          if (end == std::string_view::npos) return false;
          i = end;
        } else {
          i = nameEnd;
        }
        addMarker(std::move(special));
        continue;
      }
      // :lang() and :dir() are read here, their arguments into the marker's simple selector.
      if (function && (lower == "lang" || lower == "dir")) {
        const size_t end = SkipBlock(text, nameEnd);
        if (end == std::string_view::npos) return false;
        const std::string_view argument = text.substr(nameEnd + 1, end - nameEnd - 2);
        if (lower == "lang") {
          special.simple.kind = SimpleSelector::Kind::kLang;
          if (!ReadLanguageRanges(argument, special.simple.ranges)) return false;
        } else {
          special.simple.kind = SimpleSelector::Kind::kDir;
          std::vector<std::string> words;
          if (!ReadLanguageRanges(argument, words) || words.size() != 1) return false;
          // :dir() takes an identifier only: a quoted value fails, although ReadLanguageRanges
          // takes strings.
          if (Trim(argument).front() == '"' || Trim(argument).front() == '\'') return false;
          special.simple.rtl = words[0] == "rtl";
          // A direction other than ltr or rtl still parses, but the selector never matches.
          special.simple.never = words[0] != "rtl" && words[0] != "ltr";
        }
        addMarker(std::move(special));
        i = end;
        continue;
      }
      // :scope and the never-holding states become pseudo-class markers; their functional forms
      // fall through to lexbor.
      if (!function && (lower == "scope" || IsNeverState(lower))) {
        special.simple.kind = SimpleSelector::Kind::kPseudo;
        special.simple.pseudo = lower == "scope" ? PseudoClass::kScope : PseudoClass::kNever;
        addMarker(std::move(special));
        i = nameEnd;
        continue;
      }
      // Other pseudo-classes and pseudo-elements pass to lexbor as written.
      out.append(text.substr(i, nameEnd - i));
      i = nameEnd;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  // A `(` or `[` still open at the end fails the text.
  return closers.empty();
}

struct Specificity {
  uint32_t ids = 0, classes = 0, types = 0;
  // Each count is capped at 1023 and fills its own ten bits, ids highest, so comparing packed
  // values compares ids, then classes, then types. (1, 2, 3) packs to 1048576 + 2048 + 3 =
  // 1050627.
  uint32_t Packed() const {
    return std::min(ids, 1023u) << 20 | std::min(classes, 1023u) << 10 | std::min(types, 1023u);
  }
  void Add(const Specificity& other) {
    ids += other.ids;
    classes += other.classes;
    types += other.types;
  }
};
// The inverse of Packed, for values it made.
Specificity Unpacked(uint32_t packed) {
  return Specificity{packed >> 20, (packed >> 10) & 1023u, packed & 1023u};
}

std::string FromLexbor(const lexbor_str_t& text) {
  return text.data == nullptr ? std::string()
                              : std::string(reinterpret_cast<const char*>(text.data), text.length);
}

// Only the `/q` prefix is checked here; Attribute then requires the rest to be a valid, unused
// index.
bool IsMarker(const lxb_css_selector_t* selector) {
  return selector->name.length > 2 && selector->name.data[0] == '/' && selector->name.data[1] == 'q';
}

// Walks lexbor's parsed selectors into a ComplexSelector. `used_` lets each special be taken once,
// and `slotted_` carries a ::slotted() argument from its marker to the complex selector that holds
// it.
class Converter {
 public:
  explicit Converter(std::vector<Special>& specials)
      : specials_(specials), used_(specials.size(), false) {}

  // ReadComplex requires this after a conversion, so a special whose marker lexbor's result does
  // not contain fails the whole selector.
  bool AllUsed() const { return std::all_of(used_.begin(), used_.end(), [](bool b) { return b; }); }

  // One complex selector of lexbor's; `depth` counts the functions around it.
  bool Complex(const lxb_css_selector_list_t* list, int depth, bool relative,
               ComplexSelector& complex) {
    // Besides a missing list, a conversion deeper than the function nesting limit fails.
    if (list == nullptr || list->first == nullptr || depth > kMaxSelectorNesting) return false;
    Specificity specificity;
    for (const lxb_css_selector_t* selector = list->first; selector != nullptr;
         selector = selector->next) {
      // lexbor's CLOSE combinator joins a selector to the previous one in the same compound; the
      // first selector, or any other combinator, starts a new compound.
      if (selector == list->first || selector->combinator != LXB_CSS_SELECTOR_COMBINATOR_CLOSE) {
        if (complex.compounds.size() == kMaxCompounds) return false;
        // Nothing may follow a pseudo-element's compound.
        if (complex.pseudoElement != PseudoElement::kNone) return false;
        CompoundSelector& compound = complex.compounds.emplace_back();
        switch (selector->combinator) {
          case LXB_CSS_SELECTOR_COMBINATOR_DESCENDANT:
          // CLOSE reaches this switch only on the first selector of a list.
          case LXB_CSS_SELECTOR_COMBINATOR_CLOSE:
            compound.combinator = SelectorCombinator::kDescendant;
            break;
          case LXB_CSS_SELECTOR_COMBINATOR_CHILD:
            compound.combinator = SelectorCombinator::kChild;
            break;
          case LXB_CSS_SELECTOR_COMBINATOR_SIBLING:
            compound.combinator = SelectorCombinator::kNextSibling;
            break;
          case LXB_CSS_SELECTOR_COMBINATOR_FOLLOWING:
            compound.combinator = SelectorCombinator::kLaterSibling;
            break;
          default:
            return false;  // the column combinator: no tables of columns here
        }
        // In a non-relative selector the first compound has no combinator before it and gets
        // kDescendant. A relative one (the argument of :has()) keeps its leading combinator, as in
        // `:has(> p)`.
        if (selector == list->first && !relative) {
          compound.combinator = SelectorCombinator::kDescendant;
        }
      }
      SimpleSelector simple;
      PseudoElement pseudoElement = PseudoElement::kNone;
      if (!Simple(selector, depth, simple, specificity, pseudoElement)) return false;
      if (pseudoElement != PseudoElement::kNone) {
        // A pseudo-element is allowed only outside any function and once per selector; it counts
        // as one type and is not added as a simple selector.
        if (depth > 0 || complex.pseudoElement != PseudoElement::kNone) return false;
        complex.pseudoElement = pseudoElement;
        // `slotted_` was set by Attribute from this same marker just before.
        if (pseudoElement == PseudoElement::kSlotted) complex.slotted = slotted_;
        ++specificity.types;
        continue;
      }
      complex.compounds.back().simples.push_back(std::move(simple));
    }
    complex.specificity = specificity.Packed();
    return true;
  }

 private:
  // Every complex selector of lexbor's list must convert, or the whole list fails.
  bool List(const lxb_css_selector_list_t* list, int depth, bool relative, SelectorList& out) {
    for (; list != nullptr; list = list->next) {
      ComplexSelector complex;
      if (!Complex(list, depth, relative, complex)) return false;
      out.push_back(std::move(complex));
    }
    return true;
  }

  // The most specific selector by packed value, that is by ids, then classes, then types; an empty
  // list gives zero.
  static Specificity Greatest(const SelectorList& list) {
    uint32_t greatest = 0;
    for (const ComplexSelector& complex : list) greatest = std::max(greatest, complex.specificity);
    return Unpacked(greatest);
  }

  bool Simple(const lxb_css_selector_t* selector, int depth, SimpleSelector& simple,
              Specificity& specificity, PseudoElement& pseudoElement) {
    switch (selector->type) {
      case LXB_CSS_SELECTOR_TYPE_ANY:
      case LXB_CSS_SELECTOR_TYPE_ELEMENT: {
        // A non-null namespace means a prefix was written: `|` (empty) selects elements without a
        // namespace, `*|` any namespace, and any other prefix fails.
        if (selector->ns.data != nullptr) {
          // No @namespace rule is read, so only `*|` and `|` (no namespace) mean anything.
          if (selector->ns.length == 0) {
            simple.ns = SimpleSelector::Namespace::kNone;
          } else if (!(selector->ns.length == 1 && selector->ns.data[0] == '*')) {
            return false;
          }
        }
        if (selector->type == LXB_CSS_SELECTOR_TYPE_ANY) {
          simple.kind = SimpleSelector::Kind::kUniversal;
          return true;
        }
        simple.kind = SimpleSelector::Kind::kType;
        simple.name = FromLexbor(selector->name);
        simple.lowerName = Lower(simple.name);
        ++specificity.types;
        // An empty type name fails the selector.
        return !simple.name.empty();
      }
      case LXB_CSS_SELECTOR_TYPE_ID:
      case LXB_CSS_SELECTOR_TYPE_CLASS:
        simple.kind = selector->type == LXB_CSS_SELECTOR_TYPE_ID ? SimpleSelector::Kind::kId
                                                                 : SimpleSelector::Kind::kClass;
        simple.name = FromLexbor(selector->name);
        simple.lowerName = Lower(simple.name);
        if (simple.kind == SimpleSelector::Kind::kId) {
          ++specificity.ids;
        } else {
          ++specificity.classes;
        }
        return !simple.name.empty();
      case LXB_CSS_SELECTOR_TYPE_ATTRIBUTE:
        return Attribute(selector, simple, specificity, pseudoElement);
      case LXB_CSS_SELECTOR_TYPE_PSEUDO_CLASS:
        // A plain pseudo-class counts as one class; one that PseudoClassOf does not know fails.
        ++specificity.classes;
        simple.kind = SimpleSelector::Kind::kPseudo;
        return PseudoClassOf(selector->u.pseudo.type, simple.pseudo);
      case LXB_CSS_SELECTOR_TYPE_PSEUDO_CLASS_FUNCTION:
        return Function(selector, depth, simple, specificity);
      default:
        return false;
    }
  }

  bool Attribute(const lxb_css_selector_t* selector, SimpleSelector& simple,
                 Specificity& specificity, PseudoElement& pseudoElement) {
    if (IsMarker(selector)) {
      size_t index = 0;
      const char* begin = reinterpret_cast<const char*>(selector->name.data) + 2;
      const char* end = reinterpret_cast<const char*>(selector->name.data) + selector->name.length;
      const auto [last, error] = std::from_chars(begin, end, index);
      // The marker must be exactly `/q` followed by digits, with an index in range, not used
      // before and no value.
      if (error != std::errc() || last != end || index >= specials_.size() || used_[index] ||
          selector->u.attribute.value.data != nullptr) {
        return false;
      }
      used_[index] = true;
      pseudoElement = specials_[index].pseudoElement;
      // Adds the argument's specificity for :host(), :host-context() and ::slotted(); zero for
      // other markers.
      specificity.Add(Unpacked(specials_[index].argumentSpecificity));
      if (pseudoElement == PseudoElement::kSlotted) slotted_ = specials_[index].slotted;
      // A marker that is no pseudo-element brings its simple selector and one class, so
      // `:host(.a)` counts two classes in all.
      if (pseudoElement == PseudoElement::kNone) {
        simple = specials_[index].simple;
        ++specificity.classes;
      }
      return true;
    }
    // An attribute selector with a namespace prefix other than the empty one (`|name`) fails.
    if (selector->ns.data != nullptr && selector->ns.length != 0) return false;
    simple.kind = SimpleSelector::Kind::kAttribute;
    simple.name = FromLexbor(selector->name);
    simple.lowerName = Lower(simple.name);
    ++specificity.classes;
    if (simple.name.empty()) return false;
    const lxb_css_selector_attribute_t& attribute = selector->u.attribute;
    if (attribute.value.data == nullptr) {
      simple.match = AttributeMatch::kExists;
      return true;
    }
    simple.value = FromLexbor(attribute.value);
    switch (attribute.match) {
      case LXB_CSS_SELECTOR_MATCH_EQUAL:
        simple.match = AttributeMatch::kEqual;
        break;
      case LXB_CSS_SELECTOR_MATCH_INCLUDE:
        simple.match = AttributeMatch::kIncludes;
        break;
      case LXB_CSS_SELECTOR_MATCH_DASH:
        simple.match = AttributeMatch::kDashPrefix;
        break;
      case LXB_CSS_SELECTOR_MATCH_PREFIX:
        simple.match = AttributeMatch::kPrefix;
        break;
      case LXB_CSS_SELECTOR_MATCH_SUFFIX:
        simple.match = AttributeMatch::kSuffix;
        break;
      case LXB_CSS_SELECTOR_MATCH_SUBSTRING:
        simple.match = AttributeMatch::kSubstring;
        break;
      default:
        return false;
    }
    // The `i` and `s` flags after the value; with neither the matcher's default case rule applies.
    simple.caseFlag = attribute.modifier == LXB_CSS_SELECTOR_MODIFIER_I
                          ? SimpleSelector::CaseFlag::kInsensitive
                      : attribute.modifier == LXB_CSS_SELECTOR_MODIFIER_S
                          ? SimpleSelector::CaseFlag::kSensitive
                          : SimpleSelector::CaseFlag::kDefault;
    return true;
  }

  // `id` is lexbor's pseudo-class type; :any-link and :link both map to kLink.
  static bool PseudoClassOf(unsigned id, PseudoClass& pseudo) {
    switch (id) {
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_ANY_LINK:
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_LINK:
        pseudo = PseudoClass::kLink;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_CHECKED:
        pseudo = PseudoClass::kChecked;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_DEFAULT:
        pseudo = PseudoClass::kDefault;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_DISABLED:
        pseudo = PseudoClass::kDisabled;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_ENABLED:
        pseudo = PseudoClass::kEnabled;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_EMPTY:
        pseudo = PseudoClass::kEmpty;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_FIRST_CHILD:
        pseudo = PseudoClass::kFirstChild;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_LAST_CHILD:
        pseudo = PseudoClass::kLastChild;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_ONLY_CHILD:
        pseudo = PseudoClass::kOnlyChild;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_FIRST_OF_TYPE:
        pseudo = PseudoClass::kFirstOfType;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_LAST_OF_TYPE:
        pseudo = PseudoClass::kLastOfType;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_ONLY_OF_TYPE:
        pseudo = PseudoClass::kOnlyOfType;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_INDETERMINATE:
        pseudo = PseudoClass::kIndeterminate;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_OPTIONAL:
        pseudo = PseudoClass::kOptional;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_REQUIRED:
        pseudo = PseudoClass::kRequired;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_PLACEHOLDER_SHOWN:
        pseudo = PseudoClass::kPlaceholderShown;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_READ_ONLY:
        pseudo = PseudoClass::kReadOnly;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_READ_WRITE:
        pseudo = PseudoClass::kReadWrite;
        return true;
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_ROOT:
        pseudo = PseudoClass::kRoot;
        return true;
      // States that never hold for a page as loaded.
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_ACTIVE:
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_BLANK:
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_FOCUS:
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_FULLSCREEN:
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_HOVER:
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_IN_RANGE:
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_INVALID:
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_OUT_OF_RANGE:
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_VALID:
        pseudo = PseudoClass::kNever;
        return true;
      default:
        return false;
    }
  }

  bool Function(const lxb_css_selector_t* selector, int depth, SimpleSelector& simple,
                Specificity& specificity) {
    const void* data = selector->u.pseudo.data;
    switch (selector->u.pseudo.type) {
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_FUNCTION_IS:
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_FUNCTION_WHERE:
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_FUNCTION_NOT:
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_FUNCTION_HAS: {
        const unsigned type = selector->u.pseudo.type;
        const bool has = type == LXB_CSS_SELECTOR_PSEUDO_CLASS_FUNCTION_HAS;
        // :is() and :where() share kIs and differ only in the specificity they add.
        simple.kind = type == LXB_CSS_SELECTOR_PSEUDO_CLASS_FUNCTION_NOT ? SimpleSelector::Kind::kNot
                      : has                                              ? SimpleSelector::Kind::kHas
                                                                         : SimpleSelector::Kind::kIs;
        auto list = std::make_shared<SelectorList>();
        // An empty :is() or :where() (every argument forgiven away) matches nothing.
        if (!List(static_cast<const lxb_css_selector_list_t*>(data), depth + 1, has, *list)) {
          return false;
        }
        // :where() adds nothing; :is(), :not() and :has() add their most specific argument.
        if (type != LXB_CSS_SELECTOR_PSEUDO_CLASS_FUNCTION_WHERE) specificity.Add(Greatest(*list));
        simple.list = std::move(list);
        return true;
      }
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_FUNCTION_NTH_CHILD:
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_FUNCTION_NTH_LAST_CHILD:
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_FUNCTION_NTH_OF_TYPE:
      case LXB_CSS_SELECTOR_PSEUDO_CLASS_FUNCTION_NTH_LAST_OF_TYPE: {
        const auto* anb = static_cast<const lxb_css_selector_anb_of_t*>(data);
        // A missing An+B structure fails the selector.
        if (anb == nullptr) return false;
        simple.kind = SimpleSelector::Kind::kNth;
        switch (selector->u.pseudo.type) {
          case LXB_CSS_SELECTOR_PSEUDO_CLASS_FUNCTION_NTH_CHILD:
            simple.nth = SimpleSelector::Nth::kChild;
            break;
          case LXB_CSS_SELECTOR_PSEUDO_CLASS_FUNCTION_NTH_LAST_CHILD:
            simple.nth = SimpleSelector::Nth::kLastChild;
            break;
          case LXB_CSS_SELECTOR_PSEUDO_CLASS_FUNCTION_NTH_OF_TYPE:
            simple.nth = SimpleSelector::Nth::kOfType;
            break;
          default:
            simple.nth = SimpleSelector::Nth::kLastOfType;
            break;
        }
        // Clamped so the arithmetic cannot overflow; positions never come near.
        simple.a = std::clamp<long long>(anb->anb.a, -(1LL << 40), 1LL << 40);
        simple.b = std::clamp<long long>(anb->anb.b, -(1LL << 40), 1LL << 40);
        ++specificity.classes;
        // An `of S` list is kept only for :nth-child() and :nth-last-child(), and its most
        // specific selector is added to their one class.
        if (anb->of != nullptr && (simple.nth == SimpleSelector::Nth::kChild ||
                                   simple.nth == SimpleSelector::Nth::kLastChild)) {
          auto list = std::make_shared<SelectorList>();
          if (!List(anb->of, depth + 1, /*relative=*/false, *list)) return false;
          specificity.Add(Greatest(*list));
          simple.list = std::move(list);
        }
        return true;
      }
      default:
        return false;  // :nth-col(), :current(), lexbor's own :lexbor-contains()
    }
  }

  std::vector<Special>& specials_;
  std::vector<bool> used_;
  std::shared_ptr<const SelectorList> slotted_;
};

struct MemoryDestroy {
  // `true` asks lexbor to free the object itself along with its contents.
  void operator()(lxb_css_memory_t* memory) const { lxb_css_memory_destroy(memory, true); }
};
struct ParserDestroy {
  void operator()(lxb_css_parser_t* parser) const { lxb_css_parser_destroy(parser, true); }
};
struct SelectorsDestroy {
  void operator()(lxb_css_selectors_t* selectors) const {
    lxb_css_selectors_destroy(selectors, true);
  }
};

}  // namespace

// Declared so the parser goes first, then its selectors state, then the memory both point into.
struct SelectorReader::Engine {
  std::unique_ptr<lxb_css_memory_t, MemoryDestroy> memory;
  std::unique_ptr<lxb_css_selectors_t, SelectorsDestroy> selectors;
  std::unique_ptr<lxb_css_parser_t, ParserDestroy> parser;
  // Buffer for the top-level rewritten text, reused across ReadComplex calls.
  std::string rewritten;
};

// The three lexbor objects are made in order; any failure returns early, leaving `engine_` null so
// every later ReadComplex fails, and the unique_ptrs free whatever was made.
SelectorReader::SelectorReader() {
  auto engine = std::make_unique<Engine>();
  engine->memory.reset(lxb_css_memory_create());
  if (engine->memory == nullptr || lxb_css_memory_init(engine->memory.get(), 128) != LXB_STATUS_OK)
    return;
  engine->selectors.reset(lxb_css_selectors_create());
  if (engine->selectors == nullptr ||
      lxb_css_selectors_init(engine->selectors.get()) != LXB_STATUS_OK) {
    return;
  }
  engine->parser.reset(lxb_css_parser_create());
  if (engine->parser == nullptr ||
      lxb_css_parser_init(engine->parser.get(), nullptr) != LXB_STATUS_OK) {
    return;
  }
  // Both bound for the parser's whole life: left unbound, each parse would make memory of its
  // own and the parser would keep pointing into it after its result was released.
  lxb_css_parser_memory_set(engine->parser.get(), engine->memory.get());
  lxb_css_parser_selectors_set(engine->parser.get(), engine->selectors.get());
  engine_ = std::move(engine);
}

SelectorReader::~SelectorReader() = default;

bool SelectorReader::ReadComplex(std::string_view text, ComplexSelector& selector) {
  // The output is reset first; text that is empty after trimming, or a reader whose setup failed,
  // gives false.
  selector = ComplexSelector();
  text = Trim(text);
  if (engine_ == nullptr || text.empty()) return false;
  // Rewritten text through lexbor, its specials put back. The result is copied: its memory is
  // cleared for the next parse (the parser stays bound to the same, still living, memory).
  const auto parse = [this](const std::string& rewritten, std::vector<Special>& specials,
                            ComplexSelector& out) {
    lxb_css_parser_t* const parser = engine_->parser.get();
    const lxb_css_selector_list_t* const list = lxb_css_selectors_parse_complex(
        parser, reinterpret_cast<const lxb_char_t*>(rewritten.data()), rewritten.size());
    // Parsing must succeed with an OK status and give exactly one complex selector, so text with a
    // top-level comma fails here.
    bool ok = list != nullptr && parser->status == LXB_STATUS_OK && list->next == nullptr;
    if (ok) {
      Converter converter(specials);
      ok = converter.Complex(list, 0, /*relative=*/false, out) && converter.AllUsed();
    }
    // Parser and memory are cleaned after every parse, successful or not, so the next parse starts
    // from empty memory; the converted result holds copies of what it needs.
    lxb_css_parser_clean(parser);
    lxb_css_memory_clean(engine_->memory.get());
    return ok;
  };
  std::vector<Special> specials;
  std::string& rewritten = engine_->rewritten;
  // The arguments kept in `specials` are views into `text`, which outlives every use of them
  // below.
  if (!Rewrite(text, rewritten, specials, /*shadowSelectors=*/true)) return false;
  // The shadow-tree selectors' arguments are read first, each one compound without shadow-tree
  // selectors of its own (so nothing here nests), then put into the selector around them.
  std::string argumentText;
  for (Special& special : specials) {
    if (!special.hasArgument) {
      // A bare ::slotted has no compound to match.
      if (special.pseudoElement == PseudoElement::kSlotted) return false;
      continue;
    }
    std::vector<Special> inner;
    ComplexSelector argument;
    // An argument is rewritten with shadow-tree selectors refused, so `:host(:host)` fails, and it
    // must be a single compound with no pseudo-element, so `::slotted(div > p)` fails.
    // `argumentText` is reused for each argument.
    if (!Rewrite(Trim(special.argument), argumentText, inner, /*shadowSelectors=*/false) ||
        !parse(argumentText, inner, argument) || argument.compounds.size() != 1 ||
        argument.pseudoElement != PseudoElement::kNone) {
      return false;
    }
    special.argumentSpecificity = argument.specificity;
    auto list = std::make_shared<SelectorList>(1, std::move(argument));
    if (special.pseudoElement == PseudoElement::kSlotted) {
      special.slotted = std::move(list);
    } else {
      special.simple.list = std::move(list);
    }
  }
  // The final parse sees the specials with their arguments and specificities filled in.
  return parse(rewritten, specials, selector);
}

// Splits at commas outside brackets, strings, comments and escapes. Depth counting is loose:
// brackets need not match, and a closer at depth zero is ignored. At least one part is always
// returned: empty text gives one empty part, and `a,` gives `a` and an empty part.
std::vector<std::string_view> SplitSelectorList(std::string_view text) {
  std::vector<std::string_view> parts;
  int depth = 0;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\\') {
      i = ReadEscape(text, i, nullptr);
    } else if (c == '"' || c == '\'') {
      i = SkipString(text, i);
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      i = SkipComment(text, i);
    } else {
      if (c == '(' || c == '[' || c == '{') ++depth;
      if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
      if (c == ',' && depth == 0) {
        parts.push_back(Trim(text.substr(start, i - start)));
        start = i + 1;
      }
      ++i;
    }
  }
  parts.push_back(Trim(text.substr(start)));
  return parts;
}

// All or nothing: one SelectorReader serves every part, and the first part that fails ends the
// parse.
bool ParseSelectorList(std::string_view text, SelectorList& selectors, size_t* errorOffset) {
  selectors.clear();
  SelectorReader reader;
  for (std::string_view part : SplitSelectorList(text)) {
    ComplexSelector selector;
    if (!reader.ReadComplex(part, selector)) {
      if (errorOffset != nullptr) {
        // An empty part points at the comma after it (or the end).
        *errorOffset = static_cast<size_t>(part.data() - text.data());
        if (part.empty()) {
          while (*errorOffset < text.size() && IsWhitespace(text[*errorOffset])) ++*errorOffset;
        }
      }
      // Cleared so a failure never leaves a partial list behind.
      selectors.clear();
      return false;
    }
    selectors.push_back(std::move(selector));
  }
  return true;
}
