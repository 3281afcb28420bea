#pragma once
// The -o folder: article files plus a manifest (.quireon-fetch.manifest) listing, one JSON line
// each, the address and the file saved for it, so that a later run can skip what is already
// there. Each line is appended with a single write as its article is saved: an interrupted
// run loses at most a line being written, and a torn last line is ignored when read back.
//
// The folder is opened once and every name is resolved in it (openat, renameat): the manifest
// and the files are only used when they are regular files, never through a final symbolic link,
// so neither a link nor a FIFO or device planted under the manifest's name can make a run write
// outside the folder, block, or read without end. The manifest is read within a bound on its
// size and line length, and a line is only believed when it names an article file directly in
// the folder (never the manifest, a temporary or a hidden file), so --overwrite replaces only
// article files. Several commands may write one folder at once: each line is appended with one
// write under an exclusive lock, and a torn last line left by a killed run is ended before the
// next line, which so starts on a line of its own.
//
// Files are written under a temporary name in the folder and renamed into place, so no run
// leaves half an article under a real name. Temporaries of the running process are removed when
// it is stopped by SIGINT, SIGTERM or SIGHUP (InstallTemporaryFileCleanup); those left by a
// process that no longer exists (killed outright) are removed when the folder is next opened.
// Safe for several threads at once.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "cli/article_file.h"
#include "cli/fetch_options.h"
#include "cli/regular_file.h"

inline constexpr const char* kManifestName = ".quireon-fetch.manifest";
// Bounds on reading the manifest back: a line holds an address (at most 64 KiB, escaped) and a
// file name; the whole is some hundred bytes an article.
inline constexpr size_t kLargestManifestBytes = 64 * 1024 * 1024;
inline constexpr size_t kLongestManifestLine = 512 * 1024;

class ArticleStore {
 public:
  // Creates the folder when missing, checks that a file can be written in it and reads the
  // manifest, so that an unusable folder or manifest is one error before any request. Null, with
  // error set (naming the folder or the manifest and the reason), on failure: among them a
  // manifest that is a symbolic link, FIFO, device or folder, or larger than
  // kLargestManifestBytes. Lines longer than kLongestManifestLine are skipped.
  static std::unique_ptr<ArticleStore> Open(const std::string& directory, SaveMode mode, std::string& error);
  ~ArticleStore() = default;
  ArticleStore(const ArticleStore&) = delete;
  ArticleStore& operator=(const ArticleStore&) = delete;

  // The path of the file saved for url when the manifest lists it, the file is still there and
  // the mode skips such addresses; empty otherwise.
  std::string AlreadySaved(const std::string& url) const;

  struct Saved {
    std::string path;   // the file written; empty on failure
    std::string error;  // why nothing was written
  };
  // Writes content to "<name><extension>", or "<name> (2)<extension>"... when that is taken by
  // another file; with --overwrite the file the manifest lists for url is replaced instead, when
  // it is still a regular file with this extension. Then lists it in the manifest.
  Saved Save(const std::string& url, const std::string& name, const std::string& extension, const std::string& content);

 private:
  ArticleStore() = default;
  bool AppendToManifest(const std::string& url, const std::string& fileName, std::string& error);

  bool ReadManifest(std::string& error);

  std::string directory_;
  SaveMode mode_ = SaveMode::kSkipExisting;
  FileDescriptor folder_;        // every name below is resolved in it
  FileDescriptor manifestFile_;  // opened for appending
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::string> manifest_;  // address -> file name in the folder
};

// Installs the signal handlers that remove this process's temporary files before it ends.
void InstallTemporaryFileCleanup();
