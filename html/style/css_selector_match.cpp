/*
 * Compiles selector text into filed selectors and matches them against lexbor elements from right
 * to left. CompileSelector and CompileRuleSelectors parse each part of a selector list, file it
 * under an id, class or tag key taken from its rightmost compound, and record up to four name
 * hashes for quick rejection by ancestors. A CssMatcher tests a compound at the element, then
 * follows each combinator leftwards through ChainMatches, LinkMatches and SomeMatchesAlong; :has()
 * walks down and forward through the Relative* methods. Every step spends one unit of a budget
 * shared by the whole matcher, and once that budget is spent every test answers false. Walk
 * results, sibling positions, language and direction are remembered per node in two Memo tables,
 * and walk_ is a scratch stack that each walk uses only above the depth it found.
 */
#include "html/style/css_selector_match.h"

#include <lexbor/dom/interfaces/document.h>
#include <lexbor/tag/tag.h>

#include <algorithm>
#include <unordered_map>

#include "html/html_node_access.h"
#include "html/render/flat_tree.h"

namespace {

// Folds only A–Z, so bytes outside ASCII must be exactly equal; views of different lengths never
// match.
bool EqualsIgnoringAsciiCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    char l = left[i], r = right[i];
    if (l >= 'A' && l <= 'Z') l = static_cast<char>(l + 32);
    if (r >= 'A' && r <= 'Z') r = static_cast<char>(r + 32);
    if (l != r) return false;
  }
  return true;
}

// Both helpers slice only after checking the length, so a `start` or `end` longer than `text`
// gives false rather than a shorter slice.
bool StartsWith(std::string_view text, std::string_view start, bool ignoreCase) {
  return text.size() >= start.size() &&
         (ignoreCase ? EqualsIgnoringAsciiCase(text.substr(0, start.size()), start)
                     : text.substr(0, start.size()) == start);
}
bool EndsWith(std::string_view text, std::string_view end, bool ignoreCase) {
  return text.size() >= end.size() &&
         (ignoreCase ? EqualsIgnoringAsciiCase(text.substr(text.size() - end.size()), end)
                     : text.substr(text.size() - end.size()) == end);
}
// The case-insensitive branch tries every offset, so its cost is the text length times the part
// length; an empty part matches at offset 0, as find() does.
bool Contains(std::string_view text, std::string_view part, bool ignoreCase) {
  if (!ignoreCase) return text.find(part) != std::string_view::npos;
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (EqualsIgnoringAsciiCase(text.substr(i, part.size()), part)) return true;
  }
  return false;
}

// Calls `take` once per run of non-whitespace in `words`, in order, and stops at the first call
// that returns true; leading, trailing and repeated whitespace yield no empty words, so for "  a
// b" take sees "a" and then "b".
template <typename Take>
bool AnyWord(std::string_view words, Take&& take) {
  size_t position = 0;
  while (position < words.size()) {
    while (position < words.size() && IsAsciiWhitespace(words[position])) ++position;
    size_t end = position;
    while (end < words.size() && !IsAsciiWhitespace(words[end])) ++end;
    if (end > position && take(words.substr(position, end - position))) return true;
    position = end;
  }
  return false;
}

// A null string, or one with no data, reads as empty, so a missing attribute value and an empty
// one look the same to callers.
std::string_view StringOf(const lexbor_str_t* text) {
  return text == nullptr || text->data == nullptr
             ? std::string_view()
             : std::string_view(reinterpret_cast<const char*>(text->data), text->length);
}
std::string_view ValueOf(const lxb_dom_attr_t* attribute) {
  return attribute == nullptr ? std::string_view() : StringOf(attribute->value);
}

// Only an element counts as a parent: an element directly under the document or under a fragment
// gets null.
lxb_dom_node_t* ParentElement(const lxb_dom_node_t* node) {
  lxb_dom_node_t* parent = node->parent;
  return parent != nullptr && IsElement(parent) ? parent : nullptr;
}
// Both sibling walks skip text, comments and every other non-element node.
lxb_dom_node_t* PreviousElement(const lxb_dom_node_t* node) {
  for (lxb_dom_node_t* sibling = node->prev; sibling != nullptr; sibling = sibling->prev) {
    if (IsElement(sibling)) return sibling;
  }
  return nullptr;
}
lxb_dom_node_t* NextElement(const lxb_dom_node_t* node) {
  for (lxb_dom_node_t* sibling = node->next; sibling != nullptr; sibling = sibling->next) {
    if (IsElement(sibling)) return sibling;
  }
  return nullptr;
}
// The parent element, or for a shadow tree's top element its host.
lxb_dom_node_t* ShadowIncludingParent(const lxb_dom_node_t* node) {
  // A non-element parent, such as the fragment that holds a shadow tree, is handed to
  // HostOfShadowContent, so upward walks can continue from the host.
  lxb_dom_node_t* parent = node->parent;
  if (parent == nullptr) return nullptr;
  if (IsElement(parent)) return parent;
  return HostOfShadowContent(parent);
}
lxb_dom_node_t* FirstElementChild(const lxb_dom_node_t* node) {
  for (lxb_dom_node_t* child = node->first_child; child != nullptr; child = child->next) {
    if (IsElement(child)) return child;
  }
  return nullptr;
}

bool IsHtml(const lxb_dom_node_t* element, lxb_tag_id_t tag) { return IsHtmlTag(element, tag); }

// Attributes whose values HTML documents compare ASCII case-insensitively on HTML elements
// (the HTML Standard's list), unless the selector says `s`.
bool CaseInsensitiveAttribute(std::string_view name) {
  // A linear search over lowercase names, so callers pass the lowered attribute name.
  static constexpr std::string_view kNames[] = {
      "accept", "accept-charset", "align", "alink", "axis", "bgcolor", "charset", "checked",
      "clear", "codetype", "color", "compact", "declare", "defer", "dir", "direction",
      "disabled", "enctype", "face", "frame", "hreflang", "http-equiv", "lang", "language",
      "link", "media", "method", "multiple", "nohref", "noresize", "noshade", "nowrap",
      "readonly", "rel", "rev", "rules", "scope", "scrolling", "selected", "shape", "target",
      "text", "type", "valign", "valuetype", "vlink",
  };
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// Whether position `index` (from 1) is a*n + b for some n >= 0.
bool FitsFormula(long long a, long long b, long long index) {
  // With a of zero, only position b fits. Otherwise the offset from b must be a whole multiple of
  // a with n at least 0. For 2n+1 and index 5, the offset 4 gives n=2. For -n+3 and index 4, the
  // offset 1 gives n=-1, so only positions 1 to 3 fit.
  if (a == 0) return index == b;
  const long long offset = index - b;
  return offset % a == 0 && offset / a >= 0;
}

// A language tag against a language range, by extended filtering (RFC 4647, 3.3.2), ASCII
// case-insensitively; `*` stands for any subtag.
bool LanguageMatches(std::string_view tag, std::string_view range) {
  // An element of unknown (empty) language therefore matches only an empty range.
  if (range.empty()) return tag.empty();
  if (tag.empty()) return false;
  // Splits off the subtag before the next dash. When no dash is left, it sets `rest` to a default
  // view, and the callers below use that view's null data() to tell the last subtag apart from an
  // empty one after a trailing dash.
  const auto next = [](std::string_view& rest) {
    const size_t dash = rest.find('-');
    const std::string_view part = rest.substr(0, dash);
    rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
    return part;
  };
  std::string_view tagRest = tag, rangeRest = range;
  bool tagDone = false;
  const std::string_view firstRange = next(rangeRest);
  const std::string_view firstTag = next(tagRest);
  tagDone = tagRest.data() == nullptr;
  // The first subtags must agree unless the range starts with `*`: the range de-DE against the tag
  // de-Latn-DE passes here on "de".
  if (firstRange != "*" && !EqualsIgnoringAsciiCase(firstRange, firstTag)) return false;
  bool rangeDone = rangeRest.data() == nullptr;
  // Each later range subtag is sought forward in the tag, skipping tag subtags until one matches.
  // For de-DE against de-Latn-DE, "Latn" is skipped and "DE" matches; against de-x-DE, the
  // singleton "x" stops the search and the tag fails. A `*` range subtag is passed over, and
  // running out of tag subtags before the range ends is a mismatch.
  while (!rangeDone) {
    const std::string_view part = next(rangeRest);
    rangeDone = rangeRest.data() == nullptr;
    if (part == "*") continue;
    for (;;) {
      if (tagDone) return false;
      const std::string_view tagPart = next(tagRest);
      tagDone = tagRest.data() == nullptr;
      if (EqualsIgnoringAsciiCase(tagPart, part)) break;
      if (tagPart.size() == 1) return false;  // a singleton ends the run a range may skip
    }
  }
  return true;
}

// Strong direction of one character: 1 left-to-right, 2 right-to-left, 0 neither.
int StrongDirection(char32_t c) {
  // Fixed code point ranges decide the result: the first group gives 2, the second group gives 1,
  // and anything else, including ASCII digits, punctuation and spaces, gives 0.
  if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
      (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
      (c >= 0x1E800 && c <= 0x1EFFF)) {
    return 2;
  }
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
      (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x58F) ||
      (c >= 0x900 && c <= 0x1FFF) || (c >= 0x3040 && c <= 0x9FFF) ||
      (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) || c >= 0x20000) {
    return 1;
  }
  return 0;
}

