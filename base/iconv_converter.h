#pragma once
// IconvConverter: owns one glibc iconv descriptor for one direction of conversion.

#include <iconv.h>

#include <string>
#include <string_view>

class IconvConverter {
 public:
  IconvConverter(const char* toEncoding, const char* fromEncoding);
  ~IconvConverter();
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  // False when iconv does not know one of the encodings.
  bool valid() const { return descriptor_ != kInvalid; }

  // Converts all of input and appends the result to output. An invalid sequence is replaced by
  // `replacement` (given in the target encoding) and conversion resumes `invalidStep` bytes
  // further on; an incomplete sequence at the end is replaced likewise. Returns false only when
  // the converter is not valid.
  bool Convert(std::string_view input, std::string& output, std::string_view replacement,
               int invalidStep);

 private:
  // iconv_open fails with (iconv_t)-1, not null: a plain unique_ptr can't hold it.
  static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);
  iconv_t descriptor_;
};
