/*
 * Builds each address's output as one string: the plain-text and Markdown articles (with optional
 * YAML front matter), the plain record ended by a form feed line, and the JSON Lines record. JSON
 * fields go through AppendKey, which puts a comma before each key but the first, and through
 * AppendJsonString. YAML values go through YamlQuoted. AppendLines adds the missing last break and
 * turns LF into CR LF when asked, so the builders work with LF only.
 */
#include "cli/record_format.h"

#include "cli/json_writer.h"

namespace {

constexpr std::string_view kFormFeedSign = "\xE2\x90\x8C";  // U+240C

// Breaks become blanks so the title stays on its own first line: "A\r\nB" gives "A  B".
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

// LF line breaks become CR LF when asked; a last line without a break gets one. The text is
// copied in runs between breaks: an article is megabytes, and a byte loop was most of the
// command's own time.
void AppendLines(std::string& out, std::string_view text, bool crlf) {
  if (crlf) {
    size_t begin = 0;
    for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', begin)) {
      out.append(text.data() + begin, lf - begin);
      out += "\r\n";
      begin = lf + 1;
    }
    out.append(text.data() + begin, text.size() - begin);
  } else {
    out.append(text);
  }
  // An empty text adds nothing, not even a break.
  if (!text.empty() && text.back() != '\n') out += crlf ? "\r\n" : "\n";
}

void AppendKey(std::string& out, const char* key) {
  // A size above 1 means something follows the opening brace, so every key but the first gets a
  // comma. This holds only at the top level of a record that starts with '{'.
  if (out.size() > 1) out += ',';
  out += '"';
  out += key;
  out += "\":";
}

void AppendStringField(std::string& out, const char* key, std::string_view value) {
  AppendKey(out, key);
  AppendJsonString(out, value);
}

void AppendNumberField(std::string& out, const char* key, long long value) {
  AppendKey(out, key);
  out += std::to_string(value);
}

void AppendBoolField(std::string& out, const char* key, bool value) {
  AppendKey(out, key);
  out += value ? "true" : "false";
}

// The metadata keys in the order they are written, with their JSON and YAML names.
struct MetaKey {
  const char* name;
  // A pointer to member, read as page.meta.*field, so the JSON and YAML outputs walk the same
  // table in the same order.
  std::string PageMeta::*field;
};
constexpr MetaKey kMetaKeys[] = {
    {"lang", &PageMeta::lang},           {"description", &PageMeta::description},
    {"keywords", &PageMeta::keywords},   {"author", &PageMeta::author},
    {"published", &PageMeta::published}, {"canonical", &PageMeta::canonical},
    {"site_name", &PageMeta::siteName},
};

void AppendYamlEscape(std::string& out, unsigned code) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  // Always four hex digits, which is enough because only codes up to U+FFFF are passed here.
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

}  // namespace

std::string YamlQuoted(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  size_t i = 0;
  while (i < value.size()) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20 || c == 0x7F) {
            AppendYamlEscape(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const int length = Utf8CharacterLength(value.substr(i));
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte, then adds six bits per continuation byte. For
    // "\xC2\x85": 0xC2 & 0x1F is 0x02, and (0x02 << 6) | 0x05 is 0x85, a C1 control, which is
    // escaped.
    unsigned code = c & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(value[i + k]) & 0x3F);
    if ((code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029 || code == 0xFEFF || code == 0xFFFE ||
        code == 0xFFFF) {
      AppendYamlEscape(out, code);
    } else {
      out.append(value.substr(i, static_cast<size_t>(length)));
    }
    i += static_cast<size_t>(length);
  }
  out += '"';
  return out;
}

std::string FormatArticleText(const PageFetch& page, bool crlf) {
  std::string out;
  out.reserve(page.title.size() + page.text.size() + page.text.size() / 16 + 8);
  AppendLines(out, OneLine(page.title), crlf);
  // An empty title still takes its line, so the article text always starts on the second line.
  if (page.title.empty()) out += crlf ? "\r\n" : "\n";
  AppendLines(out, page.text, crlf);
  return out;
}