// Returns an owned copy with only A–Z folded, for comparing attribute values against the lowercase
// literal lists below.
std::string AsciiLowerCopy(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return lower;
}

}  // namespace

// What the walks found, per node: a table with open addressing keyed by (what, node). `what`
// is the address of a compound, or of a simple selector, with the kind of walk in its low
// bits (both are aligned to 8), or a small constant for facts about the node alone. A table
// of walks only saves work, so when it grows past `maxSlots` it starts over empty; positions
// among siblings are counted for a whole parent at once and must all stay, so their table has
// no such bound (the budget bounds it, as every entry is charged).
class CssMatcher::Memo {
 public:
  // `maxSlots` is the slot count at which Grow clears the table instead of doubling it.
  explicit Memo(size_t maxSlots) : maxSlots_(maxSlots) {}
  // Probes linearly from the hashed slot. Store keeps at most half the slots in use, so an empty
  // slot (null node) is always reached and a miss ends the loop.
  bool Find(uintptr_t what, const lxb_dom_node_t* node, uint64_t& value) const {
    if (slots_.empty()) return false;
    const size_t mask = slots_.size() - 1;
    for (size_t index = Hash(what, node) & mask;; index = (index + 1) & mask) {
      const Slot& slot = slots_[index];
      if (slot.node == nullptr) return false;
      if (slot.node == node && slot.what == what) {
        value = slot.value;
        return true;
      }
    }
  }
  // Grows or clears before inserting, so that at most half the slots are in use afterwards.
  // Storing an existing key overwrites its value without counting a new slot. A null node cannot
  // be stored, as a null node marks an empty slot.
  void Store(uintptr_t what, const lxb_dom_node_t* node, uint64_t value) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    size_t index = Hash(what, node) & mask;
    while (slots_[index].node != nullptr &&
           !(slots_[index].node == node && slots_[index].what == what)) {
      index = (index + 1) & mask;
    }
    if (slots_[index].node == nullptr) ++used_;
    slots_[index] = Slot{what, node, value};
  }

 private:
  struct Slot {
    uintptr_t what = 0;
    const lxb_dom_node_t* node = nullptr;
    uint64_t value = 0;
  };
  // Mixes the key with the node address (its low three bits dropped) through two multiplications
  // and a final shift, to spread neighbouring keys over the power-of-two table.
  static size_t Hash(uintptr_t what, const lxb_dom_node_t* node) {
    uint64_t hash = (static_cast<uint64_t>(what) * 0x9E3779B97F4A7C15ull) ^
                    (reinterpret_cast<uintptr_t>(node) >> 3);
    hash *= 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(hash ^ (hash >> 31));
  }
  // At the cap the table is emptied in place and keeps its size, losing every remembered answer.
  // Below the cap the slot count starts at 1024 and doubles, and the old entries are stored again.
  // Reinsertion cannot recurse into Grow, because the old entries fill at most a quarter of the
  // doubled table.
  void Grow() {
    if (slots_.size() >= maxSlots_) {
      std::fill(slots_.begin(), slots_.end(), Slot{});
      used_ = 0;
      return;
    }
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    used_ = 0;
    for (const Slot& slot : old) {
      if (slot.node != nullptr) Store(slot.what, slot.node, slot.value);
    }
  }
  size_t maxSlots_;
  // Its size is zero or a power of two, so `& mask` serves as the modulo.
  std::vector<Slot> slots_;
  // Count of slots whose node is non-null.
  size_t used_ = 0;
};

// The kind fills the low three bits of a memo key, next to an address aligned to 8, so the
// different walks of one compound keep separate entries in one table.
enum class CssMatcher::Walk : uintptr_t {
  kAncestors = 1,  // ... at the node or one of its ancestors
  kEarlier = 2,    // ... at the node or an earlier sibling
  kFrom = 3,       // a relative selector's compounds i.. match downwards from the node
  kBelow = 4,      // ... from some descendant of the node
  kAtOrAfter = 5,  // ... from the node or a later sibling
  kPlaces = 6,     // :nth-child(... of S) positions, keyed by the simple selector
  kHostContext = 7,  // :host-context() at the host, keyed by the simple selector
};
namespace {
// Keys for facts about a node alone. Their low bits are all set, and the small value above those
// bits keeps the four facts apart from each other.
constexpr uintptr_t kChildPlace = 8 | 7, kTypePlace = 16 | 7, kLanguage = 24 | 7,
                    kDirection = 32 | 7;
}

// Case-folds each byte into a multiply-and-xor hash seeded with the kind. An id and a class of the
// same name therefore hash differently, while `DIV` and `div` hash alike.
uint32_t CssNameHash(CssNameKind kind, std::string_view name) {
  uint32_t hash = 2166136261u ^ static_cast<uint32_t>(kind);
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return hash;
}

