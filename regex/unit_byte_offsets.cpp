#include "regex/unit_byte_offsets.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/code_page.h"

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// One character's worth of output: a single unit or one surrogate pair.
bool IsOneCharacter(const std::u16string& units) {
  return units.size() == 1 ||
         (units.size() == 2 && IsHighSurrogate(units[0]) && IsLowSurrogate(units[1]));
}

bool IsDigitByte(unsigned char byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

// The conversion reads a byte below 0x80 as one character; at a byte 0x80 or above it either
// converts a whole sequence (two bytes, or four when the second is a digit) or, when that
// sequence is invalid, writes U+FFFD and moves one byte on; a sequence cut short by the end of
// the text becomes one U+FFFD. Converting the candidate sequence alone reproduces each of those
// outcomes, because the decision never looks past the sequence: one character back means the
// sequence was taken whole, anything else means only its first byte was.
std::vector<int> UnitByteOffsets(const Text& text) {
  const std::string_view bytes = text.view();
  const size_t length = bytes.size();
  std::vector<int> offsets;
  offsets.reserve(length + 1);
  // Two-byte sequences repeat a lot in Chinese text; remember each one's outcome: the number of
  // units it converts to, or that it is not whole.
  constexpr unsigned char kUnknown = 0;
  constexpr unsigned char kFirstByteOnly = 0xFF;
  std::vector<unsigned char> pairOutcomes;

  size_t position = 0;
  while (position < length) {
    const auto lead = static_cast<unsigned char>(bytes[position]);
    if (lead < 0x80) {
      offsets.push_back(static_cast<int>(position));
      ++position;
      continue;
    }
    const bool fourBytes =
        position + 1 < length && IsDigitByte(static_cast<unsigned char>(bytes[position + 1]));
    const size_t sequenceLength = std::min<size_t>(fourBytes ? 4 : 2, length - position);
    const std::string_view sequence = bytes.substr(position, sequenceLength);

    size_t unitCount = 0;  // 0: only the first byte was taken, as one U+FFFD
    if (!fourBytes && sequenceLength == 2) {
      if (pairOutcomes.empty()) pairOutcomes.assign(65536, kUnknown);
      unsigned char& outcome =
          pairOutcomes[lead << 8 | static_cast<unsigned char>(sequence[1])];
      if (outcome == kUnknown) {
        const std::u16string units = TextToUtf16(Text(sequence));
        outcome = IsOneCharacter(units) ? static_cast<unsigned char>(units.size())
                                        : kFirstByteOnly;
      }
      if (outcome != kFirstByteOnly) unitCount = outcome;
    } else {
      const std::u16string units = TextToUtf16(Text(sequence));
      if (IsOneCharacter(units)) unitCount = units.size();
    }

    if (unitCount == 0) {
      offsets.push_back(static_cast<int>(position));
      ++position;
    } else {
      offsets.insert(offsets.end(), unitCount, static_cast<int>(position));
      position += sequenceLength;
    }
  }
  offsets.push_back(static_cast<int>(length));
  return offsets;
}
