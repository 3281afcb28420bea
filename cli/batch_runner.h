#pragma once
// Runs a list of jobs on worker threads and hands their results back in input order, whatever
// order they finish in:
//  - at most `parallel` jobs at once, and, when `perHost` is above 0, at most that many at once
//    for one host;
//  - `delaySeconds` between the starts of two jobs for one host;
//  - a job whose attempt asks for it is tried again up to `retries` times, after an
//    exponential back-off with jitter (1 s, 2 s, 4 s... up to 60 s, each between half and one
//    and a half times that), or after the server's Retry-After when it gave one (at most 10 min);
//  - a job is read, and starts, only while fewer than a window of jobs (twice `parallel`, at
//    least 4) wait to be delivered, so the input is read in step with the batch and memory is
//    bounded by the window, however long the input.
// Deliver and tick run on the calling thread; next and hostOf on one worker thread at a time,
// attempt on the worker threads, for different jobs at once.

#include <cstddef>
#include <functional>
#include <string>

struct BatchLimits {
  int parallel = 1;
  int perHost = 0;  // 0: no cap beyond `parallel`
  double delaySeconds = 0;
  int retries = 0;
};

struct AttemptResult {
  bool retry = false;              // worth another try (only asked while tries remain)
  double retryAfterSeconds = -1;   // the server's wish, when it said so
};

struct BatchJobs {
  // Reads job number `job` (0, 1, 2... in input order); false at the end of the input. May
  // block, as reading a pipe does; the batch goes on with the jobs it has meanwhile.
  std::function<bool(size_t job)> next;
  // The host a job read by next goes to.
  std::function<std::string(size_t job)> hostOf;
  // One attempt; `mayRetry` says whether another try would follow a retry answer.
  std::function<AttemptResult(size_t job, int attempt, bool mayRetry)> attempt;
  // Called on the worker thread when an attempt asked for another try that will follow:
  // `retry` counts from 1, `waitSeconds` is the wait before it. May be empty.
  std::function<void(size_t job, int retry, double waitSeconds)> retrying;
  std::function<void(size_t job)> deliver;
  // Called about every quarter second while the caller waits for the next result.
  std::function<void()> tick;
};

void RunBatch(const BatchJobs& jobs, const BatchLimits& limits);

// The seconds a Retry-After value asks for (a number of seconds or an HTTP date, judged
// against `now` in Unix seconds); -1 when it says nothing usable.
double RetryAfterSeconds(const std::string& value, long long now);