// Resets `compiled` first, so an unsupported selector leaves it empty. A selector the reader
// rejects, or one with no compounds, is kUnsupported. A pseudo-element selector is still compiled,
// but it is reported as kPseudoElement, and CompileRuleSelectors counts it without keeping it.
CssCompileResult CompileSelector(SelectorReader& reader, std::string_view text, bool quirks,
                                 CssCompiledSelector& compiled) {
  compiled = CssCompiledSelector();
  auto selector = std::make_shared<ComplexSelector>();
  if (!reader.ReadComplex(text, *selector) || selector->compounds.empty()) {
    return CssCompileResult::kUnsupported;
  }
  compiled.specificity = selector->specificity;
  compiled.pseudoElement = selector->pseudoElement;

  // File the rule under the most selective name of its rightmost compound.
  for (const SimpleSelector& simple : selector->compounds.back().simples) {
    // An id ends the search. Otherwise the first class wins over any type, and a type is taken
    // only while the key is still universal: `div.note#main` is filed under id main, `span.a.b`
    // under class a, and `p` under tag p. In quirks mode, ids and classes are keyed in lowercase,
    // since matching them then ignores case.
    if (simple.kind == SimpleSelector::Kind::kId) {
      compiled.keyKind = CssCompiledSelector::KeyKind::kId;
      compiled.key = quirks ? simple.lowerName : simple.name;
      break;
    }
    if (simple.kind == SimpleSelector::Kind::kClass &&
        compiled.keyKind != CssCompiledSelector::KeyKind::kClass) {
      compiled.keyKind = CssCompiledSelector::KeyKind::kClass;
      compiled.key = quirks ? simple.lowerName : simple.name;
    } else if (simple.kind == SimpleSelector::Kind::kType &&
               compiled.keyKind == CssCompiledSelector::KeyKind::kUniversal) {
      compiled.keyKind = CssCompiledSelector::KeyKind::kTag;
      compiled.key = simple.lowerName;
    }
  }

  // Names every matching element must find among its ancestors, for the quick rejection.
  const auto addHash = [&compiled](CssNameKind kind, std::string_view name) {
    // Hashes past the fourth are dropped, which only weakens the rejection.
    if (compiled.ancestorHashCount < 4) {
      compiled.ancestorHashes[compiled.ancestorHashCount++] = CssNameHash(kind, name);
    }
  };
  // Goes through the combinators from right to left. From the first child or descendant combinator
  // on, the names of every compound to its left are recorded: for `a + b` nothing is recorded, and
  // for `ul li.x` the tag ul is.
  bool ancestorBound = false;
  for (size_t i = selector->compounds.size(); i-- > 1;) {
    const SelectorCombinator combinator = selector->compounds[i].combinator;
    ancestorBound = ancestorBound || combinator == SelectorCombinator::kDescendant ||
                    combinator == SelectorCombinator::kChild;
    if (!ancestorBound) continue;
    for (const SimpleSelector& simple : selector->compounds[i - 1].simples) {
      if (simple.kind == SimpleSelector::Kind::kId) addHash(CssNameKind::kId, simple.name);
      if (simple.kind == SimpleSelector::Kind::kClass) addHash(CssNameKind::kClass, simple.name);
      if (simple.kind == SimpleSelector::Kind::kType) addHash(CssNameKind::kTag, simple.name);
    }
  }
  const bool pseudoElement = selector->pseudoElement != PseudoElement::kNone;
  compiled.selector = std::move(selector);
  return pseudoElement ? CssCompileResult::kPseudoElement : CssCompileResult::kUsable;
}

bool CompileRuleSelectors(SelectorReader& reader, std::string_view prelude, bool quirks,
                          std::vector<CssCompiledSelector>& compiled) {
  // `any` is true when some part compiled, pseudo-element parts included, although only usable
  // parts are appended to `compiled`. Parts that fail are skipped without affecting the rest of
  // the list.
  bool any = false;
  for (std::string_view part : SplitSelectorList(prelude)) {
    CssCompiledSelector selector;
    switch (CompileSelector(reader, part, quirks, selector)) {
      case CssCompileResult::kUsable:
        compiled.push_back(std::move(selector));
        any = true;
        break;
      case CssCompileResult::kPseudoElement:
        any = true;
        break;
      case CssCompileResult::kUnsupported:
        break;
    }
  }
  return any;
}

bool CompileRuleSelectors(std::string_view prelude, bool quirks,
                          std::vector<CssCompiledSelector>& compiled) {
  // One reader per thread, reused by every call on that thread.
  thread_local SelectorReader reader;
  return CompileRuleSelectors(reader, prelude, quirks, compiled);
}

// memo_ is capped at 2^18 slots. places_ has no cap (its maxSlots is the largest size_t), so its
// entries are never cleared.
CssMatcher::CssMatcher(bool quirks, long long budget)
    : memo_(std::make_unique<Memo>(size_t{1} << 18)),  // 6 MiB
      places_(std::make_unique<Memo>(~size_t{0})),
      quirks_(quirks),
      budget_(budget) {}

CssMatcher::~CssMatcher() = default;

bool CssMatcher::Matches(const CssCompiledSelector& selector, lxb_dom_node_t* element) {
  // A selector that did not compile (null) matches nothing.
  return selector.selector != nullptr && Matches(*selector.selector, element);
}

bool CssMatcher::Matches(const ComplexSelector& selector, lxb_dom_node_t* element) {
  // Once the budget is spent, every match answers false, so an over-costly page leaves some rules
  // unmatched instead of doing unbounded work. Non-element nodes never match.
  if (budget_ <= 0 || selector.compounds.empty() || !IsElement(element)) return false;
  // Matching starts at the rightmost compound, which must match at the element itself.
  return ChainMatches(selector, selector.compounds.size() - 1, element);
}

namespace {
// Ors the kind bits into the address, which must have its low three bits clear for keys to stay
// distinct.
uintptr_t Key(const void* address, uintptr_t kind) {
  return reinterpret_cast<uintptr_t>(address) | kind;
}
}  // namespace

// Compounds 0..compound match, the last of them at `element`. Not remembered: what makes a
// chain costly is its walks, which are.
bool CssMatcher::ChainMatches(const ComplexSelector& selector, size_t compound,
                              lxb_dom_node_t* element) {
  // Each chain step costs one unit. The compound at `element` is tested before its combinator is
  // followed, so a failing compound never starts a walk.
  if (--budget_ <= 0) return false;
  return CompoundMatches(selector.compounds[compound], element) &&
         (compound == 0 || LinkMatches(selector, compound, element));
}

// Compounds 0..compound - 1 match where the combinator before `compound` points from element.
bool CssMatcher::LinkMatches(const ComplexSelector& selector, size_t compound,
                             lxb_dom_node_t* element) {
  // The combinator stored on compounds[compound] joins it to compounds[compound - 1]. For `ul >
  // li` at an li, the chain goes on to ParentOf(li) and tests ul there. ParentOf and PreviousOf
  // stop at a shadow host, so no combinator leaves the host's tree.
  switch (selector.compounds[compound].combinator) {
    case SelectorCombinator::kChild: {
      lxb_dom_node_t* parent = ParentOf(element);
      return parent != nullptr && ChainMatches(selector, compound - 1, parent);
    }
    case SelectorCombinator::kDescendant: {
      lxb_dom_node_t* parent = ParentOf(element);
      // The descendant walk starts at the parent and goes up, while the later-sibling walk below
      // starts at the previous element sibling and goes back.
      return parent != nullptr && SomeMatchesAlong(selector, compound - 1, parent, true);
    }
    case SelectorCombinator::kNextSibling: {
      lxb_dom_node_t* previous = PreviousOf(element);
      return previous != nullptr && ChainMatches(selector, compound - 1, previous);
    }
    case SelectorCombinator::kLaterSibling: {
      lxb_dom_node_t* previous = PreviousOf(element);
      return previous != nullptr && SomeMatchesAlong(selector, compound - 1, previous, false);
    }
  }
  return false;
}

// Whether compounds 0..compound match at `start` or one of its ancestors (or earlier
// siblings). The answer is remembered for every node the walk passed, so later walks from
// below (or after) stop where this one did: each node is walked over once per compound. A
// walk for the leftmost compound (a compound test and nothing more) remembers only past its
// first steps, where real pages find their match: the table then stays small, and a deep
// tree still costs those few steps per element.
bool CssMatcher::SomeMatchesAlong(const ComplexSelector& selector, size_t compound,
                                  lxb_dom_node_t* start, bool ancestors) {
  constexpr int kStepsNotRemembered = 16;
  // The key pairs this compound's address with the walk direction, so the ancestor walk and the
  // sibling walk of one compound keep separate answers.
  const uintptr_t key = Key(&selector.compounds[compound],
                            static_cast<uintptr_t>(ancestors ? Walk::kAncestors : Walk::kEarlier));
  const auto next = [this, ancestors](lxb_dom_node_t* node) {
    return ancestors ? ParentOf(node) : PreviousOf(node);
  };
  const auto matches = [&](lxb_dom_node_t* node) { return ChainMatches(selector, compound, node); };
  lxb_dom_node_t* node = start;
  // The first 16 nodes are tested without storing anything, each costing one unit. Only if none of
  // them matches does the remembered walk go on from the 17th node; it ends at once when the path
  // has run out of nodes.
  if (compound == 0) {
    for (int steps = 0; node != nullptr && steps < kStepsNotRemembered; ++steps, node = next(node)) {
      if (matches(node)) return budget_ > 0;
      if (--budget_ <= 0) return false;
    }
  }
  return RememberedWalk(key, node, next, matches);
}

