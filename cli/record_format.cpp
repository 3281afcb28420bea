#include "cli/record_format.h"

#include "cli/json_writer.h"

namespace {

constexpr std::string_view kFormFeedSign = "\xE2\x90\x8C";  // U+240C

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
  if (!text.empty() && text.back() != '\n') out += crlf ? "\r\n" : "\n";
}

void AppendKey(std::string& out, const char* key) {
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

}  // namespace

std::string FormatArticleText(const PageFetch& page, bool crlf) {
  std::string out;
  out.reserve(page.title.size() + page.text.size() + page.text.size() / 16 + 8);
  AppendLines(out, OneLine(page.title), crlf);
  if (page.title.empty()) out += crlf ? "\r\n" : "\n";
  AppendLines(out, page.text, crlf);
  return out;
}

std::string FormatArticleMarkdown(const PageFetch& page, bool crlf) {
  std::string out;
  const std::string title = OneLine(page.title);
  out.reserve(title.size() + page.markdown.size() + 8);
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
  if (!outcome.file.empty()) AppendStringField(out, "file", outcome.file);
  AppendNumberField(out, "bytes", page.bytes);
  AppendBoolField(out, "complete", page.responded && page.complete && !page.pageCut);
  AppendKey(out, "error");
  if (outcome.report.failure == FetchFailure::kNone) {
    out += "null";
  } else {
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
