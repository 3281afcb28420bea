/*
 * Runs an article path on its own thread, which shares one State with the ArticleJob through a
 * shared_ptr so either may outlive the other. The thread stores progress and stage atomically,
 * then the result and done under the mutex, and signals ended; the owner polls Wait, then calls
 * Take. A job destroyed unfinished sets cancel and passes its thread and State to a static
 * registry that joins ended threads on each Add and the rest in JoinAll.
 */
#include "app/article_job.h"

#include <chrono>
#include <utility>
#include <vector>

struct ArticleJob::State {
  std::atomic<bool> cancel{false};
  std::atomic<ArticleStage> stage{ArticleStage::kConnecting};
  std::atomic<long long> received{0};
  // Stays -1 until a progress report stores the path's own figure.
  std::atomic<long long> expected{-1};
  std::mutex mutex;
  std::condition_variable ended;
  // done and result are written together under mutex, so whoever sees done also sees the whole
  // result.
  bool done = false;  // under mutex
  ArticleFetch result;
};

namespace {

// The job whose path runs on this thread.
thread_local ArticleJob::State* jobOfThisThread = nullptr;

// Threads of abandoned jobs, with their state so the ended ones can be joined at once.
struct AbandonedJobs {
  std::mutex mutex;
  std::vector<std::pair<std::thread, std::shared_ptr<ArticleJob::State>>> jobs;

  ~AbandonedJobs() { JoinAll(); }

  void Add(std::thread thread, std::shared_ptr<ArticleJob::State> state) {
    const std::lock_guard lock(mutex);
    // Ended ones first: their threads are done or about to be.
    for (auto job = jobs.begin(); job != jobs.end();) {
      bool done = false;
      {
        const std::lock_guard stateLock(job->second->mutex);
        done = job->second->done;
      }
      if (done) {
        job->first.join();
        job = jobs.erase(job);
      } else {
        ++job;
      }
    }
    jobs.emplace_back(std::move(thread), std::move(state));
  }

  void JoinAll() {
    std::vector<std::pair<std::thread, std::shared_ptr<ArticleJob::State>>> waiting;
    {
      const std::lock_guard lock(mutex);
      waiting.swap(jobs);
    }
    for (auto& job : waiting) job.first.join();
  }
};

AbandonedJobs& Abandoned() {
  static AbandonedJobs abandoned;
  return abandoned;
}

}  // namespace

ArticleJob::ArticleJob(HttpRequestSettings settings, ArticlePath path)
    : state_(std::make_shared<State>()) {
  // The thread keeps the state alive: an abandoned job still writes into it.
  thread_ = std::thread([state = state_, settings = std::move(settings), path = std::move(path)] {
    jobOfThisThread = state.get();
    ArticleFetch fetch = path(settings, [&state](long long received, long long expected) {
      state->received.store(received, std::memory_order_relaxed);
      state->expected.store(expected, std::memory_order_relaxed);
      // The first report with a byte or a known size moves connecting to transfer;
      // compare_exchange leaves any later stage in place, such as reading set by an event point.
      if (received > 0 || expected >= 0) {
        ArticleStage connecting = ArticleStage::kConnecting;
        state->stage.compare_exchange_strong(connecting, ArticleStage::kTransfer);
      }
      // Returning false tells the path to stop the transfer.
      return !state->cancel.load(std::memory_order_relaxed);
    });
    jobOfThisThread = nullptr;
    state->stage.store(ArticleStage::kDone);
    {
      const std::lock_guard lock(state->mutex);
      state->result = std::move(fetch);
      state->done = true;
    }
    state->ended.notify_all();
  });
}

ArticleJob::~ArticleJob() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(state_->mutex);
    // Only an ended thread is joined here; joining a running one would block the owner until the
    // path returns.
    if (state_->done) {
      thread_.join();
      return;
    }
  }
  // Nobody reads this transfer any more.
  state_->cancel.store(true);
  Abandoned().Add(std::move(thread_), std::move(state_));
}

void ArticleJob::Cancel() { state_->cancel.store(true); }

bool ArticleJob::CancelRequested() const { return state_->cancel.load(); }

bool ArticleJob::Wait(int milliseconds) {
  std::unique_lock lock(state_->mutex);
  return state_->ended.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                [this] { return state_->done; });
}

ArticleStage ArticleJob::Stage() const { return state_->stage.load(); }

long long ArticleJob::BytesReceived() const { return state_->received.load(std::memory_order_relaxed); }

long long ArticleJob::BytesExpected() const { return state_->expected.load(std::memory_order_relaxed); }

ArticleFetch ArticleJob::Take() {
  // After the join the thread no longer touches result, so moving it out cannot race.
  if (thread_.joinable()) thread_.join();
  return std::move(state_->result);
}

void NoteArticleJobEventPoint() {
  // The path's event points all come after the transfer (header lines, decoding, the way out).
  if (jobOfThisThread != nullptr && jobOfThisThread->stage.load() != ArticleStage::kDone) {
    jobOfThisThread->stage.store(ArticleStage::kReading);
  }
}

void WaitForAbandonedArticleJobs() { Abandoned().JoinAll(); }
