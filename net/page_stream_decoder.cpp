#include "net/page_stream_decoder.h"

#include <algorithm>

#include "net/page_decoder.h"

namespace {

bool EndsEverySequence(unsigned char byte) { return byte < 0x30 || (byte >= 0x3A && byte < 0x40); }

bool AsciiBased(Encoding encoding) {
  return encoding != Encoding::kUtf16Be && encoding != Encoding::kUtf16Le &&
         encoding != Encoding::kIso2022Jp && encoding != Encoding::kReplacement;
}

// The length of the start of `bytes` that decodes alone as it would within the whole. The first
// `checked` bytes are known to hold no byte that ends a sequence, so a page without such bytes
// is looked at once, not once for every piece.
size_t DecodableLength(Encoding encoding, std::string_view bytes, size_t checked) {
  if (AsciiBased(encoding)) {
    for (size_t i = bytes.size(); i > checked; --i) {
      if (EndsEverySequence(static_cast<unsigned char>(bytes[i - 1]))) return i;
    }
    return 0;
  }
  if (encoding == Encoding::kUtf16Be || encoding == Encoding::kUtf16Le) {
    size_t length = bytes.size() & ~size_t{1};
    if (length >= 2) {
      const unsigned char high = static_cast<unsigned char>(
          encoding == Encoding::kUtf16Be ? bytes[length - 2] : bytes[length - 1]);
      if (high >= 0xD8 && high <= 0xDB) length -= 2;  // a leading surrogate waits for its pair
    }
    return length;
  }
  return 0;  // decoded whole at the end
}

}  // namespace

PageStreamDecoder::PageStreamDecoder(std::function<void(std::string_view)> sink)
    : sink_(std::move(sink)) {}

void PageStreamDecoder::Reset() {
  charset_.clear();
  chosen_ = false;
  bomChecked_ = false;
  pending_.clear();
  checked_ = 0;
  encoding_ = Encoding::kUtf8;
}

void PageStreamDecoder::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!chosen_ && pending_.size() + bytes.size() < static_cast<size_t>(kCharsetHeadBytes)) {
    pending_.append(bytes);
    return;
  }
  if (!chosen_) {
    pending_.append(bytes);
    Choose();
    DecodeAvailable(/*last=*/false);
    return;
  }
  // A well-formed UTF-8 piece with nothing held before it goes on as it is, without a copy.
  if (encoding_ == Encoding::kUtf8 && pending_.empty()) {
    // It ends between two characters, where UTF-8 decoding holds no state.
    const size_t valid = ValidUtf8Length(bytes);
    if (valid > 0) sink_(bytes.substr(0, valid));
    bytes.remove_prefix(valid);
    if (bytes.empty()) return;
  }
  pending_.append(bytes);
  DecodeAvailable(/*last=*/false);
}

void PageStreamDecoder::Finish() {
  if (!chosen_) Choose();
  DecodeAvailable(/*last=*/true);
}

void PageStreamDecoder::Choose() {
  const PageEncoding chosen = ChoosePageEncoding(pending_, headers_);
  charset_ = chosen.charset;
  encoding_ = chosen.encoding;
  chosen_ = true;
}

void PageStreamDecoder::DecodeAvailable(bool last) {
  std::string_view available = pending_;
  if (!bomChecked_) {
    // The byte-order mark of the charset chosen is not text (DecodePageToUtf8 drops it too).
    if (available.size() < 3 && !last) return;
    bomChecked_ = true;
    if (encoding_ == Encoding::kUtf8 && available.starts_with("\xEF\xBB\xBF")) {
      available.remove_prefix(3);
    } else if ((encoding_ == Encoding::kUtf16Le && available.starts_with("\xFF\xFE")) ||
               (encoding_ == Encoding::kUtf16Be && available.starts_with("\xFE\xFF"))) {
      available.remove_prefix(2);
    }
  }
  const size_t length =
      last ? available.size()
           : DecodableLength(encoding_, available, std::min(checked_, available.size()));
  if (length > 0) {
    const std::string_view piece = available.substr(0, length);
    if (encoding_ == Encoding::kUtf8 && ValidUtf8Length(piece) == piece.size()) {
      sink_(piece);
    } else {
      decoded_.clear();
      AppendDecodedUtf8(encoding_, piece, decoded_);
      if (!decoded_.empty()) sink_(decoded_);
    }
  }
  pending_.erase(0, pending_.size() - (available.size() - length));
  // What is left lies after the last byte that ends a sequence (or is all there was).
  checked_ = pending_.size();
}
