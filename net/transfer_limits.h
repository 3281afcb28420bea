#pragma once
// The bounds that keep one web request from running without end, whatever the server does:
//  - the body: at most maxBodyBytes (kMaxResponseBodyBytes, 256 MiB); past it the transfer ends
//    as a broken body (message 713) with the bytes up to the bound kept;
//  - the time: besides the per-phase silence limit, the whole transfer, from sending the
//    request to the last byte of the final response (redirects included), may last at most
//    deadlineTimeouts times the call's timeout (default 10: five minutes with the default 30 s).
//    A server that keeps a transfer alive by dripping bytes is cut off there, as a broken body
//    (713) once the headers are in, as no response (712) before.
//  - a compressed body may also decode to at most kMaxDecompressionRatio times what arrived
//    (http_request.h), so a small bomb stops long before the absolute bound.
// The web request reads the current limits at its start. Tests lower them to check the bounds
// without moving hundreds of megabytes or waiting minutes; the program never changes them.

#include "net/web_request.h"

// How many timeouts a whole transfer may last.
inline constexpr int kTransferDeadlineTimeouts = 10;

struct TransferLimits {
  long long maxBodyBytes = kMaxResponseBodyBytes;
  int deadlineTimeouts = kTransferDeadlineTimeouts;
};

// The limits in force.
TransferLimits CurrentTransferLimits();

// Puts `limits` in force for the requests that start from now on; returns the previous ones.
// Not thread-safe, like the event hooks: one thread sets them before it makes requests.
TransferLimits SetTransferLimits(const TransferLimits& limits);
