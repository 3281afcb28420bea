#include "cli/article_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/json_writer.h"

namespace {

constexpr const char* kTemporaryPrefix = ".quireon-fetch-";
constexpr const char* kTemporarySuffix = ".part";
constexpr int kLargestNumber = 10000;  // a bound on the search for a free name

// The temporaries being written, for the signal handler: fixed storage, no allocation there.
constexpr int kTemporarySlots = 128;
struct TemporarySlot {
  std::atomic<bool> used{false};
  char path[4096];
};
TemporarySlot temporaries[kTemporarySlots];
std::atomic<unsigned> temporaryCounter{0};

int RegisterTemporary(const std::string& path) {
  if (path.size() >= sizeof temporaries[0].path) return -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    // Claimed with the path not yet written, so the handler may see a stale path: harmless,
    // unlink of a missing file fails quietly.
    bool expected = false;
    if (temporaries[i].used.compare_exchange_strong(expected, true)) {
      std::memcpy(temporaries[i].path, path.c_str(), path.size() + 1);
      return i;
    }
  }
  return -1;
}

void ReleaseTemporary(int slot) {
  if (slot >= 0) temporaries[slot].used.store(false);
}

extern "C" void RemoveTemporariesAndStop(int signalNumber) {
  for (TemporarySlot& slot : temporaries) {
    if (slot.used.load()) unlink(slot.path);
  }
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

std::string Reason() { return std::strerror(errno); }

std::string JoinPath(const std::string& directory, const std::string& name) {
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

bool MakeFolders(const std::string& directory, std::string& error) {
  // Every ancestor in turn, as mkdir -p does.
  for (size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
    const std::string prefix = directory.substr(0, slash);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
      error = "cannot create the folder " + prefix + ": " + Reason();
      return false;
    }
    if (slash == std::string::npos) break;
  }
  return true;
}

// The names this command writes articles under: directly in the folder, not hidden (so never
// the manifest or a temporary, which start with a dot), with an article's extension.
bool IsArticleName(std::string_view name) {
  return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos && (name.ends_with(".txt") || name.ends_with(".md"));
}

bool IsRegularFileIn(int folder, const std::string& name) {
  struct stat status {};
  return fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
}

// Removes temporaries left by processes that no longer run.
void RemoveStaleTemporaries(int folder) {
  const int listed = dup(folder);
  if (listed < 0) return;
  // fdopendir takes the duplicate over; closedir closes it.
  std::unique_ptr<DIR, int (*)(DIR*)> entries(fdopendir(listed), closedir);
  if (entries == nullptr) {
    close(listed);
    return;
  }
  const std::string prefix = kTemporaryPrefix;
  while (const dirent* entry = readdir(entries.get())) {
    const std::string name = entry->d_name;
    if (!name.starts_with(prefix) || !name.ends_with(kTemporarySuffix)) continue;
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) unlinkat(folder, name.c_str(), 0);
  }
}

struct Temporary {
  std::string name;  // in the folder
  FileDescriptor file;
  int slot = -1;
};

