#pragma once
// Addresses read from standard input or a list file: one a line, blanks around it trimmed, blank
// lines and lines starting with "#" skipped, CR LF accepted. A line holding a NUL byte, longer
// than kLongestAddressLine, or not UTF-8 is kept as an error for that line; the reader never
// holds more than that much of one line, however long the line is. Lines are read as they are
// asked for, a block at a time, so an endless list costs no more memory than a short one.

#include <string>
#include <vector>

inline constexpr size_t kLongestAddressLine = 64 * 1024;

struct AddressLine {
  std::string address;  // the address; for an error line, its start (at most 200 bytes)
  std::string error;    // empty, or why the line is unusable
};

// Reads the address lines of an open file descriptor (not owned) one at a time.
class AddressLineReader {
 public:
  explicit AddressLineReader(int fileDescriptor) : descriptor_(fileDescriptor) {}

  // The next address line: true with `line` set; false at the end of the input, or when
  // reading fails (error() then says why, in the system's words). Blocks until a whole line, or
  // the end, has arrived.
  bool Next(AddressLine& line);
  const std::string& error() const { return error_; }

 private:
  int descriptor_;
  std::string block_;    // read but not yet taken
  size_t position_ = 0;  // in block_
  std::string line_;     // the line so far, at most one byte past the bound
  bool tooLong_ = false;
  bool ended_ = false;
  std::string error_;
};

// Reads every line of the open file descriptor until its end. False, with `error` set (the
// system's reason), when reading fails; the lines read so far are kept.
bool ReadAddressLines(int fileDescriptor, std::vector<AddressLine>& lines, std::string& error);

// A single address from the command line, checked as a line is (a line break in it is an error).
AddressLine CheckAddressArgument(const std::string& argument);
