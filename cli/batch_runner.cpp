#include "cli/batch_runner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFirstBackOffSeconds = 1;
constexpr double kLongestBackOffSeconds = 60;
constexpr double kLongestRetryAfterSeconds = 600;
constexpr auto kTickInterval = std::chrono::milliseconds(250);

Clock::duration Seconds(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

class Scheduler {
 public:
  Scheduler(const BatchJobs& jobs, const BatchLimits& limits)
      : jobs_(jobs), limits_(limits), hosts_(jobs.count), finished_(jobs.count, false), started_(jobs.count, false) {
    for (size_t i = 0; i < jobs.count; ++i) hosts_[i] = jobs.hostOf(i);
    window_ = static_cast<size_t>(std::max(4, 2 * limits.parallel));
    perHost_ = limits.perHost > 0 ? limits.perHost : std::max(1, limits.parallel);
  }

  void Work() {
    std::mt19937 random(std::random_device{}());
    while (true) {
      const size_t job = Take();
      if (job == kNone) return;
      RunJob(job, random);
    }
  }

  void DeliverAll() {
    for (size_t job = 0; job < jobs_.count; ++job) {
      {
        std::unique_lock lock(mutex_);
        while (!finished_[job]) {
          if (jobs_.tick) {
            lock.unlock();
            jobs_.tick();
            lock.lock();
            if (finished_[job]) break;
            changed_.wait_for(lock, kTickInterval);
          } else {
            changed_.wait(lock);
          }
        }
      }
      jobs_.deliver(job);
      {
        std::lock_guard lock(mutex_);
        delivered_ = job + 1;
      }
      changed_.notify_all();
    }
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // The next job that may start now, waiting until one may; kNone when all have started.
  size_t Take() {
    std::unique_lock lock(mutex_);
    while (true) {
      while (firstUnstarted_ < jobs_.count && started(firstUnstarted_)) ++firstUnstarted_;
      if (firstUnstarted_ >= jobs_.count) return kNone;
      const Clock::time_point now = Clock::now();
      Clock::time_point wakeUp = Clock::time_point::max();
      const size_t end = std::min(jobs_.count, delivered_ + window_);
      for (size_t job = firstUnstarted_; job < end; ++job) {
        if (started(job)) continue;
        const std::string& host = hosts_[job];
        if (active_[host] >= perHost_) continue;
        const Clock::time_point allowed = nextStart_[host];
        if (allowed > now) {
          wakeUp = std::min(wakeUp, allowed);
          continue;
        }
        started_[job] = true;
        StartOn(host, now);
        return job;
      }
      if (wakeUp == Clock::time_point::max()) {
        changed_.wait(lock);
      } else {
        changed_.wait_until(lock, wakeUp);
      }
    }
  }

  bool started(size_t job) const { return started_[job]; }

  void StartOn(const std::string& host, Clock::time_point now) {
    ++active_[host];
    nextStart_[host] = now + Seconds(limits_.delaySeconds);
  }

  void Release(const std::string& host) {
    {
      std::lock_guard lock(mutex_);
      --active_[host];
    }
    changed_.notify_all();
  }

  // Waits for a free place on the host again, after a back-off.
  void Reacquire(const std::string& host) {
    std::unique_lock lock(mutex_);
    while (true) {
      const Clock::time_point now = Clock::now();
      if (active_[host] < perHost_ && nextStart_[host] <= now) {
        StartOn(host, now);
        return;
      }
      if (active_[host] < perHost_) {
        changed_.wait_until(lock, nextStart_[host]);
      } else {
        changed_.wait(lock);
      }
    }
  }

  void RunJob(size_t job, std::mt19937& random) {
    const std::string& host = hosts_[job];
    for (int attempt = 0;; ++attempt) {
      const bool mayRetry = attempt < limits_.retries;
      const AttemptResult result = jobs_.attempt(job, attempt, mayRetry);
      if (!result.retry || !mayRetry) break;
      double wait = 0;
      if (result.retryAfterSeconds >= 0) {
        wait = std::min(result.retryAfterSeconds, kLongestRetryAfterSeconds);
      } else {
        const double base = std::min(kLongestBackOffSeconds, kFirstBackOffSeconds * double(1LL << std::min(attempt, 20)));
        wait = base * std::uniform_real_distribution<double>(0.5, 1.5)(random);
      }
      Release(host);
      std::this_thread::sleep_for(Seconds(wait));
      Reacquire(host);
    }
    {
      std::lock_guard lock(mutex_);
      --active_[host];
      finished_[job] = true;
    }
    changed_.notify_all();
  }

  const BatchJobs& jobs_;
  const BatchLimits limits_;
  std::vector<std::string> hosts_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> finished_;
  std::vector<bool> started_;
  size_t firstUnstarted_ = 0;
  size_t delivered_ = 0;
  size_t window_ = 4;
  int perHost_ = 1;  // the cap in force for one host
  std::map<std::string, int> active_;
  std::map<std::string, Clock::time_point> nextStart_;
};

}  // namespace

void RunBatch(const BatchJobs& jobs, const BatchLimits& limits) {
  if (jobs.count == 0) return;
  Scheduler scheduler(jobs, limits);
  const int workers = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(1, limits.parallel)), jobs.count));
  std::vector<std::thread> threads;
  for (int i = 0; i < workers; ++i) threads.emplace_back([&scheduler] { scheduler.Work(); });
  scheduler.DeliverAll();
  for (std::thread& thread : threads) thread.join();
}

double RetryAfterSeconds(const std::string& value, long long now) {
  if (value.empty()) return -1;
  if (value.find_first_not_of("0123456789") == std::string::npos) {
    return value.size() > 9 ? kLongestRetryAfterSeconds : std::stod(value);
  }
  std::tm date{};
  const char* end = strptime(value.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &date);
  if (end == nullptr) return -1;
  const long long when = static_cast<long long>(timegm(&date));
  return static_cast<double>(std::max(0LL, when - now));
}
