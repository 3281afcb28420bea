#pragma once
// What became of one address, as the command reports it: a kind with its exit code, an English
// message naming the cause, and the routine's own code and message where it gave one.

#include <string>
#include <vector>

#include "cli/page_fetch.h"

// Exit codes, one per kind of failure; a batch exits with the highest that occurred.
enum class FetchFailure {
  kNone = 0,
  kNoArticle = 1,   // the page came but has no element matching the selector
  kUsage = 2,       // the command line or an address source is unusable; nothing fetched
  kBadAddress = 3,  // an address line with a NUL, over 64 KiB, not UTF-8, or no http(s) address
  kHttpStatus = 4,  // the server answered with a status of 400 or more
  kCutBody = 5,     // the body broke off or was cut at a bound, or the page was too large to read whole
  kNetwork = 6,     // no response: unknown host, refused, reset, timed out, TLS, proxy
  kNotSaved = 7,    // an article or the cookie jar could not be saved, or the -o folder is unusable
};

struct ExitCodeRow {
  int code;
  const char* meaning;
};
// Every exit code with its meaning, for --help and the manual page.
const std::vector<ExitCodeRow>& ExitCodeTable();

// The kind's word in JSON ("no_article", "http_status", ...); empty for kNone.
const char* FailureKindName(FetchFailure failure);

struct FetchReport {
  FetchFailure failure = FetchFailure::kNone;
  std::string message;  // English, naming the cause and the host; empty on success
};

// What a fetch amounts to, before any saving.
FetchReport JudgeFetch(const PageFetch& page);

// Whether trying again may help: timeouts, refused or reset connections, 429, 502, 503, 504.
bool IsWorthRetrying(const PageFetch& page);
