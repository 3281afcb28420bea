#include "html/style/css_style.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "html/style/css_declarations.h"
#include "html/style/css_selector_match.h"
#include "html/style/css_syntax.h"
#include "html/html_node_access.h"
#include "html/html_tree.h"
#include "html/render/flat_tree.h"

namespace {

constexpr size_t kMaxSelectors = 20000;
// Matching work allowed: a base plus a share per element, so the bound grows with the page
// (linear) but never with the sheet. Real pages use a small fraction of it.
constexpr long long kMatchBudgetBase = 4'000'000;
constexpr long long kMatchBudgetPerElement = 400;

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};
// A filed selector with what the quick rejection needs, kept together for a tight loop.
struct Candidate {
  uint32_t selector;
  uint32_t hashCount;
  uint32_t hashes[4];
};
struct Bucket {
  std::vector<Candidate> candidates;
  // The candidates that passed the ancestor filter for the ancestors of `generation`:
  // siblings share their ancestors, so a run of siblings filters a bucket once.
  uint64_t generation = 0;  // 0: nothing kept
  std::vector<uint32_t> survivors;
};
using Buckets = std::unordered_map<std::string, Bucket, NameHash, std::equal_to<>>;

// The attributes styling reads, found in one pass over the element's attributes.
struct StyleAttributes {
  std::string_view id, classes, style;
};

// Inlined into both walks over the elements: it runs for every element of the page.
[[gnu::always_inline]] inline StyleAttributes ReadStyleAttributes(lxb_dom_node_t* element) {
  StyleAttributes found;
  for (lxb_dom_attr_t* attribute = FirstAttribute(element); attribute != nullptr;
       attribute = attribute->next) {
    const std::string_view name = AttributeName(attribute);
    std::string_view* slot = name == "id"      ? &found.id
                             : name == "class" ? &found.classes
                             : name == "style" ? &found.style
                                               : nullptr;
    // The first of repeated attributes counts, as for FindAttribute.
    if (slot != nullptr && slot->data() == nullptr) {
      *slot = AttributeValue(attribute);
      if (slot->data() == nullptr) *slot = std::string_view("", 0);
    }
  }
  return found;
}

template <typename Take>
void ForEachClass(std::string_view classes, Take&& take) {
  size_t position = 0;
  while (position < classes.size()) {
    while (position < classes.size() && IsAsciiWhitespace(classes[position])) ++position;
    size_t end = position;
    while (end < classes.size() && !IsAsciiWhitespace(classes[end])) ++end;
    if (end > position) take(classes.substr(position, end - position));
    position = end;
  }
}

// Which of an element's ancestors carry which names, approximately (a counting Bloom
// filter): a selector needing an ancestor name the filter lacks cannot match.
class AncestorFilter {
 public:
  // Which set of ancestors the filter holds: equal numbers, equal sets.
  uint64_t Generation() const { return generations_.empty() ? 1 : generations_.back(); }

  bool Passes(const Candidate& candidate) const {
    for (uint32_t i = 0; i < candidate.hashCount; ++i) {
      if (!MayContain(candidate.hashes[i])) return false;
    }
    return true;
  }

  void Push(std::string_view tag, const StyleAttributes& attributes) {
    generations_.push_back(++lastGeneration_);
    marks_.push_back(hashes_.size());
    const auto add = [this](uint32_t hash) {
      hashes_.push_back(hash);
      for (uint32_t slot : Slots(hash)) {
        if (counts_[slot] != 0xFF) ++counts_[slot];  // a full counter stays full
      }
    };
    add(CssNameHash(CssNameKind::kTag, tag));
    if (!attributes.id.empty()) add(CssNameHash(CssNameKind::kId, attributes.id));
    ForEachClass(attributes.classes,
                 [&add](std::string_view name) { add(CssNameHash(CssNameKind::kClass, name)); });
  }
  void Pop() {
    for (size_t i = marks_.back(); i < hashes_.size(); ++i) {
      for (uint32_t slot : Slots(hashes_[i])) {
        if (counts_[slot] != 0xFF) --counts_[slot];
      }
    }
    hashes_.resize(marks_.back());
    marks_.pop_back();
    generations_.pop_back();
  }
  bool MayContain(uint32_t hash) const {
    for (uint32_t slot : Slots(hash)) {
      if (counts_[slot] == 0) return false;
    }
    return true;
  }

 private:
  static constexpr uint32_t kSlots = 1 << 12;
  static std::array<uint32_t, 2> Slots(uint32_t hash) {
    return {hash & (kSlots - 1), (hash >> 12) & (kSlots - 1)};
  }
  std::array<uint8_t, kSlots> counts_{};
  std::vector<uint32_t> hashes_;
  std::vector<size_t> marks_;
  std::vector<uint64_t> generations_;
  uint64_t lastGeneration_ = 1;
};

// The winning declaration of each property for one element.
//
// A declaration's priority, highest first: importance; the tree context (for a host and for
// the nodes a slot takes, where the rules of two trees meet: the outer tree's normal
// declarations win, the inner tree's `!important` ones); the `style` attribute; the cascade
// layer (later layers win for normal declarations, earlier ones for `!important`, rules in no
// layer count as the last layer); specificity; source order.
class Cascade {
 public:
  static constexpr uint64_t kImportant = uint64_t{1} << 63;
  static constexpr int kContextShift = 61;
  static constexpr uint64_t kStyleAttribute = uint64_t{1} << 60;
  static constexpr int kLayerShift = 48;
  static constexpr int kSpecificityShift = 18;
  static constexpr uint8_t kUnset = static_cast<uint8_t>(CssDisplay::kUnset);  // every property's
  static_assert(CssLayerOrder::kMaxLayers < (1u << (60 - kLayerShift)), "layer keys fit");
  static_assert(kMaxSelectors < (1u << kSpecificityShift), "rule numbers fit");

  // The element's own tree's rules and `style` attribute; the rules of the shadow tree whose
  // slot takes it (::slotted); those of its own shadow tree (:host). Later trees in this order
  // are inner ones.
  enum class Context { kOwnTree = 0, kSlotTree = 1, kHostTree = 2 };
  static uint64_t ContextKey(Context context, bool important) {
    const uint64_t rank = static_cast<uint64_t>(context);
    return (important ? rank : 3 - rank) << kContextShift;
  }

