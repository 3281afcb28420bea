#pragma once
// The declarations of one block (a style rule's or a `style` attribute's) reduced to the
// properties PageStyles keeps. Internal to html/.

#include <cstdint>
#include <string_view>
#include <vector>

enum CssProperty : uint8_t {
  kCssDisplay,
  kCssVisibility,
  kCssWhiteSpace,
  kCssTextTransform,
  kCssFloat,
  kCssPosition,
  kCssContentVisibility,
  kCssPropertyCount,
};

// The value codes are those of the property's enum in css_style.h; 0 (kNotSet) means the
// block does not set the property, kCssRevert stands for `revert` (back to the user-agent
// default, which a later or weaker author value must not undo) and kCssRevertLayer for
// `revert-layer` (back to what the cascade layers below give).
inline constexpr uint8_t kCssRevert = 0xFF;
inline constexpr uint8_t kCssRevertLayer = 0xFE;
// The value holds var(): its text is among the block's `raw` declarations, to be read once
// custom properties are known for the element.
inline constexpr uint8_t kCssVarValue = 0xFD;

// A declaration kept as text: a custom property's (`property` -1, `name` as written), or one
// of ours whose value holds var(). `custom` is free for the cascade's use.
struct CssRawDeclaration {
  std::string_view name;
  int8_t property = -1;
  bool important = false;
  std::string_view value;
  int custom = -1;
};

// What a block sets, normal and `!important` declarations apart. Within a block a later
// declaration of a property replaces an earlier one of the same importance; declarations
// whose value is not valid for the property are dropped, as CSS drops them.
struct CssDeclaredValues {
  uint8_t normal[kCssPropertyCount] = {};
  uint8_t important[kCssPropertyCount] = {};
  std::vector<CssRawDeclaration> raw;  // in source order
  bool Empty() const;
  bool HasRevertLayer() const;
  // The text of the last var() value of `property` at the given importance.
  std::string_view VarValue(int property, bool important) const;
};

// `property`'s value code for `value` (a declaration's value text), 0 when invalid.
uint8_t CssPropertyValueOf(CssProperty property, std::string_view value);

CssDeclaredValues ReadDeclaredValues(std::string_view block);
