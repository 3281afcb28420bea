#include "html/style/css_selector_match.h"

#include <modest/finder/type.h>
#include <mycss/an_plus_b.h>
#include <mycss/selectors/list.h>

#include <algorithm>

#include "html/html_node_access.h"

namespace {

constexpr int kMaxFunctionNesting = 4;

std::string_view KeyOf(const mycss_selectors_entry_t* simple) {
  return simple->key == nullptr ? std::string_view()
                                : std::string_view(simple->key->data, simple->key->length);
}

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

bool IsAncestorCombinator(mycss_selectors_combinator_t combinator) {
  return combinator == MyCSS_SELECTORS_COMBINATOR_DESCENDANT ||
         combinator == MyCSS_SELECTORS_COMBINATOR_CHILD;
}

// How this reader answers each pseudo-class.
enum class PseudoClassRule { kUnsupported, kNever, kFinder, kStructure, kRoot };

PseudoClassRule RuleFor(unsigned subType) {
  switch (subType) {
    // Nobody hovers, focuses or visits anything here; nor is there a target or a time line.
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_ACTIVE:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FOCUS:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_HOVER:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_VISITED:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_TARGET:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_CURRENT:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_PAST:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUTURE:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_DROP:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_USER_ERROR:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_BLANK:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_IN_RANGE:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_OUT_OF_RANGE:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_VALID:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_INVALID:
      return PseudoClassRule::kNever;
    // Questions about the element itself, which the finder answers in constant time.
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_ANY_LINK:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_LINK:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_CHECKED:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_DEFAULT:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_DISABLED:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_EMPTY:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_ENABLED:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_INDETERMINATE:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_OPTIONAL:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_PLACEHOLDER_SHOWN:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_READ_ONLY:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_READ_WRITE:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_REQUIRED:
      return PseudoClassRule::kFinder;
    // Positions among siblings: counted once per parent here, since counting them per
    // element (as the finder does) is quadratic in a long list.
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FIRST_CHILD:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_LAST_CHILD:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_ONLY_CHILD:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FIRST_OF_TYPE:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_LAST_OF_TYPE:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_ONLY_OF_TYPE:
      return PseudoClassRule::kStructure;
    // In a style sheet the scope is the root element.
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_ROOT:
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_SCOPE:
      return PseudoClassRule::kRoot;
    default:
      return PseudoClassRule::kUnsupported;
  }
}

bool IsNthFunction(unsigned subType) {
  return subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NTH_CHILD ||
         subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NTH_LAST_CHILD ||
         subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NTH_OF_TYPE ||
         subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NTH_LAST_OF_TYPE;
}

struct Specificity {
  uint32_t ids = 0, classes = 0, types = 0;
  uint32_t Packed() const {
    return std::min(ids, 1023u) << 20 | std::min(classes, 1023u) << 10 | std::min(types, 1023u);
  }
};

CssCompileResult CheckCompound(mycss_selectors_entry_t* first, int depth, Specificity& specificity);

// The arguments of :not() and :matches(): compounds only; their greatest specificity counts.
CssCompileResult CheckArguments(const mycss_selectors_entry_t* function, int depth,
                                Specificity& specificity) {
  const auto* list = static_cast<const mycss_selectors_list_t*>(function->value);
  if (depth >= kMaxFunctionNesting || list == nullptr || list->entries_list_length == 0 ||
      (list->flags & MyCSS_SELECTORS_FLAGS_SELECTOR_BAD) != 0) {
    return CssCompileResult::kUnsupported;
  }
  Specificity greatest;
  for (size_t i = 0; i < list->entries_list_length; ++i) {
    mycss_selectors_entry_t* argument = list->entries_list[i].entry;
    if (argument == nullptr) return CssCompileResult::kUnsupported;
    for (const mycss_selectors_entry_t* simple = argument->next; simple != nullptr;
         simple = simple->next) {
      if (simple->combinator != MyCSS_SELECTORS_COMBINATOR_UNDEF)
        return CssCompileResult::kUnsupported;
    }
    Specificity own;
    if (CheckCompound(argument, depth + 1, own) != CssCompileResult::kUsable) {
      return CssCompileResult::kUnsupported;
    }
    if (own.Packed() > greatest.Packed()) greatest = own;
  }
  specificity.ids += greatest.ids;
  specificity.classes += greatest.classes;
  specificity.types += greatest.types;
  return CssCompileResult::kUsable;
}

// Checks the simple selectors of one compound (from `first` up to the next combinator) and
// adds their specificity. Recursion is bounded by kMaxFunctionNesting.
CssCompileResult CheckCompound(mycss_selectors_entry_t* first, int depth,
                               Specificity& specificity) {
  bool pseudoElement = false;
  for (mycss_selectors_entry_t* simple = first; simple != nullptr; simple = simple->next) {
    if (simple != first && simple->combinator != MyCSS_SELECTORS_COMBINATOR_UNDEF) break;
    if ((simple->flags & MyCSS_SELECTORS_FLAGS_SELECTOR_BAD) != 0)
      return CssCompileResult::kUnsupported;
    switch (simple->type) {
      case MyCSS_SELECTORS_TYPE_ELEMENT:
        if (simple->key == nullptr) return CssCompileResult::kUnsupported;
        if (KeyOf(simple) != "*") ++specificity.types;
        break;
      case MyCSS_SELECTORS_TYPE_ID:
        if (simple->key == nullptr) return CssCompileResult::kUnsupported;
        ++specificity.ids;
        break;
      case MyCSS_SELECTORS_TYPE_CLASS:
      case MyCSS_SELECTORS_TYPE_ATTRIBUTE:
        if (simple->key == nullptr) return CssCompileResult::kUnsupported;
        ++specificity.classes;
        break;
      case MyCSS_SELECTORS_TYPE_PSEUDO_CLASS:
        if (RuleFor(simple->sub_type) == PseudoClassRule::kUnsupported) {
          return CssCompileResult::kUnsupported;
        }
        ++specificity.classes;
        break;
      case MyCSS_SELECTORS_TYPE_PSEUDO_CLASS_FUNCTION:
        if (simple->sub_type == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NOT ||
            simple->sub_type == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_MATCHES) {
          if (CheckArguments(simple, depth, specificity) != CssCompileResult::kUsable) {
            return CssCompileResult::kUnsupported;
          }
        } else if (IsNthFunction(simple->sub_type)) {
          const auto* formula = static_cast<const mycss_an_plus_b_entry_t*>(simple->value);
          // "of S" would need the selector matched against every earlier sibling.
          if (formula == nullptr || formula->is_broken || formula->of != nullptr) {
            return CssCompileResult::kUnsupported;
          }
          ++specificity.classes;
        } else {
          // :has() and :contains() look through whole subtrees; :lang() and :dir() up the
          // ancestors: per element that is unbounded work. Their rules are dropped.
          return CssCompileResult::kUnsupported;
        }
        break;
      case MyCSS_SELECTORS_TYPE_PSEUDO_ELEMENT:
      case MyCSS_SELECTORS_TYPE_PSEUDO_ELEMENT_FUNCTION:
        if (depth > 0) return CssCompileResult::kUnsupported;
        pseudoElement = true;
        break;
      default:
        return CssCompileResult::kUnsupported;
    }
  }
  return pseudoElement ? CssCompileResult::kPseudoElement : CssCompileResult::kUsable;
}

std::string AsciiLowerCopy(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return lower;
}

void AddAncestorHash(CssCompiledSelector& compiled, CssNameKind kind, std::string_view name) {
  if (compiled.ancestorHashCount < 4) {
    compiled.ancestorHashes[compiled.ancestorHashCount++] = CssNameHash(kind, name);
  }
}

myhtml_tree_node_t* PreviousElementSibling(myhtml_tree_node_t* node) {
  for (node = node->prev; node != nullptr; node = node->prev) {
    if (IsElement(node)) return node;
  }
  return nullptr;
}

bool HasClass(std::string_view classes, std::string_view wanted, bool ignoreCase) {
  size_t position = 0;
  while (position < classes.size()) {
    while (position < classes.size() && IsAsciiWhitespace(classes[position])) ++position;
    size_t end = position;
    while (end < classes.size() && !IsAsciiWhitespace(classes[end])) ++end;
    const std::string_view name = classes.substr(position, end - position);
    if (!name.empty() && (ignoreCase ? EqualsIgnoringAsciiCase(name, wanted) : name == wanted)) {
      return true;
    }
    position = end;
  }
  return false;
}

// Whether position `index` (from 1) is a*n + b for some n >= 0.
bool FitsFormula(long long a, long long b, long long index) {
  if (a == 0) return index == b;
  const long long offset = index - b;
  return offset % a == 0 && offset / a >= 0;
}

enum class Structure { kChild, kLastChild, kOfType, kLastOfType };

}  // namespace

