/*
 * Parses CSS declaration blocks into one-byte codes for the few properties the style code reads:
 * display, visibility, white-space, content-visibility, text-transform, float and position.
 * Keyword tables map each accepted word to its enum code. Lookup, WideKeyword, MultiKeywordDisplay
 * and WhiteSpaceValue turn a declaration's keywords into one code, with 0 meaning the value is not
 * understood. ReadDeclaredValues fills the normal or !important slot array, a later declaration
 * overwriting an earlier one, and keeps custom properties and var() values as raw text.
 * CssPropertyValueOf parses a single value on its own.
 */
#include "html/style/css_declarations.h"

#include <string>
#include <vector>

#include "html/style/css_style.h"
#include "html/style/css_syntax.h"

namespace {

// One accepted word and the byte its property's slot stores for it.
struct Keyword {
  std::string_view name;
  uint8_t value;
};

// Narrows any of the property enums to the byte kept in a slot.
template <typename Enum>
constexpr uint8_t Code(Enum value) {
  return static_cast<uint8_t>(value);
}

constexpr Keyword kVisibility[] = {
    {"visible", Code(CssVisibility::kVisible)},
    {"hidden", Code(CssVisibility::kHidden)},
    {"collapse", Code(CssVisibility::kCollapse)},
};
constexpr Keyword kWhiteSpace[] = {
    {"normal", Code(CssWhiteSpace::kNormal)},
    {"nowrap", Code(CssWhiteSpace::kNowrap)},
    {"pre", Code(CssWhiteSpace::kPre)},
    {"pre-wrap", Code(CssWhiteSpace::kPreWrap)},
    {"pre-line", Code(CssWhiteSpace::kPreLine)},
    {"break-spaces", Code(CssWhiteSpace::kBreakSpaces)},
};
// `white-space-collapse`, kept as the `white-space` value that collapses the same way (the
// wrapping half changes no text).
constexpr Keyword kWhiteSpaceCollapse[] = {
    {"collapse", Code(CssWhiteSpace::kNormal)},
    {"preserve", Code(CssWhiteSpace::kPreWrap)},
    {"preserve-breaks", Code(CssWhiteSpace::kPreLine)},
    {"preserve-spaces", Code(CssWhiteSpace::kPreserveSpaces)},
    {"break-spaces", Code(CssWhiteSpace::kBreakSpaces)},
};
constexpr Keyword kContentVisibility[] = {
    {"visible", Code(CssContentVisibility::kVisible)},
    {"auto", Code(CssContentVisibility::kAuto)},
    {"hidden", Code(CssContentVisibility::kHidden)},
};
constexpr Keyword kTextTransform[] = {
    {"none", Code(CssTextTransform::kNone)},
    {"uppercase", Code(CssTextTransform::kUppercase)},
    {"lowercase", Code(CssTextTransform::kLowercase)},
    {"capitalize", Code(CssTextTransform::kCapitalize)},
    {"full-width", Code(CssTextTransform::kFullWidth)},
};
// Every side maps to the same kFloating code, so only whether the box floats is kept, not which
// side.
constexpr Keyword kFloat[] = {
    {"none", Code(CssFloat::kNone)},           {"left", Code(CssFloat::kFloating)},
    {"right", Code(CssFloat::kFloating)},      {"inline-start", Code(CssFloat::kFloating)},
    {"inline-end", Code(CssFloat::kFloating)},
};
// The prefixed -webkit-sticky is read as plain sticky.
constexpr Keyword kPosition[] = {
    {"static", Code(CssPosition::kStatic)},     {"relative", Code(CssPosition::kRelative)},
    {"sticky", Code(CssPosition::kSticky)},     {"-webkit-sticky", Code(CssPosition::kSticky)},
    {"absolute", Code(CssPosition::kAbsolute)}, {"fixed", Code(CssPosition::kFixed)},
};
// Single-keyword display values, the legacy prefixed boxes included (`-webkit-box` is laid
// out much as a flex container, but its children keep their own display).
constexpr Keyword kDisplay[] = {
    {"none", Code(CssDisplay::kNone)},
    {"contents", Code(CssDisplay::kContents)},
    {"block", Code(CssDisplay::kBlock)},
    {"flow", Code(CssDisplay::kBlock)},
    {"flow-root", Code(CssDisplay::kFlowRoot)},
    {"list-item", Code(CssDisplay::kListItem)},
    {"table", Code(CssDisplay::kTable)},
    {"flex", Code(CssDisplay::kFlex)},
    {"-webkit-flex", Code(CssDisplay::kFlex)},
    {"-webkit-box", Code(CssDisplay::kWebkitBox)},
    {"grid", Code(CssDisplay::kGrid)},
    {"inline", Code(CssDisplay::kInline)},
    {"inline-block", Code(CssDisplay::kInlineBlock)},
    {"inline-table", Code(CssDisplay::kInlineTable)},
    {"inline-flex", Code(CssDisplay::kInlineFlex)},
    {"-webkit-inline-flex", Code(CssDisplay::kInlineFlex)},
    {"-webkit-inline-box", Code(CssDisplay::kWebkitInlineBox)},
    {"inline-grid", Code(CssDisplay::kInlineGrid)},
    {"table-row-group", Code(CssDisplay::kTableRowGroup)},
    {"table-header-group", Code(CssDisplay::kTableHeaderGroup)},
    {"table-footer-group", Code(CssDisplay::kTableFooterGroup)},
    {"table-row", Code(CssDisplay::kTableRow)},
    {"table-cell", Code(CssDisplay::kTableCell)},
    {"table-caption", Code(CssDisplay::kTableCaption)},
    {"table-column", Code(CssDisplay::kTableColumn)},
    {"table-column-group", Code(CssDisplay::kTableColumnGroup)},
    {"ruby", Code(CssDisplay::kRuby)},
    {"ruby-text", Code(CssDisplay::kRubyText)},
};

// A linear scan over the table; it returns 0 for a word not listed, which every caller treats as
// an invalid value.
template <size_t N>
uint8_t Lookup(const Keyword (&table)[N], std::string_view word) {
  for (const Keyword& keyword : table) {
    if (keyword.name == word) return keyword.value;
  }
  return 0;
}

// The CSS-wide keywords, shared by every property (and the only values of `all`).
uint8_t WideKeyword(std::string_view word) {
  if (word == "inherit") return Code(CssDisplay::kInherit);
  if (word == "initial") return Code(CssDisplay::kInitial);
  if (word == "unset") return Code(CssDisplay::kUnset);
  if (word == "revert") return kCssRevert;
  if (word == "revert-layer") return kCssRevertLayer;
  return 0;
}

// The two- and three-keyword display syntax: an outer role (block, inline) and an inner
// one (flow, flow-root, table, flex, grid, ruby), with list-item beside flow.
uint8_t MultiKeywordDisplay(const std::vector<std::string>& words) {
  // Each word fills at most one role, in any order: "inline flow-root" gives kInlineBlock, a lone
  // "list-item" defaults to block flow and gives kListItem, and "ruby block" gives 0.
  std::string_view outer, inner;
  bool listItem = false;
  for (const std::string& word : words) {
    std::string_view* slot = nullptr;
    if (word == "block" || word == "inline")
      slot = &outer;
    else if (word == "flow" || word == "flow-root" || word == "table" || word == "flex" ||
             word == "grid" || word == "ruby")
      slot = &inner;
    // The slot lookup above finds nothing for list-item, so it is handled here, and a second
    // list-item rejects the value.
    if (word == "list-item") {
      if (listItem) return 0;
      listItem = true;
      continue;
    }
    // A word in neither group, or a second word for a role already filled (as in "block inline"),
    // rejects the whole value.
    if (slot == nullptr || !slot->empty()) return 0;
    *slot = word;
  }
  // A missing outer role is block, except for ruby, which defaults to inline; a missing inner role
  // is flow.
  if (outer.empty()) outer = inner == "ruby" ? "inline" : "block";
  if (inner.empty()) inner = "flow";
  if (listItem) {
    // list-item combines only with flow or flow-root and a block outside: "block flow-root
    // list-item" gives kListItem, while "inline list-item" gives 0.
    if (inner != "flow" && inner != "flow-root") return 0;
    return outer == "block" ? Code(CssDisplay::kListItem) : 0;
  }
  const bool block = outer == "block";
  if (inner == "flow") return block ? Code(CssDisplay::kBlock) : Code(CssDisplay::kInline);
  if (inner == "flow-root")
    return block ? Code(CssDisplay::kFlowRoot) : Code(CssDisplay::kInlineBlock);
  if (inner == "table") return block ? Code(CssDisplay::kTable) : Code(CssDisplay::kInlineTable);
  if (inner == "flex") return block ? Code(CssDisplay::kFlex) : Code(CssDisplay::kInlineFlex);
  if (inner == "grid") return block ? Code(CssDisplay::kGrid) : Code(CssDisplay::kInlineGrid);
  // Only ruby is left here, and it has no block form.
  return block ? 0 : Code(CssDisplay::kRuby);
}

// The `white-space` shorthand: one of its legacy keywords, or a `white-space-collapse` value
// and a `text-wrap-mode` value (either may be left out), reduced to how white space collapses.
uint8_t WhiteSpaceValue(const std::vector<std::string>& words) {
  // A lone legacy keyword is checked first, so "nowrap" is the legacy value; a lone "preserve"
  // misses the table and falls through to the pair parsing below.
  if (words.size() == 1) {
    if (const uint8_t legacy = Lookup(kWhiteSpace, words[0])) return legacy;
  }
  if (words.empty() || words.size() > 2) return 0;
  uint8_t collapse = 0;
  bool wrapSeen = false, nowrap = false;
  for (const std::string& word : words) {
    // Each half may appear once: "preserve nowrap" collapses to kPreWrap, then maps to kPre below;
    // "preserve-breaks nowrap" stays kPreLine, since the wrap mode is not kept.
    if (const uint8_t value = Lookup(kWhiteSpaceCollapse, word)) {
      if (collapse != 0) return 0;
      collapse = value;
    } else if (word == "wrap" || word == "nowrap") {
      if (wrapSeen) return 0;
      wrapSeen = true;
      nowrap = word == "nowrap";
    } else {
      return 0;
    }
  }
  // A value of only a wrap mode, such as "wrap", collapses as normal.
  if (collapse == 0) collapse = Code(CssWhiteSpace::kNormal);
  // The legacy name of the pair where there is one, for readers of the value.
  if (nowrap && collapse == Code(CssWhiteSpace::kNormal)) return Code(CssWhiteSpace::kNowrap);
  if (nowrap && collapse == Code(CssWhiteSpace::kPreWrap)) return Code(CssWhiteSpace::kPre);
  return collapse;
}

// A lone CSS-wide keyword is valid for every property; combined with other words it fails, because
// no property's table lists it.
uint8_t PropertyValue(CssProperty property, const std::vector<std::string>& words) {
  if (words.size() == 1) {
    if (const uint8_t wide = WideKeyword(words[0])) return wide;
  }
  switch (property) {
    case kCssDisplay:
      if (words.size() == 1) {
        if (const uint8_t value = Lookup(kDisplay, words[0])) return value;
      }
      // Up to three words can be an outer role, an inner role and list-item.
      return words.size() <= 3 ? MultiKeywordDisplay(words) : 0;
    case kCssVisibility:
      return words.size() == 1 ? Lookup(kVisibility, words[0]) : 0;
    case kCssWhiteSpace:
      return WhiteSpaceValue(words);
    case kCssContentVisibility:
      return words.size() == 1 ? Lookup(kContentVisibility, words[0]) : 0;
    case kCssTextTransform:
      return words.size() == 1 ? Lookup(kTextTransform, words[0]) : 0;
    case kCssFloat:
      return words.size() == 1 ? Lookup(kFloat, words[0]) : 0;
    case kCssPosition:
      return words.size() == 1 ? Lookup(kPosition, words[0]) : 0;
    default:
      return 0;
  }
}

// white-space-collapse shares white-space's slot, so whichever comes later wins; -1 marks a
// property not tracked.
int PropertyNamed(std::string_view name) {
  if (name == "display") return kCssDisplay;
  if (name == "visibility") return kCssVisibility;
  if (name == "white-space" || name == "white-space-collapse") return kCssWhiteSpace;
  if (name == "content-visibility") return kCssContentVisibility;
  if (name == "text-transform") return kCssTextTransform;
  if (name == "float") return kCssFloat;
  if (name == "position") return kCssPosition;
  return -1;
}

}  // namespace

