#pragma once
// Files the command reads or writes on the user's behalf (the -o folder's manifest and
// articles, cookie files), opened only when they are regular files: a FIFO would block the run,
// a device such as /dev/zero would be read without end, and a symbolic link inside the -o folder
// would let a line be written outside it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

// Owns one descriptor and closes it when destroyed.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Reset(); }

  int get() const { return descriptor_; }
  bool valid() const { return descriptor_ >= 0; }
  void Reset() { Close(); }
  // Closes now, giving close's result: a write can fail only at close on some file systems.
  int Close() { return descriptor_ >= 0 ? close(std::exchange(descriptor_, -1)) : 0; }

 private:
  int descriptor_ = -1;
};

// Why a file of this type is refused, to follow "NAME: " in a message ("a FIFO, not a regular
// file"), or empty for a regular file.
inline std::string NotRegularReason(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "a folder, not a file";
  if (S_ISLNK(mode)) return "a symbolic link, not a file";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  return "not a regular file";
}

// Opens `name` in the folder `folder` (AT_FDCWD: the working folder) with `flags`, only when it
// is a regular file or (with O_CREAT) absent. With followLinks false a final symbolic link is
// refused (O_NOFOLLOW). The type is checked before opening, so a FIFO or a device is never
// opened, and again on the open file, in case the name changed in between. On failure the
// result is invalid and reason says why, to follow "NAME: " in a message: "a FIFO, not a regular
// file", or the system's words.
inline FileDescriptor OpenRegularFile(int folder, const char* name, int flags, bool followLinks, std::string& reason) {
  struct stat status {};
  if (fstatat(folder, name, &status, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0) {
    reason = NotRegularReason(status.st_mode);
    if (!reason.empty()) return {};
  } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
    reason = std::strerror(errno);
    return {};
  }
  // O_NONBLOCK: should the name become a FIFO after the check, opening it does not wait for a
  // writer.
  FileDescriptor file(openat(folder, name, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW),
                             0666));
  if (!file.valid()) {
    reason = !followLinks && errno == ELOOP ? NotRegularReason(S_IFLNK) : std::strerror(errno);
    return {};
  }
  if (fstat(file.get(), &status) != 0) {
    reason = std::strerror(errno);
    return {};
  }
  reason = NotRegularReason(status.st_mode);
  if (!reason.empty()) return {};
  // Back to blocking reads and writes: a regular file never waits anyway, and a full disk must
  // not turn into EAGAIN.
  fcntl(file.get(), F_SETFL, fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
  return file;
}

// Appends up to `limit` bytes read from descriptor to content; false when it holds more than
// that (tooLarge set) or a read fails (reason set).
inline bool ReadAtMost(int descriptor, size_t limit, std::string& content, bool& tooLarge, std::string& reason) {
  tooLarge = false;
  char block[64 * 1024];
  while (true) {
    const ssize_t got = read(descriptor, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      reason = std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    if (content.size() + static_cast<size_t>(got) > limit) {
      tooLarge = true;
      return false;
    }
    content.append(block, static_cast<size_t>(got));
  }
}
