// Runs the built quireon-fetch as a subprocess against pages served on 127.0.0.1.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "base/code_page.h"
#include "net/web_request.h"
#include "cli/page_fetch.h"

namespace {

using ::testing::HasSubstr;

// Serves the site folder; /echo answers with an article listing the request it got (also when
// reached through it as a proxy), /redirect sends to the GBK page, /slow answers after 3 s.
constexpr const char* kServerScript = R"py(
import html, http.server, sys, time
root = sys.argv[1]
class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)
    def log_message(self, *args):
        pass
    def echo(self):
        length = int(self.headers.get("Content-Length") or 0)
        lines = [self.command + " " + self.path]
        lines += [name + ": " + value for name, value in self.headers.items()]
        lines.append("body=" + self.rfile.read(length).decode("latin-1"))
        page = ("<html><head><title>echo</title></head><body><div id=artContent>"
                + "<br>".join(html.escape(line) for line in lines) + "</div></body></html>")
        data = page.encode("latin-1")
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def do_GET(self):
        if self.path.startswith("http://") or self.path.startswith("/echo"):
            return self.echo()
        if self.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/gbk.html")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if self.path == "/slow":
            time.sleep(3)
        return super().do_GET()
    do_POST = do_PUT = echo
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
)py";

// Nothing listens on port 1 of the loopback address.
constexpr const char* kRefusedUrl = "http://127.0.0.1:1/";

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
};

const QByteArray kGbkRecord = "中文标题\n第一行\n第二行\n\n";
const QByteArray kUtf8Record = "UTF-8 页面 😀\n€ 和 😀\n\n";

struct CommandRun {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

class FetchCommand : public ::testing::Test {
 protected:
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
    server_->start("/usr/bin/python3", {"-c", kServerScript, site_->path()});
    ASSERT_TRUE(server_->waitForStarted(10000));
    while (!server_->canReadLine()) ASSERT_TRUE(server_->waitForReadyRead(10000)) << "server gave no port";
    port_ = server_->readLine().trimmed().toInt();
    ASSERT_GT(port_, 0);
  }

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

  static QString Url(const char* path) { return QString("http://127.0.0.1:%1/%2").arg(port_).arg(path); }

  static CommandRun Fetch(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(QUIREON_FETCH_BINARY, arguments);
    CommandRun run;
    if (!process.waitForStarted(10000)) return run;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
      process.kill();
      process.waitForFinished();
      return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
  }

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

  static inline QCoreApplication* application_ = nullptr;
  static inline QTemporaryDir* site_ = nullptr;
  static inline QProcess* server_ = nullptr;
  static inline int port_ = 0;
};