// Empty only when no slot of either importance is set and no raw text was kept.
bool CssDeclaredValues::Empty() const {
  for (int i = 0; i < kCssPropertyCount; ++i) {
    if (normal[i] != 0 || important[i] != 0) return false;
  }
  return raw.empty();
}

// Scans from the end so the last matching declaration wins, the same order in which slots are
// overwritten; returns an empty view when there is none.
std::string_view CssDeclaredValues::VarValue(int property, bool isImportant) const {
  for (size_t i = raw.size(); i-- > 0;) {
    if (raw[i].property == property && raw[i].important == isImportant) return raw[i].value;
  }
  return {};
}

// Wraps the value in a declaration with a placeholder name so ReadDeclarations tokenizes it; the
// property comes from the argument, not the name. Any !important flag or non-keyword token gives
// 0.
uint8_t CssPropertyValueOf(CssProperty property, std::string_view value) {
  const std::string block = "x:" + std::string(value);
  uint8_t code = 0;
  int declarations = 0;
  ReadDeclarations(block, [&](const CssDeclaration& declaration) {
    ++declarations;
    if (!declaration.keywordsOnly || declaration.keywords.empty() || declaration.important)
      return;
    code = PropertyValue(property, declaration.keywords);
  });
  // A `;` in the value would have made a second declaration: not one value.
  return declarations == 1 ? code : 0;
}

