#pragma once
// One run of quireon-fetch over all its addresses: opens the -o folder, reads the address
// sources as the batch goes, fetches (in parallel when asked), prints each result in input
// order, saves, writes the cookie jar. Returns the exit status (fetch_outcome.h: the highest that occurred).

#include "cli/fetch_options.h"

int RunFetch(const FetchOptions& options);
