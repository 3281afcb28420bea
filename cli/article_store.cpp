#include "cli/article_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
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
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0) {
    error = "cannot use the folder " + directory + ": " + Reason();
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    error = directory + " is not a folder";
    return false;
  }
  return true;
}

// Removes temporaries left by processes that no longer run.
void RemoveStaleTemporaries(const std::string& directory) {
  DIR* folder = opendir(directory.c_str());
  if (folder == nullptr) return;
  const std::string prefix = kTemporaryPrefix;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (!name.starts_with(prefix) || !name.ends_with(kTemporarySuffix)) continue;
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) unlink(JoinPath(directory, name).c_str());
  }
  closedir(folder);
}

struct Temporary {
  std::string path;
  int descriptor = -1;
  int slot = -1;
};

Temporary CreateTemporary(const std::string& directory, std::string& error) {
  Temporary temporary;
  temporary.path = JoinPath(directory, kTemporaryPrefix + std::to_string(getpid()) + "-" +
                                           std::to_string(temporaryCounter.fetch_add(1)) + kTemporarySuffix);
  temporary.slot = RegisterTemporary(temporary.path);
  temporary.descriptor = open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (temporary.descriptor < 0) {
    error = "cannot write in the folder " + directory + ": " + Reason();
    ReleaseTemporary(temporary.slot);
  }
  return temporary;
}

void DropTemporary(Temporary& temporary) {
  if (temporary.descriptor >= 0) close(temporary.descriptor);
  unlink(temporary.path.c_str());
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

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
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
  RemoveStaleTemporaries(directory);
  Temporary probe = CreateTemporary(directory, error);
  if (probe.descriptor < 0) return nullptr;
  DropTemporary(probe);

  std::unique_ptr<ArticleStore> store(new ArticleStore());
  store->directory_ = directory;
  store->mode_ = mode;
  const std::string manifestPath = JoinPath(directory, kManifestName);
  store->manifestFile_ = open(manifestPath.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (store->manifestFile_ < 0) {
    error = "cannot open " + manifestPath + ": " + Reason();
    return nullptr;
  }
  std::string content;
  char block[64 * 1024];
  ssize_t got = 0;
  while ((got = read(store->manifestFile_, block, sizeof block)) > 0) content.append(block, static_cast<size_t>(got));
  // Only whole lines: a line cut by an interrupted write has no line feed yet.
  size_t start = 0;
  for (size_t end = content.find('\n'); end != std::string::npos; start = end + 1, end = content.find('\n', start)) {
    const QJsonObject entry =
        QJsonDocument::fromJson(QByteArray(content.data() + start, static_cast<qsizetype>(end - start))).object();
    const std::string url = entry["url"].toString().toStdString();
    const std::string file = entry["file"].toString().toStdString();
    if (!url.empty() && !file.empty() && file.find('/') == std::string::npos) store->manifest_[url] = file;
  }
  return store;
}

ArticleStore::~ArticleStore() {
  if (manifestFile_ >= 0) close(manifestFile_);
}

std::string ArticleStore::AlreadySaved(const std::string& url) const {
  if (mode_ == SaveMode::kOverwrite) return {};
  std::lock_guard lock(mutex_);
  const auto found = manifest_.find(url);
  if (found == manifest_.end()) return {};
  const std::string path = JoinPath(directory_, found->second);
  return Exists(path) ? path : std::string();
}

ArticleStore::Saved ArticleStore::Save(const std::string& url, const std::string& name, const std::string& extension,
                                       const std::string& content) {
  Saved saved;
  Temporary temporary = CreateTemporary(directory_, saved.error);
  if (temporary.descriptor < 0) return saved;
  if (!WriteAll(temporary.descriptor, content) || close(temporary.descriptor) != 0) {
    temporary.descriptor = -1;
    saved.error = "cannot write " + temporary.path + ": " + Reason();
    DropTemporary(temporary);
    return saved;
  }
  temporary.descriptor = -1;

  std::string replaced;
  if (mode_ == SaveMode::kOverwrite) {
    std::lock_guard lock(mutex_);
    const auto found = manifest_.find(url);
    if (found != manifest_.end()) replaced = found->second;
  }
  std::string fileName;
  if (!replaced.empty()) {
    if (rename(temporary.path.c_str(), JoinPath(directory_, replaced).c_str()) == 0) fileName = replaced;
  } else {
    for (int number = 1; number <= kLargestNumber && fileName.empty(); ++number) {
      const std::string candidate = number == 1 ? name + extension : name + " (" + std::to_string(number) + ")" + extension;
      // Never replaces: a name taken meanwhile, even by another thread, moves on to the next.
      if (renameat2(AT_FDCWD, temporary.path.c_str(), AT_FDCWD, JoinPath(directory_, candidate).c_str(),
                    RENAME_NOREPLACE) == 0) {
        fileName = candidate;
      } else if (errno != EEXIST) {
        break;
      }
    }
  }
  if (fileName.empty()) {
    saved.error = "cannot save " + name + extension + " in " + directory_ + ": " + Reason();
    DropTemporary(temporary);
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
  if (!WriteAll(manifestFile_, line)) {
    error = "cannot add to the manifest in " + directory_ + ": " + Reason();
    return false;
  }
  manifest_[url] = fileName;
  return true;
}
