#pragma once
// The declarations of one block (a style rule's or a `style` attribute's) reduced to the
// properties PageStyles keeps. Internal to html/.

#include <cstdint>
#include <string_view>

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

// What a block sets, normal and `!important` declarations apart. Within a block a later
// declaration of a property replaces an earlier one of the same importance; declarations
// whose value is not valid for the property are dropped, as CSS drops them.
struct CssDeclaredValues {
  uint8_t normal[kCssPropertyCount] = {};
  uint8_t important[kCssPropertyCount] = {};
  bool Empty() const;
  bool HasRevertLayer() const;
};

CssDeclaredValues ReadDeclaredValues(std::string_view block);