bool CssDeclaredValues::HasRevertLayer() const {
  for (int i = 0; i < kCssPropertyCount; ++i) {
    if (normal[i] == kCssRevertLayer || important[i] == kCssRevertLayer) return true;
  }
  return false;
}

// Each declaration picks its slot array by importance first, so normal and !important values never
// overwrite each other.
CssDeclaredValues ReadDeclaredValues(std::string_view block) {
  CssDeclaredValues values;
  ReadDeclarations(block, [&values](const CssDeclaration& declaration) {
    uint8_t* slots = declaration.important ? values.important : values.normal;
    // A custom property (a name longer than "--") is kept raw under its own name with property -1
    // and sets no slot.
    if (declaration.name.size() > 2 && declaration.name.substr(0, 2) == "--") {
      values.raw.push_back(
          CssRawDeclaration{declaration.rawName, -1, declaration.important, declaration.value});
      return;
    }
    // A value using var() cannot be read yet: its slot gets the kCssVarValue marker, and its text
    // is kept for VarValue. Untracked properties are dropped.
    if (declaration.hasVar) {
      const int property = PropertyNamed(declaration.name);
      if (property < 0) return;
      slots[property] = kCssVarValue;
      values.raw.push_back(CssRawDeclaration{{}, static_cast<int8_t>(property),
                                             declaration.important, declaration.value});
      return;
    }
    // A value with any non-keyword token is ignored, so the earlier slot value stays.
    if (!declaration.keywordsOnly || declaration.keywords.empty()) return;
    // `all` takes only a single CSS-wide keyword, written into every slot of the chosen
    // importance.
    if (declaration.name == "all") {
      // `all` resets every property to a CSS-wide keyword, ours among them.
      if (declaration.keywords.size() != 1) return;
      const uint8_t wide = WideKeyword(declaration.keywords[0]);
      if (wide == 0) return;
      for (int i = 0; i < kCssPropertyCount; ++i) slots[i] = wide;
      return;
    }
    const int property = PropertyNamed(declaration.name);
    if (property < 0) return;
    uint8_t value = PropertyValue(static_cast<CssProperty>(property), declaration.keywords);
    // PropertyValue parsed the longhand as the shorthand, which would accept "nowrap". The
    // longhand takes only its own keywords, so "white-space-collapse: nowrap" gives 0 and
    // "preserve" gives kPreWrap; wide keywords keep the first result.
    if (declaration.name == "white-space-collapse" && WideKeyword(declaration.keywords[0]) == 0) {
      // The longhand takes its own keywords only, not the shorthand's.
      value = declaration.keywords.size() == 1 ? Lookup(kWhiteSpaceCollapse, declaration.keywords[0])
                                               : 0;
    }
    // An invalid value writes nothing, leaving any earlier valid declaration in place, as CSS
    // drops invalid declarations.
    if (value != 0) slots[property] = value;
  });
  return values;
}
