#pragma once
// One run of quireon-fetch over all its addresses: reads the address sources, opens the -o
// folder, fetches (in parallel when asked), prints each result in input order, saves, writes
// the cookie jar. Returns the exit status (fetch_outcome.h: the highest that occurred).

#include "cli/fetch_options.h"

int RunFetch(const FetchOptions& options);
