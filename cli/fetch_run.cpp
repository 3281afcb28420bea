#include "cli/fetch_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSaveFile>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>

#include "base/code_page.h"
#include "cli/address_input.h"
#include "cli/article_store.h"
#include "cli/batch_runner.h"
#include "cli/cookie_file.h"
#include "cli/fetch_outcome.h"
#include "cli/progress_line.h"
#include "cli/record_format.h"
#include "cli/regular_file.h"
#include "cli/terminal_text.h"
#include "cli/url_parts.h"
#include "net/http_request.h"

namespace {

constexpr const char* kProgramName = "quireon-fetch";

struct Job {
  AddressLine line;
  std::string skippedAs;  // the file already saved for it
  // Set by the attempt that ends the job, read by deliver.
  std::string output;        // for standard output
  std::string message;       // for standard error, one line, empty when none
  FetchFailure failure = FetchFailure::kNone;
  std::vector<std::string> cookieJar;
  std::atomic<long long> received{0};
  std::atomic<long long> expected{-1};
  // Why the last attempt asked for another try: in full for -v, in brief for the progress line.
  std::string retryReason;
  std::string retryBrief;
};

void WriteOut(std::FILE* stream, std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

std::string ErrorLine(const std::string& text) {
  return std::string(kProgramName) + ": " + VisibleOnTerminal(text, /*keepLineBreaks=*/false) + "\n";
}

// The address sources in their order, read one address at a time as the batch asks for them.
class AddressSources {
 public:
  // Opens every -i file now, so that one that cannot be read is one error before any request.
  // False, with the message written, when one cannot.
  bool Open(const std::vector<AddressSource>& sources) {
    for (const AddressSource& source : sources) {
      Source opened{source.kind, source.value.toStdString(), {}, {}};
      if (source.kind == AddressSource::Kind::kFile) {
        opened.file = FileDescriptor(open(opened.value.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat status {};
        std::string reason;
        if (!opened.file.valid() || fstat(opened.file.get(), &status) != 0) {
          reason = std::strerror(errno);
        } else if (S_ISDIR(status.st_mode)) {
          reason = NotRegularReason(status.st_mode);  // reading it would fail, but only later
        }
        if (!reason.empty()) {
          WriteOut(stderr, ErrorLine("cannot read " + opened.value + ": " + reason));
          return false;
        }
      }
      sources_.push_back(std::move(opened));
    }
    return true;
  }

  // The next address; false at the end of the last source, or when one could not be read
  // (failed() then true, the message written).
  bool Next(AddressLine& line) {
    while (current_ < sources_.size()) {
      Source& source = sources_[current_];
      if (source.kind == AddressSource::Kind::kArgument) {
        line = CheckAddressArgument(source.value);
        ++current_;
        return true;
      }
      if (!source.reader) {
        source.reader = std::make_unique<AddressLineReader>(
            source.kind == AddressSource::Kind::kStandardInput ? STDIN_FILENO : source.file.get());
      }
      if (source.reader->Next(line)) return true;
      if (!source.reader->error().empty()) {
        const std::string name = source.kind == AddressSource::Kind::kStandardInput ? "standard input" : source.value;
        WriteOut(stderr, ErrorLine("cannot read " + name + ": " + source.reader->error()));
        failed_ = true;
        return false;
      }
      source.reader.reset();
      source.file.Reset();
      ++current_;
    }
    return false;
  }

  bool failed() const { return failed_; }

 private:
  struct Source {
    AddressSource::Kind kind;
    std::string value;  // the address, or the file name
    FileDescriptor file;
    std::unique_ptr<AddressLineReader> reader;
  };
  std::vector<Source> sources_;
  size_t current_ = 0;
  bool failed_ = false;
};

using Clock = std::chrono::steady_clock;

// The routine's codes for a request that got nowhere: nothing sent, or no response.
constexpr int kNotSentCode = 711;
constexpr int kNoResponseCode = 712;

// Which of the command's own time limits ended a transfer.
enum class TimeLimit { kNone, kConnect, kMaxTime };

// "1", "0.5", "2.25": seconds as the user wrote them.
std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

Clock::duration Seconds(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// A wait or a run's length, as the progress line and -v give it: "0.7 s", "4 s", "2:05".
std::string DurationText(double seconds) {
  char text[32];
  if (seconds < 9.95) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    std::string shown = text;
    if (shown.ends_with(".0 s")) shown.erase(shown.size() - 4, 2);
    return shown;
  }
  if (seconds < 59.5) {
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  } else {
    const long long whole = static_cast<long long>(seconds + 0.5);
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

// A few words on why an attempt is tried again, for the progress line.
std::string BriefReason(const PageFetch& page) {
  if (page.responded && page.httpStatus >= 400) return "HTTP " + std::to_string(page.httpStatus);
  if (page.responded) return "body cut";
  const std::string& cause = page.cause;
  if (cause.find("imed out") != std::string::npos) return "timed out";
  if (cause.find("refused") != std::string::npos) return "refused";
  if (cause.find("reset") != std::string::npos) return "reset";
  return page.failureCode == kNoResponseCode ? "no response" : "not connected";
}

class FetchRun {
 public:
  explicit FetchRun(const FetchOptions& options) : options_(options) {}

  int Run() {
    if (!sources_.Open(options_.sources)) return static_cast<int>(FetchFailure::kUsage);
    if (!options_.outputDirectory.isEmpty()) {
      std::string error;
      store_ = ArticleStore::Open(options_.outputDirectory.toStdString(), options_.saveMode, error);
      if (store_ == nullptr) {
        WriteOut(stderr, ErrorLine(error));
        return static_cast<int>(FetchFailure::kNotSaved);
      }
      InstallTemporaryFileCleanup();
    }
    stdoutIsTerminal_ = isatty(STDOUT_FILENO) == 1;
    stderrIsTerminal_ = isatty(STDERR_FILENO) == 1;
    progress_ = std::make_unique<ProgressLine>(!options_.quiet && stderrIsTerminal_);

    BatchJobs batch;
    batch.next = [this](size_t i) { return ReadJob(i); };
    batch.hostOf = [this](size_t i) { return HostKey(JobAt(i).line.address); };
    batch.attempt = [this](size_t i, int attempt, bool mayRetry) { return Attempt(i, attempt, mayRetry); };
    batch.retrying = [this](size_t i, int retry, double waitSeconds) { Retrying(i, retry, waitSeconds); };
    batch.deliver = [this](size_t i) { Deliver(i); };
    batch.tick = [this] { Tick(); };
    BatchLimits limits;
    limits.parallel = options_.parallel;
    limits.perHost = options_.perHost;
    limits.delaySeconds = options_.delaySeconds;
    limits.retries = options_.retries;
    RunBatch(batch, limits);
    progress_->Clear();
    if (sources_.failed()) exitCode_ = std::max(exitCode_, FetchFailure::kUsage);

    if (skipped_ > 0 && !options_.quiet) {
      WriteOut(stderr, ErrorLine("skipped " + std::to_string(skipped_) + " already saved in " +
                                 options_.outputDirectory.toStdString() + " (--overwrite fetches them again)"));
    }
    if (!options_.cookieJarFile.isEmpty() && !WriteCookieJar()) exitCode_ = std::max(exitCode_, FetchFailure::kNotSaved);
    if (read_ > 1 && ((!options_.quiet && stderrIsTerminal_) || options_.verbose)) WriteOut(stderr, ErrorLine(Summary()));
    return static_cast<int>(exitCode_);
  }

 private:
  // Reads job i (the batch asks for 0, 1, 2... in turn, from one thread at a time).
  bool ReadJob(size_t i) {
    auto job = std::make_unique<Job>();
    if (!sources_.Next(job->line)) {
      std::lock_guard lock(jobsMutex_);
      inputEnded_ = true;
      return false;
    }
    if (store_ != nullptr && job->line.error.empty()) job->skippedAs = store_->AlreadySaved(job->line.address);
    std::lock_guard lock(jobsMutex_);
    jobs_.push_back(std::move(job));
    read_ = i + 1;
    return true;
  }

  // A job read and not yet delivered; it stays where it is until then.
  Job& JobAt(size_t i) {
    std::lock_guard lock(jobsMutex_);
    return *jobs_[i - done_];
  }

  AttemptResult Attempt(size_t i, int attempt, bool mayRetry) {
    Job& job = JobAt(i);
    if (!job.line.error.empty()) {
      job.failure = FetchFailure::kBadAddress;
      job.message = job.line.error;
      PageFetch page;
      page.url = job.line.address;
      Finish(job, page, {{FetchFailure::kBadAddress, job.line.error}, ""});
      return {};
    }
    if (!job.skippedAs.empty()) {
      if (options_.format != OutputFormat::kJson) job.output = FolderLine("skipped " + job.skippedAs);
      return {};
    }

    PageFetchWanted wanted;
    wanted.selector = options_.selector;
    wanted.markdown = options_.format == OutputFormat::kMarkdown;
    wanted.meta = options_.format == OutputFormat::kJson || (wanted.markdown && options_.frontMatter);
    wanted.cookieJar = !options_.cookieJarFile.isEmpty();
    // The transport bounds each phase by --timeout; --connect-timeout and --max-time are
    // watched here, from the progress calls that come every ~50 ms whatever arrives. The first
    // request line going out marks the connection as made, TLS included; through a proxy's
    // tunnel, the one after the proxy has answered its CONNECT.
    const Clock::time_point start = Clock::now();
    const bool tunnelled = !options_.request.proxy.empty() && job.line.address.starts_with("https:");
    bool requestSent = false;
    bool tunnelAsked = false;
    TimeLimit limitHit = TimeLimit::kNone;
    if (options_.verbose || options_.connectTimeoutSeconds > 0 || options_.maxTimeSeconds > 0) {
      wanted.headerTrace = [this, attempt, tunnelled, &requestSent, &tunnelAsked](bool incoming, std::string_view line) {
        if (incoming) {
          tunnelAsked = false;
        } else if (tunnelled && !requestSent && line.starts_with("CONNECT ")) {
          tunnelAsked = true;
        } else if (!tunnelAsked) {
          requestSent = true;
        }
        if (!options_.verbose) return;
        std::lock_guard lock(traceMutex_);
        std::string text = std::string(incoming ? "< " : "> ") + VisibleOnTerminal(line, false) + "\n";
        if (attempt > 0) text = "(try " + std::to_string(attempt + 1) + ") " + text;
        WriteOut(stderr, text);
      };
    }
    wanted.progress = [this, &job, start, &requestSent, &limitHit](long long received, long long expected) {
      job.received.store(received);
      job.expected.store(expected);
      const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      if (options_.maxTimeSeconds > 0 && elapsed > options_.maxTimeSeconds) {
        limitHit = TimeLimit::kMaxTime;
      } else if (options_.connectTimeoutSeconds > 0 && !requestSent && elapsed > options_.connectTimeoutSeconds) {
        limitHit = TimeLimit::kConnect;
      }
      return limitHit == TimeLimit::kNone;
    };
    PageFetch page = FetchPage(job.line.address, options_.request, wanted);
    if (limitHit != TimeLimit::kNone) SayTimedOut(page, limitHit, requestSent);
    totalBytes_ += page.bytes;
    job.received.store(0);
    if (mayRetry && IsWorthRetrying(page)) {
      job.retryReason = JudgeFetch(page).message;
      job.retryBrief = BriefReason(page);
      return {true, RetryAfterSeconds(page.retryAfter, static_cast<long long>(std::time(nullptr)))};
    }

    RecordOutcome outcome;
    outcome.report = JudgeFetch(page);
    const bool markdown = options_.format == OutputFormat::kMarkdown;
    std::string article;
    if (outcome.report.failure == FetchFailure::kNone) {
      article = markdown ? FormatArticleMarkdown(page, options_.crlf, options_.frontMatter) : FormatArticleText(page, options_.crlf);
      if (store_ != nullptr) {
        const UrlParts parts = SplitUrl(page.url);
        const NameFields fields{page.title, parts.host, LastPathSegment(page.url), static_cast<int>(i + 1)};
        const ArticleStore::Saved saved = store_->Save(page.url, ExpandNameTemplate(options_.nameTemplate, fields),
                                                       markdown ? ".md" : ".txt", article);
        if (saved.path.empty()) {
          outcome.report = {FetchFailure::kNotSaved, saved.error};
        } else {
          outcome.file = saved.path;
        }
      }
    }
    job.cookieJar = std::move(page.cookieJar);
    Finish(job, page, outcome, std::move(article));
    return {};
  }

  // A transfer this command stopped at one of its limits is a timeout, not a cancel: said so,
  // and judged and retried as the transport's own timeouts are.
  void SayTimedOut(PageFetch& page, TimeLimit limit, bool requestSent) const {
    if (limit == TimeLimit::kConnect) {
      page.cause = "Connection timed out: not connected within " + SecondsText(options_.connectTimeoutSeconds) +
                   " s (--connect-timeout)";
    } else {
      page.cause = "Operation timed out: --max-time of " + SecondsText(options_.maxTimeSeconds) + " s passed with " +
                   std::to_string(page.bytes) + " bytes received";
    }
    if (page.responded) {
      if (!page.complete) page.cutReason = "timed out";
      return;
    }
    // What the transport gives when its own limits end a transfer before the response.
    page.failureCode = requestSent ? kNoResponseCode : kNotSentCode;
    page.failureMessage = TextToUtf8(WebRequestFailureMessage(page.failureCode));
    page.status = page.failureMessage;
  }

  // With -o the articles are in the folder: standard output only says where each address went,
  // one line each, whatever bytes the address or the folder's name hold.
  std::string FolderLine(const std::string& text) const {
    return VisibleOnTerminal(text, /*keepLineBreaks=*/false) + (options_.crlf ? "\r\n" : "\n");
  }

  void Finish(Job& job, const PageFetch& page, const RecordOutcome& outcome, std::string article = {}) {
    job.failure = outcome.report.failure;
    job.message = outcome.report.message;
    if (options_.format == OutputFormat::kJson) {
      job.output = FormatJsonRecord(page, outcome);
    } else if (store_ != nullptr) {
      job.output = FolderLine(outcome.file.empty()
                                  ? "failed " + page.url + " (" + FailureKindName(outcome.report.failure) + ")"
                                  : "saved " + outcome.file);
    } else if (outcome.report.failure == FetchFailure::kNone || outcome.report.failure == FetchFailure::kNotSaved) {
      if (!article.empty()) job.output = FormatPlainRecord(std::move(article), options_.crlf);
    }
  }

  // Each retry is said on the progress line, and with -v as a line of its own; both are drawn
  // by the calling thread, between the progress line's redraws.
  void Retrying(size_t i, int retry, double waitSeconds) {
    Job& job = JobAt(i);
    ++retries_;
    const std::string count = std::to_string(retry) + " of " + std::to_string(options_.retries);
    std::lock_guard lock(notesMutex_);
    retryNote_ = {i, "retry " + count, " (" + job.retryBrief + ")", Clock::now() + Seconds(waitSeconds)};
    if (options_.verbose) {
      pendingNotes_.push_back(job.line.address + ": " + job.retryReason + "; retry " + count + " in " +
                              DurationText(waitSeconds));
    }
  }

  void WritePendingNotes() {
    std::vector<std::string> notes;
    {
      std::lock_guard lock(notesMutex_);
      notes.swap(pendingNotes_);
    }
    if (notes.empty()) return;
    progress_->Clear();
    for (const std::string& note : notes) WriteOut(stderr, ErrorLine(note));
  }

  // The latest retry for the progress line: with its countdown while it waits, plain while that
  // try runs; gone once its address is done.
  std::string RetryNote() {
    std::lock_guard lock(notesMutex_);
    if (retryNote_.what.empty()) return {};
    if (retryNote_.job < done_) {
      retryNote_ = {};
      return {};
    }
    const double left = std::chrono::duration<double>(retryNote_.due - Clock::now()).count();
    return retryNote_.what + (left > 0 ? " in " + DurationText(left) : "") + retryNote_.why;
  }

  void Deliver(size_t i) {
    Job& job = JobAt(i);
    WritePendingNotes();
    progress_->Clear();
    ++outcomes_[static_cast<size_t>(job.skippedAs.empty() ? job.failure : FetchFailure::kNone)];
    if (!job.output.empty()) {
      if (stdoutIsTerminal_ && options_.format != OutputFormat::kJson) {
        WriteOut(stdout, VisibleOnTerminal(job.output, /*keepLineBreaks=*/true));
      } else {
        WriteOut(stdout, job.output);
      }
    }
    if (!job.skippedAs.empty()) {
      ++skipped_;
    } else {
      if (job.failure != FetchFailure::kNone) {
        ++failed_;
        WriteOut(stderr, ErrorLine(job.line.address + ": " + job.message));
      }
      exitCode_ = std::max(exitCode_, job.failure);
      if (!job.cookieJar.empty()) MergeCookieLines(cookieJar_, job.cookieJar);
    }
    std::lock_guard lock(jobsMutex_);
    jobs_.pop_front();
    ++done_;
  }

  void Tick() {
    WritePendingNotes();
    const std::string note = RetryNote();
    std::lock_guard lock(jobsMutex_);
    long long bytes = totalBytes_.load();
    long long expected = -1;
    const bool single = inputEnded_ && read_ == 1;
    for (const std::unique_ptr<Job>& job : jobs_) {
      bytes += job->received.load();
      if (single) expected = job->expected.load();
    }
    progress_->Show(done_, failed_, read_, inputEnded_, bytes, expected, note);
  }

  // "quireon-fetch: 12 addresses in 4.2 s, 1.3 MB: 9 ok, 1 skipped, 2 http_status; 3 retries"
  std::string Summary() const {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    std::string summary = std::to_string(read_) + " addresses in " + DurationText(seconds) + ", " +
                          HumanBytes(static_cast<double>(totalBytes_.load())) + ": " +
                          std::to_string(outcomes_[0] - skipped_) + " ok";
    if (skipped_ > 0) summary += ", " + std::to_string(skipped_) + " skipped";
    for (size_t kind = 1; kind < outcomes_.size(); ++kind) {
      if (outcomes_[kind] > 0) {
        summary += ", " + std::to_string(outcomes_[kind]) + " " + FailureKindName(static_cast<FetchFailure>(kind));
      }
    }
    const long long retries = retries_.load();
    if (retries > 0) summary += "; " + std::to_string(retries) + (retries == 1 ? " retry" : " retries");
    return summary;
  }

  bool WriteCookieJar() {
    QSaveFile file(options_.cookieJarFile);
    const std::string content = FormatCookieFile(cookieJar_);
    if (file.open(QIODevice::WriteOnly) && file.write(content.data(), static_cast<qint64>(content.size())) ==
                                               static_cast<qint64>(content.size()) && file.commit()) {
      return true;
    }
    WriteOut(stderr, ErrorLine("cannot write the cookie jar " + options_.cookieJarFile.toStdString() + ": " +
                               file.errorString().toStdString()));
    return false;
  }

  const FetchOptions& options_;
  std::unique_ptr<ArticleStore> store_;
  std::unique_ptr<ProgressLine> progress_;
  AddressSources sources_;
  // The jobs read and not yet delivered, from job done_ on; the deque only grows at its end and
  // shrinks at its start, so a job stays put while the workers use it.
  std::mutex jobsMutex_;
  std::deque<std::unique_ptr<Job>> jobs_;
  size_t read_ = 0;          // jobs read so far
  bool inputEnded_ = false;  // every address has been read
  bool stdoutIsTerminal_ = false;
  bool stderrIsTerminal_ = false;
  const Clock::time_point start_ = Clock::now();
  std::mutex traceMutex_;
  // Retries, for the progress line and -v.
  struct RetryNoteState {
    size_t job = 0;
    std::string what;  // "retry 1 of 3"
    std::string why;   // " (HTTP 503)"
    Clock::time_point due;
  };
  std::mutex notesMutex_;
  RetryNoteState retryNote_;
  std::vector<std::string> pendingNotes_;
  std::atomic<long long> retries_{0};
  // Delivered addresses by outcome, indexed by FetchFailure (skipped ones under kNone too).
  std::array<size_t, 8> outcomes_{};
  std::atomic<long long> totalBytes_{0};
  size_t done_ = 0;
  size_t failed_ = 0;
  size_t skipped_ = 0;
  FetchFailure exitCode_ = FetchFailure::kNone;
  CookieJar cookieJar_;
};

}  // namespace

int RunFetch(const FetchOptions& options) { return FetchRun(options).Run(); }
