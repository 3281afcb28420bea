#include "regex/pattern_translation.h"

#include <vector>

namespace {

// ASCII classes written out, so PCRE2_UCP cannot widen them.
constexpr std::u16string_view kWordClass = u"[A-Za-z0-9_]";
constexpr std::u16string_view kNotWordClass = u"[^A-Za-z0-9_]";
constexpr std::u16string_view kDigitClass = u"[0-9]";
constexpr std::u16string_view kNotDigitClass = u"[^0-9]";
constexpr std::u16string_view kSpaceClass = u"[\\t\\n\\x0B\\f\\r ]";
constexpr std::u16string_view kNotSpaceClass = u"[^\\t\\n\\x0B\\f\\r ]";
constexpr std::u16string_view kWordBoundary =
    u"(?:(?<=[A-Za-z0-9_])(?![A-Za-z0-9_])|(?<![A-Za-z0-9_])(?=[A-Za-z0-9_]))";
constexpr std::u16string_view kNotWordBoundary =
    u"(?:(?<=[A-Za-z0-9_])(?=[A-Za-z0-9_])|(?<![A-Za-z0-9_])(?![A-Za-z0-9_]))";

// The same sets as members of an enclosing [...]. The complements are spelled as ranges
// because a negated set cannot sit inside a class.
constexpr std::u16string_view kWordMembers = u"A-Za-z0-9_";
constexpr std::u16string_view kDigitMembers = u"0-9";
constexpr std::u16string_view kNotDigitMembers = u"\\u0000-\\u002F\\u003A-\\uFFFF";
constexpr std::u16string_view kSpaceMembers = u"\\t\\n\\x0B\\f\\r ";
constexpr std::u16string_view kNotSpaceMembers =
    u"\\u0000-\\u0008\\u000E-\\u001F\\u0021-\\uFFFF";
constexpr std::u16string_view kNotWordMembers =
    u"\\u0000-\\u002F\\u003A-\\u0040\\u005B-\\u005E\\u0060\\u007B-\\uFFFF";
// Without LONG S (U+017F) and KELVIN SIGN (U+212A): caseless matching would otherwise pull
// s, S, k and K into the class through them.
constexpr std::u16string_view kNotWordMembersIgnoringCase =
    u"\\u0000-\\u002F\\u003A-\\u0040\\u005B-\\u005E\\u0060\\u007B-\\u017E\\u0180-\\u2129"
    u"\\u212B-\\uFFFF";

bool IsAsciiLetter(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}
bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// Letter escapes that keep their PCRE2 meaning, which is also the dialect's (\u and \x with
// PCRE2_ALT_BSUX).
bool IsSharedLetterEscape(char16_t unit) {
  return unit == u'f' || unit == u'n' || unit == u'r' || unit == u't' || unit == u'u' ||
         unit == u'x';
}

// "{n}", "{n,}" or "{n,m}" starting at `start`; its length, or 0 when the brace is literal.
size_t BraceQuantifierLength(std::u16string_view pattern, size_t start) {
  size_t i = start + 1;
  const size_t firstDigit = i;
  while (i < pattern.size() && IsDigit(pattern[i])) ++i;
  if (i == firstDigit) return 0;
  if (i < pattern.size() && pattern[i] == u',') {
    ++i;
    while (i < pattern.size() && IsDigit(pattern[i])) ++i;
  }
  if (i < pattern.size() && pattern[i] == u'}') return i + 1 - start;
  return 0;
}

struct ClassItem {
  enum Kind { kAtom, kClassEscape, kHyphen } kind;
  std::u16string text;
};

class Translator {
 public:
  Translator(std::u16string_view pattern, bool ignoreCase, std::u16string& out)
      : pattern_(pattern), ignoreCase_(ignoreCase), out_(out) {}

