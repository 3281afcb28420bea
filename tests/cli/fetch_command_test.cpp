// Runs the built quireon-fetch as a subprocess against pages served on 127.0.0.1 by
// fetch_test_server.py.

#include <gmock/gmock.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "base/code_page.h"

namespace {

// AddressSanitizer's shadow memory and quarantine make a program's peak several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryScale = 3;
#else
constexpr long kMemoryScale = 1;
#endif

using ::testing::HasSubstr;
using ::testing::Not;

// Nothing listens on port 1 of the loopback address.
constexpr const char* kRefusedUrl = "http://127.0.0.1:1/";

// Converts the UTF-8 literal to code-page bytes through Utf8ToText, so the served page is not
// UTF-8 and the command must decode it by its charset.
QByteArray Gbk(const char* utf8) { return QByteArray::fromStdString(Utf8ToText(utf8).str()); }

struct Page { const char* name; QByteArray content; };

const Page kPages[] = {
    {"gbk.html", Gbk("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
                     "<title>中文标题</title></head><body><div id=\"artContent\">第一行<br>第二行</div>"
                     "</body></html>")},
    {"utf8.html", "<html><head><meta charset=\"utf-8\"><title>UTF-8 页面 😀</title></head>"
                  "<body><div id=\"artContent\">€ 和 😀</div></body></html>"},
    {"plain.html", Gbk("<html><head><title>没有文章</title></head><body><p>别的</p></body></html>")},
    {"escape.html", "<html><head><meta charset=\"utf-8\"><title>He said \"hi\" \\ 引号</title></head>"
                    "<body><div id=\"artContent\">a\"b\\c\x01中\x1f</div></body></html>"},
    {"slash.html", "<html><head><title>a/b\\c</title></head><body><div id=\"artContent\">x</div>"
                   "</body></html>"},
    {"hostile.html", "<html><head><meta charset=\"utf-8\"><title>T\x1b]0;owned\x07</title></head><body>"
                     "<div id=\"artContent\">a\x1b[2Jb\x9b\xc2\x9b<pre>\tc\fd</pre></div><div class=other>other</div>"
                     "</body></html>"},
};

// Text output for one page: the title line, the article's lines, then a line holding only a form
// feed.
const QByteArray kGbkRecord = "中文标题\n第一行\n第二行\n\f\n";
const QByteArray kUtf8Record = "UTF-8 页面 😀\n€ 和 😀\n\f\n";

// exitCode stays -1 when the command did not start, was killed after the time limit, or ended
// abnormally.
struct CommandRun {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

class FetchCommand : public ::testing::Test {
 protected:
  // Runs once for the suite. QProcess needs a QCoreApplication, which is made only if none exists
  // and is given a static argc and argv because it keeps referring to them. The pages are written
  // first. Then the Python server starts on the site folder and prints its port as its first
  // output line, which every Url call needs.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "quireon_fetch_test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) application_ = new QCoreApplication(argc, argv);

    site_ = new QTemporaryDir();
    ASSERT_TRUE(site_->isValid());
    for (const Page& page : kPages) {
      QFile file(site_->filePath(page.name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(page.content);
    }
    server_ = new QProcess();
    server_->setStandardErrorFile(QProcess::nullDevice());
    server_->start("/usr/bin/python3", {QUIREON_FETCH_SERVER, site_->path()});
    ASSERT_TRUE(server_->waitForStarted(10000));
    while (!server_->canReadLine()) ASSERT_TRUE(server_->waitForReadyRead(10000)) << "server gave no port";
    port_ = server_->readLine().trimmed().toInt();
    ASSERT_GT(port_, 0);
  }

  // Kills the server before freeing it, then removes the site folder.
  static void TearDownTestSuite() {
    if (server_ != nullptr) {
      server_->kill();
      server_->waitForFinished(5000);
    }
    delete server_;
    server_ = nullptr;
    delete site_;
    site_ = nullptr;
  }

  static QString Url(const QString& path) { return QString("http://127.0.0.1:%1/%2").arg(port_).arg(path); }

  // Writes any input, then closes standard input so that a "-" argument sees the end of its list.
  // A run that passes two minutes is killed and returned with empty output and exit code -1.
  static CommandRun Fetch(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(QUIREON_FETCH_BINARY, arguments);
    CommandRun run;
    if (!process.waitForStarted(10000)) return run;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
      process.kill();
      process.waitForFinished();
      return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
  }

  // The command's standard output and error together, as a terminal (a pseudo-terminal made by
  // Python's pty module) gets them.
  static QByteArray OnTerminal(const QStringList& arguments) {
    // The Python child forks under a pseudo-terminal and execs the command, whose arguments are
    // everything after the script. It copies the terminal output until a read fails or returns
    // nothing, which happens once the command exits, then writes it all to its own standard
    // output.
    const char* script = R"py(
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
out = b""
while True:
    try:
        chunk = os.read(fd, 65536)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
os.waitpid(pid, 0)
sys.stdout.buffer.write(out)
)py";
    QProcess process;
    process.start("/usr/bin/python3", QStringList{"-c", script, QUIREON_FETCH_BINARY} + arguments);
    // A run past one minute is killed, and whatever output was captured is returned.
    if (!process.waitForFinished(60000)) {
      process.kill();
      process.waitForFinished();
    }
    return process.readAllStandardOutput();
  }

