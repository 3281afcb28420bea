/*
 * Reads newline-separated addresses from a file descriptor in 64 KiB blocks and checks each line.
 * AddressLineReader::Next refills block_ with read() whenever position_ reaches its end, cuts the
 * block at each LF, and builds the current line in line_ across block boundaries, capped just past
 * kLongestAddressLine. Each finished line goes to TakeLine, which trims it, skips blank and "#"
 * lines, and records any error. block_, position_, line_, tooLong_ and ended_ carry over between
 * calls to Next. ReadAddressLines drains a reader, and CheckAddressArgument runs the same checks
 * on one argument.
 */
#include "cli/address_input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/json_writer.h"

namespace {

constexpr size_t kShownPrefixBytes = 200;
constexpr size_t kReadBlockBytes = 64 * 1024;

// LF is left out because it ends lines and never reaches a line; CR is included, so a CR LF line
// loses its CR when trimmed.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// A length of 0 from Utf8CharacterLength counts as an invalid character at i and rejects the whole
// text.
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

// One complete line (without its LF); `tooLong` when bytes beyond the bound were dropped. False
// for a line that holds no address (blank or a comment).
bool TakeLine(std::string_view line, bool tooLong, AddressLine& entry) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  // A too-long line is reported even when its kept start looks blank or begins with "#".
  if (!tooLong && (line.empty() || line.front() == '#')) return false;
  entry.error.clear();
  if (tooLong) {
    entry.error = "the line is longer than 64 KiB";
  } else if (line.find('\0') != std::string_view::npos) {
    entry.error = "the line holds a NUL byte";
  } else if (!IsUtf8(line)) {
    entry.error = "the line is not UTF-8";
  }
  entry.address = entry.error.empty() ? std::string(line) : ShownPrefix(line);
  return true;
}

}  // namespace

bool AddressLineReader::Next(AddressLine& entry) {
  while (true) {
    if (position_ == block_.size()) {
      if (ended_) return false;
      block_.resize(kReadBlockBytes);
      position_ = 0;
      const ssize_t got = read(descriptor_, block_.data(), block_.size());
      // An interrupted read is retried; clearing block_ makes position_ equal its size again, so
      // the loop comes straight back to the refill.
      if (got < 0 && errno == EINTR) {
        block_.clear();
        continue;
      }
      block_.resize(got > 0 ? static_cast<size_t>(got) : 0);
      if (got <= 0) {
        ended_ = true;
        if (got < 0) {
          error_ = std::strerror(errno);
          return false;
        }
        // The last line needs no line feed.
        const bool taken = (!line_.empty() || tooLong_) && TakeLine(line_, tooLong_, entry);
        line_.clear();
        tooLong_ = false;
        // At the end of input, a pending line without a final LF still goes through TakeLine; when
        // it is blank or a comment, false ends the input.
        return taken;
      }
    }
    const std::string_view data = std::string_view(block_).substr(position_);
    const size_t end = data.find('\n');
    const std::string_view piece = data.substr(0, end);
    if (!tooLong_) {
      // Beyond the bound only the first bytes are kept, for the message.
      const size_t room = kLongestAddressLine + 1 - std::min(line_.size(), kLongestAddressLine + 1);
      line_.append(piece.substr(0, room));
      if (line_.size() > kLongestAddressLine) {
        tooLong_ = true;
        // Only the start is kept for the message, and later pieces of this line are ignored until
        // its LF resets tooLong_.
        line_.resize(kShownPrefixBytes);
      }
    }
    // With no LF in the rest of the block, all of it joins line_ and the next refill continues the
    // same line.
    if (end == std::string_view::npos) {
      position_ = block_.size();
      continue;
    }
    position_ += end + 1;
    const bool taken = TakeLine(line_, tooLong_, entry);
    line_.clear();
    tooLong_ = false;
    // Blank and comment lines are dropped and the loop reads on.
    if (taken) return true;
  }
}

bool ReadAddressLines(int fileDescriptor, std::vector<AddressLine>& lines, std::string& error) {
  AddressLineReader reader(fileDescriptor);
  AddressLine line;
  while (reader.Next(line)) lines.push_back(std::move(line));
  error = reader.error();
  return error.empty();
}

AddressLine CheckAddressArgument(const std::string& argument) {
  if (argument.find('\n') != std::string::npos) return {ShownPrefix(argument), "the address holds a line break"};
  AddressLine line;
  // tooLong is judged on the untrimmed size; an argument that is blank or starts with "#" is
  // reported as empty.
  if (!TakeLine(argument, /*tooLong=*/argument.size() > kLongestAddressLine, line)) return {argument, "the address is empty"};
  return line;
}
