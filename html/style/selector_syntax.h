#pragma once
// Selector text read into the structures the matcher (css_selector_match.h) walks. Internal
// to html/.
//
// lexbor's selector parser reads the text, one complex selector at a time: a list is split at
// its top-level commas first, so a selector it cannot read costs only itself. What lexbor
// rejects or does not model and this reader answers itself is taken out of the text before
// lexbor sees it: :lang(), :dir(), :scope, the user-action, visited and time states (never
// true for a page as loaded) and every pseudo-element, old single-colon spellings included.
//
// Bounds: a complex selector nests brackets at most kMaxSelectorNesting deep and has at most
// kMaxCompounds compounds per level; deeper or longer text does not parse. Reading is linear
// in the text, and nothing here recurses deeper than that nesting.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kMaxSelectorNesting = 16;
inline constexpr size_t kMaxCompounds = 32;

enum class SelectorCombinator : uint8_t { kDescendant, kChild, kNextSibling, kLaterSibling };

// Which pseudo-element a selector styles (kNone: the element itself).
enum class PseudoElement : uint8_t {
  kNone, kBefore, kAfter, kFirstLine, kFirstLetter, kMarker, kPlaceholder, kSelection,
  kBackdrop, kSlotted, kOther,
};

// Pseudo-classes without arguments that the matcher answers.
enum class PseudoClass : uint8_t {
  kNever,  // hover, focus, visited, target...: nobody interacts with a page read here
  kRoot, kScope, kEmpty,
  kFirstChild, kLastChild, kOnlyChild, kFirstOfType, kLastOfType, kOnlyOfType,
  kLink,  // :link and :any-link: no link counts as visited
  kChecked, kDefault, kIndeterminate, kDisabled, kEnabled, kRequired, kOptional,
  kPlaceholderShown, kReadOnly, kReadWrite,
};

enum class AttributeMatch : uint8_t {
  kExists, kEqual, kIncludes, kDashPrefix, kPrefix, kSuffix, kSubstring,
};

struct ComplexSelector;
using SelectorList = std::vector<ComplexSelector>;

struct SimpleSelector {
  enum class Kind : uint8_t {
    kType,       // `name`; kUniversal when `*`
    kUniversal,
    kId,         // `name`
    kClass,      // `name`
    kAttribute,  // `name` (lower case), `match`, `value`, `caseFlag`
    kPseudo,     // `pseudo`
    kIs,         // :is() and :where(): `list`
    kNot,        // `list`
    kHas,        // `list` of relative selectors (each first compound's combinator: to the anchor)
    kNth,        // `nth`, `a`, `b`, and for :nth-child/:nth-last-child `list` (of S) or null
    kLang,       // `ranges`
    kDir,        // `rtl`; `never` for values other than ltr and rtl
    kHost,         // :host, or :host(compound) with the compound as `list`'s one selector
    kHostContext,  // :host-context(compound), the compound as `list`'s one selector
  };
  enum class Nth : uint8_t { kChild, kLastChild, kOfType, kLastOfType };
  enum class CaseFlag : uint8_t { kDefault, kInsensitive, kSensitive };
  // A type selector's namespace: any (no prefix, or `*|`), or none (`|name`).
  enum class Namespace : uint8_t { kAny, kNone };

  Kind kind = Kind::kUniversal;
  PseudoClass pseudo = PseudoClass::kNever;
  AttributeMatch match = AttributeMatch::kExists;
  CaseFlag caseFlag = CaseFlag::kDefault;
  Namespace ns = Namespace::kAny;
  Nth nth = Nth::kChild;
  bool rtl = false;
  bool never = false;
  std::string name;       // as written, escapes undone
  std::string lowerName;  // ASCII lower case of `name`
  std::string value;
  long long a = 0, b = 0;  // An+B, clamped far beyond any position
  std::vector<std::string> ranges;  // language ranges, lower case
  std::shared_ptr<const SelectorList> list;

  // Per-document cache of a type selector's tag id (see the matcher).
  mutable const void* tagDocument = nullptr;
  mutable uintptr_t tagId = 0;
};

struct CompoundSelector {
  // How this compound relates to the one before it (for the first compound of a relative
  // selector: to the :has() anchor; unused for the first of other selectors).
  SelectorCombinator combinator = SelectorCombinator::kDescendant;
  std::vector<SimpleSelector> simples;
};

struct ComplexSelector {
  std::vector<CompoundSelector> compounds;  // left to right
  uint32_t specificity = 0;  // ids << 20 | classes << 10 | types, each part capped at 1023
  PseudoElement pseudoElement = PseudoElement::kNone;
  // For ::slotted(compound): the compound, as the one selector of the list.
  std::shared_ptr<const SelectorList> slotted;
};

// Byte ranges of the complex selectors of a list: split at its top-level commas (those
// outside brackets, strings, escapes and comments), each range trimmed of white space.
// Ranges may be empty (`a,,b`).
std::vector<std::string_view> SplitSelectorList(std::string_view text);

// Reads complex selectors with lexbor's parser, which it owns together with the memory its
// results live in. Each result is copied into a ComplexSelector and that memory cleared
// before the next parse, so no parser ever points into memory already released.
class SelectorReader {
 public:
  SelectorReader();
  ~SelectorReader();
  SelectorReader(const SelectorReader&) = delete;
  SelectorReader& operator=(const SelectorReader&) = delete;

  // One complex selector (text holding no top-level comma). False when it does not parse,
  // nests too deep or uses something the matcher cannot answer (namespace prefixes, the
  // column combinator...); `selector` is then unspecified.
  bool ReadComplex(std::string_view text, ComplexSelector& selector);

 private:

  struct Engine;
  std::unique_ptr<Engine> engine_;
};

// A whole selector list as querySelectorAll reads it: true only when every complex selector
// parses. Otherwise false with `errorOffset` (when given) at the byte where the first one
// that does not parse begins.
bool ParseSelectorList(std::string_view text, SelectorList& selectors,
                       size_t* errorOffset = nullptr);