  // A sheet rule's priority without importance; `layerKey` already ordered for the
  // importance at hand.
  static uint64_t Priority(uint32_t layerKey, uint32_t specificity, uint32_t order) {
    return uint64_t{layerKey} << kLayerShift | uint64_t{specificity} << kSpecificityShift | order;
  }

  // `keepAll`: remember every declaration, which `revert-layer` needs to go back to the
  // layer below.
  explicit Cascade(bool keepAll = false) : keepAll_(keepAll) {}

  void Add(const CssDeclaredValues& values, uint64_t normalPriority, uint64_t importantPriority) {
    for (int property = 0; property < kCssPropertyCount; ++property) {
      Consider(property, values.normal[property], normalPriority, values, false);
      Consider(property, values.important[property], importantPriority | kImportant, values, true);
    }
    for (const CssRawDeclaration& raw : values.raw) {
      if (raw.custom < 0) continue;
      const uint64_t priority = raw.important ? importantPriority | kImportant : normalPriority;
      bool found = false;
      for (Custom& custom : customs_) {
        if (custom.index != raw.custom) continue;
        found = true;
        // Within a block the later declaration wins at equal priority.
        if (priority >= custom.priority) custom = Custom{raw.custom, priority, raw.value};
      }
      if (!found) customs_.push_back(Custom{raw.custom, priority, raw.value});
    }
  }

  // The custom properties declared for the element (those the cascade keeps), each with its
  // winning value's text.
  struct Custom {
    int index;
    uint64_t priority;
    std::string_view value;
  };
  const std::vector<Custom>& Customs() const { return customs_; }
  // The text of a property whose winning value holds var(), or null.
  const std::string_view* VarValue(int property) const {
    const Winner& winner = winners_[property];
    return winner.value == kCssVarValue ? &winner.raw : nullptr;
  }
  // Puts the value a var() text came to in its place.
  void Resolve(int property, uint8_t value) { winners_[property].value = value; }
  // Declarations for the element's ::first-line (`line`) or ::first-letter: only their
  // text-transform is kept.
  void AddPseudo(bool line, const CssDeclaredValues& values, uint64_t normalPriority,
                 uint64_t importantPriority) {
    Winner& winner = line ? firstLine_ : firstLetter_;
    const auto consider = [&winner](uint8_t value, uint64_t priority) {
      if (value == 0 || value == kCssVarValue) return;
      if (value == kCssRevert || value == kCssRevertLayer) value = 0xFF;
      if (winner.value == 0 || priority > winner.priority) winner = Winner{priority, value, {}};
    };
    consider(values.normal[kCssTextTransform], normalPriority);
    consider(values.important[kCssTextTransform], importantPriority | kImportant);
  }

  // Whether any property is left set once `revert` and `revert-layer` are resolved.
  bool Any() const {
    for (int property = 0; property < kCssPropertyCount; ++property) {
      if (Value(property) != 0) return true;
    }
    return PseudoValue(firstLine_) != 0 || PseudoValue(firstLetter_) != 0;
  }
  CascadedStyle Result() const {
    CascadedStyle style;
    style.display = static_cast<CssDisplay>(Value(kCssDisplay));
    style.visibility = static_cast<CssVisibility>(Value(kCssVisibility));
    style.whiteSpace = static_cast<CssWhiteSpace>(Value(kCssWhiteSpace));
    style.textTransform = static_cast<CssTextTransform>(Value(kCssTextTransform));
    style.floating = static_cast<CssFloat>(Value(kCssFloat));
    style.position = static_cast<CssPosition>(Value(kCssPosition));
    style.contentVisibility = static_cast<CssContentVisibility>(Value(kCssContentVisibility));
    style.firstLineTextTransform = static_cast<CssTextTransform>(PseudoValue(firstLine_));
    style.firstLetterTextTransform = static_cast<CssTextTransform>(PseudoValue(firstLetter_));
    return style;
  }

 private:
  struct Winner {
    uint64_t priority = 0;
    uint8_t value = 0;
    std::string_view raw;  // for kCssVarValue
  };
  void Consider(int property, uint8_t value, uint64_t priority, const CssDeclaredValues& values,
                bool important) {
    if (value == 0) return;
    Winner& winner = winners_[property];
    if (winner.value == 0 || priority > winner.priority) {
      winner = Winner{priority, value, {}};
      if (value == kCssVarValue) winner.raw = values.VarValue(property, important);
    }
    if (keepAll_) all_.push_back(Entry{priority, static_cast<uint8_t>(property), value});
  }
  // `revert` goes back to the user-agent default: for an author sheet, not set at all.
  // `revert-layer` goes back to what the layer below (or the layers below it) gave.
  uint8_t Value(int property) const {
    const uint8_t value = winners_[property].value;
    if (value == kCssVarValue) return kUnset;  // never resolved: invalid
    if (value != kCssRevertLayer) return value == kCssRevert ? 0 : value;
    std::vector<Entry> entries;
    for (const Entry& entry : all_) {
      if (entry.property == property) entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.priority > b.priority; });
    uint64_t skipped = ~uint64_t{0};  // the layer (with importance and origin) rolled back
    for (const Entry& entry : entries) {
      const uint64_t band = entry.priority >> kLayerShift;
      if (band == skipped) continue;
      if (entry.value == kCssVarValue) return kUnset;  // its text is not kept here
      if (entry.value != kCssRevertLayer) return entry.value == kCssRevert ? 0 : entry.value;
      skipped = band;
    }
    return 0;
  }
  struct Entry {
    uint64_t priority;
    uint8_t property;
    uint8_t value;
  };
  std::array<Winner, kCssPropertyCount> winners_{};
  bool keepAll_;
  std::vector<Entry> all_;
  std::vector<Custom> customs_;
  Winner firstLine_, firstLetter_;
  static uint8_t PseudoValue(const Winner& winner) {
    return winner.value == 0xFF ? 0 : winner.value;  // revert: back to no author value
  }
};

struct Rule {
  CssDeclaredValues values;
  uint32_t layerRank;
};
struct FiledSelector {
  CssCompiledSelector selector;
  uint32_t rule;
};

