/*
 * Checks which paths ReadCookieFile accepts and CanWriteCookieJar allows, and how CookieJar merges
 * lines. Reading takes regular files, directly or through a link. It refuses a FIFO, a device, a
 * folder, a file past kLargestCookieFileBytes and a missing file, naming the path each time. The
 * jar keeps one entry per domain, path and name, in the order each was first set.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <string>

#include "cli/cookie_file.h"

namespace {

TEST(CookieFiles, OnlyRegularFilesWithinTheLimitAreRead) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string base = folder.path().toStdString() + "/";
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* errorHas;  // empty: read
  };
  // The link case points at the file the regular case made, so the regular case must come first.
  // The missing case makes nothing, so its error carries the system's missing-file text.
  const Case cases[] = {
      {"regular", [](const std::string& path) { std::ofstream(path) << "a.test\tFALSE\t/\tFALSE\t0\tsid\t1\n"; }, ""},
      {"link to regular",
       [&base](const std::string& path) { ASSERT_EQ(symlink((base + "regular").c_str(), path.c_str()), 0); }, ""},
      // A FIFO with no writer would block the run before any request.
      {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "a FIFO, not a regular file"},
      // /dev/zero would be read until memory runs out.
      {"zero", [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); },
       "a device, not a regular file"},
      {"folder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, "a folder, not a file"},
      {"large",
       [](const std::string& path) {
         std::ofstream(path) << "";
         // One byte past the limit, made sparse by truncate so that nothing is written.
         ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kLargestCookieFileBytes) + 1), 0);
       },
       "is too large for a cookie file"},
      {"missing", [](const std::string&) {}, "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = base + c.name;
    c.make(path);
    std::vector<CookieFileEntry> entries;
    std::string error;
    const bool read = ReadCookieFile(path, entries, error);
    if (*c.errorHas == '\0') {
      EXPECT_TRUE(read) << error;
      EXPECT_EQ(entries.size(), 1u);
    } else {
      EXPECT_FALSE(read);
      EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
      EXPECT_NE(error.find(path), std::string::npos) << error;
    }
  }

  // The jar is written at the end of the batch: whatever cannot take it is refused up front.
  std::string error;
  EXPECT_TRUE(CanWriteCookieJar(base + "regular", error));
  // A path that does not exist yet is allowed, since the jar can be created there.
  EXPECT_TRUE(CanWriteCookieJar(base + "new", error));
  EXPECT_FALSE(CanWriteCookieJar(base + "fifo", error));
  EXPECT_NE(error.find("a FIFO, not a regular file"), std::string::npos) << error;
  EXPECT_FALSE(CanWriteCookieJar(base + "folder", error));
  EXPECT_FALSE(CanWriteCookieJar("/dev/null", error));
}

// A cookie line that is host-only and not secure, with expiry 0.
std::string Line(const std::string& domain, const std::string& path, const std::string& name, const std::string& value) {
  return domain + "\tFALSE\t" + path + "\tFALSE\t0\t" + name + "\t" + value;
}

TEST(CookieJar, ReplacesInPlaceByDomainPathAndName) {
  CookieJar jar;
  MergeCookieLines(jar, {Line("a.test", "/", "sid", "1"), Line("a.test", "/x", "sid", "2"), "not a cookie line"});
  // SID differs from sid only by case and becomes its own entry.
  MergeCookieLines(jar, {Line("b.test", "/", "sid", "3"), Line("a.test", "/", "SID", "4")});
  MergeCookieLines(jar, {Line("a.test", "/x", "sid", "5"), Line("a.test", "/", "sid", "6")});
  std::string seen;
  for (const CookieFileEntry& entry : jar.Entries()) seen += entry.domain + entry.path + entry.name + "=" + entry.value + " ";
  // First-set order kept; a later value replaces the entry where it stands.
  EXPECT_EQ(seen, "a.test/sid=6 a.test/xsid=5 b.test/sid=3 a.test/SID=4 ");

  // A batch's worth of distinct cookies, one response at a time, all kept.
  CookieJar large;
  // Twenty thousand separate merges of distinct names must all be kept.
  for (int i = 0; i < 20000; ++i) MergeCookieLines(large, {Line("a.test", "/", "c" + std::to_string(i), "v")});
  EXPECT_EQ(large.Entries().size(), 20000u);
}

}  // namespace
