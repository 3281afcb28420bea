#include "base/iconv_converter.h"

#include <cerrno>

IconvConverter::IconvConverter(const char* toEncoding, const char* fromEncoding)
    : descriptor_(iconv_open(toEncoding, fromEncoding)) {}

IconvConverter::~IconvConverter() {
  if (valid()) iconv_close(descriptor_);
}

bool IconvConverter::Convert(std::string_view input, std::string& output,
                             std::string_view replacement, int invalidStep) {
  if (!valid()) return false;
  iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  char* in = const_cast<char*>(input.data());  // iconv's signature; it never writes there
  size_t inLeft = input.size();
  size_t used = output.size();
  // Most conversions here at most double the size; grow when they don't.
  output.resize(used + inLeft * 2 + 16);
  while (true) {
    char* out = output.data() + used;
    size_t outLeft = output.size() - used;
    const size_t result = iconv(descriptor_, inLeft > 0 ? &in : nullptr, &inLeft, &out, &outLeft);
    used = output.size() - outLeft;
    if (result != static_cast<size_t>(-1)) {
      if (inLeft == 0) {
        // Flush any shift state the target encoding keeps.
        out = output.data() + used;
        outLeft = output.size() - used;
        if (iconv(descriptor_, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1) &&
            errno == E2BIG) {
          output.resize(output.size() + 16);
          continue;
        }
        used = output.size() - outLeft;
        break;
      }
      continue;
    }
    if (errno == E2BIG) {
      output.resize(output.size() * 2 + 16);
      continue;
    }
    // EILSEQ (invalid) or EINVAL (cut short at the end): replace and go on.
    output.resize(std::max(output.size(), used + replacement.size() + inLeft * 2 + 16));
    output.replace(used, replacement.size(), replacement);
    used += replacement.size();
    const size_t step = errno == EINVAL ? inLeft : std::min<size_t>(inLeft, invalidStep);
    in += step;
    inLeft -= step;
    iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    if (inLeft == 0) break;
  }
  output.resize(used);
  return true;
}
