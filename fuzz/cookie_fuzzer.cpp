// CookieMerge over any bytes. Whatever they are, the result read back holds no deleted item and
// no repeat, keeps every live new item, and is stored into the caller's variable, also when both
// arguments are one variable. When every input item is whole characters, the result must equal
// a plain reference of what the merge promises: the new items in their order, then the old
// items whose name no new item has (the first of each name), without items ending in
// "=deleted", without exact repeats, and without an empty last item.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/text_array.h"
#include "net/cookies.h"
#include "fuzz/fuzz_check.h"

namespace {

// The items of a cookie string: blanks around the whole string ignored, and a final ";" adds
// no item.
std::vector<Text> Items(const Text& cookieString) {
  Text prepared = TextTrim(cookieString);
  if (prepared.view().ends_with(";")) prepared = prepared + " ";
  std::vector<Text> items;
  for (const Text& item : TextSplit(prepared, "; ")) items.push_back(item);
  return items;
}

// True when the bytes are whole characters: every byte from 0x80 up is a lead byte followed by
// a byte that can follow one (never a blank, ";" or "=").
bool WholeCharacters(const Text& text) {
  const std::string_view bytes = text.view();
  for (size_t at = 0; at < bytes.size(); ++at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) continue;
    if (lead == 0x80 || lead == 0xFF || at + 1 == bytes.size()) return false;
    const auto trail = static_cast<unsigned char>(bytes[++at]);
    if (!((trail >= 0x30 && trail <= 0x39) || (trail >= 0x40 && trail <= 0x7E) ||
          (trail >= 0x80 && trail <= 0xFE))) {
      return false;
    }
  }
  return true;
}

bool EndsDeleted(const Text& item) { return item.view().ends_with("=deleted"); }

template <typename Found>
bool Any(const std::vector<Text>& items, Found found) {
  for (const Text& item : items) {
    if (found(item)) return true;
  }
  return false;
}

Text ReferenceMerge(const Text& cookies, const Text& newCookies) {
  const std::vector<Text> newItems = Items(newCookies);
  std::vector<Text> merged = newItems;
  for (const Text& old : Items(cookies)) {
    const Text name = CookieName(old);
    if (!Any(merged, [&](const Text& item) { return CookieName(item) == name; })) {
      merged.push_back(old);
    }
  }
  std::vector<Text> kept;
  for (const Text& item : merged) {
    if (EndsDeleted(item) || Any(kept, [&](const Text& k) { return k == item; })) continue;
    kept.push_back(item);
  }
  // An empty last item would leave a final separator, which reads back as no item at all.
  if (!kept.empty() && kept.back().empty()) kept.pop_back();
  std::string joined;
  for (const Text& item : kept) {
    if (&item != &kept.front()) joined += "; ";
    joined += item.view();
  }
  return Text(std::move(joined));
}

// Cookie-like input: pieces from a small vocabulary or raw bytes.
Text CookieText(FuzzedDataProvider& provider) {
  static const char* const kPieces[] = {
      "; ", ";", " ", "=", "a", "b", "A", "a=1", "a=2", "b=2", "=deleted", "a=deleted", "\xA1\xA1",
      "\xD6\xD0", "\x81", "  "};
  std::string text;
  const size_t pieces = provider.ConsumeIntegralInRange<size_t>(0, 24);
  for (size_t i = 0; i < pieces && provider.remaining_bytes() > 0; ++i) {
    if (provider.ConsumeBool()) {
      text += kPieces[provider.ConsumeIntegralInRange<size_t>(0, std::size(kPieces) - 1)];
    } else {
      text += provider.ConsumeRandomLengthString(8);
    }
  }
  return Text(text);
}

// Checked directly on the bytes, apart from the reference: every live new item stands between
// separators in the result.
void CheckNewItemsKept(const Text& result, const Text& newCookies) {
  const std::string framed = "; " + result.str() + "; ";
  for (const Text& item : Items(newCookies)) {
    // An empty last item goes, as it would read back as no item.
    if (EndsDeleted(item) || item.empty()) continue;
    CHECK(framed.find("; " + item.str() + "; ") != std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const Text original = CookieText(provider);
  const Text newCookies = CookieText(provider);

  Text cookies = original;
  const Text result = CookieMerge(cookies, newCookies);
  if (std::getenv("FUZZ_SHOW") != nullptr) {
    std::fprintf(stderr, "cookies [%s]\nnew [%s]\nresult [%s]\nreference [%s]\n",
                 original.c_str(), newCookies.c_str(), result.c_str(),
                 ReferenceMerge(original, newCookies).c_str());
  }
  CHECK(cookies == result);
  CheckNewItemsKept(result, newCookies);
  std::vector<Text> readBack;
  for (const Text& item : TextSplit(result, "; ")) {
    CHECK(!EndsDeleted(item));
    CHECK(!Any(readBack, [&](const Text& earlier) { return earlier == item; }));
    readBack.push_back(item);
  }
  const bool whole = WholeCharacters(original) && WholeCharacters(newCookies);
  if (whole) {
    CHECK(result == ReferenceMerge(original, newCookies));
    CHECK(!result.view().ends_with("; "));
  }

  // One variable as both arguments.
  Text same = original;
  const Text sameResult = CookieMerge(same, same);
  CHECK(same == sameResult);
  if (whole) CHECK(sameResult == ReferenceMerge(original, original));
  return 0;
}
