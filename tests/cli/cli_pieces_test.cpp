// The pieces of quireon-fetch that need no server: JSON strings, terminal text, address lines,
// cookie files, Retry-After, file name templates and the batch scheduler.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "cli/address_input.h"
#include "cli/article_file.h"
#include "cli/batch_runner.h"
#include "cli/cookie_file.h"
#include "cli/json_writer.h"
#include "cli/terminal_text.h"

namespace {

TEST(JsonString, EscapesControlsAndReplacesBytesThatAreNotUtf8) {
  struct Case { std::string in; std::string want; };
  const Case cases[] = {
      {"plain 中文 😀", "\"plain 中文 😀\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {std::string("\n\r\t\x01\x1f\x7f", 6), "\"\\n\\r\\t\\u0001\\u001f\x7f\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      {"\xe2\x80\xa8\xe2\x80\xa9", "\"\\u2028\\u2029\""},
      {"\xff", "\"\xef\xbf\xbd\""},
      {"\xe4\xb8", "\"\xef\xbf\xbd\xef\xbf\xbd\""},        // cut short
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},  // a surrogate
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},        // overlong
      // Each kind inside a run of characters: the run resumes after it.
      {"中\xe2\x80\xa8文\xff字\"末", "\"中\\u2028文\xef\xbf\xbd字\\\"末\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string out;
    // Appends to out, so starting from empty makes out the whole quoted result.
    AppendJsonString(out, c.in);
    EXPECT_EQ(out, c.want);
  }
}

TEST(TerminalText, ControlCharactersBecomeVisible) {
  struct Case { std::string in; bool keepLineBreaks; std::string want; };
  const Case cases[] = {
      {"a\x1b]0;t\x07z", true, "a^[]0;t^Gz"},
      {"tab\tline\nend\r", true, "tab\tline\nend^M"},
      {"tab\tline\n", false, "tab^Iline^J"},
      {"\x7f\xc2\x9b\xc2\xa0中", true, "^?\xef\xbf\xbd\xc2\xa0中"},
      {std::string("\0\xff", 2), true, "^@\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(VisibleOnTerminal(c.in, c.keepLineBreaks), c.want);
  }
}

// Feeds the input through a real pipe from a second thread, because a pipe holds far less than the
// 3 MiB input, and a write from this thread would block before the reader started. Closing the
// write end marks the end of input.
std::vector<AddressLine> ReadThroughPipe(const std::string& input, std::string& error) {
  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  std::thread writer([&input, &pipeEnds] {
    size_t written = 0;
    while (written < input.size()) {
      const ssize_t got = write(pipeEnds[1], input.data() + written, input.size() - written);
      if (got <= 0) break;
      written += static_cast<size_t>(got);
    }
    close(pipeEnds[1]);
  });
  std::vector<AddressLine> lines;
  EXPECT_TRUE(ReadAddressLines(pipeEnds[0], lines, error));
  writer.join();
  close(pipeEnds[0]);
  return lines;
}

TEST(AddressLines, CommentsBlanksAndBadLines) {
  const std::string huge(3 * 1024 * 1024, 'x');  // read in pieces, never held whole
  // Five lines survive: the padded address trimmed of spaces and CR, the line with a NUL (the
  // length 19 keeps it), the huge line, the line with a 0xff byte, and the last address without a
  // newline. Comments, even indented ones, and blank lines are dropped.
  const std::string input = std::string("# list\n\n  http://a.test/1  \r\n\t#http://skipped\n") +
                            std::string("http://a.test/\0nul\n", 19) + huge + "\nhttp://a.test/\xff\nhttp://a.test/last";
  std::string error;
  const std::vector<AddressLine> lines = ReadThroughPipe(input, error);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].address, "http://a.test/1");
  EXPECT_EQ(lines[0].error, "");
  EXPECT_EQ(lines[1].error, "the line holds a NUL byte");
  EXPECT_EQ(lines[2].error, "the line is longer than 64 KiB");
  // The over-long line keeps only a short piece of itself as its address.
  EXPECT_LT(lines[2].address.size(), 300u);
  EXPECT_EQ(lines[3].error, "the line is not UTF-8");
  EXPECT_EQ(lines[4].address, "http://a.test/last");
  EXPECT_EQ(lines[4].error, "");

  // Exactly 64 KiB is accepted and one byte more is refused.
  EXPECT_EQ(CheckAddressArgument(std::string(64 * 1024, 'y')).error, "");
  EXPECT_EQ(CheckAddressArgument(std::string(64 * 1024 + 1, 'y')).error, "the line is longer than 64 KiB");
  EXPECT_NE(CheckAddressArgument("http://a.test/\nX").error, "");
}