Temporary CreateTemporary(int folder, const std::string& directory, std::string& error) {
  Temporary temporary;
  temporary.name = kTemporaryPrefix + std::to_string(getpid()) + "-" + std::to_string(temporaryCounter.fetch_add(1)) +
                   kTemporarySuffix;
  temporary.slot = RegisterTemporary(JoinPath(directory, temporary.name));
  // O_EXCL: a name planted meanwhile, a symbolic link included, is never written through.
  temporary.file = FileDescriptor(
      openat(folder, temporary.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!temporary.file.valid()) {
    error = "cannot write in the folder " + directory + ": " + Reason();
    ReleaseTemporary(temporary.slot);
  }
  return temporary;
}

void DropTemporary(int folder, Temporary& temporary) {
  temporary.file.Reset();
  unlinkat(folder, temporary.name.c_str(), 0);
  ReleaseTemporary(temporary.slot);
}

bool WriteAll(int descriptor, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(descriptor, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Holds an exclusive lock on a file for one scope; other commands appending to the same
// manifest wait for it. Where the file system has no locks, appending goes on without one.
class FileLock {
 public:
  explicit FileLock(int descriptor) : descriptor_(descriptor) {
    while (flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FileLock() { flock(descriptor_, LOCK_UN); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int descriptor_;
};

// Whether the file's last byte is a line feed, or the file is empty.
bool EndsWithLineFeed(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || status.st_size == 0) return true;
  char last = '\n';
  return pread(descriptor, &last, 1, status.st_size - 1) != 1 || last == '\n';
}

}  // namespace

void InstallTemporaryFileCleanup() {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndStop;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
  }
}

std::unique_ptr<ArticleStore> ArticleStore::Open(const std::string& directory, SaveMode mode, std::string& error) {
  if (!MakeFolders(directory, error)) return nullptr;
  std::unique_ptr<ArticleStore> store(new ArticleStore());
  store->directory_ = directory;
  store->mode_ = mode;
  store->folder_ = FileDescriptor(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!store->folder_.valid()) {
    error = errno == ENOTDIR ? directory + " is not a folder" : "cannot use the folder " + directory + ": " + Reason();
    return nullptr;
  }
  const int folder = store->folder_.get();
  RemoveStaleTemporaries(folder);
  Temporary probe = CreateTemporary(folder, directory, error);
  if (!probe.file.valid()) return nullptr;
  DropTemporary(folder, probe);

  std::string reason;
  store->manifestFile_ = OpenRegularFile(folder, kManifestName, O_RDWR | O_CREAT | O_APPEND, /*followLinks=*/false, reason);
  if (!store->manifestFile_.valid()) {
    error = "cannot use the manifest " + JoinPath(directory, kManifestName) + ": " + reason;
    return nullptr;
  }
  if (!store->ReadManifest(error)) return nullptr;
  return store;
}

bool ArticleStore::ReadManifest(std::string& error) {
  const std::string manifestPath = JoinPath(directory_, kManifestName);
  const int file = manifestFile_.get();
  struct stat status {};
  if (fstat(file, &status) == 0 && static_cast<unsigned long long>(status.st_size) > kLargestManifestBytes) {
    error = "cannot use the manifest " + manifestPath + ": larger than " + std::to_string(kLargestManifestBytes >> 20) +
            " MiB (move it away to start it anew)";
    return false;
  }
  // Read in blocks and taken apart line by line, so that memory is the entries kept.
  std::string line;
  bool skippingLongLine = false;
  size_t total = 0;
  char block[64 * 1024];
  while (true) {
    const ssize_t got = read(file, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read the manifest " + manifestPath + ": " + Reason();
      return false;
    }
    if (got == 0) break;
    total += static_cast<size_t>(got);
    if (total > kLargestManifestBytes) {  // it grew since it was measured
      error = "cannot use the manifest " + manifestPath + ": larger than " +
              std::to_string(kLargestManifestBytes >> 20) + " MiB (move it away to start it anew)";
      return false;
    }
    std::string_view rest(block, static_cast<size_t>(got));
    while (!rest.empty()) {
      const size_t lineFeed = rest.find('\n');
      const std::string_view piece = rest.substr(0, lineFeed);
      if (!skippingLongLine && line.size() + piece.size() <= kLongestManifestLine) {
        line.append(piece);
      } else {
        skippingLongLine = true;
        line.clear();
      }
      if (lineFeed == std::string_view::npos) break;
      rest.remove_prefix(lineFeed + 1);
      if (!skippingLongLine) {
        const QJsonObject entry =
            QJsonDocument::fromJson(QByteArray(line.data(), static_cast<qsizetype>(line.size()))).object();
        const std::string url = entry["url"].toString().toStdString();
        const std::string name = entry["file"].toString().toStdString();
        if (!url.empty() && IsArticleName(name)) manifest_[url] = name;
      }
      skippingLongLine = false;
      line.clear();
    }
  }
  // What is left has no line feed: a line cut by an interrupted write, left alone.
  return true;
}

std::string ArticleStore::AlreadySaved(const std::string& url) const {
  if (mode_ == SaveMode::kOverwrite) return {};
  std::lock_guard lock(mutex_);
  const auto found = manifest_.find(url);
  if (found == manifest_.end()) return {};
  return IsRegularFileIn(folder_.get(), found->second) ? JoinPath(directory_, found->second) : std::string();
}

ArticleStore::Saved ArticleStore::Save(const std::string& url, const std::string& name, const std::string& extension,
                                       const std::string& content) {
  Saved saved;
  const int folder = folder_.get();
  Temporary temporary = CreateTemporary(folder, directory_, saved.error);
  if (!temporary.file.valid()) return saved;
  const bool written = WriteAll(temporary.file.get(), content);
  const int writeError = errno;
  const bool closed = temporary.file.Close() == 0;
  if (!written || !closed) {
    if (!written) errno = writeError;
    saved.error = "cannot write " + JoinPath(directory_, temporary.name) + ": " + Reason();
    DropTemporary(folder, temporary);
    return saved;
  }

  std::string replaced;
  if (mode_ == SaveMode::kOverwrite) {
    std::lock_guard lock(mutex_);
    const auto found = manifest_.find(url);
    // Only an article file of this format is replaced; anything else gets a new name.
    if (found != manifest_.end() && found->second.ends_with(extension) && IsRegularFileIn(folder, found->second)) {
      replaced = found->second;
    }
  }
  std::string fileName;
  if (!replaced.empty()) {
    if (renameat(folder, temporary.name.c_str(), folder, replaced.c_str()) == 0) fileName = replaced;
  } else {
    for (int number = 1; number <= kLargestNumber && fileName.empty(); ++number) {
      const std::string candidate = number == 1 ? name + extension : name + " (" + std::to_string(number) + ")" + extension;
      if (!IsArticleName(candidate)) {
        errno = EINVAL;
        break;
      }
      // Never replaces: a name taken meanwhile, even by another thread, moves on to the next.
      if (renameat2(folder, temporary.name.c_str(), folder, candidate.c_str(), RENAME_NOREPLACE) == 0) {
        fileName = candidate;
      } else if (errno != EEXIST) {
        break;
      }
    }
  }
  if (fileName.empty()) {
    saved.error = "cannot save " + name + extension + " in " + directory_ + ": " + Reason();
    DropTemporary(folder, temporary);
    return saved;
  }
  ReleaseTemporary(temporary.slot);
  if (!AppendToManifest(url, fileName, saved.error)) return saved;
  saved.path = JoinPath(directory_, fileName);
  return saved;
}

bool ArticleStore::AppendToManifest(const std::string& url, const std::string& fileName, std::string& error) {
  std::string line = "{\"url\":";
  AppendJsonString(line, url);
  line += ",\"file\":";
  AppendJsonString(line, fileName);
  line += "}\n";
  std::lock_guard lock(mutex_);
  {
    const FileLock fileLock(manifestFile_.get());
    // A torn last line (a killed run, a full disk) is left as it is, but ended first, so that
    // this line is read back whole; the torn one then fails to parse and is skipped.
    if (!EndsWithLineFeed(manifestFile_.get())) line.insert(line.begin(), '\n');
    if (!WriteAll(manifestFile_.get(), line)) {
      error = "cannot add to the manifest in " + directory_ + ": " + Reason();
      return false;
    }
  }
  manifest_[url] = fileName;
  return true;
}