uint32_t CssNameHash(CssNameKind kind, std::string_view name) {
  uint32_t hash = 2166136261u ^ static_cast<uint32_t>(kind);
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return hash;
}

CssCompileResult CompileSelector(mycss_selectors_entry_t* first, bool quirks,
                                 CssCompiledSelector& compiled) {
  compiled = CssCompiledSelector();
  if (first == nullptr) return CssCompileResult::kUnsupported;
  for (mycss_selectors_entry_t* entry = first; entry != nullptr; entry = entry->next) {
    if (entry == first || entry->combinator != MyCSS_SELECTORS_COMBINATOR_UNDEF) {
      if (entry->combinator == MyCSS_SELECTORS_COMBINATOR_COLUMN)
        return CssCompileResult::kUnsupported;
      if (compiled.compounds.size() == kMaxCompounds) return CssCompileResult::kUnsupported;
      compiled.compounds.push_back(entry);
      compiled.combinators.push_back(entry->combinator);
    }
  }
  Specificity specificity;
  bool pseudoElement = false;
  for (size_t i = 0; i < compiled.compounds.size(); ++i) {
    const CssCompileResult result = CheckCompound(compiled.compounds[i], 0, specificity);
    if (result == CssCompileResult::kUnsupported) return result;
    if (result == CssCompileResult::kPseudoElement) {
      // A pseudo-element may only end a selector.
      if (i + 1 != compiled.compounds.size()) return CssCompileResult::kUnsupported;
      pseudoElement = true;
    }
  }
  compiled.specificity = specificity.Packed();
  if (pseudoElement) return CssCompileResult::kPseudoElement;

  // File the rule under the most selective name of its rightmost compound.
  const auto inCompound = [](mycss_selectors_entry_t* start, mycss_selectors_entry_t* simple) {
    return simple == start || simple->combinator == MyCSS_SELECTORS_COMBINATOR_UNDEF;
  };
  mycss_selectors_entry_t* const last = compiled.compounds.back();
  for (mycss_selectors_entry_t* simple = last; simple != nullptr && inCompound(last, simple);
       simple = simple->next) {
    const std::string_view key = KeyOf(simple);
    if (simple->type == MyCSS_SELECTORS_TYPE_ID) {
      compiled.keyKind = CssCompiledSelector::KeyKind::kId;
      compiled.key = quirks ? AsciiLowerCopy(key) : std::string(key);
      break;
    }
    if (simple->type == MyCSS_SELECTORS_TYPE_CLASS &&
        compiled.keyKind != CssCompiledSelector::KeyKind::kClass) {
      compiled.keyKind = CssCompiledSelector::KeyKind::kClass;
      compiled.key = quirks ? AsciiLowerCopy(key) : std::string(key);
    } else if (simple->type == MyCSS_SELECTORS_TYPE_ELEMENT && key != "*" &&
               compiled.keyKind == CssCompiledSelector::KeyKind::kUniversal) {
      compiled.keyKind = CssCompiledSelector::KeyKind::kTag;
      compiled.key = AsciiLowerCopy(key);
    }
  }

  // Names every matching element must find among its ancestors, for the quick rejection.
  bool ancestorBound = false;
  for (size_t i = compiled.compounds.size(); i-- > 1;) {
    ancestorBound = ancestorBound || IsAncestorCombinator(compiled.combinators[i]);
    if (!ancestorBound) continue;
    mycss_selectors_entry_t* const start = compiled.compounds[i - 1];
    for (mycss_selectors_entry_t* simple = start; simple != nullptr && inCompound(start, simple);
         simple = simple->next) {
      const std::string_view key = KeyOf(simple);
      if (simple->type == MyCSS_SELECTORS_TYPE_ID) AddAncestorHash(compiled, CssNameKind::kId, key);
      if (simple->type == MyCSS_SELECTORS_TYPE_CLASS)
        AddAncestorHash(compiled, CssNameKind::kClass, key);
      if (simple->type == MyCSS_SELECTORS_TYPE_ELEMENT && key != "*") {
        AddAncestorHash(compiled, CssNameKind::kTag, key);
      }
    }
  }
  return CssCompileResult::kUsable;
}