// The rules of one tree's sheets (the document's, or a shadow tree's; shadow trees with the
// same sheets share one), filed for matching.
struct RuleSet {
  std::vector<std::string> sheets;  // the texts the rules point into
  CssLayerOrder layers;
  std::vector<uint32_t> layerRanks;
  std::vector<Rule> rules;
  std::vector<FiledSelector> selectors;
  Buckets ids, classes, tags;
  Bucket universal;
  std::vector<bool> tagKnown;
  std::vector<Bucket*> tagBuckets;
  // A shadow tree's rules for its host (:host in the rightmost compound) and for the nodes its
  // slots take (::slotted), apart from the rest: each applies to few elements.
  std::vector<uint32_t> hostSelectors, slottedSelectors;
  // Only while the sheets are read.
  std::vector<CssSheetRules> read;
  std::vector<std::vector<CssDeclaredValues>> values;
};

// Whether a complex selector's rightmost compound asks for the shadow host.
bool AimsAtHost(const ComplexSelector& selector) {
  if (selector.compounds.empty()) return false;
  for (const SimpleSelector& simple : selector.compounds.back().simples) {
    if (simple.kind == SimpleSelector::Kind::kHost ||
        simple.kind == SimpleSelector::Kind::kHostContext) {
      return true;
    }
  }
  return false;
}

class StyleBuilder {
 public:
  using Styled = std::vector<std::pair<const lxb_dom_node_t*, CascadedStyle>>;
  using Slots = std::unordered_map<const lxb_dom_node_t*, lxb_dom_node_t*>;
  StyleBuilder(const HtmlTree& tree, Styled& styles, Slots& slots)
      : tree_(tree),
        styles_(styles),
        slots_(slots),
        quirks_(tree.quirks()),
        matcher_(quirks_, kMatchBudgetBase) {}

  // The page's matching budget ran out: elements after that point got only their `style`
  // attributes.
  bool OutOfWork() const { return matcher_.Exhausted() || sheetsDropped_; }
  size_t TextBytes() const { return textBytes_; }
  bool ShadowTrees() const { return trees_.size() > 1; }

  void Run() {
    lxb_dom_node_t* const document = tree_.document();
    if (document == nullptr) return;
    CollectTrees(document);
    matcher_.Grant(kMatchBudgetPerElement * elementCount_);
    CssSupportsChecks supports;
    supports.declaration = [](std::string_view name, std::string_view value) {
      return !ReadDeclaredValues(std::string(name) + ":" + std::string(value)).Empty();
    };
    supports.selector = [this](std::string_view selector) {
      CssCompiledSelector compiled;
      return CompileSelector(reader_, selector, quirks_, compiled) !=
             CssCompileResult::kUnsupported;
    };
    for (RuleSet& set : sets_) {
      // Layers are ordered over all the tree's sheets before any rule is filed.
      set.read.resize(set.sheets.size());
      for (size_t i = 0; i < set.sheets.size(); ++i)
        ReadStyleRules(set.sheets[i], set.layers, set.read[i], supports);
      set.layerRanks = set.layers.Ranks();
      // Each rule's block is read once; most set colours and fonts and are dropped here.
      set.values.resize(set.read.size());
      for (size_t i = 0; i < set.read.size(); ++i) {
        set.values[i].reserve(set.read[i].rules.size());
        for (const CssStyleRule& rule : set.read[i].rules)
          set.values[i].push_back(ReadDeclaredValues(rule.block));
      }
    }
    ChooseCustomProperties();
    for (size_t i = 0; i < sets_.size(); ++i) {
      RuleSet& set = sets_[i];
      for (size_t k = 0; k < set.read.size(); ++k) AddSheet(set, set.read[k], set.values[k], i > 0);
      if (!set.selectors.empty()) anyRules_ = true;
      set.read.clear();
      set.values.clear();
    }
    StyleElements(document);
  }

 private:
  // A tree: the document, or a shadow root's contents, with the rules of its sheets.
  struct Tree {
    lxb_dom_node_t* root;
    lxb_dom_node_t* host;  // null for the document
    int depth;             // how many shadow roots hold it
    int rules;             // index into sets_, -1 when its sheets give no rules
  };

  // Finds the trees (the document and every declarative shadow tree in it, at any depth, found
  // through a work list) and the <style> sheets of each. Shadow trees with the same sheets
  // share one rule set, so a component repeated a thousand times is read once; but a host's
  // tree and its own shadow tree never share one (their depths differ by one), as their rules
  // are matched in different contexts with the host in both.
  void CollectTrees(lxb_dom_node_t* document) {
    std::unordered_map<std::string, int> shared[2];
    size_t sharedBytes = 0;
    trees_.push_back(Tree{document, nullptr, 0, 0});
    sets_.emplace_back().sheets = CollectSheets(0);
    for (size_t next = 1; next < trees_.size(); ++next) {
      std::vector<std::string> sheets = CollectSheets(next);
      if (sheets.empty()) continue;
      std::string key;
      for (const std::string& sheet : sheets) {
        key += sheet;
        key += '\0';  // sheets "a" and "b" differ from one sheet "ab"
      }
      auto& byText = shared[trees_[next].depth % 2];
      const auto found = byText.find(key);
      if (found != byText.end()) {
        trees_[next].rules = found->second;
        continue;
      }
      // Distinct shadow sheets are read up to a bound on their text: past it the page is
      // styled in part.
      sharedBytes += key.size();
      if (sharedBytes > kMaxShadowSheetBytes) {
        sheetsDropped_ = true;
        continue;
      }
      trees_[next].rules = static_cast<int>(sets_.size());
      byText.emplace(std::move(key), trees_[next].rules);
      sets_.emplace_back().sheets = std::move(sheets);
    }
    for (size_t i = 1; i < trees_.size(); ++i) treeOfRoot_.emplace(trees_[i].root, static_cast<int>(i));
  }

