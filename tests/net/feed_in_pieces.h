#pragma once
// Gives a body to a streaming page decoder as a transfer would, in pieces cut at `cuts`
// (ascending offsets into `body`), then ends it.

#include <string_view>
#include <vector>

#include "net/page_stream_decoder.h"

inline void FeedInPieces(PageStreamDecoder& decoder, std::string_view headers, std::string_view body,
                         const std::vector<size_t>& cuts) {
  decoder.SetHeaders(headers);
  size_t from = 0;
  for (size_t cut : cuts) {
    decoder.Feed(body.substr(from, cut - from));
    from = cut;
  }
  decoder.Feed(body.substr(from));
  decoder.Finish();
}