void CssMatcher::FinderDestroy::operator()(modest_finder_t* finder) const {
  modest_finder_destroy(finder, true);
}

CssMatcher::CssMatcher(bool quirks, long long budget)
    : finder_(modest_finder_create_simple()), quirks_(quirks), budget_(budget) {}

CssMatcher::~CssMatcher() = default;

bool CssMatcher::Matches(const CssCompiledSelector& selector, myhtml_tree_node_t* element) {
  if (budget_ <= 0 || selector.compounds.empty()) return false;
  return MatchFrom(selector, selector.compounds.size() - 1, element) == Outcome::kMatched;
}

// Right to left. A failed compound says how far back the search may resume (as fast
// selector engines do), so descendant and sibling chains are never tried twice from the
// same place: without that, `a a a a b` on a deep tree takes exponential time. The
// recursion is as deep as the selector has compounds, at most kMaxCompounds.
CssMatcher::Outcome CssMatcher::MatchFrom(const CssCompiledSelector& selector, size_t compound,
                                          myhtml_tree_node_t* element) {
  if (--budget_ <= 0) return Outcome::kFailedGlobally;
  if (!CompoundMatches(selector.compounds[compound], element)) {
    return Outcome::kRestartFromLaterSibling;
  }
  if (compound == 0) return Outcome::kMatched;
  const mycss_selectors_combinator_t combinator = selector.combinators[compound];
  const bool siblings = combinator == MyCSS_SELECTORS_COMBINATOR_NEXT_SIBLING ||
                        combinator == MyCSS_SELECTORS_COMBINATOR_FOLLOWING_SIBLING;
  const auto next = [siblings](myhtml_tree_node_t* node) -> myhtml_tree_node_t* {
    if (siblings) return PreviousElementSibling(node);
    myhtml_tree_node_t* parent = node->parent;
    return parent != nullptr && IsElement(parent) ? parent : nullptr;
  };
  for (myhtml_tree_node_t* candidate = next(element); candidate != nullptr;
       candidate = next(candidate)) {
    const Outcome outcome = MatchFrom(selector, compound - 1, candidate);
    if (outcome == Outcome::kMatched || outcome == Outcome::kFailedGlobally) return outcome;
    if (combinator == MyCSS_SELECTORS_COMBINATOR_NEXT_SIBLING) return outcome;
    if (combinator == MyCSS_SELECTORS_COMBINATOR_CHILD) return Outcome::kRestartFromDescendant;
    if (outcome == Outcome::kRestartFromDescendant &&
        combinator == MyCSS_SELECTORS_COMBINATOR_FOLLOWING_SIBLING) {
      return outcome;
    }
    if (--budget_ <= 0) return Outcome::kFailedGlobally;
  }
  return siblings ? Outcome::kRestartFromDescendant : Outcome::kFailedGlobally;
}