  // The text of each <style> of tree `index` (the document, or a shadow root's contents) that
  // applies, in tree order; adds the shadow trees it holds to the trees to read. Styles in
  // other <template>s are inert; those in <noscript> are never parsed as markup by a browser
  // running scripts.
  std::vector<std::string> CollectSheets(size_t index) {
    std::vector<std::string> sheets;
    lxb_dom_node_t* const document = trees_[index].root;
    lxb_dom_node_t* node = document->first_child;
    while (node != nullptr) {
      if (IsText(node)) textBytes_ += lxb_dom_interface_character_data(node)->data.length;
      if (IsElement(node)) {
        ++elementCount_;
        // var() in a `style` attribute may name custom properties no sheet uses.
        const std::string_view style = AttributeValueOf(node, "style");
        if (style.find("var(") != std::string_view::npos) styleAttributesWithVar_.push_back(style);
      }
      if (IsElement(node) &&
          (IsHtmlTag(node, LXB_TAG_TEMPLATE) || IsHtmlTag(node, LXB_TAG_NOSCRIPT))) {
        if (node->parent != nullptr && IsShadowRootTemplate(node) &&
            DeclarativeShadowRoot(node->parent) == node) {
          trees_.push_back(
              Tree{TemplateContentOf(node), node->parent, trees_[index].depth + 1, -1});
        }
        node = NextSkippingChildren(node, document);
        continue;
      }
      if (IsElement(node) && node->local_name == LXB_TAG_STYLE &&
          (node->ns == LXB_NS_HTML || node->ns == LXB_NS_SVG)) {
        const std::string type = AsciiLower(AttributeValueOf(node, "type"));
        const lxb_dom_attr_t* media = FindAttribute(node, "media");
        if ((type.empty() || type == "text/css") &&
            (media == nullptr || MediaQueryListMatches(AttributeValueOf(node, "media")))) {
          std::string& sheet = sheets.emplace_back();
          for (lxb_dom_node_t* child = node->first_child; child != nullptr; child = child->next) {
            sheet += CharacterDataOf(child);
          }
        }
        node = NextSkippingChildren(node, document);
        continue;
      }
      node = NextInSubtree(node, document);
    }
    return sheets;
  }

  void AddSheet(RuleSet& set, const CssSheetRules& sheet,
                std::vector<CssDeclaredValues>& sheetValues, bool shadow) {
    std::vector<CssCompiledSelector> compiled;
    for (size_t i = 0; i < sheet.rules.size(); ++i) {
      const CssStyleRule& rule = sheet.rules[i];
      if (set.selectors.size() >= kMaxSelectors) return;
      CssDeclaredValues& values = sheetValues[i];
      KeepUsedCustomProperties(values);
      if (values.Empty() || rule.prelude.empty()) continue;
      // Each complex selector of the prelude is read alone: one that does not parse drops only
      // itself; pseudo-element selectors give nothing for the element.
      compiled.clear();
      CompileStyleSelectors(rule.prelude, values, shadow, compiled);
      if (compiled.empty()) continue;
      const uint32_t ruleIndex = static_cast<uint32_t>(set.rules.size());
      if (values.HasRevertLayer()) keepAll_ = true;
      set.rules.push_back(Rule{std::move(values), set.layerRanks[rule.layer]});
      for (CssCompiledSelector& selector : compiled) {
        if (set.selectors.size() < kMaxSelectors) File(set, std::move(selector), ruleIndex);
      }
    }
  }

  // Each complex selector of a prelude read alone, so one that does not parse drops only
  // itself. Pseudo-element selectors give nothing for the element; ::first-line and
  // ::first-letter ones are kept when the rule sets text-transform, and a shadow tree's
  // ::slotted() ones (which style the nodes its slots take).
  void CompileStyleSelectors(std::string_view prelude, const CssDeclaredValues& values,
                             bool shadow, std::vector<CssCompiledSelector>& compiled) {
    const bool transforms =
        values.normal[kCssTextTransform] != 0 || values.important[kCssTextTransform] != 0;
    for (std::string_view part : SplitSelectorList(prelude)) {
      CssCompiledSelector selector;
      const CssCompileResult result = CompileSelector(reader_, part, quirks_, selector);
      const bool firstLineOrLetter = selector.pseudoElement == PseudoElement::kFirstLine ||
                                     selector.pseudoElement == PseudoElement::kFirstLetter;
      const bool slotted = shadow && selector.pseudoElement == PseudoElement::kSlotted;
      if (result == CssCompileResult::kUsable ||
          (result == CssCompileResult::kPseudoElement &&
           (slotted || (transforms && firstLineOrLetter)))) {
        compiled.push_back(std::move(selector));
      }
    }
  }

  void File(RuleSet& set, CssCompiledSelector selector, uint32_t rule) {
    const uint32_t index = static_cast<uint32_t>(set.selectors.size());
    if (selector.pseudoElement == PseudoElement::kSlotted) {
      set.slottedSelectors.push_back(index);
      set.selectors.push_back(FiledSelector{std::move(selector), rule});
      return;
    }
    if (AimsAtHost(*selector.selector)) {
      set.hostSelectors.push_back(index);
      set.selectors.push_back(FiledSelector{std::move(selector), rule});
      return;
    }
    Candidate candidate{index, static_cast<uint32_t>(selector.ancestorHashCount), {}};
    for (int i = 0; i < selector.ancestorHashCount; ++i)
      candidate.hashes[i] = selector.ancestorHashes[i];
    if (selector.ancestorHashCount > 0) useFilter_ = true;
    switch (selector.keyKind) {
      case CssCompiledSelector::KeyKind::kId:
        set.ids[selector.key].candidates.push_back(candidate);
        break;
      case CssCompiledSelector::KeyKind::kClass:
        set.classes[selector.key].candidates.push_back(candidate);
        break;
      case CssCompiledSelector::KeyKind::kTag:
        set.tags[selector.key].candidates.push_back(candidate);
        break;
      case CssCompiledSelector::KeyKind::kUniversal:
        set.universal.candidates.push_back(candidate);
        break;
    }
    set.selectors.push_back(FiledSelector{std::move(selector), rule});
  }

  // An element being walked whose children are still to come. A host's children are its
  // shadow tree's top elements first, then its own (light) children; each tree's elements
  // are matched against their own tree's rules.
  struct Open {
    lxb_dom_node_t* element;
    lxb_dom_node_t* next;       // the next child to look at
    lxb_dom_node_t* lightNext;  // a host's own first child, once its shadow tree is done
    int tree;                   // the tree of the children being walked (index into trees_)
    int lightTree;              // the tree of its own children
    int shadowTree;             // a host's shadow tree, else -1
    bool filtered;              // pushed into the ancestor filter
  };

