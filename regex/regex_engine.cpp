#include "regex/regex_engine.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "regex/pattern_translation.h"
#include "regex/replacement_expansion.h"
#include "regex/unit_byte_offsets.h"

namespace {

// "#引号" in GB18030: a hash sign and the word for quotation mark.
const Text kQuotePlaceholder = "#\xD2\xFD\xBA\xC5";

// The dialect on top of PCRE2's defaults: \uXXXX and two-digit \xHH escapes, unset
// backreferences matching "", $ only at the very end without multiline, a multiline ^ also
// after a final line feed, and case folding beyond ASCII (PCRE2_UCP; the translation keeps
// \w \d \s \b ASCII-only, and spells [] and [^] as full-range classes). Code units stay code
// units: never UTF.
constexpr uint32_t kCompileOptions = PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF |
                                     PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_CIRCUMFLEX | PCRE2_UCP |
                                     PCRE2_NEVER_UTF;

// Bounds on one search. The match limit ends a single exponential attempt (about 10 ms with the
// JIT, 100 ms without); the depth limit bounds the interpreter's backtracking memory. Neither
// stops a pattern that backtracks a little less at every start position of a long subject, so
// a callout at each start position also checks the time spent by the whole search.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 1'000'000;
constexpr std::chrono::milliseconds kSearchTimeBudget{200};
// The JIT's built-in 32 KB stack runs out on long runs of a repeated group; a search that hits
// it gets this much (reserved, used as needed) before falling back to the interpreter.
constexpr size_t kJitStackStart = 64 * 1024;
constexpr size_t kJitStackMax = 32 * 1024 * 1024;

struct CodeDeleter {
  void operator()(pcre2_code_16* code) const { pcre2_code_free_16(code); }
};
struct CompileContextDeleter {
  void operator()(pcre2_compile_context_16* context) const {
    pcre2_compile_context_free_16(context);
  }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context_16* context) const { pcre2_match_context_free_16(context); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data_16* data) const { pcre2_match_data_free_16(data); }
};
struct JitStackDeleter {
  void operator()(pcre2_jit_stack_16* stack) const { pcre2_jit_stack_free_16(stack); }
};
using CodeHandle = std::unique_ptr<pcre2_code_16, CodeDeleter>;
using CompileContextHandle = std::unique_ptr<pcre2_compile_context_16, CompileContextDeleter>;
using MatchContextHandle = std::unique_ptr<pcre2_match_context_16, MatchContextDeleter>;
using MatchDataHandle = std::unique_ptr<pcre2_match_data_16, MatchDataDeleter>;
using JitStackHandle = std::unique_ptr<pcre2_jit_stack_16, JitStackDeleter>;

PCRE2_SPTR16 Units(std::u16string_view units) {
  return reinterpret_cast<PCRE2_SPTR16>(units.data());
}

// Runs at every start position the matcher tries (the translated pattern begins with it).
int CheckTimeBudget(pcre2_callout_block_16* /*block*/, void* data) noexcept {
  const auto deadline = *static_cast<const std::chrono::steady_clock::time_point*>(data);
  return std::chrono::steady_clock::now() > deadline ? PCRE2_ERROR_CALLOUT : 0;
}

CodeHandle Compile(std::u16string_view pattern, bool caseSensitive, bool multiline) {
  std::u16string translated;
  if (!TranslatePattern(pattern, !caseSensitive, translated)) return nullptr;
  translated.insert(0, u"(?C)");  // the time-budget callout; numbered 0, captures unchanged

  CompileContextHandle context(pcre2_compile_context_create_16(nullptr));
  if (!context) return nullptr;
  // "." stops only at a line feed, and multiline ^ $ match only next to one.
  pcre2_set_newline_16(context.get(), PCRE2_NEWLINE_LF);
  uint32_t options = kCompileOptions;
  if (!caseSensitive) options |= PCRE2_CASELESS;
  if (multiline) options |= PCRE2_MULTILINE;
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  CodeHandle code(pcre2_compile_16(Units(translated), translated.size(), options, &errorCode,
                                   &errorOffset, context.get()));
  if (!code) return code;
  // PCRE2 10.42's JIT folds a backreference only within ASCII when case is ignored outside UTF
  // mode (literals fold fully); its interpreter folds both alike, so such patterns stay with it.
  uint32_t backreferences = 0;
  pcre2_pattern_info_16(code.get(), PCRE2_INFO_BACKREFMAX, &backreferences);
  // Without JIT support (or when it fails) the interpreter gives the same results.
  if (caseSensitive || backreferences == 0) pcre2_jit_compile_16(code.get(), PCRE2_JIT_COMPLETE);
  return code;
}

}  // namespace

struct RegexEngine::SearchResult {
  Text pattern;
  Text subject;
  std::u16string units;  // the subject as matched
  int groupCount = 0;
  // For each match, (groupCount + 1) pairs of start and end offsets into `units`, the whole
  // match first; -1 for a group that took no part.
  std::vector<int> offsets;

  int MatchCount() const { return static_cast<int>(offsets.size() / (2 * (groupCount + 1))); }
  const int* MatchOffsets(int index) const { return &offsets[(index - 1) * 2 * (groupCount + 1)]; }
  // The text of pair `pair` (0: the whole match) of match `index`, and its byte offset when
  // asked; "" and -1 when either does not exist or the group took no part.
  Text Read(int index, int pair, int* position) const {
    const bool exists = index >= 1 && index <= MatchCount() && pair >= 0 && pair <= groupCount;
    const int* span = exists ? MatchOffsets(index) + 2 * pair : nullptr;
    if (span == nullptr || span[0] < 0) {
      if (position != nullptr) *position = -1;
      return Text();
    }
    if (position != nullptr) *position = ByteOffset(span[0]);
    const int length = std::max(span[1] - span[0], 0);
    return Utf16ToText(std::u16string_view(units).substr(span[0], length));
  }
  // Built on the first request for a position; most searches never need it.
  int ByteOffset(int unitOffset) const {
    std::call_once(byteOffsetsBuilt, [this] { byteOffsets = UnitByteOffsets(subject); });
    return byteOffsets[unitOffset];
  }

