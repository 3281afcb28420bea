#pragma once
// RegexEngine: runs one regular expression over one subject Text and keeps the matches of that
// last search for reading. The web request uses it to find the charset a page declares.
//
// Dialect (ECMAScript style, matched on the UTF-16 code units of the subject):
//   - "." matches any code unit but a line feed. ^ and $ match at the ends of the subject and,
//     with multiline, next to a line feed; without multiline $ matches only at the very end.
//   - \w \d \s \b and their negations are ASCII-only: \w is [A-Za-z0-9_], \s is
//     [\t\n\v\f\r ], \b a boundary between \w and not-\w. \v is the vertical tab.
//   - \uXXXX and \xHH escapes; "\x" or "\u" without their hex digits match the letter.
//     An escaped letter without a meaning here (\A, \z, \p, \k...) matches that letter.
//   - [] matches nothing and [^] any code unit; "[" inside a class is an ordinary character.
//   - A backreference to a group that took no part matches the empty string.
//   - Groups (...), (?:...), lookahead (?=...) (?!...), lookbehind (?<=...) (?<!...), greedy
//     and lazy quantifiers. Other "(?" and "(*" forms and a quantifier directly after another
//     (possessive "a*+", "a**") are rejected: Search returns false.
//   - With case ignored, letters beyond ASCII fold too (Greek, Cyrillic, full-width Latin),
//     in backreferences as well: (σ)\1 matches "σΣ" and "σς", as in JavaScript.
//     The KELVIN SIGN and LONG S then count as k and s, as Unicode case folding pairs them.
//   - A quantified group may take an iteration that matches nothing (PCRE2's rule), where
//     ECMAScript would make that iteration consume something: "(a*?)?" over "a" matches "".
//
// Indices are 1-based. Positions are 0-based byte offsets in the subject Text; an invalid
// byte sequence in the subject is one character there, matched as U+FFFD.
//
// Bounds: a search stops, as a failed search, when one attempt at one start position
// backtracks more than PCRE2's match limit (10 million steps) or the whole search has run for
// 200 ms, so a pattern with catastrophic backtracking cannot hang the caller. Ordinary searches
// stay far below both: a global search of a simple pattern over 1 MB takes about 15 ms.
//
// Copies share the results of the last search; a Search on either replaces only its own.

#include <memory>

#include "base/text.h"

class RegexEngine {
 public:
  RegexEngine();
  ~RegexEngine();
  RegexEngine(const RegexEngine& other);
  RegexEngine& operator=(const RegexEngine& other);

  // Runs `pattern` over `subject` and keeps the matches. With `global` every match, in order,
  // each search resuming where the previous match ended (one code unit further after an empty
  // match); else at most the first. With `quotePlaceholder`, each "#引号" (GB18030 bytes
  // 23 D2 FD BA C5) in the pattern stands for a double quote.
  // True when the expression could be run, whether or not it matched. False when the pattern
  // does not compile or the search hit a backtracking limit or the time budget; the engine
  // then holds nothing, as before its first search, and every reading below gives "" or 0.
  bool Search(const Text& pattern, const Text& subject, bool caseSensitive = false,
              bool multiline = true, bool global = true, bool quotePlaceholder = false);

  // The pattern of the last successful search, placeholders replaced; "" when none.
  Text GetPattern() const;

  // The last subject with its matches replaced by `replacement`, in which $1..$99 (the group),
  // $& (the match), $` (the text before it), $' (the text after it) and $$ (a dollar sign) are
  // expanded as JavaScript's String.prototype.replace does; a group that took no part gives "".
  // Nothing is searched again. "" when the engine holds no search.
  Text ReplaceMatches(const Text& replacement = Text()) const;

  // Number of matches of the last search; 0 when none.
  int MatchCount() const;

  // Text of match `index` (1..MatchCount()), else "". When `position` is not null it receives
  // the match's byte offset, or -1 when there is no such match.
  Text MatchText(int index, int* position = nullptr) const;

  // Text of capture group `groupIndex` (1..SubmatchCount()) of match `matchIndex`, else "".
  // A group that took no part gives "". When `position` is not null it receives the byte offset
  // of the group's text, or -1 when there is no such match or group or the group took no part.
  Text SubmatchText(int matchIndex, int groupIndex, int* position = nullptr) const;

  // Number of capture groups of the first match; 0 when there is no match.
  int SubmatchCount() const;

 private:
  struct SearchResult;
  std::shared_ptr<const SearchResult> result_;
};