  // Top-down over every element of every tree, without recursion: the filter follows the
  // ancestors (a shadow tree's elements see its host's ancestors there too, which only lets
  // more candidates through).
  void StyleElements(lxb_dom_node_t* document) {
    if (trees_.size() == 1) return StyleDocumentTree(document);
    std::vector<Open> open;
    open.push_back(Open{document, document->first_child, nullptr, 0, 0, -1, false});
    while (!open.empty()) {
      Open& top = open.back();
      lxb_dom_node_t* node = top.next;
      if (node == nullptr) {
        if (top.lightNext != nullptr) {
          top.next = top.lightNext;
          top.lightNext = nullptr;
          top.tree = top.lightTree;
          continue;
        }
        if (top.filtered) filter_.Pop();
        open.pop_back();
        continue;
      }
      top.next = node->next;
      if (!IsElement(node)) continue;
      const int depth = static_cast<int>(open.size()) - 1;
      if (!customIndex_.empty()) LeaveCustomScopes(depth);
      const StyleAttributes attributes = ReadStyleAttributes(node);
      const std::string_view tag = LocalNameOf(node);
      const int tree = top.tree;
      Meeting meeting;
      if (lxb_dom_node_t* shadow = DeclarativeShadowRoot(node)) {
        const auto found = treeOfRoot_.find(TemplateContentOf(shadow));
        if (found != treeOfRoot_.end()) meeting.shadowTree = found->second;
      }
      if (top.shadowTree >= 0 && top.tree == top.lightTree) {
        meeting.slot = flat_.SlotOf(node);
        meeting.slotTree = top.shadowTree;
        slots_.emplace(node, meeting.slot);
      }
      const int shadowTree = meeting.shadowTree;
      StyleElement(node, tag, attributes, depth, tree, &meeting);
      lxb_dom_node_t* first = node->first_child;
      lxb_dom_node_t* light = nullptr;
      int childTree = tree;
      if (shadowTree >= 0) {
        flat_.ChildrenOf(node, trees_[tree].root);  // gives the host's children their slots
        light = first;
        first = trees_[shadowTree].root->first_child;
        childTree = shadowTree;
      }
      if (first == nullptr && light == nullptr) continue;
      const bool filtered = useFilter_;
      if (filtered) filter_.Push(tag, attributes);
      open.push_back(Open{node, first, light, childTree, tree, shadowTree, filtered});
    }
  }

  // The same for a page without shadow trees (nearly all), by the tree's own links alone.
  void StyleDocumentTree(lxb_dom_node_t* document) {
    lxb_dom_node_t* node = document->first_child;
    int depth = 0;
    while (node != nullptr) {
      if (IsElement(node)) {
        if (!customIndex_.empty()) LeaveCustomScopes(depth);
        const StyleAttributes attributes = ReadStyleAttributes(node);
        const std::string_view tag = LocalNameOf(node);
        StyleElement(node, tag, attributes, depth, 0, nullptr);
        if (node->first_child != nullptr) {
          if (useFilter_) filter_.Push(tag, attributes);
          node = node->first_child;
          ++depth;
          continue;
        }
      }
      while (node->next == nullptr) {
        node = node->parent;
        --depth;
        if (node == nullptr || node == document) return;
        if (useFilter_) filter_.Pop();  // only elements are entered
      }
      node = node->next;
    }
  }

  // The rules filed under the element's tag; looked up once per tag id for HTML elements.
  Bucket* TagBucket(RuleSet& set, lxb_dom_node_t* element, std::string_view tag) {
    constexpr size_t kCachedTags = 4096;
    const size_t id = element->local_name;
    const bool cached = element->ns == LXB_NS_HTML && id < kCachedTags;
    if (cached && id < set.tagKnown.size() && set.tagKnown[id]) return set.tagBuckets[id];
    const auto found = set.tags.find(element->ns == LXB_NS_HTML ? tag : Lowered(tag));
    Bucket* bucket = found == set.tags.end() ? nullptr : &found->second;
    if (cached) {
      if (id >= set.tagKnown.size()) {
        set.tagKnown.resize(id + 1, false);
        set.tagBuckets.resize(id + 1, nullptr);
      }
      set.tagKnown[id] = true;
      set.tagBuckets[id] = bucket;
    }
    return bucket;
  }

  // Where an element meets other trees than its own: the slot that takes it and that slot's
  // tree, and its own shadow tree (-1 or null where there is none).
  struct Meeting {
    lxb_dom_node_t* slot = nullptr;
    int slotTree = -1;
    int shadowTree = -1;
  };

  // Cascades one element: its own tree's rules (tree `tree`), and where it meets other trees
  // (`meeting`, null for none), those of the shadow tree whose slot takes it (::slotted) and of
  // its own shadow tree (:host).
  void StyleElement(lxb_dom_node_t* element, std::string_view tag,
                    const StyleAttributes& attributes, int depth, int tree,
                    const Meeting* meeting) {
    CssDeclaredValues attributeValues;
    if (!attributes.style.empty()) {
      attributeValues = ReadDeclaredValues(attributes.style);
      KeepUsedCustomProperties(attributeValues);
    }
    Cascade cascade(keepAll_ || attributeValues.HasRevertLayer());
    bool declared = false;
    const int rules = trees_[tree].rules;
    if (rules >= 0 && anyRules_ && !matcher_.Exhausted()) {
      RuleSet& set = sets_[rules];
      if (tree != 0) matcher_.SetShadowContext(trees_[tree].host, trees_[tree].root);
      const uint64_t generation = filter_.Generation();
      const auto tryAll = [&](Bucket& bucket) {
        if (bucket.generation != generation) {
          if (!matcher_.Spend(static_cast<long long>(bucket.candidates.size()))) return;
          bucket.survivors.clear();
          for (size_t i = 0; i < bucket.candidates.size(); ++i) {
            if (filter_.Passes(bucket.candidates[i]))
              bucket.survivors.push_back(static_cast<uint32_t>(i));
          }
          bucket.generation = generation;
        }
        for (uint32_t index : bucket.survivors) {
          if (!matcher_.Spend(1)) return;
          const FiledSelector& filed = set.selectors[bucket.candidates[index].selector];
          if (!matcher_.Matches(filed.selector, element)) continue;
          Apply(set, filed, Cascade::Context::kOwnTree, cascade);
          declared = true;
        }
      };
      if (!set.tags.empty()) {
        if (Bucket* bucket = TagBucket(set, element, tag)) tryAll(*bucket);
      }
      if (!set.ids.empty() && !attributes.id.empty()) {
        const auto found = set.ids.find(quirks_ ? Lowered(attributes.id) : attributes.id);
        if (found != set.ids.end()) tryAll(found->second);
      }
      if (!set.classes.empty()) {
        ForEachClass(attributes.classes, [&](std::string_view name) {
          const auto found = set.classes.find(quirks_ ? Lowered(name) : name);
          if (found != set.classes.end()) tryAll(found->second);
        });
      }
      tryAll(set.universal);
      if (tree != 0) matcher_.SetShadowContext(nullptr, nullptr);
    }
    if (meeting != nullptr) MeetOtherTrees(element, *meeting, cascade, declared);
    if (!attributeValues.Empty()) {
      const uint64_t own = Cascade::kStyleAttribute;
      cascade.Add(attributeValues, own | Cascade::ContextKey(Cascade::Context::kOwnTree, false),
                  own | Cascade::ContextKey(Cascade::Context::kOwnTree, true));
      declared = true;
    }
    if (declared && !customIndex_.empty()) ApplyCustomProperties(depth, cascade);
    if (declared && cascade.Any()) styles_.emplace_back(element, cascade.Result());
  }

