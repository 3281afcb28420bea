#pragma once
// What the window says about a fetch, in its own words (Chinese, as the window's controls):
// the progress line while the transfer runs, and after it the status line under the fetch
// button and the placeholder of an empty content box. The transport's own cause stays in the
// words it came in (English), beside the host and port it concerns.

#include <QtCore/QString>

struct ArticleFetch;

// "512 B", "1.5 KB", "8.0 MB": binary units, one decimal from a kilobyte up.
QString ByteCount(long long bytes);

// The progress line: bytes received of those expected, or, when the size is unknown (expected
// below 0), bytes received and the rate so far (none yet when bytesPerSecond is below 0).
QString ProgressText(long long received, long long expected, double bytesPerSecond);

// The status line after a fetch: said when it was cancelled, failed, refused by the server
// (HTTP status 400 and up), cut off, or too big to read whole; empty when all went well. A
// refused connection and a host name that does not resolve are named as such, with the host.
QString FetchSummary(const ArticleFetch& fetch);

// Why the content box is empty after the fetch of `address`; empty when it holds the article. A
// failure gives the request's message, then the transport's cause and the host and port it
// concerns, or, for an address that could not be read, what is wrong with it (no scheme, one
// other than http and https, nothing at all).
QString EmptyContentReason(const ArticleFetch& fetch, const QString& address);
