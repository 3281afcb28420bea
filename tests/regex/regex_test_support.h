#pragma once
// Helpers shared by the regex tests: GB18030 texts written as UTF-8 literals, and the list of
// match texts an engine holds.

#include <string>
#include <string_view>
#include <vector>

#include "base/code_page.h"
#include "base/text.h"
#include "regex/regex_engine.h"

// GB18030 Text from UTF-8 source text, so tests can spell Chinese, Greek and the rest.
inline Text G(std::u8string_view utf8) {
  return Utf8ToText(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

inline std::vector<std::string> MatchTexts(const RegexEngine& engine) {
  std::vector<std::string> texts;
  for (int index = 1; index <= engine.MatchCount(); ++index) {
    texts.push_back(engine.MatchText(index).str());
  }
  return texts;
}

inline std::vector<std::string> GbTexts(std::initializer_list<std::u8string_view> utf8) {
  std::vector<std::string> texts;
  for (const std::u8string_view piece : utf8) texts.push_back(G(piece).str());
  return texts;
}
