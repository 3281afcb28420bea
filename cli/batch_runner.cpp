#include "cli/batch_runner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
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
  Scheduler(const BatchJobs& jobs, const BatchLimits& limits) : jobs_(jobs), limits_(limits) {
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
    for (size_t job = 0;; ++job) {
      {
        std::unique_lock lock(mutex_);
        // The job has finished, or the input ended before it.
        const auto ready = [&] { return job < known() ? slot(job).finished : inputEnded_; };
        while (!ready()) {
          if (jobs_.tick) {
            lock.unlock();
            jobs_.tick();
            lock.lock();
            if (ready()) break;
            changed_.wait_for(lock, kTickInterval);
          } else {
            changed_.wait(lock);
          }
        }
        if (job >= known()) return;
      }
      jobs_.deliver(job);
      {
        std::lock_guard lock(mutex_);
        slots_.pop_front();
        ++delivered_;
      }
      changed_.notify_all();
    }
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // A job read and not yet delivered.
  struct Slot {
    std::string host;
    bool started = false;
    bool finished = false;
  };

  size_t known() const { return delivered_ + slots_.size(); }
  Slot& slot(size_t job) { return slots_[job - delivered_]; }

  // The next job that may start now, waiting until one may; kNone when all have started and
  // the input has ended.
  size_t Take() {
    std::unique_lock lock(mutex_);
    while (true) {
      firstUnstarted_ = std::max(firstUnstarted_, delivered_);
      while (firstUnstarted_ < known() && slot(firstUnstarted_).started) ++firstUnstarted_;
      const Clock::time_point now = Clock::now();
      Clock::time_point wakeUp = Clock::time_point::max();
      const size_t end = std::min(known(), delivered_ + window_);
      for (size_t job = firstUnstarted_; job < end; ++job) {
        Slot& waiting = slot(job);
        if (waiting.started) continue;
        if (ActiveOn(waiting.host) >= perHost_) continue;
        const Clock::time_point allowed = AllowedOn(waiting.host);
        if (allowed > now) {
          wakeUp = std::min(wakeUp, allowed);
          continue;
        }
        waiting.started = true;
        StartOn(waiting.host, now);
        return job;
      }
      // None of the jobs read may start: read one more while the window has room. One worker
      // reads at a time, without the lock, so that results are delivered meanwhile.
      if (!inputEnded_ && !reading_ && known() < delivered_ + window_) {
        reading_ = true;
        const size_t job = known();
        lock.unlock();
        const bool read = jobs_.next(job);
        std::string host = read ? jobs_.hostOf(job) : std::string();
        lock.lock();
        reading_ = false;
        if (read) {
          slots_.push_back({std::move(host)});
        } else {
          inputEnded_ = true;
        }
        changed_.notify_all();
        continue;
      }
      if (inputEnded_ && firstUnstarted_ >= known()) return kNone;
      if (wakeUp == Clock::time_point::max()) {
        changed_.wait(lock);
      } else {
        changed_.wait_until(lock, wakeUp);
      }
    }
  }

  // Looked up without adding an entry: the maps hold only hosts in use or still in their delay.
  int ActiveOn(const std::string& host) const {
    const auto found = active_.find(host);
    return found == active_.end() ? 0 : found->second;
  }
  Clock::time_point AllowedOn(const std::string& host) const {
    const auto found = nextStart_.find(host);
    return found == nextStart_.end() ? Clock::time_point::min() : found->second;
  }

  void StartOn(const std::string& host, Clock::time_point now) {
    ++active_[host];
    if (limits_.delaySeconds > 0) nextStart_[host] = now + Seconds(limits_.delaySeconds);
  }

  // One host less busy; a host no job runs on and whose delay has passed is forgotten, so that a
  // list of many hosts keeps no record of each.
  void EndOn(const std::string& host) {
    const auto active = active_.find(host);
    if (active != active_.end() && --active->second <= 0) {
      active_.erase(active);
      const auto next = nextStart_.find(host);
      if (next != nextStart_.end() && next->second <= Clock::now()) nextStart_.erase(next);
    }
    if (nextStart_.size() > 2 * window_) {
      const Clock::time_point now = Clock::now();
      std::erase_if(nextStart_, [&](const auto& entry) { return entry.second <= now && !active_.contains(entry.first); });
    }
  }

  void Release(const std::string& host) {
    {
      std::lock_guard lock(mutex_);
      EndOn(host);
    }
    changed_.notify_all();
  }

  // Waits for a free place on the host again, after a back-off.
  void Reacquire(const std::string& host) {
    std::unique_lock lock(mutex_);
    while (true) {
      const Clock::time_point now = Clock::now();
      const Clock::time_point allowed = AllowedOn(host);
      if (ActiveOn(host) < perHost_ && allowed <= now) {
        StartOn(host, now);
        return;
      }
      if (ActiveOn(host) < perHost_) {
        changed_.wait_until(lock, allowed);
      } else {
        changed_.wait(lock);
      }
    }
  }

  void RunJob(size_t job, std::mt19937& random) {
    std::string host;
    {
      std::lock_guard lock(mutex_);
      host = slot(job).host;
    }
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
      if (jobs_.retrying) jobs_.retrying(job, attempt + 1, wait);
      Release(host);
      std::this_thread::sleep_for(Seconds(wait));
      Reacquire(host);
    }
    {
      std::lock_guard lock(mutex_);
      EndOn(host);
      slot(job).finished = true;
    }
    changed_.notify_all();
  }

  const BatchJobs& jobs_;
  const BatchLimits limits_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Slot> slots_;  // jobs delivered_, delivered_ + 1, ... read and not yet delivered
  size_t delivered_ = 0;
  size_t firstUnstarted_ = 0;
  bool reading_ = false;     // a worker is in next()
  bool inputEnded_ = false;  // next() said there are no more
  size_t window_ = 4;
  int perHost_ = 1;  // the cap in force for one host
  std::map<std::string, int> active_;
  std::map<std::string, Clock::time_point> nextStart_;
};

}  // namespace

void RunBatch(const BatchJobs& jobs, const BatchLimits& limits) {
  Scheduler scheduler(jobs, limits);
  std::vector<std::thread> threads;
  for (int i = 0; i < std::max(1, limits.parallel); ++i) threads.emplace_back([&scheduler] { scheduler.Work(); });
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