template <typename Next, typename Test>
bool CssMatcher::RememberedWalk(uintptr_t key, lxb_dom_node_t* start, Next next, Test test) {
  // Walks from `start` until it reaches a node with a remembered answer, a node that passes
  // `test`, or a spent budget, then stores the outcome for every node it tested. On a path p3, p2,
  // p1 with a match at p1, all three are stored as true, so a later walk from below p3 stops at
  // p3. Only the part of walk_ above `base` belongs to this call, because `test` may start nested
  // walks that push and pop above it.
  const size_t base = walk_.size();
  bool found = false;
  for (lxb_dom_node_t* node = start; node != nullptr; node = next(node)) {
    uint64_t known = 0;
    if (memo_->Find(key, node, known)) {
      found = known != 0;
      break;
    }
    walk_.push_back(node);
    if (test(node)) {
      found = true;
      break;
    }
    if (--budget_ <= 0) break;
  }
  for (size_t i = base; i < walk_.size(); ++i) memo_->Store(key, walk_[i], found);
  walk_.resize(base);
  return found && budget_ > 0;
}

bool CssMatcher::ListMatches(const SelectorList& list, lxb_dom_node_t* element) {
  // One complex selector of the list is enough. Each goes through Matches, so a spent budget makes
  // the whole list fail.
  for (const ComplexSelector& selector : list) {
    if (Matches(selector, element)) return true;
  }
  return false;
}

bool CssMatcher::CompoundMatches(const CompoundSelector& compound, lxb_dom_node_t* element) {
  // Each simple selector costs one unit, and the compound fails at the first simple selector that
  // does not match.
  for (const SimpleSelector& simple : compound.simples) {
    if (--budget_ <= 0 || !SimpleMatches(simple, element)) return false;
  }
  return budget_ > 0;
}

// :has(): the relative selector from its anchor. Downward and forward walks remember their
// answers per node like the upward ones, so nested anchors share one pass over their subtrees.
bool CssMatcher::HasMatches(const ComplexSelector& relative, lxb_dom_node_t* anchor) {
  if (relative.compounds.empty()) return false;
  // The combinator on the first compound is the one that leads away from the anchor: kChild for
  // `:has(> p)`, kDescendant for `:has(p)`.
  switch (relative.compounds[0].combinator) {
    case SelectorCombinator::kDescendant:
      return RelativeBelow(relative, 0, anchor);
    case SelectorCombinator::kChild:
      for (lxb_dom_node_t* child = FirstElementChild(anchor); child != nullptr;
           child = NextElement(child)) {
        if (RelativeFrom(relative, 0, child)) return true;
        if (--budget_ <= 0) return false;
      }
      return false;
    case SelectorCombinator::kNextSibling: {
      lxb_dom_node_t* next = NextElement(anchor);
      return next != nullptr && RelativeFrom(relative, 0, next);
    }
    case SelectorCombinator::kLaterSibling: {
      lxb_dom_node_t* next = NextElement(anchor);
      return next != nullptr && RelativeAtOrAfter(relative, 0, next);
    }
  }
  return false;
}

// The relative selector's compounds compound.. match with `compound` at element, each later
// compound where its combinator leads (down to children and descendants, on to siblings).
bool CssMatcher::RelativeFrom(const ComplexSelector& relative, size_t compound,
                              lxb_dom_node_t* element) {
  // The last compound needs only its own test and is not remembered. Earlier compounds are
  // remembered per element under kFrom, so anchors that share a subtree test each starting element
  // once.
  if (--budget_ <= 0) return false;
  const CompoundSelector& part = relative.compounds[compound];
  const bool last = compound + 1 == relative.compounds.size();
  if (last) return CompoundMatches(part, element);
  const uintptr_t key = Key(&part, static_cast<uintptr_t>(Walk::kFrom));
  uint64_t known = 0;
  if (memo_->Find(key, element, known)) return known != 0;
  bool matched = CompoundMatches(part, element);
  if (matched) {
    // The next compound's combinator says where to look from `element`: its element children, its
    // descendants, its next element sibling, or that sibling and every later one.
    switch (relative.compounds[compound + 1].combinator) {
      case SelectorCombinator::kDescendant:
        matched = RelativeBelow(relative, compound + 1, element);
        break;
      case SelectorCombinator::kChild:
        matched = false;
        for (lxb_dom_node_t* child = FirstElementChild(element); child != nullptr && !matched;
             child = NextElement(child)) {
          matched = RelativeFrom(relative, compound + 1, child);
          if (--budget_ <= 0) break;
        }
        break;
      case SelectorCombinator::kNextSibling: {
        lxb_dom_node_t* next = NextElement(element);
        matched = next != nullptr && RelativeFrom(relative, compound + 1, next);
        break;
      }
      case SelectorCombinator::kLaterSibling: {
        lxb_dom_node_t* next = NextElement(element);
        matched = next != nullptr && RelativeAtOrAfter(relative, compound + 1, next);
        break;
      }
    }
  }
  // An answer is stored only when reached with budget left, so an answer cut short by the budget
  // is never remembered as false.
  if (budget_ > 0) memo_->Store(key, element, matched);
  return matched && budget_ > 0;
}

// Some descendant of `element` starts a match of compounds compound... Walks the subtree in
// document order with an explicit stack. Every subtree walked to its end without a match is
// remembered as such; on a match, every node on the stack (all ancestors of the match) is
// remembered as holding one.
bool CssMatcher::RelativeBelow(const ComplexSelector& relative, size_t compound,
                               lxb_dom_node_t* element) {
  const uintptr_t key = Key(&relative.compounds[compound], static_cast<uintptr_t>(Walk::kBelow));
  uint64_t known = 0;
  // A remembered answer means this element's whole subtree was searched before.
  if (memo_->Find(key, element, known)) return known != 0;
  // walk_ above `base` holds the element and the ancestors of `node`, the next candidate. A null
  // `node` means the top entry's children are used up: that entry is popped, stored as having no
  // match below it, and its next sibling becomes the candidate.
  const size_t base = walk_.size();
  walk_.push_back(element);
  lxb_dom_node_t* node = FirstElementChild(element);
  bool found = false;
  while (walk_.size() > base && budget_ > 0) {
    if (node == nullptr) {
      lxb_dom_node_t* done = walk_.back();
      walk_.pop_back();
      memo_->Store(key, done, false);
      if (walk_.size() > base) node = NextElement(done);
      continue;
    }
    --budget_;
    if (RelativeFrom(relative, compound, node)) {
      found = true;
      break;
    }
    // The candidate itself failed, but its subtree may be known already. A true answer means one
    // of its descendants starts a match, so the search ends; a false answer lets the whole subtree
    // be skipped.
    if (memo_->Find(key, node, known)) {
      if (known != 0) {
        found = true;
        break;
      }
      node = NextElement(node);
      continue;
    }
    walk_.push_back(node);
    node = FirstElementChild(node);
  }
  // Every node still on the stack is the element or an ancestor of the match, so each has a match
  // below it. When the budget stops the loop, only subtrees finished before that point are
  // remembered.
  if (found) {
    for (size_t i = base; i < walk_.size(); ++i) memo_->Store(key, walk_[i], true);
  }
  walk_.resize(base);
  return found && budget_ > 0;
}