  mutable std::once_flag byteOffsetsBuilt;
  mutable std::vector<int> byteOffsets;
};

RegexEngine::RegexEngine() = default;
RegexEngine::~RegexEngine() = default;
RegexEngine::RegexEngine(const RegexEngine& other) = default;
RegexEngine& RegexEngine::operator=(const RegexEngine& other) = default;

bool RegexEngine::Search(const Text& pattern, const Text& subject, bool caseSensitive,
                         bool multiline, bool global, bool quotePlaceholder) {
  result_.reset();
  auto result = std::make_shared<SearchResult>();
  result->pattern =
      quotePlaceholder ? TextReplace(pattern, kQuotePlaceholder, "\"", /*caseSensitive=*/true)
                       : pattern;
  result->subject = subject;
  result->units = TextToUtf16(subject);

  const CodeHandle code = Compile(TextToUtf16(result->pattern), caseSensitive, multiline);
  if (!code) return false;
  uint32_t captureCount = 0;
  pcre2_pattern_info_16(code.get(), PCRE2_INFO_CAPTURECOUNT, &captureCount);
  result->groupCount = static_cast<int>(captureCount);

  const MatchDataHandle matchData(pcre2_match_data_create_from_pattern_16(code.get(), nullptr));
  const MatchContextHandle matchContext(pcre2_match_context_create_16(nullptr));
  if (!matchData || !matchContext) return false;
  pcre2_set_match_limit_16(matchContext.get(), kMatchLimit);
  pcre2_set_depth_limit_16(matchContext.get(), kDepthLimit);
  auto deadline = std::chrono::steady_clock::now() + kSearchTimeBudget;
  pcre2_set_callout_16(matchContext.get(), CheckTimeBudget, &deadline);

  const std::u16string_view units = result->units;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(matchData.get());
  const int pairs = result->groupCount + 1;
  JitStackHandle jitStack;  // only once the default stack proved too small
  size_t start = 0;
  while (start <= units.size()) {
    const auto match = [&](uint32_t options) {
      return pcre2_match_16(code.get(), Units(units), units.size(), start, options,
                            matchData.get(), matchContext.get());
    };
    int status = match(0);
    if (status == PCRE2_ERROR_JIT_STACKLIMIT && !jitStack) {
      jitStack.reset(pcre2_jit_stack_create_16(kJitStackStart, kJitStackMax, nullptr));
      if (jitStack) {
        pcre2_jit_stack_assign_16(matchContext.get(), nullptr, jitStack.get());
        status = match(0);
      }
    }
    // The interpreter keeps its backtracking on the heap and may still get through.
    if (status == PCRE2_ERROR_JIT_STACKLIMIT) status = match(PCRE2_NO_JIT);
    if (status == PCRE2_ERROR_NOMATCH) break;
    if (status < 0) return false;  // a limit or the time budget: no usable result
    for (int pair = 0; pair < pairs; ++pair) {
      const bool tookPart = pair < status && ovector[2 * pair] != PCRE2_UNSET;
      result->offsets.push_back(tookPart ? static_cast<int>(ovector[2 * pair]) : -1);
      result->offsets.push_back(tookPart ? static_cast<int>(ovector[2 * pair + 1]) : -1);
    }
    if (!global) break;
    // Resume where the match ended; after an empty one, one code unit further on.
    start = std::max<size_t>(ovector[1], ovector[0] + 1);
  }
  result_ = std::move(result);
  return true;
}

Text RegexEngine::GetPattern() const { return result_ ? result_->pattern : Text(); }

Text RegexEngine::ReplaceMatches(const Text& replacement) const {
  if (!result_) return Text();
  const std::u16string_view units = result_->units;
  const std::u16string replacementUnits = TextToUtf16(replacement);
  std::u16string replaced;
  replaced.reserve(units.size());
  size_t copiedUpTo = 0;
  for (int index = 1; index <= result_->MatchCount(); ++index) {
    const int* offsets = result_->MatchOffsets(index);
    const size_t matchStart = offsets[0];
    replaced.append(units.substr(copiedUpTo, matchStart - copiedUpTo));
    ExpandReplacement(replacementUnits, units, offsets, result_->groupCount, replaced);
    copiedUpTo = static_cast<size_t>(offsets[1]);
  }
  replaced.append(units.substr(copiedUpTo));
  return Utf16ToText(replaced);
}

int RegexEngine::MatchCount() const { return result_ ? result_->MatchCount() : 0; }

Text RegexEngine::MatchText(int index, int* position) const {
  if (!result_) {
    if (position != nullptr) *position = -1;
    return Text();
  }
  return result_->Read(index, 0, position);
}

Text RegexEngine::SubmatchText(int matchIndex, int groupIndex, int* position) const {
  if (!result_ || groupIndex < 1) {
    if (position != nullptr) *position = -1;
    return Text();
  }
  return result_->Read(matchIndex, groupIndex, position);
}

int RegexEngine::SubmatchCount() const {
  return result_ && result_->MatchCount() > 0 ? result_->groupCount : 0;
}
