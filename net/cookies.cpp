#include "net/cookies.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/text_array.h"

namespace {

const Text kSeparator("; ");

// Trimmed, and a final ";" turned into a full separator so that it adds no item when split.
Text PrepareForSplit(const Text& cookieString) {
  const Text trimmed = TextTrim(cookieString);
  if (TextEquals(TextRight(trimmed, 1), ";")) return trimmed + " ";
  return trimmed;
}

}  // namespace

Text CookieName(const Text& item) {
  const int equals = TextFind(item, "=", 1, /*ignoreCase=*/false);
  return TextTrim(equals == -1 ? item : TextLeft(item, equals - 1));
}

Text DistinctItems(const Text& list, const Text& separator) {
  const TextArray parts = TextSplit(list, separator);
  // Views into `parts`, which stays unchanged while they live.
  std::unordered_set<std::string_view> seen;
  seen.reserve(static_cast<size_t>(parts.Count()));
  std::string joined;
  joined.reserve(list.str().size() + separator.str().size());
  for (const Text& part : parts) {
    if (!seen.insert(part.view()).second) continue;
    joined += part.view();
    joined += separator.view();
  }
  const Text out(std::move(joined));
  return TextLeft(out, TextLength(out) - TextLength(separator));
}

Text CookieMerge(Text& cookies, const Text& newCookies) {
  // Both are read before `cookies` is written: the caller may pass one variable twice.
  const TextArray oldItems = TextSplit(PrepareForSplit(cookies), kSeparator);
  TextArray merged = TextSplit(PrepareForSplit(newCookies), kSeparator);

  // Names of every item in `merged`, kept up to date as old items join it, so that of several
  // old items with one name only the first gets in.
  std::unordered_set<std::string> names;
  names.reserve(static_cast<size_t>(merged.Count() + oldItems.Count()));
  for (const Text& item : merged) names.insert(CookieName(item).str());
  for (const Text& item : oldItems) {
    if (names.insert(CookieName(item).str()).second) TextArrayAppend(merged, item);
  }

  std::string live;
  bool first = true;
  for (const Text& item : merged) {
    if (TextEquals(TextRight(item, 8), "=deleted")) continue;
    if (!first) live += kSeparator.view();
    live += item.view();
    first = false;
  }
  // Repeats are sought among the items of the joined string, as a reader of the result will
  // split it: an item ending in a lone lead byte reads as one with the item after it.
  const TextArray parts = TextSplit(Text(std::move(live)), kSeparator);
  std::unordered_set<std::string_view> seen;  // views into `parts`, unchanged from here on
  seen.reserve(static_cast<size_t>(parts.Count()));
  std::vector<std::string_view> kept;
  for (const Text& part : parts) {
    if (seen.insert(part.view()).second) kept.push_back(part.view());
  }
  // An empty last item would leave a final "; ", which reads back as no item.
  if (!kept.empty() && kept.back().empty()) kept.pop_back();
  std::string joined;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) joined += kSeparator.view();
    joined += kept[i];
  }
  cookies = Text(std::move(joined));
  return cookies;
}