std::string FormatArticleMarkdown(const PageFetch& page, bool crlf, bool frontMatter) {
  std::string out;
  const std::string title = OneLine(page.title);
  out.reserve(title.size() + page.markdown.size() + 8);
  if (frontMatter) {
    std::string yaml = "---\n";
    // The raw title goes here, unlike in the heading, since YamlQuoted escapes its line breaks.
    if (!page.title.empty()) yaml += "title: " + YamlQuoted(page.title) + "\n";
    yaml += "url: " + YamlQuoted(page.finalUrl.empty() ? page.url : page.finalUrl) + "\n";
    for (const MetaKey& key : kMetaKeys) {
      const std::string& value = page.meta.*key.field;
      if (!value.empty()) yaml += std::string(key.name) + ": " + YamlQuoted(value) + "\n";
    }
    yaml += "---\n\n";
    // The front matter is built with LF and converted along with the rest.
    AppendLines(out, yaml, crlf);
  }
  if (!title.empty()) AppendLines(out, "# " + title + "\n\n", crlf);
  AppendLines(out, page.markdown, crlf);
  return out;
}

std::string FormatPlainRecord(std::string article, bool crlf) {
  const std::string_view separator = crlf ? "\f\r\n" : "\f\n";
  size_t formFeed = article.find('\f');
  if (formFeed == std::string::npos) {
    // The usual case: the article becomes the record where it lies.
    article += separator;
    return article;
  }
  std::string out;
  out.reserve(article.size() + 2 * kFormFeedSign.size() + separator.size());
  size_t begin = 0;
  // Each form feed becomes U+240C, so the only form feed left in the record is the separator's and
  // a reader can split on it: "a\fb" gives a, U+240C, b, then the separator.
  for (; formFeed != std::string::npos; formFeed = article.find('\f', begin)) {
    out.append(article, begin, formFeed - begin);
    out += kFormFeedSign;
    begin = formFeed + 1;
  }
  out.append(article, begin);
  out += separator;
  return out;
}

std::string FormatJsonRecord(const PageFetch& page, const RecordOutcome& outcome) {
  std::string out;
  out.reserve(page.text.size() + page.title.size() + page.url.size() * 2 + 256);
  out += '{';
  AppendStringField(out, "url", page.url);
  AppendKey(out, "final_url");
  if (page.finalUrl.empty()) {
    out += "null";
  } else {
    AppendJsonString(out, page.finalUrl);
  }
  AppendBoolField(out, "ok", outcome.report.failure == FetchFailure::kNone);
  AppendNumberField(out, "http_status", page.httpStatus);
  AppendStringField(out, "status", page.status);
  AppendStringField(out, "charset", page.charset);
  AppendStringField(out, "title", page.title);
  AppendStringField(out, "text", page.text);
  // The meta object's commas are written by hand: AppendKey would see the outer record in out and
  // put a comma right after this brace.
  AppendKey(out, "meta");
  out += '{';
  bool firstMeta = true;
  for (const MetaKey& key : kMetaKeys) {
    const std::string& value = page.meta.*key.field;
    if (value.empty()) continue;
    if (!firstMeta) out += ',';
    firstMeta = false;
    out += '"';
    out += key.name;
    out += "\":";
    AppendJsonString(out, value);
  }
  out += '}';
  if (!outcome.file.empty()) AppendStringField(out, "file", outcome.file);
  AppendNumberField(out, "bytes", page.bytes);
  // True only when a response came, its whole body arrived, and the page was neither cut for size
  // nor too complex for its style sheets.
  AppendBoolField(out, "complete", page.responded && page.complete && !page.pageCut && !page.tooComplex);
  AppendKey(out, "error");
  if (outcome.report.failure == FetchFailure::kNone) {
    out += "null";
  } else {
    // exit_code is the FetchFailure's numeric value; code and code_message are null when the
    // request routine gave no failure number.
    out += "{\"exit_code\":" + std::to_string(static_cast<int>(outcome.report.failure));
    out += ",\"kind\":\"";
    out += FailureKindName(outcome.report.failure);
    out += "\",\"message\":";
    AppendJsonString(out, outcome.report.message);
    out += ",\"code\":";
    out += page.failureCode != 0 ? std::to_string(page.failureCode) : "null";
    out += ",\"code_message\":";
    if (page.failureMessage.empty()) {
      out += "null";
    } else {
      AppendJsonString(out, page.failureMessage);
    }
    out += '}';
  }
  out += "}\n";
  return out;
}
