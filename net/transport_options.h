#pragma once
// What the request core hands libcurl and takes back from it, in the forms each side wants:
// the proxy entry for a scheme, the request header block as libcurl's list, and the raw
// response header block as the header reader (response_headers.h) takes it.

#include <string>

#include "base/bytes.h"
#include "base/text.h"
#include "net/curl_handle.h"

// The entry of a proxy setting that serves this scheme: per-scheme lists name the scheme
// ("http=host:port;https=host:port"), a bare "host:port" serves both. Empty when none does.
std::string SelectProxy(const Text& proxy, bool secure);

// The header block (CR LF between lines) as libcurl's list, in UTF-8. An empty line is
// skipped; a line without a name before its colon, or holding a lone CR or LF, refuses the
// block (false). An empty value is written "Name;", libcurl's way to send a header without a
// value. libcurl's own Accept, Accept-Encoding, Expect and (for a body) Content-Type are
// switched off unless the block has them, so the server sees the block's headers and no
// others besides Host and Content-Length.
bool BuildHeaderList(const Text& block, bool sendsBody, CurlHeaderList& list);

// The raw header block as UTF-16LE. Header bytes are UTF-8 when they are valid UTF-8, else
// taken as GBK text, which is what servers here send; NUL bytes are dropped.
Bytes HeaderBlockAsUnicode(std::string raw);