  bool Run() {
    out_.clear();
    out_.reserve(pattern_.size() * 2);
    bool afterQuantifier = false;
    while (i_ < pattern_.size()) {
      const char16_t unit = pattern_[i_];
      if (unit == u'*' || unit == u'+' || unit == u'?' ||
          (unit == u'{' && BraceQuantifierLength(pattern_, i_) > 0)) {
        // A quantifier on a quantifier is an error in the dialect; PCRE2 would read "a*+" as
        // possessive and "a{2}{3}" as a repeat of a repeat.
        if (afterQuantifier) return false;
        const size_t length = unit == u'{' ? BraceQuantifierLength(pattern_, i_) : 1;
        out_.append(pattern_.substr(i_, length));
        i_ += length;
        if (i_ < pattern_.size() && pattern_[i_] == u'?') {  // lazy
          out_ += u'?';
          ++i_;
        }
        afterQuantifier = true;
        continue;
      }
      afterQuantifier = false;
      if (unit == u'\\') {
        TranslateEscape();
      } else if (unit == u'[') {
        if (!TranslateClass()) return false;
      } else if (unit == u'(') {
        if (!TranslateGroupOpening()) return false;
      } else if (unit == u'{') {
        out_ += u"\\{";  // not a quantifier: an ordinary brace in both dialects
        ++i_;
      } else {
        out_ += unit;
        ++i_;
      }
    }
    return true;
  }

 private:
  void TranslateEscape() {
    if (i_ + 1 >= pattern_.size()) {  // a trailing backslash: PCRE2 rejects it too
      out_ += u'\\';
      ++i_;
      return;
    }
    const char16_t escaped = pattern_[i_ + 1];
    switch (escaped) {
      case u'd': out_ += kDigitClass; break;
      case u'D': out_ += kNotDigitClass; break;
      case u'w': out_ += kWordClass; break;
      case u'W': out_ += kNotWordClass; break;
      case u's': out_ += kSpaceClass; break;
      case u'S': out_ += kNotSpaceClass; break;
      case u'b': out_ += kWordBoundary; break;
      case u'B': out_ += kNotWordBoundary; break;
      case u'v': out_ += u"\\x0B"; break;  // PCRE2's \v is a class of vertical spaces
      case u'c':
        if (i_ + 2 < pattern_.size() && IsAsciiLetter(pattern_[i_ + 2])) {
          out_ += u"\\c";
          out_ += pattern_[i_ + 2];
          i_ += 3;
        } else {
          // Without a control letter the backslash is itself; "c" is read next as usual.
          out_ += u"\\\\";
          i_ += 1;
        }
        return;
      default:
        if (IsAsciiLetter(escaped) && !IsSharedLetterEscape(escaped)) {
          out_ += escaped;  // an escape the dialect lacks means the letter itself
        } else {
          out_ += u'\\';
          out_ += escaped;
        }
    }
    i_ += 2;
  }

  // "(", "(?:", "(?=", "(?!", "(?<=", "(?<!"; every other "(?" or "(*" form is PCRE2-only.
  bool TranslateGroupOpening() {
    const std::u16string_view rest = pattern_.substr(i_);
    for (const std::u16string_view opening : {u"(?:", u"(?=", u"(?!", u"(?<=", u"(?<!"}) {
      if (rest.starts_with(opening)) {
        out_ += opening;
        i_ += opening.size();
        return true;
      }
    }
    if (rest.starts_with(u"(?") || rest.starts_with(u"(*")) return false;
    out_ += u'(';
    ++i_;
    return true;
  }

