// floor_fetch URL: the least work that shows an article, the yardstick for the headless
// command in the whole-process measurements (bench/measure_fetch.py). One GET whose body is
// decoded to UTF-8 and parsed piece by piece as it arrives, one walk that finds the title and
// the article element, the article's rendered text, and one write of "title\ntext\n\f\n" to
// standard output: what the command prints for a page, with nothing else around it (no
// options, no events, no checks beyond what keeps it from crashing).
// Exit status 0 when the article was found, 1 otherwise.
//
// floor_fetch --phases URL also prints to standard error, after each step, the milliseconds it
// took, the pages it faulted in and the resident memory then (the current and the peak), to
// show where a run's time and memory go.

#include <curl/curl.h>
#include <sys/resource.h>
#include <sys/uio.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "html/render/html_inner_text.h"
#include "html/html_node_access.h"
#include "html/html_tree.h"
#include "net/curl_handle.h"
#include "net/page_stream_decoder.h"

namespace {

struct Response {
  std::string headers;
  HtmlTreeBuilder builder;
  PageStreamDecoder decoder{[this](std::string_view utf8) { builder.Feed(utf8); }};
  bool started = false;
};

size_t OnHeaderLine(char* buffer, size_t size, size_t count, void* userData) noexcept {
  auto& response = *static_cast<Response*>(userData);
  const std::string_view line(buffer, size * count);
  try {
    response.headers.append(line);
  } catch (...) {
    return 0;
  }
  return line.size();
}

size_t OnBodyData(char* buffer, size_t size, size_t count, void* userData) noexcept {
  auto& response = *static_cast<Response*>(userData);
  try {
    if (!response.started) {
      response.decoder.SetHeaders(response.headers);
      response.started = true;
    }
    response.decoder.Feed(std::string_view(buffer, size * count));
  } catch (...) {
    return 0;
  }
  return size * count;
}

bool Get(const char* url, Response& response) {
  const CurlEasyHandle handle(curl_easy_init());
  if (!handle) return false;
  curl_easy_setopt(handle.get(), CURLOPT_URL, url);
  curl_easy_setopt(handle.get(), CURLOPT_HEADERFUNCTION, OnHeaderLine);
  curl_easy_setopt(handle.get(), CURLOPT_HEADERDATA, &response);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, OnBodyData);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &response);
  return curl_easy_perform(handle.get()) == CURLE_OK;
}

// The collapsed text of the document's first <title>, and the first element with the id.
struct Found {
  std::string title;
  lxb_dom_node_t* article = nullptr;
};

Found FindTitleAndArticle(lxb_dom_node_t* document, std::string_view id) {
  Found found;
  bool titleSeen = false;
  for (lxb_dom_node_t* node = document->first_child; node != nullptr; node = NextInSubtree(node, document)) {
    if (!IsElement(node)) continue;
    if (!titleSeen && IsHtmlTag(node, LXB_TAG_TITLE)) {
      titleSeen = true;
      for (lxb_dom_node_t* child = node->first_child; child != nullptr; child = child->next) {
        for (const char c : CharacterDataOf(child)) {
          if (!IsAsciiWhitespace(c)) {
            found.title += c;
          } else if (!found.title.empty() && found.title.back() != ' ') {
            found.title += ' ';
          }
        }
      }
      if (!found.title.empty() && found.title.back() == ' ') found.title.pop_back();
    }
    if (found.article == nullptr && AttributeValueOf(node, "id") == id) found.article = node;
    if (titleSeen && found.article != nullptr) break;
  }
  return found;
}

bool WriteAll(std::string_view title, std::string_view text) {
  // The command's record: the title line, the text, a form feed line after the record.
  char ending[] = "\n\f\n";
  iovec parts[] = {{const_cast<char*>(title.data()), title.size()}, {ending, 1},
                   {const_cast<char*>(text.data()), text.size()}, {ending, 3}};
  int first = 0;
  while (first < 4) {
    const ssize_t written = writev(STDOUT_FILENO, parts + first, 4 - first);
    if (written < 0) return false;
    size_t left = static_cast<size_t>(written);
    for (; first < 4 && left >= parts[first].iov_len; ++first) left -= parts[first].iov_len;
    if (first < 4) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
      parts[first].iov_len -= left;
    }
  }
  return true;
}

// With --phases: one line per step on standard error.
class PhaseLog {
 public:
  explicit PhaseLog(bool enabled) : enabled_(enabled) { Mark(nullptr); }
  void Mark(const char* step) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    if (step != nullptr) {
      std::fprintf(stderr, "%-8s %7.1f ms %7ld faults  rss %6.1f MiB  peak %6.1f MiB\n", step,
                   std::chrono::duration<double, std::milli>(now - last_).count(),
                   usage.ru_minflt - faults_, Resident("VmRSS:"), Resident("VmHWM:"));
    }
    last_ = now;
    faults_ = usage.ru_minflt;
  }

 private:
  static double Resident(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024;
    }
    return -1;
  }
  bool enabled_;
  std::chrono::steady_clock::time_point last_;
  long faults_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const bool phases = argc == 3 && std::string_view(argv[1]) == "--phases";
  if (argc != 2 && !phases) {
    std::fputs("usage: floor_fetch [--phases] URL\n", stderr);
    return 2;
  }
  PhaseLog log(phases);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  Response response;
  const bool received = Get(argv[argc - 1], response);
  curl_global_cleanup();
  if (!received) return 1;
  log.Mark("get+parse");
  if (!response.started) response.decoder.SetHeaders(response.headers);
  response.decoder.Finish();
  const auto tree = response.builder.Finish();
  if (!tree) return 1;
  log.Mark("end");
  const Found found = FindTitleAndArticle(tree->document(), "artContent");
  if (found.article == nullptr) return 1;
  log.Mark("find");
  const std::string text = RenderedText(HtmlNode{tree, found.article}, "\n");
  log.Mark("text");
  const bool written = WriteAll(found.title, text);
  log.Mark("write");
  return written ? 0 : 1;
}