TEST_F(FetchCommand, PrintsEachArticleInOrderAsUtf8) {
  const CommandRun run = Fetch({Url("gbk.html"), Url("utf8.html")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, kGbkRecord + kUtf8Record);
  EXPECT_EQ(run.err, "");  // no progress line when standard error is not a terminal

  const CommandRun crlf = Fetch({"--crlf", Url("gbk.html")});
  EXPECT_EQ(crlf.exitCode, 0);
  EXPECT_EQ(crlf.out, "中文标题\r\n第一行\r\n第二行\r\n\r\n");
}

TEST_F(FetchCommand, FailuresGoToStandardErrorAndTheRestIsStillPrinted) {
  const CommandRun run = Fetch({Url("gbk.html"), kRefusedUrl, Url("plain.html"), Url("utf8.html")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, kGbkRecord + kUtf8Record);
  const QList<QByteArray> messages = run.err.trimmed().split('\n');
  ASSERT_EQ(messages.size(), 2) << run.err.constData();
  EXPECT_THAT(messages[0].toStdString(), HasSubstr(std::string("quireon-fetch: ") + kRefusedUrl + ": 71"));
  EXPECT_THAT(messages[1].toStdString(), HasSubstr(Url("plain.html").toStdString() + ": the page has no element"));
}

TEST_F(FetchCommand, JsonLinesEscapeTextAndNameTheCharset) {
  const QStringList addresses = {Url("gbk.html"), Url("utf8.html"), Url("plain.html"), Url("escape.html"), kRefusedUrl};
  const CommandRun run = Fetch(QStringList{"--json"} + addresses);
  EXPECT_EQ(run.exitCode, 1);
  for (const QByteArray& line : run.out.chopped(1).split('\n')) {
    for (char byte : line) EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << line.constData();
  }
  EXPECT_THAT(run.out.toStdString(), HasSubstr(R"(He said \"hi\" \\ 引号)"));
  EXPECT_THAT(run.out.toStdString(), HasSubstr(R"(\u0001中\u001f)"));

  struct Want { bool ok; const char* status; const char* title; const char* text; const char* charset; };
  const Want wants[] = {
      {true, "200 OK", "中文标题", "第一行\r\n第二行", "GBK"},
      {true, "200 OK", "UTF-8 页面 😀", "€ 和 😀", "UTF-8"},
      {false, "200 OK", "没有文章", "", "GBK"},
      {true, "200 OK", "He said \"hi\" \\ 引号", "a\"b\\c\x01中\x1f", "UTF-8"},
      {false, nullptr, "", "", ""},
  };
  const QList<QJsonObject> records = JsonRecords(run.out);
  ASSERT_EQ(records.size(), std::size(wants));
  for (qsizetype i = 0; i < records.size(); ++i) {
    const QJsonObject& record = records[i];
    const Want& want = wants[i];
    SCOPED_TRACE(addresses[i].toStdString());
    EXPECT_EQ(record.size(), 6);
    EXPECT_EQ(record["url"].toString(), addresses[i]);
    EXPECT_EQ(record["ok"].toBool(/*defaultValue=*/!want.ok), want.ok);
    const QString status = record["status"].toString();
    if (want.status != nullptr) {
      EXPECT_EQ(status, want.status);
    } else {
      EXPECT_TRUE(IsWebRequestFailure(Utf8ToText(status.toStdString()))) << status.toStdString();
    }
    EXPECT_EQ(record["title"].toString(), QString::fromUtf8(want.title));
    EXPECT_EQ(record["text"].toString(), QString::fromUtf8(want.text));
    EXPECT_EQ(record["charset"].toString(), want.charset);
  }
}

TEST_F(FetchCommand, ReadsAddressesFromStandardInput) {
  const QByteArray input = "  " + Url("gbk.html").toUtf8() + "  \n\n" + Url("utf8.html").toUtf8() + "\r\n";
  const CommandRun run = Fetch({"-"}, input);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, kGbkRecord + kUtf8Record);
}

TEST_F(FetchCommand, WritesFilesNamedSafelyWithoutOverwriting) {
  QTemporaryDir output;
  const QString directory = output.filePath("new/articles");
  ASSERT_TRUE(QDir().mkpath(directory));
  QFile existing(directory + "/a_b_c.txt");
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("keep");
  existing.close();

  const CommandRun run = Fetch({"-o", output.filePath("new/articles"), Url("slash.html"), Url("slash.html"), Url("gbk.html")});
  EXPECT_EQ(run.exitCode, 0) << run.err.constData();

  auto contents = [&directory](const char* name) {
    QFile file(directory + "/" + QString::fromUtf8(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  };
  EXPECT_EQ(contents("a_b_c.txt"), "keep");
  EXPECT_EQ(contents("a_b_c (2).txt"), "a/b\\c\nx\n");
  EXPECT_EQ(contents("a_b_c (3).txt"), "a/b\\c\nx\n");
  EXPECT_EQ(contents("中文标题.txt"), "中文标题\n第一行\n第二行\n");
  EXPECT_EQ(QDir(directory).entryList(QDir::Files).size(), 4);

  const QString fresh = output.filePath("fresh/sub");  // created on demand
  EXPECT_EQ(Fetch({"-o", fresh, Url("gbk.html")}).exitCode, 0);
  EXPECT_TRUE(QFile::exists(fresh + "/中文标题.txt"));
}

TEST_F(FetchCommand, RequestOptionsReachTheServer) {
  const QString proxy = QString("127.0.0.1:%1").arg(port_);
  struct Case { QStringList arguments; const char* status; bool ok; std::vector<std::string> lines; };
  const Case cases[] = {
      {{"-X", "put", "--data", "值=1", Url("echo")}, "200 OK", true, {"PUT /echo", "body=值=1"}},
      {{"--data", "a=1", Url("echo")}, "200 OK", true,
       {"POST /echo", "Content-Type: application/x-www-form-urlencoded", "body=a=1"}},
      {{"-H", "X-Note: yes", "--header", "X-Other: 2", "--cookie", "k=v", Url("echo")}, "200 OK", true,
       {"GET /echo", "X-Note: yes", "X-Other: 2", "Cookie: k=v"}},
      {{"--user", "u:p:w", Url("echo")}, "200 OK", true, {"Authorization: Basic dTpwOnc="}},
      {{"--proxy", proxy, "--proxy-user", "pu:pp", "http://quireon.invalid/echo"}, "200 OK", true,
       {"GET http://quireon.invalid/echo", "Proxy-Authorization: Basic cHU6cHA="}},
      {{Url("redirect")}, "200 OK", true, {"第一行"}},
      {{"--no-redirect", Url("redirect")}, "302 Found", false, {}},
      {{"--timeout", "1", Url("slow")}, "712 服务器未响应!", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const CommandRun run = Fetch(QStringList{"--json"} + c.arguments);
    EXPECT_EQ(run.exitCode, c.ok ? 0 : 1);
    const QList<QJsonObject> records = JsonRecords(run.out);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0]["status"].toString(), QString::fromUtf8(c.status));
    EXPECT_EQ(records[0]["ok"].toBool(), c.ok);
    const QStringList lines = records[0]["text"].toString().split("\r\n");
    for (const std::string& line : c.lines) EXPECT_TRUE(lines.contains(QString::fromStdString(line))) << line;
  }
}

TEST_F(FetchCommand, UsageErrorsHelpAndVersion) {
  const QStringList usageErrors[] = {
      {},
      {"--bogus", Url("gbk.html")},
      {"-X", "FETCH", Url("gbk.html")},
      {"--timeout", "soon", Url("gbk.html")},
      {"--timeout", "0", Url("gbk.html")},
      {"--user", "nocolon", Url("gbk.html")},
      {"--json"},
  };
  for (const QStringList& arguments : usageErrors) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const CommandRun run = Fetch(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err.toStdString(), HasSubstr("Usage:"));
  }
  const CommandRun help = Fetch({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out.toStdString(), HasSubstr("--no-redirect"));
  const CommandRun version = Fetch({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_THAT(version.out.toStdString(), HasSubstr("quireon-fetch "));
}

}  // namespace
