#pragma once
// The -o folder: article files plus a manifest (.quireon-fetch.manifest) listing, one JSON line
// each, the address and the file saved for it, so that a later run can skip what is already
// there. Each line is appended with a single write as its article is saved: an interrupted
// run loses at most a line being written, and a torn last line is ignored when read back.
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

inline constexpr const char* kManifestName = ".quireon-fetch.manifest";

class ArticleStore {
 public:
  // Creates the folder when missing and checks that a file can be written in it, so that an
  // unusable folder is one error before any request. Null, with error set (naming the folder
  // and the system's reason), on failure.
  static std::unique_ptr<ArticleStore> Open(const std::string& directory, SaveMode mode, std::string& error);
  ~ArticleStore();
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
  // another file; with --overwrite the file the manifest lists for url is replaced instead.
  // Then lists it in the manifest.
  Saved Save(const std::string& url, const std::string& name, const std::string& extension, const std::string& content);

 private:
  ArticleStore() = default;
  bool AppendToManifest(const std::string& url, const std::string& fileName, std::string& error);

  std::string directory_;
  SaveMode mode_ = SaveMode::kSkipExisting;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::string> manifest_;  // address -> file name in the folder
  int manifestFile_ = -1;
};

// Installs the signal handlers that remove this process's temporary files before it ends.
void InstallTemporaryFileCleanup();