  // Custom properties are kept only where they can matter: names that var() in our
  // properties refers to, directly or through other custom properties, up to
  // kMaxCustomProperties of them. Their values live per element on the current path only.
  static constexpr size_t kMaxCustomProperties = 256;
  static constexpr size_t kMaxVarValue = 16 * 1024;            // one value after var()
  static constexpr size_t kMaxHeldVarValues = 8 * 1024 * 1024;  // all of them on the path

  // @property rules count in the document's sheets only, as browsers ignore them in shadow trees.
  void ChooseCustomProperties() {
    std::vector<CssDeclaredValues> attributes;
    for (std::string_view style : styleAttributesWithVar_)
      attributes.push_back(ReadDeclaredValues(style));
    // Which custom values refer to which names; and the names our properties need.
    std::unordered_map<std::string_view, std::vector<std::string_view>> refers;
    std::vector<std::string_view> wanted;
    const auto note = [&](const CssDeclaredValues& block) {
      for (const CssRawDeclaration& raw : block.raw) {
        if (raw.property >= 0) {
          for (std::string_view name : CssVarReferences(raw.value)) wanted.push_back(name);
        } else if (raw.value.find("var(") != std::string_view::npos ||
                   raw.value.find("VAR(") != std::string_view::npos) {
          std::vector<std::string_view>& names = refers[raw.name];
          if (names.size() < kMaxCustomProperties) {
            for (std::string_view name : CssVarReferences(raw.value)) names.push_back(name);
          }
        }
      }
    };
    for (const RuleSet& set : sets_) {
      for (const auto& sheet : set.values) {
        for (const CssDeclaredValues& block : sheet) note(block);
      }
    }
    for (const CssDeclaredValues& block : attributes) note(block);
    for (size_t next = 0; next < wanted.size() && customIndex_.size() < kMaxCustomProperties;
         ++next) {
      const std::string_view name = wanted[next];
      if (customIndex_.count(name) != 0) continue;
      customIndex_.emplace(name, static_cast<int>(customIndex_.size()));
      const auto found = refers.find(name);
      if (found != refers.end())
        wanted.insert(wanted.end(), found->second.begin(), found->second.end());
    }
    env_.resize(customIndex_.size());
    registrations_.resize(customIndex_.size());
    for (const CssSheetRules& sheet : sets_[0].read) {
      for (const CssPropertyRule& rule : sheet.properties) Register(rule);
    }
  }

  // @property: whether the property inherits and its initial value.
  void Register(const CssPropertyRule& rule) {
    const auto found = customIndex_.find(rule.name);
    if (found == customIndex_.end()) return;
    Registration registration;
    registration.registered = true;
    bool hasSyntax = false, hasInherits = false, universal = false;
    ReadDeclarations(rule.block, [&](const CssDeclaration& declaration) {
      if (declaration.name == "syntax") {
        hasSyntax = true;
        universal = declaration.value.size() >= 3 &&
                    declaration.value.substr(1, declaration.value.size() - 2) == "*";
      } else if (declaration.name == "inherits" && declaration.keywords.size() == 1) {
        hasInherits = declaration.keywords[0] == "true" || declaration.keywords[0] == "false";
        registration.inherits = declaration.keywords[0] == "true";
      } else if (declaration.name == "initial-value") {
        registration.hasInitial = true;
        registration.initial = declaration.value;
      }
    });
    // Without these the rule is invalid and registers nothing.
    if (!hasSyntax || !hasInherits || (!universal && !registration.hasInitial)) return;
    registrations_[found->second] = registration;
  }

  void KeepUsedCustomProperties(CssDeclaredValues& values) {
    if (values.raw.empty()) return;
    size_t kept = 0;
    for (CssRawDeclaration& raw : values.raw) {
      if (raw.property < 0) {
        const auto found = customIndex_.find(raw.name);
        if (found == customIndex_.end()) continue;
        raw.custom = found->second;
      }
      values.raw[kept++] = raw;
    }
    values.raw.resize(kept);
  }

  // The value an element inherits or starts with for custom property `index`, before its
  // own declarations; false when it has none (the guaranteed-invalid value).
  bool InheritedCustom(int index, std::string_view& value) const {
    const Registration& registration = registrations_[index];
    if (registration.inherits && !env_[index].empty()) {
      const Held& held = env_[index].back();
      value = held.value;
      return held.valid;
    }
    value = registration.initial;
    return registration.hasInitial;
  }