// `element` or a later sibling starts a match of compounds compound...
bool CssMatcher::RelativeAtOrAfter(const ComplexSelector& relative, size_t compound,
                                   lxb_dom_node_t* element) {
  const uintptr_t key =
      Key(&relative.compounds[compound], static_cast<uintptr_t>(Walk::kAtOrAfter));
  // Reuses RememberedWalk along later element siblings. Once a run of siblings has been searched
  // for this compound, searches from earlier siblings stop at the first remembered node.
  return RememberedWalk(key, element, [](lxb_dom_node_t* node) { return NextElement(node); },
                        [&](lxb_dom_node_t* node) { return RelativeFrom(relative, compound, node); });
}

lxb_dom_node_t* CssMatcher::ParentOf(const lxb_dom_node_t* node) const {
  // Inside a shadow tree (shadowHost_ set), the host has no parent, and elements directly under
  // the tree's fragment have the host as their parent; elsewhere only element parents count.
  if (node == shadowHost_) return nullptr;
  if (shadowContent_ != nullptr && node->parent == shadowContent_) return shadowHost_;
  return ParentElement(node);
}

lxb_dom_node_t* CssMatcher::PreviousOf(const lxb_dom_node_t* node) const {
  // For the tree's rules the host has no siblings; every other node uses its plain element
  // siblings.
  return node == shadowHost_ ? nullptr : PreviousElement(node);
}

bool CssMatcher::MatchesSlotted(const CssCompiledSelector& selector, lxb_dom_node_t* element,
                                lxb_dom_node_t* slot) {
  // The argument of ::slotted() is tested at the slotted element, using only the first compound of
  // its first selector. The rest of the selector, which ends at the slot, is then matched from
  // `slot`. A selector without ::slotted() matches nothing here.
  const ComplexSelector* complex = selector.selector.get();
  if (complex == nullptr || complex->slotted == nullptr || complex->compounds.empty() ||
      budget_ <= 0 || !IsElement(element)) {
    return false;
  }
  return ArgumentMatches(complex->slotted->front().compounds.front(), element) &&
         ChainMatches(*complex, complex->compounds.size() - 1, slot);
}

bool CssMatcher::ArgumentMatches(const SimpleSelector& simple, lxb_dom_node_t* element) {
  // A :host with a missing or empty argument list matches any element. Otherwise only the first
  // compound of the first selector in the list is tested.
  return simple.list == nullptr || simple.list->empty() || simple.list->front().compounds.empty()
             ? true
             : ArgumentMatches(simple.list->front().compounds.front(), element);
}

bool CssMatcher::ArgumentMatches(const CompoundSelector& compound, lxb_dom_node_t* element) {
  // Clears the shadow scope while testing, so the host is not featureless and ParentOf does not
  // stop at it. Both fields are restored before returning, leaving the caller's scope unchanged.
  lxb_dom_node_t* const host = shadowHost_;
  const lxb_dom_node_t* const content = shadowContent_;
  shadowHost_ = nullptr;
  shadowContent_ = nullptr;
  const bool matched = CompoundMatches(compound, element);
  shadowHost_ = host;
  shadowContent_ = content;
  return matched;
}

// The host or one of its ancestors, across the shadow roots above it, matches the argument.
// Remembered per host, as every element of its tree may ask.
bool CssMatcher::HostContextMatches(const SimpleSelector& simple, lxb_dom_node_t* host) {
  // Walks up from the host through ShadowIncludingParent, so ancestors in outer trees are tested
  // too. Only the host's own answer is stored, and only while budget remains.
  const uintptr_t key = Key(&simple, static_cast<uintptr_t>(Walk::kHostContext));
  uint64_t known = 0;
  if (memo_->Find(key, host, known)) return known != 0;
  bool found = false;
  for (lxb_dom_node_t* node = host; node != nullptr && budget_ > 0;
       node = ShadowIncludingParent(node)) {
    --budget_;
    if (ArgumentMatches(simple, node)) {
      found = true;
      break;
    }
  }
  if (budget_ > 0) memo_->Store(key, host, found);
  return found && budget_ > 0;
}

bool CssMatcher::SimpleMatches(const SimpleSelector& simple, lxb_dom_node_t* element) {
  // Inside its own shadow tree, the host answers only :host, :host-context() and :is(); every
  // other simple selector fails there.
  if (element == shadowHost_) {
    // The host is featureless to its own tree's rules.
    switch (simple.kind) {
      case SimpleSelector::Kind::kHost:
        return ArgumentMatches(simple, element);
      case SimpleSelector::Kind::kHostContext:
        return HostContextMatches(simple, element);
      case SimpleSelector::Kind::kIs:
        return ListMatches(*simple.list, element);
      default:
        return false;
    }
  }
  switch (simple.kind) {
    // Away from the host, :host and :host-context() never match, including at elements of the
    // host's tree.
    case SimpleSelector::Kind::kHost:
    case SimpleSelector::Kind::kHostContext:
      return false;
    case SimpleSelector::Kind::kUniversal:
      // `*` matches an element only when its namespace is any; its other namespace forms never
      // match here.
      return simple.ns == SimpleSelector::Namespace::kAny;
    case SimpleSelector::Kind::kType:
      return TypeMatches(simple, element);
    case SimpleSelector::Kind::kId: {
      const lxb_dom_attr_t* id = lxb_dom_interface_element(element)->attr_id;
      if (id == nullptr) return false;
      // Quirks mode compares ids ignoring ASCII case, otherwise exactly.
      return quirks_ ? EqualsIgnoringAsciiCase(ValueOf(id), simple.name)
                     : ValueOf(id) == simple.name;
    }
    case SimpleSelector::Kind::kClass: {
      const lxb_dom_attr_t* classes = lxb_dom_interface_element(element)->attr_class;
      if (classes == nullptr) return false;
      // The selector's class must equal one of the attribute's whitespace-separated words,
      // ignoring ASCII case in quirks mode.
      return AnyWord(ValueOf(classes), [&](std::string_view name) {
        return quirks_ ? EqualsIgnoringAsciiCase(name, simple.name) : name == simple.name;
      });
    }
    case SimpleSelector::Kind::kAttribute:
      return AttributeMatches(simple, element);
    case SimpleSelector::Kind::kPseudo:
      return PseudoMatches(simple.pseudo, element);
    case SimpleSelector::Kind::kIs:
      return ListMatches(*simple.list, element);
    case SimpleSelector::Kind::kNot:
      // A :not() cut short by the budget would look like a non-match, so the budget is checked
      // again before negating.
      return !ListMatches(*simple.list, element) && budget_ > 0;
    case SimpleSelector::Kind::kHas:
      // :has() matches when any one of its relative selectors matches with this element as anchor.
      for (const ComplexSelector& relative : *simple.list) {
        if (HasMatches(relative, element)) return true;
      }
      return false;
    case SimpleSelector::Kind::kNth:
      return NthMatches(simple, element);
    case SimpleSelector::Kind::kLang:
      return LangMatches(simple, element);
    case SimpleSelector::Kind::kDir:
      return DirMatches(simple, element);
  }
  return false;
}

