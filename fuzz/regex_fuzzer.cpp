// Any pattern over any subject: the engine must not crash, and what it reports must hang
// together. Replacing every match by itself gives back the subject; positions lie inside it,
// in order; the code-unit map tiles the subject into single characters.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/code_page.h"
#include "base/text.h"
#include "regex/regex_engine.h"
#include "regex/unit_byte_offsets.h"
#include "fuzz/fuzz_check.h"

namespace {

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const bool caseSensitive = provider.ConsumeBool();
  const bool multiline = provider.ConsumeBool();
  const bool global = provider.ConsumeBool();
  const Text pattern(provider.ConsumeRandomLengthString(64));
  const Text replacement(provider.ConsumeRandomLengthString(16));
  const Text subject(provider.ConsumeRemainingBytesAsString());
  if (std::getenv("FUZZ_REGEX_SHOW") != nullptr) {
    std::fprintf(stderr, "pattern [%s] subject [%s] flags %d%d%d\n", pattern.c_str(),
                 subject.c_str(), caseSensitive, multiline, global);
  }

  const std::vector<int> offsets = UnitByteOffsets(subject);
  const std::u16string units = TextToUtf16(subject);
  CHECK(offsets.size() == units.size() + 1 && offsets.back() == subject.size());
  for (size_t unit = 1; unit < offsets.size(); ++unit) CHECK(offsets[unit - 1] <= offsets[unit]);

  RegexEngine engine;
  if (!engine.Search(pattern, subject, caseSensitive, multiline, global)) {
    CHECK(engine.MatchCount() == 0 && engine.ReplaceMatches(replacement).empty());
    return 0;
  }
  CHECK(engine.ReplaceMatches("$&") == Utf16ToText(units));
  engine.ReplaceMatches(replacement);
  const int count = engine.MatchCount();
  CHECK(count >= 0 && (global || count <= 1));
  int previous = 0;
  for (int index = 1; index <= count; ++index) {
    int position = -1;
    engine.MatchText(index, &position);
    CHECK(position >= previous && position <= subject.size());
    previous = position;
    for (int group = 1; group <= engine.SubmatchCount(); ++group) {
      int groupPosition = -2;
      engine.SubmatchText(index, group, &groupPosition);
      CHECK(groupPosition >= -1 && groupPosition <= subject.size());
    }
  }
  return 0;
}