  // Works out the element's own custom properties (var() among them in dependency order,
  // cycles invalid), keeps them for its descendants, and resolves our properties' var().
  void ApplyCustomProperties(int depth, Cascade& cascade) {
    const std::vector<Cascade::Custom>& customs = cascade.Customs();
    bool anyVar = false;
    for (int property = 0; property < kCssPropertyCount; ++property)
      anyVar |= cascade.VarValue(property) != nullptr;
    if (customs.empty() && !anyVar) return;
    struct Local {
      int index = -1;
      std::string_view raw;
      int state = 0;  // 0 not reached, 1 being worked out, 2 done
      bool valid = false;
      std::string_view value;
      std::string* owned = nullptr;
    };
    std::vector<Local> locals;
    for (const Cascade::Custom& custom : customs) {
      Local& local = locals.emplace_back();
      local.index = custom.index;
      local.raw = custom.value;
    }
    const auto localOf = [&](int index) -> Local* {
      for (Local& local : locals) {
        if (local.index == index) return &local;
      }
      return nullptr;
    };
    const auto indexOf = [&](std::string_view name) {
      const auto found = customIndex_.find(name);
      return found == customIndex_.end() ? -1 : found->second;
    };
    // Lookup while the element's own values are worked out: its own, else inherited.
    const std::function<bool(std::string_view, std::string_view&)> ownLookup =
        [&](std::string_view name, std::string_view& value) {
          const int index = indexOf(name);
          if (index < 0) return false;
          if (const Local* local = localOf(index)) {
            value = local->value;
            return local->state == 2 && local->valid;
          }
          return InheritedCustom(index, value);
        };
    std::string substituted;
    const auto finish = [&](Local& local) {
      local.state = 2;
      const std::string_view keyword = local.raw;
      if (keyword == "initial" || keyword == "revert" || keyword == "revert-layer") {
        local.valid = registrations_[local.index].hasInitial;
        local.value = registrations_[local.index].initial;
        return;
      }
      if (keyword == "inherit" || keyword == "unset") {
        if (!env_[local.index].empty()) {
          local.value = env_[local.index].back().value;
          local.valid = env_[local.index].back().valid;
        } else {
          local.valid = registrations_[local.index].hasInitial;
          local.value = registrations_[local.index].initial;
        }
        if (keyword == "unset" && !registrations_[local.index].inherits) {
          local.valid = registrations_[local.index].hasInitial;
          local.value = registrations_[local.index].initial;
        }
        return;
      }
      if (CssVarReferences(local.raw).empty()) {
        local.valid = true;
        local.value = local.raw;
        return;
      }
      local.valid = heldBytes_ < kMaxHeldVarValues &&
                    CssSubstituteVars(local.raw, ownLookup, kMaxVarValue, substituted);
      if (local.valid) {
        held_.push_back(substituted);
        heldBytes_ += substituted.size();
        local.owned = &held_.back();
        local.value = *local.owned;
      }
    };
    // Depth-first over var() references among the element's own properties, on an explicit
    // stack; a reference back to one being worked out is a cycle, which leaves it invalid.
    struct Step {
      size_t local;
      std::vector<std::string_view> references;
      size_t next = 0;
    };
    std::vector<Step> stack;
    std::vector<bool> cyclic(locals.size(), false);
    for (size_t start = 0; start < locals.size(); ++start) {
      if (locals[start].state != 0) continue;
      locals[start].state = 1;
      stack.push_back(Step{start, CssVarReferences(locals[start].raw)});
      while (!stack.empty()) {
        Step& step = stack.back();
        if (step.next < step.references.size()) {
          Local* target = localOf(indexOf(step.references[step.next++]));
          if (target == nullptr) continue;
          const size_t at = static_cast<size_t>(target - locals.data());
          if (target->state == 0) {
            target->state = 1;
            stack.push_back(Step{at, CssVarReferences(target->raw)});
          } else if (target->state == 1) {
            for (size_t i = stack.size(); i-- > 0;) {
              cyclic[stack[i].local] = true;
              if (stack[i].local == at) break;
            }
          }
          continue;
        }
        Local& local = locals[step.local];
        if (cyclic[step.local]) {
          local.state = 2;
          local.valid = false;
        } else {
          finish(local);
        }
        stack.pop_back();
      }
    }
    // Kept for the descendants, until the walk leaves this element.
    for (const Local& local : locals) {
      env_[local.index].push_back(Held{local.value, local.valid, local.owned != nullptr});
      pushed_.push_back(Pushed{depth, local.index});
    }
    if (!anyVar) return;
    const std::function<bool(std::string_view, std::string_view&)> lookup =
        [&](std::string_view name, std::string_view& value) {
          const int index = indexOf(name);
          if (index < 0) return false;
          if (const Local* local = localOf(index)) {
            value = local->value;
            return local->valid;
          }
          return InheritedCustom(index, value);
        };
    for (int property = 0; property < kCssPropertyCount; ++property) {
      const std::string_view* text = cascade.VarValue(property);
      if (text == nullptr) continue;
      // A var() that cannot be replaced makes the declaration invalid at computed-value
      // time: the property is then unset.
      uint8_t value = 0;
      if (CssSubstituteVars(*text, lookup, kMaxVarValue, substituted))
        value = CssPropertyValueOf(static_cast<CssProperty>(property), substituted);
      cascade.Resolve(property, value != 0 ? value : Cascade::kUnset);
    }
  }

  // Drops the custom properties of elements the walk has left (those at `depth` or deeper).
  void LeaveCustomScopes(int depth) {
    while (!pushed_.empty() && pushed_.back().depth >= depth) {
      std::vector<Held>& held = env_[pushed_.back().index];
      if (held.back().owned) {
        heldBytes_ -= held_.back().size();
        held_.pop_back();
      }
      held.pop_back();
      pushed_.pop_back();
    }
  }

  // The rules of the other trees an element meets: few elements, few rules, matched without
  // the ancestor filter (its ancestors are not the rules' tree's).
  void MeetOtherTrees(lxb_dom_node_t* element, const Meeting& meeting, Cascade& cascade,
                      bool& declared) {
    if (meeting.slot != nullptr && trees_[meeting.slotTree].rules >= 0) {
      RuleSet& set = sets_[trees_[meeting.slotTree].rules];
      matcher_.SetShadowContext(trees_[meeting.slotTree].host, trees_[meeting.slotTree].root);
      for (uint32_t index : set.slottedSelectors) {
        if (!matcher_.Spend(1)) break;
        const FiledSelector& filed = set.selectors[index];
        if (!matcher_.MatchesSlotted(filed.selector, element, meeting.slot)) continue;
        Apply(set, filed, Cascade::Context::kSlotTree, cascade);
        declared = true;
      }
      matcher_.SetShadowContext(nullptr, nullptr);
    }
    if (meeting.shadowTree >= 0 && trees_[meeting.shadowTree].rules >= 0) {
      RuleSet& set = sets_[trees_[meeting.shadowTree].rules];
      matcher_.SetShadowContext(element, trees_[meeting.shadowTree].root);
      for (uint32_t index : set.hostSelectors) {
        if (!matcher_.Spend(1)) break;
        const FiledSelector& filed = set.selectors[index];
        if (!matcher_.Matches(filed.selector, element)) continue;
        Apply(set, filed, Cascade::Context::kHostTree, cascade);
        declared = true;
      }
      matcher_.SetShadowContext(nullptr, nullptr);
    }
  }