bool CssMatcher::CompoundMatches(mycss_selectors_entry_t* first, myhtml_tree_node_t* element) {
  for (mycss_selectors_entry_t* simple = first; simple != nullptr; simple = simple->next) {
    if (simple != first && simple->combinator != MyCSS_SELECTORS_COMBINATOR_UNDEF) break;
    --budget_;
    if (!SimpleMatches(simple, element)) return false;
  }
  return true;
}

bool CssMatcher::SimpleMatches(mycss_selectors_entry_t* simple, myhtml_tree_node_t* element) {
  mycss_selectors_specificity_t specificity{};
  const std::string_view key = KeyOf(simple);
  switch (simple->type) {
    case MyCSS_SELECTORS_TYPE_ELEMENT: {
      if (key == "*") return true;
      const std::string_view name = LocalNameOf(element);
      // HTML elements match type selectors in any case; SVG's and MathML's only exactly.
      return element->ns == MyHTML_NAMESPACE_HTML ? EqualsIgnoringAsciiCase(name, key)
                                                  : name == key;
    }
    case MyCSS_SELECTORS_TYPE_ID: {
      const std::string_view id = AttributeValueOf(element, "id");
      return quirks_ ? EqualsIgnoringAsciiCase(id, key) : id == key;
    }
    case MyCSS_SELECTORS_TYPE_CLASS:
      return HasClass(AttributeValueOf(element, "class"), key, quirks_);
    case MyCSS_SELECTORS_TYPE_ATTRIBUTE:
      return modest_finder_selector_type_attribute(finder_.get(), element, simple, &specificity);
    case MyCSS_SELECTORS_TYPE_PSEUDO_CLASS:
      switch (RuleFor(simple->sub_type)) {
        case PseudoClassRule::kFinder:
          return modest_finder_selector_type_pseudo_class(finder_.get(), element, simple,
                                                          &specificity);
        case PseudoClassRule::kRoot:
          return element->parent != nullptr && !IsElement(element->parent);
        case PseudoClassRule::kStructure:
          switch (simple->sub_type) {
            case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FIRST_CHILD:
              return PlaceOf(element).index == 1;
            case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_LAST_CHILD:
              return PlaceOf(element).lastIndex == 1;
            case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_ONLY_CHILD:
              return PlaceOf(element).index == 1 && PlaceOf(element).lastIndex == 1;
            case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FIRST_OF_TYPE:
              return PlaceOf(element).typeIndex == 1;
            case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_LAST_OF_TYPE:
              return PlaceOf(element).typeLastIndex == 1;
            default:  // only-of-type
              return PlaceOf(element).typeIndex == 1 && PlaceOf(element).typeLastIndex == 1;
          }
        default:
          return false;
      }
    case MyCSS_SELECTORS_TYPE_PSEUDO_CLASS_FUNCTION: {
      if (IsNthFunction(simple->sub_type)) {
        const auto* formula = static_cast<const mycss_an_plus_b_entry_t*>(simple->value);
        return StructureMatches(simple->sub_type, formula->a, formula->b, element);
      }
      const auto* list = static_cast<const mycss_selectors_list_t*>(simple->value);
      const bool negated = simple->sub_type == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NOT;
      for (size_t i = 0; i < list->entries_list_length; ++i) {
        if (CompoundMatches(list->entries_list[i].entry, element)) return !negated;
      }
      return negated;
    }
    default:
      return false;
  }
}