  // Parses each non-empty line on its own. A line that fails is reported and still appended as an
  // empty object, so record positions stay aligned with the inputs.
  static QList<QJsonObject> JsonRecords(const QByteArray& out) {
    QList<QJsonObject> records;
    for (const QByteArray& line : out.split('\n')) {
      if (line.isEmpty()) continue;
      QJsonParseError error;
      const QJsonDocument document = QJsonDocument::fromJson(line, &error);
      EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
      records.append(document.object());
    }
    return records;
  }

  // The article text the server's /most page gives: the most requests in flight for key.
  static int MostInFlight(const QString& key) {
    const QList<QJsonObject> records = JsonRecords(Fetch({"--json", Url("most/" + key)}).out);
    // Fetches the count through the command itself; any result other than one record gives -1.
    return records.size() == 1 ? records[0]["text"].toString().toInt() : -1;
  }

  static QByteArray Contents(const QString& path) {
    QFile file(path);
    // "(missing)" makes a comparison fail with a readable value instead of empty text.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  }

  // Shared by all tests of the suite; inline statics need no definition outside the class.
  static inline QCoreApplication* application_ = nullptr;
  static inline QTemporaryDir* site_ = nullptr;
  static inline QProcess* server_ = nullptr;
  static inline int port_ = 0;
};

TEST_F(FetchCommand, PrintsEachArticleAsUtf8RecordsEndingInAFormFeedLine) {
  // Two pages, printed as whole records in the order given.
  const CommandRun run = Fetch({Url("gbk.html"), Url("utf8.html")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, kGbkRecord + kUtf8Record);
  EXPECT_EQ(run.err, "");  // no progress line when standard error is not a terminal

  // --crlf ends every line with CR LF, the form feed line included.
  const CommandRun crlf = Fetch({"--crlf", Url("gbk.html")});
  EXPECT_EQ(crlf.exitCode, 0);
  EXPECT_EQ(crlf.out, "中文标题\r\n第一行\r\n第二行\r\n\f\r\n");

  // Pipes get every byte but the form feed, which would pass for a separator.
  const CommandRun hostile = Fetch({Url("hostile.html")});
  // The title's escape and bell and the body's escape sequence pass raw. The raw C1 byte is
  // replaced while the encoded one stays, the tab stays, and the form feed becomes another
  // sequence.
  EXPECT_EQ(hostile.out, "T\x1b]0;owned\x07\na\x1b[2Jb\xef\xbf\xbd\xc2\x9b\n\tc\xe2\x90\x8c" "d\n\f\n");
}

TEST_F(FetchCommand, EachOutcomeHasItsExitCodeAndAMessageNamingTheCause) {
  struct Case { QString url; int exitCode; const char* message; };
  // One address per outcome: 0 for an article, 1 for no element matching the selector, 3 for an
  // address that is not http or https, 4 for an error status, 5 for a body cut short, and 6 for a
  // refused connection or a host that does not resolve.
  const Case cases[] = {
      {Url("gbk.html"), 0, ""},
      {Url("plain.html"), 1, "no element matching the selector"},
      {Url("status/404"), 4, "answered 404"},
      {Url("cut"), 5, "incomplete"},
      {kRefusedUrl, 6, "127.0.0.1:1"},
      {"http://quireon.invalid/a.html", 6, "quireon.invalid"},
      {"ftp://127.0.0.1/", 3, "not a usable http or https address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    const CommandRun run = Fetch({"--timeout", "5", c.url});
    EXPECT_EQ(run.exitCode, c.exitCode);
    if (c.exitCode == 0) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.out, "");  // nothing that is not a whole article passes for one
      EXPECT_THAT(run.err.toStdString(), HasSubstr("quireon-fetch: " + c.url.toStdString() + ": "));
      EXPECT_THAT(run.err.toStdString(), HasSubstr(c.message));
      // Each failure is reported on exactly one line.
      EXPECT_EQ(run.err.count('\n'), 1);
    }
  }
  // A batch exits with the highest code, and prints what did succeed.
  const CommandRun batch = Fetch({Url("plain.html"), kRefusedUrl, Url("gbk.html"), Url("status/503")});
  EXPECT_EQ(batch.exitCode, 6);
  EXPECT_EQ(batch.out, kGbkRecord);
  EXPECT_EQ(batch.err.count('\n'), 3);
}

TEST_F(FetchCommand, JsonLinesHaveTheDocumentedKeysInOrder) {
  QTemporaryDir folder;
  const QStringList addresses = {Url("gbk.html"), Url("utf8.html"), Url("plain.html"), Url("escape.html"),
                                 kRefusedUrl, Url("status/404")};
  const CommandRun run = Fetch(QStringList{"--json", "-o", folder.path()} + addresses);
  EXPECT_EQ(run.exitCode, 6);
  // Every byte of every line is 0x20 or above, so control characters inside values are escaped and
  // each record stays on one line.
  for (const QByteArray& line : run.out.chopped(1).split('\n')) {
    for (char byte : line) EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << line.constData();
  }
  EXPECT_THAT(run.out.toStdString(), HasSubstr(R"(He said \"hi\" \\ 引号)"));
  EXPECT_THAT(run.out.toStdString(), HasSubstr(R"(\u0001中\u001f)"));

  struct Want { bool ok; int httpStatus; const char* title; const char* text; const char* charset; const char* kind; };
  // Listed in address order. The refused address has status 0 and empty fields, and the 404 record
  // takes its title and text from the server's error page.
  const Want wants[] = {
      {true, 200, "中文标题", "第一行\n第二行", "GBK", nullptr},
      {true, 200, "UTF-8 页面 😀", "€ 和 😀", "UTF-8", nullptr},
      {false, 200, "没有文章", "", "GBK", "no_article"},
      {true, 200, "He said \"hi\" \\ 引号", "a\"b\\c\x01中\x1f", "UTF-8", nullptr},
      {false, 0, "", "", "", "network"},
      {false, 404, "status", "code 404", "UTF-8", "http_status"},
  };
  const QList<QByteArray> lines = run.out.chopped(1).split('\n');
  const QList<QJsonObject> records = JsonRecords(run.out);
  ASSERT_EQ(records.size(), std::size(wants));
  for (qsizetype i = 0; i < records.size(); ++i) {
    const QJsonObject& record = records[i];
    const Want& want = wants[i];
    SCOPED_TRACE(addresses[i].toStdString());
    // The keys in their documented order, "file" only for saved articles.
    QStringList keys = {"url", "final_url", "ok", "http_status", "status", "charset", "title", "text", "meta"};
    if (want.ok) keys << "file";
    keys << QStringList{"bytes", "complete", "error"};
    qsizetype position = 0;
    for (const QString& key : keys) {
      // Each key must appear at or after the previous key's position; a missing key gives -1 and
      // fails.
      const qsizetype found = lines[i].indexOf("\"" + key.toUtf8() + "\":", position);
      EXPECT_GT(found, position - 1) << key.toStdString();
      position = found;
    }
    // No keys beyond the documented ones.
    EXPECT_EQ(record.size(), keys.size());

    EXPECT_EQ(record["url"].toString(), addresses[i]);
    // The default is the opposite of the wanted value, so a missing key fails.
    EXPECT_EQ(record["ok"].toBool(!want.ok), want.ok);
    EXPECT_TRUE(record["http_status"].isDouble());
    EXPECT_EQ(record["http_status"].toInt(), want.httpStatus);
    EXPECT_TRUE(record["bytes"].isDouble());
    // complete is true whenever an answer arrived, whatever its status.
    EXPECT_EQ(record["complete"].toBool(), want.httpStatus != 0);
    EXPECT_EQ(record["title"].toString(), QString::fromUtf8(want.title));
    EXPECT_EQ(record["text"].toString(), QString::fromUtf8(want.text));
    EXPECT_EQ(record["charset"].toString(), want.charset);
    if (want.ok) {
      EXPECT_TRUE(record["error"].isNull());
      EXPECT_EQ(record["final_url"].toString(), addresses[i]);
      EXPECT_TRUE(QFile::exists(record["file"].toString()));
    } else {
      const QJsonObject error = record["error"].toObject();
      EXPECT_EQ(error["kind"].toString(), want.kind);
      EXPECT_FALSE(error["message"].toString().isEmpty());
      EXPECT_TRUE(error["exit_code"].isDouble());
    }
  }
  // The routine's own code and message stay beside the English one.
  const QJsonObject refused = records[4]["error"].toObject();
  EXPECT_EQ(refused["code"].toInt(), 711);
  EXPECT_EQ(refused["code_message"].toString(), QString::fromUtf8("711 发送请求失败!"));
  EXPECT_EQ(refused["exit_code"].toInt(), 6);
}

TEST_F(FetchCommand, AddressesFromArgumentsStandardInputAndFilesWithCommentsAndBadLines) {
  QTemporaryDir folder;
  QFile list(folder.filePath("list.txt"));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  // The list file: a comment, a blank line, escape.html, an indented comment, and slash.html
  // without a final newline.
  list.write("# my list\n\n" + Url("escape.html").toUtf8() + "\n   # indented comment\n" + Url("slash.html").toUtf8());
  list.close();

  // 70 KiB, past the 64 KiB line limit.
  const QByteArray longLine(70 * 1024, 'a');
  // Standard input: a padded address ending in CR LF, a commented-out address, a blank line, a
  // line with a NUL byte (the length 26 keeps it), the long line, and gbk.html.
  const QByteArray input = "  " + Url("utf8.html").toUtf8() + "  \r\n#" + Url("plain.html").toUtf8() + "\n\n" +
                           QByteArray("http://127.0.0.1/with\0nul\n", 26) + longLine + "\n" + Url("gbk.html").toUtf8();
  // Records come in this order: the argument address, then the lines of standard input, then the
  // -i file, even though -i is given first.
  const CommandRun run = Fetch({"--json", "-i", list.fileName(), Url("gbk.html"), "-"}, QByteArray(input.constData(), input.size()));
  // The two bad lines make 3 the highest exit code, while every good address is still fetched.
  EXPECT_EQ(run.exitCode, 3);
  const QList<QJsonObject> records = JsonRecords(run.out);
  ASSERT_EQ(records.size(), 7);
  const QString want[] = {Url("gbk.html"), Url("utf8.html"), "", "", Url("gbk.html"), Url("escape.html"), Url("slash.html")};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    if (want[i].isEmpty()) {
      EXPECT_EQ(records[i]["error"].toObject()["kind"].toString(), "bad_address");
      // A bad line's url is cut short in its record.
      EXPECT_LT(records[i]["url"].toString().size(), 300);
    } else {
      EXPECT_EQ(records[i]["url"].toString(), want[i]);
      EXPECT_TRUE(records[i]["ok"].toBool());
    }
  }
  EXPECT_THAT(run.err.toStdString(), HasSubstr("NUL"));
  EXPECT_THAT(run.err.toStdString(), HasSubstr("64 KiB"));

