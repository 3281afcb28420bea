#pragma once
// ArticleJob: the article path (request, decoding, parsing, text) on a thread of its own, so
// the window stays live through every stage and can stop waiting for it at any moment.
//
// The job starts when made. Cancel asks the transfer to stop; the path then reads what arrived,
// as for a body the server cut, and the job ends when the path returns. Wait, the progress and
// the stage may be read while it runs; Take hands the result over once it has ended.
//
// Stages as far as the path lets them be seen: connecting until the first body byte or size
// is known, the transfer while its progress reports come, reading (decoding, parsing, the
// title and text) from the path's first event point on, which comes once the transfer is over.
// The window's event pumps (event_pumps.h) pass the path's event points on with
// NoteArticleJobEventPoint instead of handling events on the job's thread.
//
// A job destroyed before it ended is abandoned: it runs on to its end by itself and its result
// is dropped. WaitForAbandonedArticleJobs waits for those; the event pumps do so before they
// are removed, so no job calls a hook that is being replaced.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "article/article_fetch.h"

// The article path a job runs: FetchArticle, or a stand-in (tests use a slow one).
using ArticlePath =
    std::function<ArticleFetch(const HttpRequestSettings& settings, const TransferProgress& progress)>;

enum class ArticleStage { kConnecting, kTransfer, kReading, kDone };

class ArticleJob {
 public:
  ArticleJob(HttpRequestSettings settings, ArticlePath path);
  // Abandons the job if it has not ended.
  ~ArticleJob();
  ArticleJob(const ArticleJob&) = delete;
  ArticleJob& operator=(const ArticleJob&) = delete;

  // Asks the transfer to stop at its next progress report (every ~50 ms while it runs).
  void Cancel();
  bool CancelRequested() const;

  // Waits up to `milliseconds` for the job to end; true once it has.
  bool Wait(int milliseconds);

  ArticleStage Stage() const;
  long long BytesReceived() const;
  long long BytesExpected() const;  // -1 when unknown

  // The path's result; only once Wait has returned true, and only once.
  ArticleFetch Take();

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::thread thread_;
};

// Called by the event pumps for an event point on a thread other than the window's: marks the
// stage of the job running on that thread, if any.
void NoteArticleJobEventPoint();

// Waits for every abandoned job to end.
void WaitForAbandonedArticleJobs();