  // A matched selector's rule, at its priority.
  static void Apply(const RuleSet& set, const FiledSelector& filed, Cascade::Context context,
                    Cascade& cascade) {
    const Rule& rule = set.rules[filed.rule];
    const uint32_t top = static_cast<uint32_t>(set.layerRanks.size() - 1);
    const uint32_t specificity = filed.selector.specificity;
    const uint64_t normal = Cascade::Priority(rule.layerRank, specificity, filed.rule) |
                            Cascade::ContextKey(context, false);
    const uint64_t important = Cascade::Priority(top - rule.layerRank, specificity, filed.rule) |
                               Cascade::ContextKey(context, true);
    const PseudoElement pseudo = filed.selector.pseudoElement;
    if (pseudo == PseudoElement::kFirstLine || pseudo == PseudoElement::kFirstLetter) {
      cascade.AddPseudo(pseudo == PseudoElement::kFirstLine, rule.values, normal, important);
      return;
    }
    cascade.Add(rule.values, normal, important);
  }

  std::string_view Lowered(std::string_view text) {
    lowered_.assign(text);
    for (char& c : lowered_) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return lowered_;
  }

  // Distinct shadow-tree sheet text read at most (beyond the document's own sheets).
  static constexpr size_t kMaxShadowSheetBytes = 4 * 1024 * 1024;

  const HtmlTree& tree_;
  Styled& styles_;  // in document order
  Slots& slots_;    // each host child's slot (or null)
  bool quirks_;
  CssMatcher matcher_;
  SelectorReader reader_;  // one parser for every rule of the page
  std::vector<Tree> trees_;  // the document first
  std::unordered_map<const lxb_dom_node_t*, int> treeOfRoot_;  // shadow trees by their root
  std::vector<RuleSet> sets_;  // the document's first
  bool anyRules_ = false;
  bool sheetsDropped_ = false;
  FlatTree flat_;
  bool keepAll_ = false;  // some rule says revert-layer
  // Custom properties: the names kept, each one's @property registration, and the values
  // of the elements on the path from the root to the current one.
  struct Registration {
    bool registered = false;
    bool inherits = true;
    bool hasInitial = false;
    std::string_view initial;
  };
  struct Held {
    std::string_view value;
    bool valid;
    bool owned;  // the value is the last of held_
  };
  struct Pushed {
    int depth;
    int index;
  };
  std::vector<std::string_view> styleAttributesWithVar_;
  std::unordered_map<std::string_view, int> customIndex_;
  std::vector<Registration> registrations_;
  std::vector<std::vector<Held>> env_;
  std::vector<Pushed> pushed_;
  std::deque<std::string> held_;
  size_t heldBytes_ = 0;
  bool useFilter_ = false;
  AncestorFilter filter_;
  long long elementCount_ = 0;  // those of every tree, outside other <template>s and <noscript>
  size_t textBytes_ = 0;        // of the text nodes of the same
  std::string lowered_;
};

}  // namespace

std::unique_ptr<const PageStyles> PageStyles::Build(const HtmlTree& tree) {
  std::unique_ptr<PageStyles> styles(new PageStyles());
  StyleBuilder::Styled styled;
  StyleBuilder builder(tree, styled, styles->slotOf_);
  builder.Run();
  styles->incomplete_ = builder.OutOfWork();
  styles->textBytes_ = builder.TextBytes();
  styles->shadowTrees_ = builder.ShadowTrees();
  if (styled.empty()) return styles;
  size_t size = 16;
  while (size < 2 * styled.size()) size *= 2;
  styles->slots_.resize(size);
  styles->present_.resize(size / 8);  // 16 bits per element
  for (const auto& [element, style] : styled) {
    Slot& slot = styles->slots_[styles->SlotOf(element)];
    slot.element = element;
    slot.style = style;
    if (style.firstLineTextTransform != CssTextTransform::kNotSet ||
        style.firstLetterTextTransform != CssTextTransform::kNotSet) {
      styles->firstLineOrLetter_ = true;
    }
    const size_t bit = styles->BitOf(element);
    styles->present_[bit / 64] |= uint64_t{1} << (bit % 64);
  }
  return styles;
}

namespace {

uint64_t PointerHash(const lxb_dom_node_t* element) {
  const uint64_t hash = (reinterpret_cast<uintptr_t>(element) >> 4) * 0x9E3779B97F4A7C15ull;
  return hash ^ (hash >> 29);
}

}  // namespace

size_t PageStyles::BitOf(const lxb_dom_node_t* element) const {
  return static_cast<size_t>(PointerHash(element) >> 20) & (present_.size() * 64 - 1);
}

size_t PageStyles::SlotOf(const lxb_dom_node_t* element) const {
  const size_t mask = slots_.size() - 1;
  size_t index = static_cast<size_t>(PointerHash(element)) & mask;
  while (slots_[index].element != nullptr && slots_[index].element != element)
    index = (index + 1) & mask;
  return index;
}

lxb_dom_node_t* PageStyles::FlatParent(const lxb_dom_node_t* element) const {
  lxb_dom_node_t* parent = element->parent;
  if (parent == nullptr) return nullptr;
  if (parent->type == LXB_DOM_NODE_TYPE_DOCUMENT_FRAGMENT) return HostOfShadowContent(parent);
  if (!slotOf_.empty()) {
    const auto found = slotOf_.find(element);
    if (found != slotOf_.end()) return found->second;
  }
  return IsElement(parent) ? parent : nullptr;
}

const CascadedStyle* PageStyles::Find(const lxb_dom_node_t* element) const {
  if (slots_.empty() || element == nullptr) return nullptr;
  const size_t bit = BitOf(element);
  if ((present_[bit / 64] & (uint64_t{1} << (bit % 64))) == 0) return nullptr;
  const Slot& slot = slots_[SlotOf(element)];
  return slot.element == element ? &slot.style : nullptr;
}
