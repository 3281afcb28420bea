// The window program's start-up time and its memory after a big fetch. Both are measured in a
// fresh child process (this program started again with a child flag), so a figure never
// includes what an earlier run left behind:
//   --shown:      start the application, show the window, report once it is on screen;
//   --fetch URL:  the same, then fetch URL with the fetch button, report the peak memory and
//                 the time from the click to the text (beside the headless command's whole
//                 run on the same page, when it is built);
//   --box:        the same, then put an 8 MB article's text into the content box alone;
//   --escape:     the same, then Esc while the fetch's article path is in a slow stage.
// Without a display the children draw off screen (QT_QPA_PLATFORM=offscreen).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/event_pumps.h"
#include "app/main_window.h"
#include "app/text_boxes.h"
#include "article/article_fetch.h"
#include "base/code_page.h"
#include "base/event_hooks.h"
#include "bench/article_page.h"
#include "html/html_document.h"
#include "tests/app/local_server.h"

extern char** environ;

namespace {

constexpr int kPageBytes = 8 << 20;

// Peak resident memory of this process so far, in KiB (VmHWM).
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

void WaitUntilExposed(QWidget& window) {
  while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  QCoreApplication::processEvents();  // the first paint
}

void UseOffscreenWithoutDisplay() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
}

// The program's own start-up in a child: application, event pumps, document, window shown.
// Call UseOffscreenWithoutDisplay() first: the platform is chosen when the application starts.
struct StartedProgram {
  StartedProgram(int& argc, char* argv[]) : application(argc, argv) {
    window.show();
    WaitUntilExposed(window);
  }
  QApplication application;
  const ScopedEventPumps pumps;
  HtmlDocument globalDocument;
  MainWindow window{globalDocument};
};

// Child: start-up, then one line on stdout.
int ShownChild(int argc, char* argv[]) {
  UseOffscreenWithoutDisplay();
  const StartedProgram program(argc, argv);
  std::printf("shown %ld\n", PeakResidentKiB());
  std::fflush(stdout);
  return 0;
}

// Child: start-up, then one fetch through the button; reports memory before and after.
int FetchChild(int argc, char* argv[], const char* address) {
  UseOffscreenWithoutDisplay();
  StartedProgram program(argc, argv);
  MainWindow& window = program.window;
  const long beforeKiB = PeakResidentKiB();
  ReplaceBox(*window.findChild<QLineEdit*>(QStringLiteral("编辑框1")), Text(address));
  QElapsedTimer timer;
  timer.start();
  window.findChild<QPushButton*>(QStringLiteral("按钮1"))->click();
  QCoreApplication::processEvents();  // lay out and paint the new text
  const qint64 fetchMs = timer.elapsed();
  const long contentChars =
      window.findChild<QWidget*>(QStringLiteral("编辑框2"))->property("plainText").toString().size();
  std::printf("fetched %ld %ld %lld %ld\n", beforeKiB, PeakResidentKiB(),
              static_cast<long long>(fetchMs), contentChars);
  std::fflush(stdout);
  return 0;
}

// Child: the content box's own share of a fetch. The text the article path gives for the
// in-process 8 MB article page goes into the box through the window's own step; reports the
// milliseconds until it is laid out and painted, and the box's paragraph count.
int BoxChild(int argc, char* argv[]) {
  UseOffscreenWithoutDisplay();
  StartedProgram program(argc, argv);
  const ArticleContent article = ReadArticleUtf8(ArticlePageUtf8(kPageBytes));
  const QString text = QString::fromUtf8(article.text.data(), static_cast<qsizetype>(article.text.size()));
  auto* box = program.window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框2"));
  QElapsedTimer timer;
  timer.start();
  // In the window's steps, with events let through between them as the window does.
  ReplaceBoxInSteps(*box, text, [] {
    QCoreApplication::processEvents();
    return true;
  });
  QCoreApplication::processEvents();
  std::printf("box %lld %d\n", static_cast<long long>(timer.elapsed()), box->document()->blockCount());
  std::fflush(stdout);
  return 0;
}

// Child: a fetch whose article path has its page at once and then reads it until it is given
// up on, as a hostile page's styling would take a minute; Esc once the window shows that stage.
// Reports the microseconds from the key to the end of the fetch.
int EscapeChild(int argc, char* argv[]) {
  UseOffscreenWithoutDisplay();
  StartedProgram program(argc, argv);
  MainWindow& window = program.window;
  window.SetArticlePath([](const HttpRequestSettings&, const TransferProgress& progress) {
    ProcessEvents();  // an event point, as after a transfer: the reading stage begins
    while (progress(0, -1)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ArticleFetch();
  });
  const auto* bar = window.findChild<QProgressBar*>(QStringLiteral("进度条1"));
  QElapsedTimer sinceEscape;
  QTimer watch;
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (sinceEscape.isValid() || !bar->isVisible() ||
        !bar->format().contains(QStringLiteral("正在解码和解析"))) {
      return;
    }
    sinceEscape.start();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &escape);
  });
  watch.start();
  window.findChild<QPushButton*>(QStringLiteral("按钮1"))->click();
  const long long microseconds = sinceEscape.isValid() ? sinceEscape.nsecsElapsed() / 1000 : -1;
  std::printf("escape %lld\n", microseconds);
  std::fflush(stdout);
  return 0;
}

