/*
 * Checks that ArticleStore, which records which address was saved to which file in an output
 * folder, writes only inside that folder and only to names it made. Open inspects the manifest at
 * kManifestName and refuses a link, a FIFO, a folder or an oversized file, with a message naming
 * it. AlreadySaved maps an address to its file, or gives an empty string when there is none. Save
 * writes an article and appends one JSON line to the manifest, and ReadManifestLines reads that
 * file back to count entries and lines that do not parse. The last test runs the built command to
 * see that these refusals end it before any request.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "cli/article_store.h"

namespace {

// Reads the whole file into a string. A file that cannot be opened gives an empty string, and the
// tests compare the result against exact contents.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// The temporary stream is flushed and closed at the end of this statement, so the file is whole
// before the caller's next step; an existing file is truncated first.
void WriteFile(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// Builds a manifest line exactly as the store appends one, with no escaping, so callers pass only
// plain addresses and names. The torn-line case searches the manifest for this very text.
std::string Line(const std::string& url, const std::string& file) {
  return "{\"url\":\"" + url + "\",\"file\":\"" + file + "\"}\n";
}

// The manifest's lines read back: address -> file, and how many lines do not parse.
struct ManifestLines {
  // Keyed by address: a later line for the same address replaces the earlier file.
  std::map<std::string, std::string> files;
  // Lines that are not a JSON object, such as a line cut off inside a key.
  int broken = 0;
};

// Parses each line on its own: a line that does not parse yields an empty object and counts as
// broken, so a torn last line without its newline counts once. A missing manifest reads as empty
// and gives no lines.
ManifestLines ReadManifestLines(const std::string& folder) {
  ManifestLines lines;
  std::istringstream manifest(ReadFile(folder + "/" + kManifestName));
  for (std::string line; std::getline(manifest, line);) {
    const QJsonObject entry = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    if (entry.isEmpty()) {
      ++lines.broken;
    } else {
      lines.files[entry["url"].toString().toStdString()] = entry["file"].toString().toStdString();
    }
  }
  return lines;
}

// Fails the test with Open's error text when Open returns null; the pointer is returned either
// way.
std::unique_ptr<ArticleStore> OpenStore(const std::string& folder, SaveMode mode) {
  std::string error;
  std::unique_ptr<ArticleStore> store = ArticleStore::Open(folder, mode, error);
  EXPECT_NE(store, nullptr) << error;
  return store;
}

// Each case builds something at the manifest's place in a fresh subfolder, then opens that folder
// with kOverwrite. A case with a non-empty openErrorHas expects Open to fail, with that text and
// the manifest path in its message, and the outside file unchanged. The other cases must open and
// then run their check.
TEST(ArticleStore, TheFolderIsTheUsersAndOnlyTheFolder) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // Lives in the root beside the case folders, so "../outside.txt" seen from root/case5 names this
  // very file.
  const std::string outside = root.path().toStdString() + "/outside.txt";
  WriteFile(outside, "the user's own file\n");

  struct Case {
    const char* name;
    std::function<void(const std::string& folder, const std::string& manifest)> prepare;
    const char* openErrorHas;  // empty: the folder opens
    // Null for the cases that must fail at Open; the loop calls it only when it is set.
    std::function<void(const std::string& folder)> check;
  };
  const Case cases[] = {
      // Lines appended through the link would land outside the folder.
      {"symbolic link", [&outside](const std::string&, const std::string& manifest) {
         ASSERT_EQ(symlink(outside.c_str(), manifest.c_str()), 0);
       }, "a symbolic link, not a file", nullptr},
      // Opening or reading a FIFO with no writer would block before any request.
      {"FIFO", [](const std::string&, const std::string& manifest) { ASSERT_EQ(mkfifo(manifest.c_str(), 0600), 0); },
       "a FIFO, not a regular file", nullptr},
      // Read until memory runs out.
      {"/dev/zero link", [](const std::string&, const std::string& manifest) {
         ASSERT_EQ(symlink("/dev/zero", manifest.c_str()), 0);
       }, "a symbolic link, not a file", nullptr},
      {"folder named like the manifest", [](const std::string&, const std::string& manifest) {
         ASSERT_EQ(mkdir(manifest.c_str(), 0700), 0);
       }, "a folder, not a file", nullptr},
      {"manifest over the size bound", [](const std::string&, const std::string& manifest) {
         // Truncating an empty file to one byte over kLargestManifestBytes makes it that large
         // without writing its bytes.
         WriteFile(manifest, "");
         ASSERT_EQ(truncate(manifest.c_str(), static_cast<off_t>(kLargestManifestBytes) + 1), 0);
       }, "larger than 64 MiB", nullptr},
      // Lines naming the manifest, a temporary, a file outside or a file that is not an article:
      // --overwrite must not rename an article over any of them.
      {"crafted lines", [](const std::string& folder, const std::string&) {
         WriteFile(folder + "/notes.doc", "not an article\n");
         WriteFile(folder + "/kept.txt", "an article\n");
         // Every line but the last names a file that --overwrite must not reuse: the manifest
         // itself, a name shaped like a temporary, a path up and out of the folder, a path into a
         // subfolder, a file that is not an article, and a name of kLongestManifestLine x's, which
         // makes its line longer than that bound. The last line names a real article.
         WriteFile(folder + "/" + kManifestName,
                   Line("http://a.test/manifest", kManifestName) +
                   Line("http://a.test/temporary", ".quireon-fetch-1-1.part") +
                   Line("http://a.test/parent", "../outside.txt") + Line("http://a.test/sub", "sub/x.txt") +
                   Line("http://a.test/notes", "notes.doc") +
                   "{\"url\":\"http://a.test/long\",\"file\":\"" + std::string(kLongestManifestLine, 'x') + ".txt\"}\n" +
                   Line("http://a.test/kept", "kept.txt"));
       }, "", [&outside](const std::string& folder) {
         // Kept so the end of the check can show that saving only appended to the manifest.
         const std::string manifestBefore = ReadFile(folder + "/" + kManifestName);
         {
           // Closed at the end of this block, before the kOverwrite store opens on the same
           // folder.
           const std::unique_ptr<ArticleStore> skipping = OpenStore(folder, SaveMode::kSkipExisting);
           // The line after an over-long one is still read.
           EXPECT_EQ(skipping->AlreadySaved("http://a.test/kept"), folder + "/kept.txt");
           EXPECT_EQ(skipping->AlreadySaved("http://a.test/notes"), "");
         }
         const std::unique_ptr<ArticleStore> store = OpenStore(folder, SaveMode::kOverwrite);
         // For each refused entry, Save must take a fresh name from the title "article" rather
         // than write to the listed file, and must report no error.
         for (const char* url : {"http://a.test/manifest", "http://a.test/temporary", "http://a.test/parent",
                                 "http://a.test/sub", "http://a.test/notes", "http://a.test/long"}) {
           SCOPED_TRACE(url);
           const ArticleStore::Saved saved = store->Save(url, "article", ".txt", "new text\n");
           EXPECT_EQ(saved.error, "");
           EXPECT_TRUE(saved.path.starts_with(folder + "/article")) << saved.path;
         }
         // A valid entry is reused whatever the new title, so "other" does not become the file
         // name.
         EXPECT_EQ(store->Save("http://a.test/kept", "other", ".txt", "replaced\n").path, folder + "/kept.txt");
         EXPECT_EQ(ReadFile(folder + "/kept.txt"), "replaced\n");
         // Neither the listed non-article nor the file outside the folder was written.
         EXPECT_EQ(ReadFile(folder + "/notes.doc"), "not an article\n");
         EXPECT_EQ(ReadFile(outside), "the user's own file\n");
         const std::string manifestAfter = ReadFile(folder + "/" + kManifestName);
         EXPECT_TRUE(manifestAfter.starts_with(manifestBefore));  // only appended to
         EXPECT_EQ(ReadManifestLines(folder).broken, 0);
       }},
      // Two commands saving into one folder at once: every line whole.
      {"two writers", [](const std::string&, const std::string&) {}, "", [](const std::string& folder) {
         // Two threads act as two commands, each with its own store on the same folder; 150 saves
         // each must give 300 distinct, whole lines.
         constexpr int kEach = 150;
         auto writer = [&folder](const std::string& who) {
           const std::unique_ptr<ArticleStore> store = OpenStore(folder, SaveMode::kSkipExisting);
           // Each address is over 3000 bytes, so every appended line is long, and two appends
           // mixing their bytes would show up as broken lines.
           const std::string url = "http://a.test/" + who + "/" + std::string(3000, 'u') + "/";
           for (int i = 0; i < kEach; ++i) EXPECT_NE(store->Save(url + std::to_string(i), who, ".txt", "x").path, "");
         };
         std::thread first(writer, "first");
         std::thread second(writer, "second");
         first.join();
         second.join();
         const ManifestLines lines = ReadManifestLines(folder);
         EXPECT_EQ(lines.broken, 0);
         EXPECT_EQ(lines.files.size(), 2u * kEach);
       }},
      // A killed run left half a line: it stays, and the next line starts on a line of its own.
      {"torn last line", [](const std::string& folder, const std::string& manifest) {
         WriteFile(folder + "/first.txt", "1\n");
         // The last line stops inside a key with no newline, as a run killed in the middle of an
         // append leaves it.
         WriteFile(manifest, Line("http://a.test/first", "first.txt") + "{\"url\":\"http://a.test/torn\",\"fi");
       }, "", [](const std::string& folder) {
         {
           const std::unique_ptr<ArticleStore> store = OpenStore(folder, SaveMode::kSkipExisting);
           EXPECT_EQ(store->AlreadySaved("http://a.test/first"), folder + "/first.txt");
           EXPECT_NE(store->Save("http://a.test/next", "next", ".txt", "2\n").path, "");
         }
         const std::string manifest = ReadFile(folder + "/" + kManifestName);
         // The torn bytes stay, followed by a newline the store added before its own line, so the
         // new line parses on its own.
         EXPECT_NE(manifest.find("\"fi\n" + Line("http://a.test/next", "next.txt")), std::string::npos) << manifest;
         const std::unique_ptr<ArticleStore> reopened = OpenStore(folder, SaveMode::kSkipExisting);
         EXPECT_EQ(reopened->AlreadySaved("http://a.test/next"), folder + "/next.txt");
         // The torn entry does not count as saved.
         EXPECT_EQ(reopened->AlreadySaved("http://a.test/torn"), "");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Names the subfolder by the case's index in the array, from case0 to case7.
    const std::string folder = root.path().toStdString() + "/case" + std::to_string(&c - cases);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string manifest = folder + "/" + kManifestName;
    c.prepare(folder, manifest);
    std::string error;
    const std::unique_ptr<ArticleStore> store = ArticleStore::Open(folder, SaveMode::kOverwrite, error);
    // An empty openErrorHas means the open must succeed.
    if (*c.openErrorHas != '\0') {
      EXPECT_EQ(store, nullptr);
      EXPECT_NE(error.find(c.openErrorHas), std::string::npos) << error;
      // The message names the manifest's full path, not only the cause.
      EXPECT_NE(error.find(manifest), std::string::npos) << error;
      EXPECT_EQ(ReadFile(outside), "the user's own file\n");
      continue;
    }
    ASSERT_NE(store, nullptr) << error;
    if (c.check) c.check(folder);
  }
}

TEST(ArticleStore, SavedFilesNeverGoThroughPlantedNames) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const std::string folder = root.path().toStdString();
  // Sits one level above the store's folder and is named with the process id, so runs at the same
  // time do not share it; it is removed at the end.
  const std::string outside = folder + "/../" + std::to_string(getpid()) + "-store-outside.txt";
  WriteFile(outside, "outside\n");
  // The name an article would take is a link out of the folder: the next free name is used.
  ASSERT_EQ(symlink(outside.c_str(), (folder + "/title.txt").c_str()), 0);
  const std::unique_ptr<ArticleStore> store = OpenStore(folder, SaveMode::kOverwrite);
  // title.txt is taken by the link, so Save uses the next free name, with " (2)", and leaves the
  // link alone.
  EXPECT_EQ(store->Save("http://a.test/1", "title", ".txt", "article\n").path, folder + "/title (2).txt");
  // Its manifest entry later turned into a link: --overwrite saves under a new name.
  ASSERT_EQ(unlink((folder + "/title (2).txt").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (folder + "/title (2).txt").c_str()), 0);
  // Overwrite does not follow the entry through the link; it takes the next free name, " (3)".
  EXPECT_EQ(store->Save("http://a.test/1", "title", ".txt", "again\n").path, folder + "/title (3).txt");
  EXPECT_EQ(ReadFile(outside), "outside\n");
  unlink(outside.c_str());
}

// The command's side: a manifest it cannot use ends the run before any request, and quickly
// (a FIFO or /dev/zero would otherwise hang it or exhaust memory).
TEST(ArticleStore, UnusableManifestStopsTheCommandBeforeAnyRequest) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const std::string folder = root.path().toStdString();
  // One subfolder for each kind of unusable manifest: a FIFO with no writer, and a link to
  // /dev/zero.
  for (const char* kind : {"fifo", "zero"}) {
    SCOPED_TRACE(kind);
    const std::string sub = folder + "/" + kind;
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    const std::string manifest = sub + "/" + kManifestName;
    ASSERT_EQ(std::string(kind) == "fifo" ? mkfifo(manifest.c_str(), 0600) : symlink("/dev/zero", manifest.c_str()), 0);
    QProcess process;
    // Port 9 on loopback: a request, had one been made, would fail with another message.
    process.start(QUIREON_FETCH_BINARY, {"-q", "-o", QString::fromStdString(sub), "http://127.0.0.1:9/a/1.html"});
    // A hang on either manifest fails here after 10 seconds instead of blocking the suite.
    ASSERT_TRUE(process.waitForFinished(10000));
    // The same exit code the command test expects when -o names a path below a file.
    EXPECT_EQ(process.exitCode(), 7);
    const std::string errors = process.readAllStandardError().toStdString();
    EXPECT_NE(errors.find("cannot use the manifest " + manifest + ": "), std::string::npos) << errors;
    // The address never appears in the errors, so no request was attempted.
    EXPECT_EQ(errors.find("127.0.0.1:9"), std::string::npos) << errors;
  }
}

}  // namespace