  // A missing -i file is a usage error, exit 2, and nothing is printed.
  const CommandRun missing = Fetch({"-i", folder.filePath("absent.txt"), Url("gbk.html")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.out, "");
}

// The peak resident memory of a running process, in KiB (0 when unknown).
long PeakMemoryKib(qint64 processId) {
  QFile status(QString("/proc/%1/status").arg(processId));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // VmHWM is the peak resident size, so "VmHWM:    2048 kB" returns 2048.
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  }
  return 0;
}

// `yes URL | quireon-fetch -`: the list never ends, so it must be read as the batch goes.
TEST_F(FetchCommand, AnEndlessListIsFetchedAsItIsRead) {
  QProcess generator;
  QProcess fetch;
  // yes writes the address forever into the command's standard input.
  generator.setStandardOutputProcess(&fetch);
  generator.start("/usr/bin/yes", {Url("count/endless")});
  fetch.start(QUIREON_FETCH_BINARY, {"--json", "-P", "4", "-"});
  ASSERT_TRUE(generator.waitForStarted(10000));
  ASSERT_TRUE(fetch.waitForStarted(10000));
  QByteArray out;
  QElapsedTimer timer;
  timer.start();
  // Reads until 300 records arrive, 60 seconds pass or the command exits, whichever comes first.
  while (out.count('\n') < 300 && timer.elapsed() < 60000 && fetch.state() == QProcess::Running) {
    fetch.waitForReadyRead(1000);
    out += fetch.readAllStandardOutput();
  }
  // Read before the kill, while /proc still has the process.
  const long peakKib = PeakMemoryKib(fetch.processId());
  fetch.kill();
  generator.kill();
  fetch.waitForFinished(10000);
  generator.waitForFinished(10000);

  ASSERT_GE(out.count('\n'), 300);
  // Cut at the last newline, so a record still being written is not parsed.
  const QList<QJsonObject> records = JsonRecords(out.left(out.lastIndexOf('\n') + 1));
  for (const QJsonObject& record : records) EXPECT_TRUE(record["ok"].toBool());
  // Everything read is held: a whole list in memory costs hundreds of MiB within seconds.
  EXPECT_GT(peakKib, 0);
  // 120 MiB, multiplied by kMemoryScale under AddressSanitizer.
  EXPECT_LT(peakKib, kMemoryScale * 120 * 1024);
}

TEST_F(FetchCommand, ParallelTransfersPrintInInputOrder) {
  // a and c are slow while b, d and e answer at once, so with four running the later ones finish
  // first. Each record's first line is its title, and the titles must still spell abcde.
  const QStringList addresses = {Url("delay/a?ms=800"), Url("delay/b?ms=0"), Url("delay/c?ms=400"), Url("delay/d?ms=0"),
                                 Url("delay/e?ms=0")};
  QElapsedTimer timer;
  timer.start();
  const CommandRun run = Fetch(QStringList{"-P", "4", "--per-host", "4"} + addresses);
  EXPECT_EQ(run.exitCode, 0);
  QByteArray titles;
  for (const QByteArray& record : run.out.split('\f')) {
    if (record.trimmed().isEmpty()) continue;
    titles += record.trimmed().split('\n').first();
  }
  EXPECT_EQ(titles, "abcde");
}

TEST_F(FetchCommand, ParallelMeansThatManyAtOnceAndPerHostIsAnOptionalCap) {
  // Every address on one host, as a list of one site's pages is: -P alone sets how many at once.
  QStringList addresses;
  // Six requests on one host, each held 1.5 s, so with -P 6 all six should overlap.
  for (int i = 0; i < 6; ++i) addresses << Url("count/six?ms=1500");
  EXPECT_EQ(Fetch(QStringList{"-P", "6"} + addresses).exitCode, 0);
  // The server counts the most requests in flight per key, so each part uses its own key.
  EXPECT_EQ(MostInFlight("six"), 6);

  addresses.replaceInStrings("count/six?ms=1500", "count/two?ms=600");
  // The same six requests with --per-host 2 have at most two at once.
  EXPECT_EQ(Fetch(QStringList{"-P", "6", "--per-host", "2"} + addresses).exitCode, 0);
  EXPECT_EQ(MostInFlight("two"), 2);
}

TEST_F(FetchCommand, RetriesWaitForRetryAfter) {
  QElapsedTimer timer;
  timer.start();
  // flaky/a answers 503 with Retry-After: 1 until its third try, which gives the text "try 3".
  const CommandRun run = Fetch({"--json", "--retry", "3", Url("flaky/a")});
  EXPECT_EQ(run.exitCode, 0) << run.err.constData();
  EXPECT_GE(timer.elapsed(), 1900);  // two waits of Retry-After: 1
  const QList<QJsonObject> records = JsonRecords(run.out);
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0]["text"].toString(), "try 3");