// Each line is given as soon as it is whole, while the writer keeps the pipe open, so that an
// endless list starts a batch at once.
TEST(AddressLines, AreGivenAsTheyArrive) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const auto send = [&](std::string_view text) {
    EXPECT_EQ(write(pipeEnds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  AddressLineReader reader(pipeEnds[0]);
  AddressLine line;
  // Two whole addresses, a comment, a blank line and half of a third: Next gives the first two
  // without waiting for more input.
  send("http://a.test/1\n# note\n\nhttp://a.test/2\nhttp://a.");
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line.address, "http://a.test/1");
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line.address, "http://a.test/2");
  send("test/3");
  close(pipeEnds[1]);
  // The rest of the third address arrives and the writer closes, and an unterminated last line is
  // still given.
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line.address, "http://a.test/3");
  // After the end, Next keeps returning false, and reaching the end is not an error.
  EXPECT_FALSE(reader.Next(line));
  EXPECT_FALSE(reader.Next(line));
  EXPECT_EQ(reader.error(), "");
  close(pipeEnds[0]);
}

TEST(CookieFile, ParsesMatchesAndWritesNetscapeFiles) {
  const std::string file =
      "# Netscape HTTP Cookie File\n"
      ".example.test\tTRUE\t/\tFALSE\t0\twide\t1\n"
      "example.test\tFALSE\t/docs\tFALSE\t0\tdocs\t2\n"
      "#HttpOnly_example.test\tFALSE\t/\tTRUE\t0\tsecure\t3\r\n"
      "example.test\tFALSE\t/\tFALSE\t100\texpired\t4\n"
      "broken line\n";
  // Four entries: the comment and the broken line are dropped, while the #HttpOnly_ line is a
  // cookie with httpOnly set, and its trailing CR does not stop it.
  const std::vector<CookieFileEntry> entries = ParseCookieFile(file);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_TRUE(entries[2].httpOnly);
  struct Case { const char* url; const char* want; };
  const Case cases[] = {
      {"http://example.test/docs/a", "wide=1; docs=2"},
      {"http://example.test/docsx", "wide=1"},
      {"https://example.test/", "wide=1; secure=3"},
      {"http://www.example.test/docs", "wide=1"},
      {"http://other.test/", ""},
      {"not an address", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(CookiesForUrl(entries, c.url, 1000), c.want);
  }
  // Formatting the entries and parsing them again keeps every one.
  EXPECT_EQ(ParseCookieFile(FormatCookieFile(entries)).size(), entries.size());

  CookieJar jar;
  // The same domain, path and name twice in one merge leave one entry, holding the later value.
  MergeCookieLines(jar, {"a.test\tFALSE\t/\tFALSE\t0\tsid\told", "a.test\tFALSE\t/\tFALSE\t0\tsid\tnew"});
  ASSERT_EQ(jar.Entries().size(), 1u);
  EXPECT_EQ(jar.Entries()[0].value, "new");
}

TEST(RetryAfter, SecondsAndDates) {
  // A date ten seconds after now gives 10, and a date before now gives 0, not a negative wait.
  // Empty or non-numeric text gives -1, and a number too long for any integer type still gives at
  // least 600.
  const long long now = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  EXPECT_EQ(RetryAfterSeconds("1", now), 1);
  EXPECT_EQ(RetryAfterSeconds("120", now), 120);
  EXPECT_EQ(RetryAfterSeconds("Sun, 06 Nov 1994 08:49:47 GMT", now), 10);
  EXPECT_EQ(RetryAfterSeconds("Sun, 06 Nov 1994 08:00:00 GMT", now), 0);
  EXPECT_EQ(RetryAfterSeconds("", now), -1);
  EXPECT_EQ(RetryAfterSeconds("soon", now), -1);
  EXPECT_GE(RetryAfterSeconds("99999999999999999999", now), 600);
}

TEST(NameTemplate, FieldsAreReplacedOnceAndMadeSafe) {
  // Title, host, id and n take the four values in order. The title's slash becomes an underscore
  // and its literal {id} stays, since replaced text is not expanded again. "../" collapses to one
  // underscore, and an unknown field stays as written.
  const NameFields fields{"a/b {id}", "h.test", "123", 7};
  EXPECT_EQ(ExpandNameTemplate("{title}", fields), "a_b {id}");
  EXPECT_EQ(ExpandNameTemplate("{n}-{host}-{id}", fields), "7-h.test-123");
  EXPECT_EQ(ExpandNameTemplate("../{id}", fields), "_123");
  EXPECT_EQ(ExpandNameTemplate("{unknown}", fields), "{unknown}");
}

// Forty jobs alternate between the hosts even and odd. Each attempt counts how many jobs of its
// host run at once. Delivery must still follow job order, neither host may exceed perHost 2, and
// job 5's one requested retry makes 41 attempts in all.
TEST(RunBatch, DeliversInInputOrderWithinTheLimits) {
  constexpr size_t kJobs = 40;
  std::mutex mutex;
  std::vector<int> inFlight(2, 0), most(2, 0);
  std::vector<size_t> delivered;
  std::atomic<int> attempts{0};
  BatchJobs jobs;
  jobs.next = [](size_t job) { return job < kJobs; };
  jobs.hostOf = [](size_t job) { return job % 2 == 0 ? std::string("even") : std::string("odd"); };
  jobs.attempt = [&](size_t job, int attempt, bool mayRetry) {
    ++attempts;
    {
      std::lock_guard lock(mutex);
      const int count = ++inFlight[job % 2];
      most[job % 2] = std::max(most[job % 2], count);
    }
    // Sleeps (40 - job) % 7 milliseconds, so job 0 sleeps 5 and job 5 sleeps 0, and jobs finish in
    // a different order from the input.
    std::this_thread::sleep_for(std::chrono::milliseconds((kJobs - job) % 7));
    {
      std::lock_guard lock(mutex);
      --inFlight[job % 2];
    }
    // Job 5 fails once and asks to be retried at once.
    return AttemptResult{job == 5 && attempt == 0 && mayRetry, 0};
  };
  jobs.deliver = [&](size_t job) { delivered.push_back(job); };
  std::vector<std::pair<size_t, int>> retries;
  jobs.retrying = [&](size_t job, int retry, double waitSeconds) {
    std::lock_guard lock(mutex);
    retries.emplace_back(job, retry);
    EXPECT_EQ(waitSeconds, 0);  // what the attempt asked for
  };
  BatchLimits limits;
  limits.parallel = 6;
  limits.perHost = 2;
  limits.retries = 1;
  RunBatch(jobs, limits);
  ASSERT_EQ(delivered.size(), kJobs);
  for (size_t i = 0; i < kJobs; ++i) EXPECT_EQ(delivered[i], i);
  EXPECT_LE(most[0], 2);
  EXPECT_LE(most[1], 2);
  EXPECT_EQ(attempts.load(), static_cast<int>(kJobs) + 1);
  EXPECT_EQ(retries, (std::vector<std::pair<size_t, int>>{{5, 1}}));
}

// A long input is read in step with the batch: never more than the window of jobs (twice
// -P, at least 4) beyond the last one delivered, so memory does not grow with the input.
TEST(RunBatch, ReadsTheInputInStepWithTheResults) {
  constexpr size_t kJobs = 500;
  for (const int parallel : {1, 3}) {
    SCOPED_TRACE(parallel);
    // With -P 1 the window is 4, and with -P 3 it is 6.
    const size_t window = std::max<size_t>(4, 2 * static_cast<size_t>(parallel));
    std::atomic<size_t> read{0};
    size_t delivered = 0;
    size_t mostAhead = 0;
    BatchJobs jobs;
    jobs.next = [&](size_t job) {
      // next must be called with 0, 1, 2 and so on, each index once.
      EXPECT_EQ(job, read.load());  // asked for in order, once each
      if (job == kJobs) return false;
      ++read;
      return true;
    };
    jobs.hostOf = [](size_t) { return std::string("one"); };
    jobs.attempt = [](size_t, int, bool) { return AttemptResult{}; };
    jobs.deliver = [&](size_t job) {
      EXPECT_EQ(job, delivered);
      ++delivered;
      // How far reading has run past delivery, measured at each delivery.
      mostAhead = std::max(mostAhead, read.load() - delivered);
    };
    BatchLimits limits;
    limits.parallel = parallel;
    RunBatch(jobs, limits);
    EXPECT_EQ(delivered, kJobs);
    EXPECT_LE(mostAhead, window);
  }
  // An empty input ends at once.
  BatchJobs none;
  // An input that ends at once: deliver must not be called.
  none.next = [](size_t) { return false; };
  none.hostOf = [](size_t) { return std::string(); };
  none.attempt = [](size_t, int, bool) { return AttemptResult{}; };
  none.deliver = [](size_t) { ADD_FAILURE(); };
  RunBatch(none, BatchLimits{});
}

TEST(RunBatch, DelaySpacesTheStartsOnOneHost) {
  using Clock = std::chrono::steady_clock;
  std::mutex mutex;
  std::vector<Clock::time_point> starts;
  BatchJobs jobs;
  jobs.next = [](size_t job) { return job < 4; };
  // Three jobs on one host and one on another. parallel and perHost are high enough that only the
  // delay keeps the three apart.
  jobs.hostOf = [](size_t job) { return job < 3 ? std::string("slow") : std::string("other"); };
  jobs.attempt = [&](size_t job, int, bool) {
    if (job < 3) {
      std::lock_guard lock(mutex);
      starts.push_back(Clock::now());
    }
    return AttemptResult{};
  };
  jobs.deliver = [](size_t) {};
  BatchLimits limits;
  limits.parallel = 4;
  limits.perHost = 4;
  limits.delaySeconds = 0.2;
  RunBatch(jobs, limits);
  ASSERT_EQ(starts.size(), 3u);
  // Attempts run on several threads, so the starts are sorted before the gaps are measured; 190 ms
  // leaves room for timer slack below the 0.2 s delay.
  std::sort(starts.begin(), starts.end());
  for (size_t i = 1; i < starts.size(); ++i) {
    EXPECT_GE(starts[i] - starts[i - 1], std::chrono::milliseconds(190));
  }
}

}  // namespace