bool CssMatcher::TypeMatches(const SimpleSelector& simple, lxb_dom_node_t* element) {
  // A selector whose namespace is none never matches an element.
  if (simple.ns == SimpleSelector::Namespace::kNone) return false;
  // lexbor gives each tag name (ASCII case folded) one id per document: looked up once.
  lxb_dom_document_t* document = element->owner_document;
  // The id is cached on the selector for the last document seen, so a different document triggers
  // a fresh lookup. The fields are written through a const reference, so they are mutable. A name
  // the document's table does not know yields LXB_TAG__UNDEF, which matches nothing.
  if (simple.tagDocument != document) {
    simple.tagDocument = document;
    const auto* name = reinterpret_cast<const lxb_char_t*>(simple.lowerName.data());
    simple.tagId = document != nullptr && document->tags != nullptr
                       ? uintptr_t{lxb_tag_id_by_name(document->tags, name, simple.lowerName.size())}
                       : uintptr_t{LXB_TAG__UNDEF};
  }
  if (simple.tagId == LXB_TAG__UNDEF || element->local_name != simple.tagId) return false;
  // HTML elements match in any case; SVG's and MathML's only as written.
  return element->ns == LXB_NS_HTML || LocalNameOf(element) == simple.name;
}

bool CssMatcher::AttributeMatches(const SimpleSelector& simple, lxb_dom_node_t* element) {
  // On HTML elements the attribute name is compared with the lowered selector name, elsewhere with
  // the name as written. The first attribute with that name decides the result, and each attribute
  // looked at costs one unit.
  const bool html = element->ns == LXB_NS_HTML;
  for (lxb_dom_attr_t* attribute = FirstAttribute(element); attribute != nullptr;
       attribute = attribute->next) {
    --budget_;
    const std::string_view name = AttributeName(attribute);
    if (html ? name != simple.lowerName : name != simple.name) continue;
    if (simple.match == AttributeMatch::kExists) return true;
    const std::string_view value = AttributeValue(attribute);
    // Case is ignored with the `i` flag, or with no flag on an HTML element when the attribute is
    // on the list above; the `s` flag always compares exactly.
    const bool ignoreCase =
        simple.caseFlag == SimpleSelector::CaseFlag::kInsensitive ||
        (simple.caseFlag == SimpleSelector::CaseFlag::kDefault && html &&
         CaseInsensitiveAttribute(simple.lowerName));
    const std::string_view wanted = simple.value;
    switch (simple.match) {
      case AttributeMatch::kEqual:
        return ignoreCase ? EqualsIgnoringAsciiCase(value, wanted) : value == wanted;
      case AttributeMatch::kIncludes:
        // `~=` with an empty value, or with a value holding whitespace, can never equal a single
        // word.
        if (wanted.empty() || wanted.find_first_of(" \t\n\r\f") != std::string_view::npos)
          return false;
        return AnyWord(value, [&](std::string_view word) {
          return ignoreCase ? EqualsIgnoringAsciiCase(word, wanted) : word == wanted;
        });
      case AttributeMatch::kDashPrefix:
        // `|=` matches the value itself or the value followed by a dash: [lang|=en] matches en and
        // en-US but not english.
        return (ignoreCase ? EqualsIgnoringAsciiCase(value, wanted) : value == wanted) ||
               (StartsWith(value, wanted, ignoreCase) && value.size() > wanted.size() &&
                value[wanted.size()] == '-');
      case AttributeMatch::kPrefix:
        // ^=, $= and *= with an empty value match nothing.
        return !wanted.empty() && StartsWith(value, wanted, ignoreCase);
      case AttributeMatch::kSuffix:
        return !wanted.empty() && EndsWith(value, wanted, ignoreCase);
      case AttributeMatch::kSubstring:
        return !wanted.empty() && Contains(value, wanted, ignoreCase);
      case AttributeMatch::kExists:
        return true;
    }
    return false;
  }
  return false;
}

bool CssMatcher::PseudoMatches(PseudoClass pseudo, lxb_dom_node_t* element) {
  const auto has = [element](std::string_view name) {
    return FindAttribute(element, name) != nullptr;
  };
  const auto typeIs = [element](std::string_view type) {
    return EqualsIgnoringAsciiCase(AttributeValueOf(element, "type"), type);
  };
  const bool formControl = IsHtml(element, LXB_TAG_INPUT) || IsHtml(element, LXB_TAG_SELECT) ||
                           IsHtml(element, LXB_TAG_TEXTAREA);
  // An element of a disablable kind is disabled by its own attribute; an option is also disabled
  // by a parent optgroup carrying the attribute.
  const auto disabled = [&]() {
    const bool disablable = formControl || IsHtml(element, LXB_TAG_BUTTON) ||
                            IsHtml(element, LXB_TAG_OPTGROUP) || IsHtml(element, LXB_TAG_OPTION) ||
                            IsHtml(element, LXB_TAG_FIELDSET);
    if (!disablable) return false;
    if (has("disabled")) return true;
    lxb_dom_node_t* parent = ParentElement(element);
    return IsHtml(element, LXB_TAG_OPTION) && parent != nullptr &&
           IsHtml(parent, LXB_TAG_OPTGROUP) && FindAttribute(parent, "disabled") != nullptr;
  };
  // An input is read-write unless its lowered type is on the list, or it is readonly or disabled;
  // a missing type reads as empty, which is not on the list. A textarea follows the same
  // attributes. Other elements are read-write only when contenteditable is empty, true or
  // plaintext-only, so contenteditable=false is read-only.
  const auto readWrite = [&]() {
    if (IsHtml(element, LXB_TAG_INPUT)) {
      const std::string type = AsciiLowerCopy(AttributeValueOf(element, "type"));
      static constexpr std::string_view kNotText[] = {
          "hidden", "checkbox", "radio", "submit", "reset", "button", "image", "file",
          "color", "range"};
      if (std::find(std::begin(kNotText), std::end(kNotText), type) != std::end(kNotText))
        return false;
      return !has("readonly") && !disabled();
    }
    if (IsHtml(element, LXB_TAG_TEXTAREA)) return !has("readonly") && !disabled();
    const lxb_dom_attr_t* editable = FindAttribute(element, "contenteditable");
    if (editable == nullptr) return false;
    const std::string value = AsciiLowerCopy(AttributeValue(editable));
    return value.empty() || value == "true" || value == "plaintext-only";
  };
  switch (pseudo) {
    case PseudoClass::kNever:
      return false;
    case PseudoClass::kRoot:
      // :root needs a parent that is the document node, so the top element of a fragment or shadow
      // tree is not root.
      return element->parent != nullptr && element->parent->type == LXB_DOM_NODE_TYPE_DOCUMENT;
    case PseudoClass::kScope:
      // With a scope element set, :scope is that element; otherwise it behaves like :root.
      if (scope_ != nullptr && IsElement(scope_)) return element == scope_;
      return element->parent != nullptr && element->parent->type == LXB_DOM_NODE_TYPE_DOCUMENT;
    case PseudoClass::kEmpty:
      // Comments and processing instructions do not count, but any character data, whitespace
      // included, makes the element non-empty.
      for (lxb_dom_node_t* child = element->first_child; child != nullptr; child = child->next) {
        --budget_;
        if (IsElement(child)) return false;
        if (IsText(child) || child->type == LXB_DOM_NODE_TYPE_CDATA_SECTION) {
          if (!CharacterDataOf(child).empty()) return false;
        }
      }
      return true;
    case PseudoClass::kFirstChild:
      // PlaceOf packs the 1-based position from the start into the high 32 bits and the position
      // from the end into the low 32 bits. The second of three element children is (2 << 32) | 2,
      // and an only child is (1 << 32) | 1.
      return (PlaceOf(element, false) >> 32) == 1;
    case PseudoClass::kLastChild:
      return (PlaceOf(element, false) & 0xFFFFFFFFu) == 1;
    case PseudoClass::kOnlyChild:
      return PlaceOf(element, false) == (uint64_t{1} << 32 | 1);
    case PseudoClass::kFirstOfType:
      return (PlaceOf(element, true) >> 32) == 1;
    case PseudoClass::kLastOfType:
      return (PlaceOf(element, true) & 0xFFFFFFFFu) == 1;
    case PseudoClass::kOnlyOfType:
      return PlaceOf(element, true) == (uint64_t{1} << 32 | 1);
    case PseudoClass::kLink:
      return (IsHtml(element, LXB_TAG_A) || IsHtml(element, LXB_TAG_AREA)) && has("href");
    case PseudoClass::kChecked:
    case PseudoClass::kDefault:
      // :checked and :default share this test: a checkbox or radio input (type compared ignoring
      // case) with `checked`, or an option with `selected`.
      if (IsHtml(element, LXB_TAG_INPUT)) {
        return (typeIs("checkbox") || typeIs("radio")) && has("checked");
      }
      return IsHtml(element, LXB_TAG_OPTION) && has("selected");
    case PseudoClass::kIndeterminate:
      // Only a progress element can match, and it does so when it has no value attribute.
      return IsHtml(element, LXB_TAG_PROGRESS) && !has("value");
    case PseudoClass::kDisabled:
      return disabled();
    case PseudoClass::kEnabled:
      return (formControl || IsHtml(element, LXB_TAG_BUTTON) ||
              IsHtml(element, LXB_TAG_OPTGROUP) || IsHtml(element, LXB_TAG_OPTION) ||
              IsHtml(element, LXB_TAG_FIELDSET)) &&
             !disabled();
    case PseudoClass::kRequired:
      return formControl && has("required");
    case PseudoClass::kOptional:
      return formControl && !has("required");
    case PseudoClass::kPlaceholderShown:
      // An input shows its placeholder when its value attribute is empty or missing, a textarea
      // when none of its children holds character data.
      if (!has("placeholder")) return false;
      if (IsHtml(element, LXB_TAG_INPUT)) return AttributeValueOf(element, "value").empty();
      if (IsHtml(element, LXB_TAG_TEXTAREA)) {
        for (lxb_dom_node_t* child = element->first_child; child != nullptr; child = child->next) {
          if (!CharacterDataOf(child).empty()) return false;
        }
        return true;
      }
      return false;
    case PseudoClass::kReadWrite:
      return readWrite();
    case PseudoClass::kReadOnly:
      return !readWrite();
  }
  return false;
}

