#include "net/page_decoder.h"

#include <string>
#include <string_view>

#include "base/event_hooks.h"
#include "base/encoding.h"
#include "net/charset_labels.h"
#include "regex/regex_engine.h"

namespace {

// What the body is read as.
struct Choice {
  const Charset* charset = nullptr;  // null: an unknown declared name
  bool keepBytes = false;            // read as GBK without re-decoding
  bool searched = false;             // the engine's search could be run
};

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The charset parameter of a Content-Type value, quotes removed; empty when absent.
std::string_view CharsetParameter(std::string_view value) {
  size_t start = value.find(';');
  while (start != std::string_view::npos) {
    const size_t end = value.find(';', start + 1);
    std::string_view parameter = TrimBlanks(value.substr(start + 1, end - start - 1));
    const size_t equals = parameter.find('=');
    if (equals != std::string_view::npos &&
        EqualsIgnoringAsciiCase(TrimBlanks(parameter.substr(0, equals)), "charset")) {
      std::string_view name = TrimBlanks(parameter.substr(equals + 1));
      if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
          name.back() == name.front()) {
        name = name.substr(1, name.size() - 2);
      }
      return name;
    }
    start = end;
  }
  return {};
}

// The charset named by the last Content-Type line of the header block.
const Charset* HeaderCharset(std::string_view responseHeaders) {
  // The block ends at a NUL byte, as the response headers do for every caller that reads them
  // as Text: both readings of a page must choose the same charset.
  std::string_view rest = responseHeaders.substr(0, responseHeaders.find('\0'));
  const Charset* found = nullptr;
  while (!rest.empty()) {
    const size_t lineEnd = rest.find('\n');
    std::string_view line = rest.substr(0, lineEnd);
    rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos ||
        !EqualsIgnoringAsciiCase(TrimBlanks(line.substr(0, colon)), "content-type")) {
      continue;
    }
    // Each Content-Type line replaces the one before, whether or not it names a charset.
    found = CharsetForLabel(CharsetParameter(line.substr(colon + 1)));
  }
  // "replacement" is a label browsers refuse to read a page in; fall back as for no label.
  return found != nullptr && found->encoding == Encoding::kReplacement ? nullptr : found;
}

const Charset* BomCharset(std::string_view body) {
  if (body.starts_with("\xEF\xBB\xBF")) return &Utf8Charset();
  if (body.starts_with("\xFF\xFE")) return &Utf16LeCharset();
  if (body.starts_with("\xFE\xFF")) return &Utf16BeCharset();
  return nullptr;
}

Choice ChooseCharset(std::string_view body, std::string_view responseHeaders,
                     RegexEngine& engine) {
  Choice choice;
  Text declared;
  // Read as GBK text: the head ends before its first NUL byte.
  const Text head(body.substr(0, kCharsetHeadBytes));
  if (engine.Search(kCharsetPattern, head)) {
    choice.searched = true;
    declared = engine.SubmatchText(1, 1);
  }
  if (!declared.empty()) {
    if (TextEquals(declared, "gbk") || TextEquals(declared, "gb2312")) {
      choice.charset = &GbkCharset();
      choice.keepBytes = true;
      return choice;
    }
    const Charset* charset = CharsetForLabel(declared.view());
    // A page that could state its name in ASCII is not UTF-16, as browsers reason.
    if (charset == &Utf16LeCharset() || charset == &Utf16BeCharset()) charset = &Utf8Charset();
    if (charset == &UserDefinedCharset()) charset = &Windows1252Charset();
    if (charset != nullptr && charset->encoding == Encoding::kReplacement) charset = nullptr;
    choice.charset = charset;
    return choice;
  }
  choice.charset = BomCharset(body);
  if (choice.charset == nullptr) choice.charset = HeaderCharset(responseHeaders);
  if (choice.charset == nullptr) {
    choice.charset = &GbkCharset();
    choice.keepBytes = true;
  }
  return choice;
}

std::string_view WithoutBom(std::string_view bytes, const Charset& charset) {
  if (&charset == &Utf8Charset() && bytes.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
  if (&charset == &Utf16LeCharset() && bytes.starts_with("\xFF\xFE")) return bytes.substr(2);
  if (&charset == &Utf16BeCharset() && bytes.starts_with("\xFE\xFF")) return bytes.substr(2);
  return bytes;
}

}  // namespace

Text DecodePage(const Bytes& body, const Text& responseHeaders, RegexEngine& engine,
                Text* charsetUsed) {
  const Choice choice = ChooseCharset(body.view(), responseHeaders.view(), engine);
  const Charset* used = choice.charset != nullptr ? choice.charset : &GbkCharset();
  Text pageText = choice.keepBytes || choice.charset == nullptr
                      ? BytesToText(body)
                      : DecodeToText(used->encoding, WithoutBom(body.view(), *used));
  if (charsetUsed != nullptr) *charsetUsed = Text(used->name);
  if (choice.searched) ProcessEvents();
  return pageText;
}

Text PageCharset(const Bytes& body, const Text& responseHeaders) {
  RegexEngine engine;
  const Choice choice = ChooseCharset(body.view(), responseHeaders.view(), engine);
  return Text(choice.charset != nullptr ? choice.charset->name : GbkCharset().name);
}

DecodedPage DecodePageToUtf8(std::string_view body, std::string_view responseHeaders) {
  RegexEngine engine;
  const Choice choice = ChooseCharset(body, responseHeaders, engine);
  const Charset& charset = choice.charset != nullptr ? *choice.charset : GbkCharset();
  return {DecodeToUtf8(charset.encoding, WithoutBom(body, charset)), charset.name};
}

PageEncoding ChoosePageEncoding(std::string_view head, std::string_view responseHeaders) {
  RegexEngine engine;
  const Choice choice =
      ChooseCharset(head.substr(0, kCharsetHeadBytes), responseHeaders, engine);
  const Charset& charset = choice.charset != nullptr ? *choice.charset : GbkCharset();
  return {charset.name, charset.encoding};
}

DecodedPage DecodeOwnedPageToUtf8(std::string&& body, std::string_view responseHeaders) {
  RegexEngine engine;
  const Choice choice = ChooseCharset(body, responseHeaders, engine);
  const Charset& charset = choice.charset != nullptr ? *choice.charset : GbkCharset();
  const std::string_view bytes = WithoutBom(body, charset);
  if (charset.encoding == Encoding::kUtf8 && ValidUtf8Length(bytes) == bytes.size()) {
    body.erase(0, body.size() - bytes.size());
    return {std::move(body), charset.name};
  }
  DecodedPage page{DecodeToUtf8(charset.encoding, bytes), charset.name};
  std::string().swap(body);  // the raw bytes are not needed any more
  return page;
}