  // One retry is not enough for flaky/b, so the last 503 ends the run with exit code 4.
  const CommandRun once = Fetch({"--retry", "1", Url("flaky/b")});
  EXPECT_EQ(once.exitCode, 4);
  EXPECT_THAT(once.err.toStdString(), HasSubstr("503"));
}

// A port that takes connections (the kernel completes them) and never says a word: a TLS
// handshake with it hangs, so the connection is never made.
class SilentPort {
 public:
  // Binds a zeroed loopback address with port 0, so the kernel picks a free port, then reads it
  // back with getsockname. The listen backlog lets the kernel complete connections that no one
  // accepts. Any failure leaves port_ at 0, which the tests assert against.
  SilentPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(socket_, 16) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentPort() {
    if (socket_ >= 0) ::close(socket_);
  }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  int port() const { return port_; }

 private:
  int socket_;
  int port_ = 0;
};

TEST_F(FetchCommand, ConnectTimeoutAndMaxTimeEndATryAsTimeouts) {
  SilentPort silent;
  ASSERT_GT(silent.port(), 0);
  const QString hanging = QString("https://127.0.0.1:%1/").arg(silent.port());
  struct Case { QStringList arguments; int exitCode; const char* message; };
  // A TLS handshake with the silent port stalls while connecting, and so does a proxy tunnel
  // through it. --max-time ends a page that answers after 3 s. -m 1 cuts an 8 MB body, which
  // counts as incomplete, exit code 5.
  const Case cases[] = {
      {{"--connect-timeout", "0.5", hanging}, 6, "not connected within 0.5 s (--connect-timeout)"},
      // A proxy that never answers the tunnel's CONNECT: no connection to the server either.
      {{"--connect-timeout", "0.5", "--proxy", QString("127.0.0.1:%1").arg(silent.port()), "https://quireon.invalid/"},
       6, "not connected within 0.5 s (--connect-timeout)"},
      {{"--max-time", "1", Url("delay/late?ms=3000")}, 6, "did not respond: Operation timed out: --max-time of 1 s passed"},
      {{"-m", "1", Url("big?mb=8")}, 5, "incomplete: timed out after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QElapsedTimer timer;
    timer.start();
    const CommandRun run = Fetch(c.arguments);
    EXPECT_LT(timer.elapsed(), 2500);  // the late page answers after 3 s, the big one takes 2.6 s
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err.toStdString(), HasSubstr(c.message));
  }
  // A connection made in time is not ended while the answer takes longer.
  EXPECT_EQ(Fetch({"--connect-timeout", "1", Url("delay/late?ms=2000")}).exitCode, 0);
}

