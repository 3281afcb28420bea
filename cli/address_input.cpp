#include "cli/address_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/json_writer.h"

namespace {

constexpr size_t kShownPrefixBytes = 200;
constexpr size_t kReadBlockBytes = 64 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const int length = Utf8CharacterLength(text.substr(i));
    if (length == 0) return false;
    i += static_cast<size_t>(length);
  }
  return true;
}

// The start of a line for messages: cut between UTF-8 characters where possible.
std::string ShownPrefix(std::string_view line) {
  if (line.size() <= kShownPrefixBytes) return std::string(line);
  size_t end = kShownPrefixBytes;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  return std::string(line.substr(0, end)) + "...";
}

// One complete line (without its LF); `tooLong` when bytes beyond the bound were dropped.
void TakeLine(std::string_view line, bool tooLong, std::vector<AddressLine>& lines) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  if (!tooLong && (line.empty() || line.front() == '#')) return;
  AddressLine entry;
  if (tooLong) {
    entry.error = "the line is longer than 64 KiB";
  } else if (line.find('\0') != std::string_view::npos) {
    entry.error = "the line holds a NUL byte";
  } else if (!IsUtf8(line)) {
    entry.error = "the line is not UTF-8";
  }
  entry.address = entry.error.empty() ? std::string(line) : ShownPrefix(line);
  lines.push_back(std::move(entry));
}

}  // namespace

bool ReadAddressLines(int fileDescriptor, std::vector<AddressLine>& lines, std::string& error) {
  std::string line;
  bool tooLong = false;
  char block[kReadBlockBytes];
  while (true) {
    const ssize_t got = read(fileDescriptor, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    std::string_view data(block, static_cast<size_t>(got));
    while (!data.empty()) {
      const size_t end = data.find('\n');
      const std::string_view piece = data.substr(0, end);
      if (!tooLong) {
        // Beyond the bound only the first bytes are kept, for the message.
        const size_t room = kLongestAddressLine + 1 - std::min(line.size(), kLongestAddressLine + 1);
        line.append(piece.substr(0, room));
        if (line.size() > kLongestAddressLine) {
          tooLong = true;
          line.resize(kShownPrefixBytes);
        }
      }
      if (end == std::string_view::npos) break;
      TakeLine(line, tooLong, lines);
      line.clear();
      tooLong = false;
      data.remove_prefix(end + 1);
    }
  }
  if (!line.empty() || tooLong) TakeLine(line, tooLong, lines);
  return true;
}

AddressLine CheckAddressArgument(const std::string& argument) {
  std::vector<AddressLine> lines;
  if (argument.find('\n') != std::string::npos) return {ShownPrefix(argument), "the address holds a line break"};
  TakeLine(argument, /*tooLong=*/argument.size() > kLongestAddressLine, lines);
  if (lines.empty()) return {argument, "the address is empty"};
  return lines.front();
}
