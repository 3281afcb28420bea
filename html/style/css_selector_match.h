#pragma once
// Style rule selectors, as Modest's CSS parser reads them, prepared for matching one element
// at a time from the rightmost compound leftwards (as browser engines match style rules).
// Internal to html/.
//
// Matching never recurses deeper than a selector's compounds (at most kMaxCompounds) and
// charges every step to a budget shared by the whole page, so no sheet can make styling a
// page cost more than a fixed amount of work: once it is spent nothing more matches.

#include <modest/finder/finder.h>
#include <mycss/selectors/myosi.h>
#include <myhtml/tree.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

inline constexpr size_t kMaxCompounds = 32;

// Hash of a tag name, id or class for the ancestor filter (ASCII case folded, so it may only
// err towards "maybe present").
enum class CssNameKind : uint32_t { kTag = 0x9E3779B9u, kId = 0x85EBCA6Bu, kClass = 0xC2B2AE35u };
uint32_t CssNameHash(CssNameKind kind, std::string_view name);

struct CssCompiledSelector {
  // The first simple selector of each compound, left to right; combinators[i] joins
  // compound i - 1 to compound i (combinators[0] is unused).
  std::vector<mycss_selectors_entry_t*> compounds;
  std::vector<mycss_selectors_combinator_t> combinators;
  uint32_t specificity = 0;  // ids << 20 | classes << 10 | types, each part capped at 1023

  // Where the rule is filed: by the rightmost compound's id, else a class, else its tag.
  enum class KeyKind { kId, kClass, kTag, kUniversal };
  KeyKind keyKind = KeyKind::kUniversal;
  std::string key;  // tags lower case; ids and classes lower case in quirks mode

  // Names that some ancestor of a matching element must carry (up to four).
  uint32_t ancestorHashes[4] = {};
  int ancestorHashCount = 0;
};

enum class CssCompileResult {
  kUsable,
  kPseudoElement,  // valid, but styles a pseudo-element: nothing for the element itself
  kUnsupported,    // the whole rule must be dropped
};

// Prepares one complex selector of a parsed list (its first simple selector).
CssCompileResult CompileSelector(mycss_selectors_entry_t* first, bool quirks,
                                 CssCompiledSelector& compiled);

class CssMatcher {
 public:
  CssMatcher(bool quirks, long long budget);
  void Grant(long long units) { budget_ += units; }
  ~CssMatcher();
  CssMatcher(const CssMatcher&) = delete;
  CssMatcher& operator=(const CssMatcher&) = delete;

  bool Matches(const CssCompiledSelector& selector, myhtml_tree_node_t* element);
  bool Exhausted() const { return budget_ <= 0; }
  // Charges work done outside Matches (looking at a candidate); false once all is spent.
  bool Spend(long long units) { return (budget_ -= units) > 0; }

 private:
  enum class Outcome {
    kMatched,
    kRestartFromLaterSibling,
    kRestartFromDescendant,
    kFailedGlobally
  };
  struct SiblingPlace {
    int index = 0, lastIndex = 0, typeIndex = 0, typeLastIndex = 0;  // counted from 1
  };
  struct FinderDestroy {
    void operator()(modest_finder_t* finder) const;
  };

  Outcome MatchFrom(const CssCompiledSelector& selector, size_t compound,
                    myhtml_tree_node_t* element);
  bool CompoundMatches(mycss_selectors_entry_t* first, myhtml_tree_node_t* element);
  bool SimpleMatches(mycss_selectors_entry_t* simple, myhtml_tree_node_t* element);
  bool StructureMatches(unsigned subType, long a, long b, myhtml_tree_node_t* element);
  const SiblingPlace& PlaceOf(myhtml_tree_node_t* element);

  std::unique_ptr<modest_finder_t, FinderDestroy> finder_;
  bool quirks_;
  long long budget_;
  std::unordered_map<const myhtml_tree_node_t*, SiblingPlace> places_;
};