TEST_F(FetchCommand, SavedFolderIsSkippedOnReRunAndReplacedWithOverwrite) {
  QTemporaryDir output;
  const QString directory = output.filePath("new/articles");
  ASSERT_TRUE(QDir().mkpath(directory));
  // A file of the user's that the manifest does not list, so the command must not write to it.
  QFile existing(directory + "/a_b_c.txt");
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("keep");
  existing.close();

  // slash.html's title a/b\c becomes a_b_c, and the same page under two addresses gets two files.
  const QStringList addresses = {Url("slash.html"), Url("slash.html?again"), Url("gbk.html")};
  const CommandRun first = Fetch(QStringList{"-o", directory} + addresses);
  EXPECT_EQ(first.exitCode, 0) << first.err.constData();
  EXPECT_EQ(Contents(directory + "/a_b_c.txt"), "keep");
  // a_b_c.txt is taken, so the saved copies get " (2)" and " (3)". Saved files hold the title and
  // text without the form feed line.
  EXPECT_EQ(Contents(directory + "/a_b_c (2).txt"), "a/b\\c\nx\n");
  EXPECT_EQ(Contents(directory + "/a_b_c (3).txt"), "a/b\\c\nx\n");
  EXPECT_EQ(Contents(directory + "/中文标题.txt"), "中文标题\n第一行\n第二行\n");
  // Four files, because the hidden manifest is not listed by QDir::Files.
  EXPECT_EQ(QDir(directory).entryList(QDir::Files).size(), 4);

  // Every address is in the manifest and its file exists, so each is skipped and named on standard
  // output.
  const CommandRun again = Fetch(QStringList{"-o", directory} + addresses);
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.out, "skipped " + directory.toUtf8() + "/a_b_c (2).txt\nskipped " + directory.toUtf8() +
                           "/a_b_c (3).txt\nskipped " + directory.toUtf8() + "/中文标题.txt\n");
  EXPECT_THAT(again.err.toStdString(), HasSubstr("skipped 3"));
  EXPECT_EQ(Fetch(QStringList{"--json", "-o", directory} + addresses).out, "");  // JSON: no record for them
  EXPECT_EQ(QDir(directory).entryList(QDir::Files).size(), 4);

  QFile changed(directory + "/中文标题.txt");
  ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
  changed.write("changed");
  changed.close();
  // --overwrite rewrites the listed file in place, over the user's change.
  const CommandRun overwrite = Fetch({"-o", directory, "--overwrite", Url("gbk.html")});
  EXPECT_EQ(overwrite.exitCode, 0);
  EXPECT_EQ(Contents(directory + "/中文标题.txt"), "中文标题\n第一行\n第二行\n");
  EXPECT_EQ(QDir(directory).entryList(QDir::Files).size(), 4);

  // A file removed by hand is fetched again; templates and Markdown files.
  const QString named = output.filePath("named");
  // {n} is the 1-based position in the input, {host} the address's host, and {id} the last path
  // part without its extension. Markdown puts the title after "# " and ends each text line but the
  // last with a backslash.
  EXPECT_EQ(Fetch({"-o", named, "--name", "{n}-{host}-{id}", "--format", "markdown", Url("gbk.html"), Url("utf8.html")}).exitCode, 0);
  EXPECT_EQ(Contents(named + "/1-127.0.0.1-gbk.md"), "# 中文标题\n\n第一行\\\n第二行\n");
  EXPECT_TRUE(QFile::exists(named + "/2-127.0.0.1-utf8.md"));
  ASSERT_TRUE(QFile::remove(named + "/2-127.0.0.1-utf8.md"));
  // The manifest still lists the removed file's address, yet this run fetches it again.
  EXPECT_EQ(Fetch({"-o", named, "--name", "{n}-{host}-{id}", "--format", "markdown", Url("gbk.html"), Url("utf8.html")}).exitCode, 0);
  EXPECT_TRUE(QFile::exists(named + "/2-127.0.0.1-utf8.md"));
}