bool CssMatcher::StructureMatches(unsigned subType, long a, long b, myhtml_tree_node_t* element) {
  const SiblingPlace& place = PlaceOf(element);
  // Clamped so the arithmetic below cannot overflow; positions never come near.
  const long long clampedA = std::clamp<long long>(a, -(1LL << 40), 1LL << 40);
  const long long clampedB = std::clamp<long long>(b, -(1LL << 40), 1LL << 40);
  switch (subType) {
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NTH_CHILD:
      return FitsFormula(clampedA, clampedB, place.index);
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NTH_LAST_CHILD:
      return FitsFormula(clampedA, clampedB, place.lastIndex);
    case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NTH_OF_TYPE:
      return FitsFormula(clampedA, clampedB, place.typeIndex);
    default:
      return FitsFormula(clampedA, clampedB, place.typeLastIndex);
  }
}

// Counted for all the children of the element's parent at once, the first time one of them
// is asked about: linear in the page however many rules ask.
const CssMatcher::SiblingPlace& CssMatcher::PlaceOf(myhtml_tree_node_t* element) {
  auto found = places_.find(element);
  if (found != places_.end()) return found->second;
  myhtml_tree_node_t* parent = element->parent;
  if (parent == nullptr) return places_[element] = SiblingPlace{1, 1, 1, 1};
  std::unordered_map<uint64_t, int> typeCounts;
  const auto typeOf = [](const myhtml_tree_node_t* node) {
    return static_cast<uint64_t>(node->tag_id) << 8 | static_cast<uint64_t>(node->ns);
  };
  int count = 0;
  for (myhtml_tree_node_t* child = parent->child; child != nullptr; child = child->next) {
    if (!IsElement(child)) continue;
    SiblingPlace& place = places_[child];
    place.index = ++count;
    place.typeIndex = ++typeCounts[typeOf(child)];
  }
  for (myhtml_tree_node_t* child = parent->child; child != nullptr; child = child->next) {
    if (!IsElement(child)) continue;
    SiblingPlace& place = places_[child];
    place.lastIndex = count - place.index + 1;
    place.typeLastIndex = typeCounts[typeOf(child)] - place.typeIndex + 1;
  }
  return places_[element];
}
