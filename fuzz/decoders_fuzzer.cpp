// The fast decoders against the Encoding Standard's algorithms written plainly
// (reference_decoders.h): the same UTF-8 for any bytes in every encoding. The first byte of the
// input chooses the encoding. Text's conversions run over the same bytes too: they must not
// crash and must give well-formed results.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/code_page.h"
#include "base/encoding.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  constexpr int kEncodings = static_cast<int>(Encoding::kXUserDefined) + 1;
  const auto encoding = static_cast<Encoding>(data[0] % kEncodings);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string fast = DecodeToUtf8(encoding, bytes);
  CHECK(fast == reference::DecodeToUtf8(encoding, bytes));
  CHECK(ValidUtf8Length(fast) == fast.size());

  // Text reads the decoded characters up to the first U+0000 and gives them back unchanged,
  // but for the few that gb18030 writes as other characters' bytes.
  const Text text = DecodeToText(encoding, bytes);
  const std::string back = TextToUtf8(text);
  CHECK(ValidUtf8Length(back) == back.size());
  CHECK(Utf8ToText(back) == text);
  // A Text read as Unicode is the gb18030 decoder's reading of its bytes.
  if (encoding == Encoding::kGb18030 && bytes.find('\0') == std::string_view::npos) {
    CHECK(TextToUtf16(Text(bytes)) == TextToUtf16(Utf8ToText(fast)));
  }
  return 0;
}
