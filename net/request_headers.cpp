#include "net/request_headers.h"

#include <string>

#include "base/text_array.h"
#include "net/delimited_text.h"

namespace {

const Text kLineEnd("\r\n");

struct DefaultLine {
  const char* searchKey;
  const char* line;
  bool postOnly;
};

// Order matters: it is the order of the lines in the block.
constexpr DefaultLine kDefaultLines[] = {
    {"User-Agent: ",
     "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)", false},
    {"Accept: ", "Accept: text/html, application/xhtml+xml, */*", false},
    {"Accept-Encoding: ", "Accept-Encoding: gbk, GB2312", false},
    {"Accept-Language: ", "Accept-Language: zh-cn", false},
    {"Content-Type:", "Content-Type: application/x-www-form-urlencoded", true},
    {"Cache-Control: ", "Cache-Control: no-cache", false},
};

constexpr int kMethodPost = 1;

bool Contains(const Text& text, const Text& sought, bool ignoreCase) {
  return TextFind(text, sought, 1, ignoreCase) != -1;
}

Text CapitalizeWords(const Text& name) {
  if (!Contains(name, "-", /*ignoreCase=*/false)) return CapitalizeFirst(name);
  std::string joined;
  joined.reserve(name.str().size());
  bool first = true;
  for (const Text& part : TextSplit(name, "-")) {
    if (!first) joined += '-';
    joined += CapitalizeFirst(part).view();
    first = false;
  }
  return Text(std::move(joined));
}

}  // namespace

Text CapitalizeFirst(const Text& text) {
  if (text.empty()) return text;
  std::string result(text.view());
  if (result[0] >= 'a' && result[0] <= 'z') result[0] = static_cast<char>(result[0] - 32);
  return Text(std::move(result));
}

Text NormalizeHeaderNames(const Text& block) {
  std::string result;
  result.reserve(block.str().size());
  for (const Text& line : TextSplit(block, kLineEnd)) {
    const int colon = TextFind(line, ":", 1, /*ignoreCase=*/false);
    if (colon == -1) continue;
    const Text newName = CapitalizeWords(TextLeft(line, colon - 1));
    // The new name can be shorter than the old one (TextSplit drops a trailing empty part), so
    // the rest is taken from the end of the line: the bytes come out the same apart from case.
    result += newName.view();
    result += TextRight(line, TextLength(line) - TextLength(newName)).view();
    result += kLineEnd.view();
  }
  if (!result.empty()) result.resize(result.size() - kLineEnd.str().size());
  return Text(std::move(result));
}

Text HeaderValue(const Text& block, const Text& name) {
  const int nameLength = TextLength(name);
  for (const Text& line : TextSplit(block, kLineEnd)) {
    if (TextEquals(TextLeft(line, nameLength), name)) return TextRightOf(line, name + ": ");
  }
  return Text();
}

Text ComposeRequestHeaders(const Text& requestHeaders, const Text& cookies, int method,
                           bool completeHeaders, bool normalizeHeaderNames) {
  Text block = requestHeaders.empty() ? Text() : requestHeaders + kLineEnd;

  if (completeHeaders) {
    // Each search sees the lines added before it, so lines are added one at a time.
    for (const DefaultLine& entry : kDefaultLines) {
      if (entry.postOnly && method != kMethodPost) continue;
      if (Contains(block, entry.searchKey, /*ignoreCase=*/true)) continue;
      block = TextConcat(block, Text(entry.line), kLineEnd);
    }
  }

  if (normalizeHeaderNames) block = NormalizeHeaderNames(block);

  if (Contains(block, "Connection", /*ignoreCase=*/false) &&
      TextEquals(HeaderValue(block, "Connection"), "keep-alive")) {
    block = TextReplace(block, "Connection: keep-alive\r\n", "", /*caseSensitive=*/true);
  }

  if (!cookies.empty() && !Contains(block, "Cookie:", /*ignoreCase=*/true)) {
    if (Contains(cookies, "Cookie:", /*ignoreCase=*/true)) {
      block = TextConcat(block, kLineEnd, cookies, kLineEnd);
    } else {
      block = TextConcat(block, kLineEnd, Text("Cookie: "), cookies, kLineEnd);
    }
  }
  return block;
}