  // One class escape ("\\" at i_) as a class item; advances i_.
  ClassItem ClassEscape() {
    if (i_ + 1 >= pattern_.size()) {  // unterminated; the caller reports it
      ++i_;
      return {ClassItem::kAtom, u"\\\\"};
    }
    const char16_t escaped = pattern_[i_ + 1];
    i_ += 2;
    switch (escaped) {
      case u'd': return {ClassItem::kClassEscape, std::u16string(kDigitMembers)};
      case u'D': return {ClassItem::kClassEscape, std::u16string(kNotDigitMembers)};
      case u'w': return {ClassItem::kClassEscape, std::u16string(kWordMembers)};
      case u'W':
        return {ClassItem::kClassEscape, std::u16string(ignoreCase_ ? kNotWordMembersIgnoringCase
                                                                    : kNotWordMembers)};
      case u's': return {ClassItem::kClassEscape, std::u16string(kSpaceMembers)};
      case u'S': return {ClassItem::kClassEscape, std::u16string(kNotSpaceMembers)};
      case u'b': return {ClassItem::kAtom, u"\\x08"};  // backspace inside a class
      case u'v': return {ClassItem::kAtom, u"\\x0B"};
      case u'c':
        if (i_ < pattern_.size() && IsAsciiLetter(pattern_[i_])) {
          std::u16string control = u"\\c";
          control += pattern_[i_++];
          return {ClassItem::kAtom, control};
        }
        --i_;  // the backslash alone; "c" comes next as an ordinary member
        return {ClassItem::kAtom, u"\\\\"};
      default:
        break;
    }
    if (escaped == u'8' || escaped == u'9' ||
        (IsAsciiLetter(escaped) && !IsSharedLetterEscape(escaped))) {
      return {ClassItem::kAtom, std::u16string(1, escaped)};
    }
    std::u16string text = u"\\";
    text += escaped;
    return {ClassItem::kAtom, text};
  }

  static std::u16string_view MemberText(const ClassItem& item) {
    return item.kind == ClassItem::kHyphen ? std::u16string_view(u"\\-")
                                           : std::u16string_view(item.text);
  }

  // "[...]" at i_. A hyphen forms a range only between two single characters; next to a class
  // escape it is an ordinary member, so it is escaped rather than left for PCRE2 to reject.
  bool TranslateClass() {
    ++i_;
    bool negated = false;
    if (i_ < pattern_.size() && pattern_[i_] == u'^') {
      negated = true;
      ++i_;
    }
    std::vector<ClassItem> items;
    bool closed = false;
    while (i_ < pattern_.size()) {
      const char16_t unit = pattern_[i_];
      if (unit == u']') {
        closed = true;
        ++i_;
        break;
      }
      if (unit == u'\\') {
        items.push_back(ClassEscape());
      } else if (unit == u'-') {
        items.push_back({ClassItem::kHyphen, u"-"});
        ++i_;
      } else if (unit == u'[') {
        items.push_back({ClassItem::kAtom, u"\\["});  // never a POSIX class here
        ++i_;
      } else {
        items.push_back({ClassItem::kAtom, std::u16string(1, unit)});
        ++i_;
      }
    }
    if (!closed) return false;
    if (items.empty()) {
      // PCRE2's own empty class (PCRE2_ALLOW_EMPTY_CLASS) fails even under "?" or "*", where
      // it should match nothing zero times; a class that excludes every unit behaves.
      out_ += negated ? u"[\\u0000-\\uFFFF]" : u"[^\\u0000-\\uFFFF]";
      return true;
    }

    out_ += negated ? u"[^" : u"[";
    size_t k = 0;
    while (k < items.size()) {
      if (k + 2 < items.size() && items[k + 1].kind == ClassItem::kHyphen) {
        const bool range = items[k].kind != ClassItem::kClassEscape &&
                           items[k + 2].kind != ClassItem::kClassEscape;
        out_ += MemberText(items[k]);
        out_ += range ? u"-" : u"\\-";
        out_ += MemberText(items[k + 2]);
        k += 3;
      } else {
        out_ += MemberText(items[k]);
        ++k;
      }
    }
    out_ += u']';
    return true;
  }

  std::u16string_view pattern_;
  bool ignoreCase_;
  std::u16string& out_;
  size_t i_ = 0;
};

}  // namespace

bool TranslatePattern(std::u16string_view pattern, bool ignoreCase, std::u16string& translated) {
  return Translator(pattern, ignoreCase, translated).Run();
}