TEST_F(FetchCommand, AFileOrUnusableFolderIsOneErrorBeforeAnyRequest) {
  QTemporaryDir output;
  QFile file(output.filePath("a-file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // A name that reads as a file is refused with a hint, as a usage error, and never made a folder.
  struct Case { QString directory; int exitCode; std::string message; };
  // An existing file, a name with a file extension, a nested path ending in .jsonl, and "-" are
  // usage errors with hints. A path below a file cannot be created and gives exit code 7.
  const Case cases[] = {
      {file.fileName(), 2, "is a file: to keep the output in one file, redirect it"},
      {output.filePath("name.txt"), 2, "not a file name like"},
      {output.filePath("new/results.jsonl"), 2, "write " + output.filePath("new/results.jsonl").toStdString() + "/."},
      {"-", 2, "without -o the output goes to standard output"},
      {file.fileName() + "/below", 7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory.toStdString());
    // Two addresses on the counting page, so a request that got through would show in its count.
    const CommandRun run = Fetch({"--json", "-o", c.directory, Url("count/unwritable"), Url("count/unwritable")});
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.count('\n'), 1);
    EXPECT_THAT(run.err.toStdString(), HasSubstr(c.message));
    // The message names the parent part of the path.
    EXPECT_THAT(run.err.toStdString(), HasSubstr(c.directory.section('/', 0, -2).toStdString()));
  }
  // None of the refused names was created.
  EXPECT_FALSE(QFileInfo::exists(output.filePath("name.txt")));
  EXPECT_FALSE(QFileInfo::exists(output.filePath("new")));
  EXPECT_FALSE(QFileInfo::exists("-"));
  // No request reached the server.
  EXPECT_EQ(MostInFlight("unwritable"), 0);
}

TEST_F(FetchCommand, WithAFolderStandardOutputSaysWhereEachAddressWent) {
  QTemporaryDir output;
  const QString folder = output.filePath("pages.d/");  // a trailing slash: a folder, whatever its name
  const QString plainUrl = Url("plain.html");
  // A success, a page with no article, a refused connection and an address that is not http. Each
  // gets one line on standard output in input order: saved with its path, or failed with its kind.
  const CommandRun run = Fetch({"-o", folder, Url("gbk.html"), plainUrl, kRefusedUrl, "ftp://x/"});
  EXPECT_EQ(run.exitCode, 6);
  EXPECT_EQ(run.out, "saved " + folder.toUtf8() + "中文标题.txt\nfailed " + plainUrl.toUtf8() +
                         " (no_article)\nfailed " + kRefusedUrl + " (network)\nfailed ftp://x/ (bad_address)\n");
  EXPECT_EQ(run.err.count('\n'), 3);  // the reasons, as without -o
  EXPECT_EQ(Contents(folder + "中文标题.txt"), "中文标题\n第一行\n第二行\n");

  // A skipped address has its line too; -s is -q, so no note counts them.
  for (const char* quiet : {"-s", "--silent"}) {
    const CommandRun again = Fetch({quiet, "-o", output.filePath("pages.d"), Url("gbk.html")});
    EXPECT_EQ(again.exitCode, 0);
    // The second run skips the saved address and still says so on standard output.
    EXPECT_EQ(again.out, "skipped " + output.filePath("pages.d").toUtf8() + "/中文标题.txt\n");
    EXPECT_EQ(again.err, "");
  }
  // An existing folder is used whatever its name; Markdown files and CR LF lines.
  ASSERT_TRUE(QDir().mkpath(output.filePath("notes.md")));
  const CommandRun markdown = Fetch({"--format", "markdown", "--crlf", "-o", output.filePath("notes.md"), Url("utf8.html")});
  EXPECT_EQ(markdown.exitCode, 0);
  // --crlf also ends the saved line with CR LF.
  EXPECT_EQ(markdown.out, "saved " + output.filePath("notes.md").toUtf8() + "/UTF-8 页面 😀.md\r\n");
}

TEST_F(FetchCommand, AnInterruptedRunLeavesNoPartialFile) {
  // The reference: the whole article as printed, ending in the form feed line that saved files
  // leave out.
  const QByteArray whole = Fetch({Url("big?mb=2")}).out;
  ASSERT_GT(whole.size(), 2000000);
  // Stops the run at four moments during the two 2 MB transfers.
  for (const int delay : {200, 600, 1200, 2500}) {
    SCOPED_TRACE(delay);
    QTemporaryDir output;
    QProcess process;
    process.start(QUIREON_FETCH_BINARY, {"-o", output.path(), Url("big?mb=2"), Url("big?mb=2&second")});
    ASSERT_TRUE(process.waitForStarted(10000));
    QThread::msleep(delay);
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    // Hidden files are listed too, so a temporary left behind fails the name check; every file
    // that remains must be a whole article.
    for (const QString& name : QDir(output.path()).entryList(QDir::Files | QDir::Hidden)) {
      if (name == ".quireon-fetch.manifest") continue;
      EXPECT_TRUE(name == "big.txt" || name == "big (2).txt") << name.toStdString();
      EXPECT_EQ(Contents(output.filePath(name)) + "\f\n", whole);
    }
  }
}

TEST_F(FetchCommand, RequestOptionsReachTheServer) {
  QTemporaryDir folder;
  QFile cookies(folder.filePath("cookies.txt"));
  ASSERT_TRUE(cookies.open(QIODevice::WriteOnly));
  cookies.write("# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tfromfile\t1\n"
                "other.test\tFALSE\t/\tFALSE\t0\tforeign\t2\n127.0.0.1\tFALSE\t/private\tFALSE\t0\tdeep\t3\n");
  cookies.close();
  const QString proxy = QString("127.0.0.1:%1").arg(port_);
  struct Case { QStringList arguments; int status; int exitCode; std::vector<std::string> lines; };
  // /echo answers with the request it got, as lines of article text, and each case lists lines
  // that must be among them. -X put is sent upper-case, and --data alone makes a POST with a form
  // type. Through --proxy, the request line holds the full address of a host that does not
  // resolve, so the proxy itself answered. The redirect is followed to the GBK page, and
  // --no-redirect gives 302 with exit code 1.
  const Case cases[] = {
      {{"-X", "put", "--data", "值=1", Url("echo")}, 200, 0, {"PUT /echo", "body=值=1"}},
      {{"--data", "a=1", Url("echo")}, 200, 0, {"POST /echo", "Content-Type: application/x-www-form-urlencoded", "body=a=1"}},
      {{"-H", "X-Note: yes", "--header", "X-Other: 2", "-b", "k=v", Url("echo")}, 200, 0,
       {"GET /echo", "X-Note: yes", "X-Other: 2", "Cookie: k=v"}},
      {{"-A", "tester/1.0", "--compressed", Url("echo")}, 200, 0, {"User-Agent: tester/1.0", "Accept-Encoding: gzip, br, zstd"}},
      {{"-b", cookies.fileName(), Url("echo")}, 200, 0, {"Cookie: fromfile=1"}},
      {{"--user", "u:p:w", Url("echo")}, 200, 0, {"Authorization: Basic dTpwOnc="}},
      {{"--proxy", proxy, "--proxy-user", "pu:pp", "http://quireon.invalid/echo"}, 200, 0,
       {"GET http://quireon.invalid/echo", "Proxy-Authorization: Basic cHU6cHA="}},
      {{Url("redirect")}, 200, 0, {"第一行"}},
      {{"--no-redirect", Url("redirect")}, 302, 1, {}},
      {{"--selector", "p", Url("plain.html")}, 200, 0, {"别的"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const CommandRun run = Fetch(QStringList{"--json"} + c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    const QList<QJsonObject> records = JsonRecords(run.out);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0]["http_status"].toInt(), c.status);
    const QStringList lines = records[0]["text"].toString().split("\n");
    for (const std::string& line : c.lines) {
      EXPECT_TRUE(lines.contains(QString::fromStdString(line))) << line << " in " << run.out.toStdString();
    }
  }
}

TEST_F(FetchCommand, VerboseTracesHeadersAndTheJarKeepsCookies) {
  QTemporaryDir folder;
  const QString jar = folder.filePath("jar.txt");
  // -v traces requests with "> " and response headers with "< " on standard error; -c writes the
  // jar once the batch ends.
  const CommandRun run = Fetch({"-v", "-c", jar, Url("cookie"), Url("gbk.html")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_THAT(run.err.toStdString(), HasSubstr("> GET /cookie HTTP/1.1\n"));
  EXPECT_THAT(run.err.toStdString(), HasSubstr("< Set-Cookie: sid=abc; Path=/\n"));
  EXPECT_THAT(run.err.toStdString(), HasSubstr("> GET /gbk.html HTTP/1.1\n"));
  // Written as a Netscape cookie line: host-only, path /, not secure, expiry 0.
  EXPECT_THAT(Contents(jar).toStdString(), HasSubstr("127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tabc\n"));

  // The jar read back as a cookie file sends the cookie.
  const CommandRun again = Fetch({"--json", "-b", jar, Url("echo")});
  EXPECT_THAT(again.out.toStdString(), HasSubstr("Cookie: sid=abc"));
}

TEST_F(FetchCommand, UsageErrorsAreOneLineHelpAndVersion) {
  // Each must fail as a usage error before any request: exit code 2, nothing on standard output,
  // and one error line pointing at --help. They include no arguments at all, values with line
  // breaks that would add headers, conflicting options, a missing cookie file, and --json with no
  // address.
  const QStringList usageErrors[] = {
      {},
      {"--bogus", Url("gbk.html")},
      {"-X", "FETCH", Url("gbk.html")},
      {"--timeout", "soon", Url("gbk.html")},
      {"--timeout", "0", Url("gbk.html")},
      {"--user", "nocolon", Url("gbk.html")},
      {"-H", "NoColon", Url("gbk.html")},
      {"-H", "X-A: 1\r\nX-B: 2", Url("gbk.html")},
      {"-b", "a=1\nb=2", Url("gbk.html")},
      {"-A", "agent\r\nX-Evil: 1", Url("gbk.html")},
      {"--format", "xml", Url("gbk.html")},
      {"--json", "--format", "text", Url("gbk.html")},
      {"-P", "0", Url("gbk.html")},
      {"--retry", "many", Url("gbk.html")},
      {"--delay", "-1", Url("gbk.html")},
      {"--connect-timeout", "0", Url("gbk.html")},
      {"--max-time", "soon", Url("gbk.html")},
      {"--overwrite", "--skip-existing", Url("gbk.html")},
      {"-b", "/nonexistent/cookies", Url("gbk.html")},
      {"--selector", "div > > p", Url("gbk.html")},
      {"--selector", "p, a[", Url("gbk.html")},
      {"--json"},
  };
  for (const QStringList& arguments : usageErrors) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const CommandRun run = Fetch(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
    EXPECT_THAT(run.err.toStdString(), HasSubstr("--help"));
  }
  // An invalid selector is named with the place where it fails.
  const CommandRun selector = Fetch({"--selector", "p, a[", Url("gbk.html")});
  // The position counts bytes from 1, so the a of "a[" is byte 4.
  EXPECT_THAT(selector.err.toStdString(), HasSubstr("\"p, a[\" is not a CSS selector: it fails at byte 4 (\"a[\")"));
  const CommandRun help = Fetch({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out.toStdString(), HasSubstr("--no-redirect"));
  EXPECT_THAT(help.out.toStdString(), HasSubstr("Exit status"));
  // Both spellings print the name and a version.
  for (const char* option : {"--version", "-V"}) {
    const CommandRun version = Fetch({option});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_THAT(version.out.toStdString(), HasSubstr("quireon-fetch "));
  }
}

// On a terminal (a pseudo-terminal made by Python's pty module) control characters are shown,
// never sent raw.
TEST_F(FetchCommand, ControlCharactersReachATerminalVisibly) {
  const QByteArray out = OnTerminal({Url("hostile.html")});
  // The escape and the bell in the title show in caret form.
  EXPECT_THAT(out.toStdString(), HasSubstr("T^[]0;owned^G"));
  // Both the raw and the encoded C1 byte are replaced on a terminal.
  EXPECT_THAT(out.toStdString(), HasSubstr("a^[[2Jb\xef\xbf\xbd\xef\xbf\xbd"));
  EXPECT_THAT(out.toStdString(), HasSubstr("\tc\xe2\x90\x8c" "d"));
  // No escape byte reaches the terminal.
  EXPECT_FALSE(out.contains('\x1b')) << out.toStdString();
}

TEST_F(FetchCommand, RetriesAndBatchesAreVisible) {
  // -v says each retry, why and when.
  const CommandRun verbose = Fetch({"-v", "--retry", "2", Url("flaky/verbose")});
  EXPECT_EQ(verbose.exitCode, 0);
  const std::string prefix = "quireon-fetch: " + Url("flaky/verbose").toStdString() + ": ";
  // flaky/verbose needs two retries, and each is noted on its own line with the status and the
  // wait.
  EXPECT_THAT(verbose.err.toStdString(), HasSubstr("answered 503 Service Unavailable; retry 1 of 2 in 1 s\n"));
  EXPECT_THAT(verbose.err.toStdString(), HasSubstr("answered 503 Service Unavailable; retry 2 of 2 in 1 s\n"));
  // Only the two retry notes carry the prefix, since the last try succeeds.
  EXPECT_EQ(verbose.err.count(prefix.c_str()), 2);
  // Also a try that the command's own time limit ended.
  SilentPort silent;
  // With --connect-timeout 0.3 against the silent port, both tries time out: one note for the
  // retry, then one final error.
  const CommandRun timedOut = Fetch({"-v", "--retry", "1", "--connect-timeout", "0.3",
                                     QString("https://127.0.0.1:%1/").arg(silent.port())});
  EXPECT_EQ(timedOut.exitCode, 6);
  EXPECT_THAT(timedOut.err.toStdString(), HasSubstr("(--connect-timeout); retry 1 of 1 in "));
  EXPECT_EQ(timedOut.err.count("(--connect-timeout)"), 2);

  // A batch ends with a summary with -v, or on a terminal; not into a pipe without -v.
  const QStringList batch = {Url("gbk.html"), Url("plain.html"), kRefusedUrl, Url("status/404"), Url("utf8.html")};
  // Two ok, one with no article, one error status, and one refused connection.
  const CommandRun summarised = Fetch(QStringList{"-v"} + batch);
  EXPECT_EQ(summarised.exitCode, 6);
  EXPECT_THAT(summarised.err.toStdString(), HasSubstr("quireon-fetch: 5 addresses in "));
  EXPECT_THAT(summarised.err.toStdString(), HasSubstr(": 2 ok, 1 no_article, 1 http_status, 1 network\n"));
  // Into a pipe without -v, there is no summary.
  EXPECT_THAT(Fetch(batch).err.toStdString(), Not(HasSubstr("addresses in")));

  // On a terminal the progress line shows the retry while it waits, then the summary follows.
  // (The line is drawn from the first half second on: the second wait is well past that.)
  const QByteArray terminal = OnTerminal({"--retry", "2", Url("flaky/terminal"), Url("gbk.html")});
  EXPECT_THAT(terminal.toStdString(), HasSubstr("; retry 2 of 2 in "));
  EXPECT_THAT(terminal.toStdString(), HasSubstr("(HTTP 503)"));
  EXPECT_THAT(terminal.toStdString(), HasSubstr("quireon-fetch: 2 addresses in "));
  EXPECT_THAT(terminal.toStdString(), HasSubstr(": 2 ok; 2 retries"));
  // -q silences the progress line and the summary, so no retry is shown.
  EXPECT_THAT(OnTerminal({"-q", "--retry", "2", Url("flaky/quiet"), Url("gbk.html")}).toStdString(),
              Not(HasSubstr("retr")));
}

}  // namespace