uint64_t CssMatcher::PlaceOf(lxb_dom_node_t* element, bool ofType) {
  const uintptr_t key = ofType ? kTypePlace : kChildPlace;
  uint64_t known = 0;
  // A previous call for a sibling may already have stored this answer. A node with no parent
  // counts as an only child and is not stored.
  if (places_->Find(key, element, known)) return known;
  lxb_dom_node_t* parent = element->parent;
  if (parent == nullptr) return uint64_t{1} << 32 | 1;
  // One pass for the whole parent; the element's own answer is kept aside, as storing the
  // others may start the table over.
  std::unordered_map<uint64_t, uint32_t> typeCounts;
  // A type is the tag id with the namespace mixed into the low bits, so same-id elements in
  // different namespaces are counted separately.
  const auto typeOf = [](const lxb_dom_node_t* node) {
    return static_cast<uint64_t>(node->local_name) << 8 ^ static_cast<uint64_t>(node->ns);
  };
  uint32_t count = 0;
  // The first pass counts the element children, and per type when asked, so that the second pass
  // can give each child its position from the end. Only this pass charges the budget, one unit per
  // element child.
  for (lxb_dom_node_t* child = parent->first_child; child != nullptr; child = child->next) {
    if (!IsElement(child)) continue;
    ++count;
    if (ofType) ++typeCounts[typeOf(child)];
    --budget_;
  }
  std::unordered_map<uint64_t, uint32_t> typeSeen;
  uint32_t index = 0;
  uint64_t mine = uint64_t{1} << 32 | 1;
  for (lxb_dom_node_t* child = parent->first_child; child != nullptr; child = child->next) {
    if (!IsElement(child)) continue;
    ++index;
    uint64_t place = 0;
    if (ofType) {
      const uint64_t type = typeOf(child);
      const uint32_t seen = ++typeSeen[type];
      // A child that is the 2nd of 3 of its type gets (2 << 32) | (3 - 2 + 1), which is (2 << 32)
      // | 2.
      place = uint64_t{seen} << 32 | (typeCounts[type] - seen + 1);
    } else {
      place = uint64_t{index} << 32 | (count - index + 1);
    }
    places_->Store(key, child, place);
    if (child == element) mine = place;
  }
  return mine;
}

// Positions among the siblings that match the `of S` list (0 for one that does not).
uint64_t CssMatcher::PlaceAmong(const SimpleSelector& simple, lxb_dom_node_t* element) {
  // Keyed by the simple selector's address, so each `of S` list keeps its own positions. Every
  // element sibling is tested against the list once; if the budget runs out along the way, 0 is
  // returned and nothing is stored.
  const uintptr_t key = Key(&simple, static_cast<uintptr_t>(Walk::kPlaces));
  uint64_t known = 0;
  if (places_->Find(key, element, known)) return known;
  lxb_dom_node_t* parent = element->parent;
  // A parentless element is first and last among the matching siblings exactly when it matches the
  // list itself.
  if (parent == nullptr) return ListMatches(*simple.list, element) ? (uint64_t{1} << 32 | 1) : 0;
  std::vector<std::pair<lxb_dom_node_t*, bool>> children;
  uint32_t count = 0;
  for (lxb_dom_node_t* child = parent->first_child; child != nullptr; child = child->next) {
    if (!IsElement(child)) continue;
    const bool matches = ListMatches(*simple.list, child);
    children.emplace_back(child, matches);
    count += matches ? 1 : 0;
    if (--budget_ <= 0) return 0;
  }
  uint32_t index = 0;
  uint64_t mine = 0;
  for (const auto& [child, matches] : children) {
    uint64_t place = 0;
    // Non-matching siblings are stored too, so NthMatches can reject them later without testing
    // the list again.
    if (matches) {
      ++index;
      place = uint64_t{index} << 32 | (count - index + 1);
    }
    places_->Store(key, child, place);
    if (child == element) mine = place;
  }
  return mine;
}

bool CssMatcher::NthMatches(const SimpleSelector& simple, lxb_dom_node_t* element) {
  uint64_t place = 0;
  switch (simple.nth) {
    case SimpleSelector::Nth::kChild:
    case SimpleSelector::Nth::kLastChild:
      // :nth-child and :nth-last-child with an `of` list count only the siblings that match it;
      // the of-type forms count siblings of the element's own type.
      place = simple.list != nullptr ? PlaceAmong(simple, element) : PlaceOf(element, false);
      break;
    case SimpleSelector::Nth::kOfType:
    case SimpleSelector::Nth::kLastOfType:
      place = PlaceOf(element, true);
      break;
  }
  // 0 marks an element outside the `of` list.
  if (place == 0) return false;
  // The :nth-last-* forms read the position from the end. For :nth-last-child(2), the second of
  // three children has a low half of 2, and a=0, b=2 fits.
  const bool fromEnd =
      simple.nth == SimpleSelector::Nth::kLastChild || simple.nth == SimpleSelector::Nth::kLastOfType;
  const long long position = fromEnd ? static_cast<long long>(place & 0xFFFFFFFFu)
                                     : static_cast<long long>(place >> 32);
  return FitsFormula(simple.a, simple.b, position);
}