// Starts this program again with the given arguments; returns its first output line.
std::string RunChild(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  static std::string self = [] {
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return std::string(path, length > 0 ? static_cast<size_t>(length) : 0);
  }();
  argv.push_back(self.data());
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return std::string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  std::string line;
  char byte = 0;
  while (spawned == 0 && read(pipeEnds[0], &byte, 1) == 1 && byte != '\n') line += byte;
  close(pipeEnds[0]);
  if (spawned == 0) waitpid(pid, nullptr, 0);
  return line;
}

void BM_StartToWindowShown(benchmark::State& state) {
  long peakKiB = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::string line = RunChild({"--shown"});
    const auto shown = std::chrono::steady_clock::now();
    if (line.rfind("shown ", 0) != 0) return state.SkipWithError("the window did not show");
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    peakKiB = std::stol(line.substr(6));
  }
  state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024;
}
BENCHMARK(BM_StartToWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Wall milliseconds of one run of the headless command on address, its output to /dev/null;
// negative when it cannot run.
[[maybe_unused]] double CommandMilliseconds(const char* command, const std::string& address) {
  char* argv[] = {const_cast<char*>(command), const_cast<char*>(address.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, command, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// An article page of kPageBytes in GBK: paragraphs of Chinese and ASCII inside artContent.
std::string BigArticlePage() {
  const std::string paragraph =
      Utf8ToText("<p>这是一段用来测量内存的中文文章内容，其中也有 ASCII words and "
                 "numbers 12345，以及标点符号。</p>\n")
          .str();
  std::string page = Utf8ToText("<html><head><meta charset=\"gbk\"><title>八兆字节的文章</title>"
                                "</head><body><div id=\"artContent\">")
                         .str();
  while (page.size() + paragraph.size() < static_cast<size_t>(kPageBytes) - 64) page += paragraph;
  return page + "</div></body></html>";
}

void BM_PeakMemoryAfter8MBFetch(benchmark::State& state) {
  QTemporaryDir folder;
  {
    QFile file(folder.path() + QStringLiteral("/article.html"));
    const std::string page = BigArticlePage();
    if (!file.open(QIODevice::WriteOnly)) return state.SkipWithError("cannot write the page");
    file.write(page.data(), static_cast<qint64>(page.size()));
  }
  const LocalWebServer server(folder.path());
  if (!server.Started()) return state.SkipWithError("the local server did not start");
  const std::string address = server.Address("article.html").str();
  long before = 0, peak = 0, fetchMs = 0, chars = 0;
  std::vector<double> ratios;
  double commandMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::string line = RunChild({"--fetch", address});
    const auto end = std::chrono::steady_clock::now();
    if (std::sscanf(line.c_str(), "fetched %ld %ld %ld %ld", &before, &peak, &fetchMs, &chars) != 4) {
      return state.SkipWithError("the fetch child failed");
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
#ifdef QUIREON_FETCH_COMMAND
    // The headless command on the same page, right after: click to text against its whole run.
    commandMs = CommandMilliseconds(QUIREON_FETCH_COMMAND, address);
    if (commandMs > 0) ratios.push_back(static_cast<double>(fetchMs) / commandMs);
#endif
  }
  state.counters["before_fetch_MiB"] = static_cast<double>(before) / 1024;
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
  state.counters["fetch_ms"] = static_cast<double>(fetchMs);
  state.counters["content_chars"] = static_cast<double>(chars);
  if (!ratios.empty()) {
    std::sort(ratios.begin(), ratios.end());
    state.counters["command_ms"] = commandMs;
    state.counters["fetch_per_command"] = ratios[ratios.size() / 2];
  }
}
BENCHMARK(BM_PeakMemoryAfter8MBFetch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Qt's share of showing a big article: one paragraph of the box costs a few microseconds,
// and an 8 MB article has tens of thousands.
void BM_ContentBoxTakes8MBArticle(benchmark::State& state) {
  long boxMs = 0, paragraphs = 0;
  for (auto _ : state) {
    const std::string line = RunChild({"--box"});
    if (std::sscanf(line.c_str(), "box %ld %ld", &boxMs, &paragraphs) != 2) {
      return state.SkipWithError("the box child failed");
    }
    state.SetIterationTime(static_cast<double>(boxMs) / 1000);
  }
  state.counters["paragraphs"] = static_cast<double>(paragraphs);
}
BENCHMARK(BM_ContentBoxTakes8MBArticle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Esc during a slow stage after the transfer: the window stops waiting for the article path.
void BM_EscDuringASlowStage(benchmark::State& state) {
  for (auto _ : state) {
    long long microseconds = -1;
    const std::string line = RunChild({"--escape"});
    if (std::sscanf(line.c_str(), "escape %lld", &microseconds) != 1 || microseconds < 0) {
      return state.SkipWithError("the escape child failed");
    }
    state.SetIterationTime(static_cast<double>(microseconds) / 1e6);
  }
}
BENCHMARK(BM_EscDuringASlowStage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char* argv[]) {
  if (argc >= 2 && std::strcmp(argv[1], "--shown") == 0) return ShownChild(argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "--fetch") == 0) return FetchChild(argc, argv, argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "--box") == 0) return BoxChild(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "--escape") == 0) return EscapeChild(argc, argv);
  // The server helper uses QProcess, which wants an application object.
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