// The element's language: the nearest `xml:lang` (in the XML namespace) or `lang` attribute
// on it or an ancestor, else the page's Content-Language pragma, else unknown (empty).
std::string_view CssMatcher::LanguageOf(lxb_dom_node_t* element) {
  // Walks up through shadow hosts until it reaches a remembered node or a node carrying a language
  // attribute. It then stores that attribute's address for every node it passed, or 0 when the
  // walk reached the top without finding one.
  const size_t base = walk_.size();
  const lxb_dom_attr_t* found = nullptr;
  bool known = false;
  for (lxb_dom_node_t* node = element; node != nullptr; node = ShadowIncludingParent(node)) {
    uint64_t remembered = 0;
    if (memo_->Find(kLanguage, node, remembered)) {
      // The remembered value is an attribute pointer stored as an integer, or 0 for none.
      found = reinterpret_cast<const lxb_dom_attr_t*>(static_cast<uintptr_t>(remembered));
      known = true;
      break;
    }
    walk_.push_back(node);
    --budget_;
    const lxb_dom_attr_t* lang = nullptr;
    for (lxb_dom_attr_t* attribute = FirstAttribute(node); attribute != nullptr;
         attribute = attribute->next) {
      size_t length = 0;
      const lxb_char_t* local = lxb_dom_attr_local_name(attribute, &length);
      // Only attributes whose local name is `lang` are considered. One in the XML namespace ends
      // the search; otherwise the first whose AttributeName is exactly `lang` is kept, so a
      // prefixed lang outside the XML namespace is ignored.
      if (local == nullptr || std::string_view(reinterpret_cast<const char*>(local), length) != "lang")
        continue;
      if (attribute->node.ns == LXB_NS_XML) {
        lang = attribute;
        break;  // xml:lang wins over lang on the same element
      }
      if (AttributeName(attribute) == "lang" && lang == nullptr) lang = attribute;
    }
    if (lang != nullptr) {
      found = lang;
      known = true;
      break;
    }
  }
  for (size_t i = base; i < walk_.size(); ++i) {
    memo_->Store(kLanguage, walk_[i], reinterpret_cast<uintptr_t>(found));
  }
  walk_.resize(base);
  // A remembered 0 means no language attribute up the tree, so the page default applies. An
  // attribute that was found but has an empty value gives an empty language and stops here.
  if (known && found != nullptr) return AttributeValue(found);
  if (!pragmaLanguageRead_) {
    pragmaLanguageRead_ = true;
    // <meta http-equiv=content-language content="..."> sets the page's default language:
    // the last such, up to its first comma, trimmed.
    // From the owner document: a shadow tree's nodes hang from a fragment outside the tree.
    lxb_dom_node_t* document = element;
    while (document->parent != nullptr) document = document->parent;
    // When the element has an owner document, the search starts there rather than at the root the
    // loop above reached.
    if (element->owner_document != nullptr) document = lxb_dom_interface_node(element->owner_document);
    // Scans every node of the document at one unit each; a later qualifying meta overwrites the
    // value of an earlier one.
    for (lxb_dom_node_t* node = document->first_child; node != nullptr;
         node = NextInSubtree(node, document)) {
      --budget_;
      if (!IsHtml(node, LXB_TAG_META) ||
          !EqualsIgnoringAsciiCase(AttributeValueOf(node, "http-equiv"), "content-language")) {
        continue;
      }
      std::string_view content = AttributeValueOf(node, "content");
      // Keeps the text before the first comma, trimmed, so " en-GB, fr" gives en-GB. A value that
      // is empty or still holds whitespace is ignored.
      content = content.substr(0, content.find(','));
      while (!content.empty() && IsAsciiWhitespace(content.front())) content.remove_prefix(1);
      while (!content.empty() && IsAsciiWhitespace(content.back())) content.remove_suffix(1);
      if (content.find_first_of(" \t\n\r\f") == std::string_view::npos && !content.empty())
        pragmaLanguage_ = std::string(content);
    }
  }
  return pragmaLanguage_;
}

bool CssMatcher::LangMatches(const SimpleSelector& simple, lxb_dom_node_t* element) {
  const std::string_view language = LanguageOf(element);
  // Matches when any of the selector's ranges matches the element's language.
  for (const std::string& range : simple.ranges) {
    if (LanguageMatches(language, range)) return true;
  }
  return false;
}

bool CssMatcher::DirMatches(const SimpleSelector& simple, lxb_dom_node_t* element) {
  // `never` makes the selector fail for every element. Otherwise a true RightToLeft matches
  // :dir(rtl) and a false one matches :dir(ltr).
  return !simple.never && RightToLeft(element) == simple.rtl;
}

// The element's directionality by its `dir` attribute and its ancestors' (remembered per
// node); `auto` (and a <bdi> without `dir`) by the first strong character of its text.
bool CssMatcher::RightToLeft(lxb_dom_node_t* element) {
  // Walks up through shadow hosts. The nearest dir of ltr or rtl decides; dir=auto, or a <bdi>
  // without dir, decides by its text; other dir values are passed over. Reaching the top without a
  // decision means left-to-right. The answer is stored for every node passed.
  const size_t base = walk_.size();
  bool rtl = false;
  for (lxb_dom_node_t* node = element; node != nullptr; node = ShadowIncludingParent(node)) {
    uint64_t known = 0;
    if (memo_->Find(kDirection, node, known)) {
      rtl = known != 0;
      break;
    }
    walk_.push_back(node);
    --budget_;
    const lxb_dom_attr_t* dir = FindAttribute(node, "dir");
    const std::string value = dir == nullptr ? std::string() : AsciiLowerCopy(AttributeValue(dir));
    if (value == "ltr" || value == "rtl") {
      rtl = value == "rtl";
      break;
    }
    if (value == "auto" || (dir == nullptr && IsHtml(node, LXB_TAG_BDI))) {
      rtl = TextRightToLeft(node);
      break;
    }
  }
  for (size_t i = base; i < walk_.size(); ++i) memo_->Store(kDirection, walk_[i], rtl);
  walk_.resize(base);
  return rtl;
}

bool CssMatcher::TextRightToLeft(lxb_dom_node_t* element) {
  // Searches the descendants in document order for the first character with a strong direction, at
  // one unit per character. No such character, or a spent budget, gives left-to-right.
  lxb_dom_node_t* node = element->first_child;
  while (node != nullptr && budget_ > 0) {
    if (IsElement(node)) {
      const std::string dir = AsciiLowerCopy(AttributeValueOf(node, "dir"));
      // Subtrees of script, style, textarea and bdi elements, and of elements with their own dir
      // of ltr, rtl or auto, are skipped without being searched.
      const bool skip = IsHtml(node, LXB_TAG_SCRIPT) || IsHtml(node, LXB_TAG_STYLE) ||
                        IsHtml(node, LXB_TAG_TEXTAREA) || IsHtml(node, LXB_TAG_BDI) ||
                        dir == "ltr" || dir == "rtl" || dir == "auto";
      node = skip ? NextSkippingChildren(node, element) : NextInSubtree(node, element);
      continue;
    }
    const std::string_view text = IsText(node) ? CharacterDataOf(node) : std::string_view();
    for (size_t i = 0; i < text.size();) {
      const unsigned char lead = static_cast<unsigned char>(text[i]);
      // Decodes UTF-8 by hand. The lead byte gives the length and its payload bits (mask 0x1F,
      // 0x0F or 0x07), and each continuation byte adds six bits. For example, bytes D7 90 give
      // (0x17 << 6) | 0x10 = 0x5D0, which StrongDirection puts in its first group. A stray
      // continuation byte counts as a one-byte character, and a sequence cut off at the end of the
      // text uses only the bytes present.
      const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
      for (int k = 1; k < length && i + k < text.size(); ++k) {
        c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      }
      i += length;
      --budget_;
      const int direction = StrongDirection(c);
      // Only the first strong character counts; weak and neutral characters are passed over.
      if (direction != 0) return direction == 2;
    }
    node = NextInSubtree(node, element);
  }
  return false;
}
