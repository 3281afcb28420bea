// The fetch button against pages served on 127.0.0.1, and the program from start to close.

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/article_job.h"
#include "app/event_pumps.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/text_boxes.h"
#include "base/code_page.h"
#include "base/event_hooks.h"
#include "article/article_fetch.h"
#include "html/html_document.h"
#include "tests/app/local_server.h"

namespace {

const char* const kGbkTitle = "文库测试：GBK 页面";
const char* const kGbkText = "第一行\r\n第二行，编码为 GBK";
const char* const kUtf8Title = "UTF-8 页面 한국어";
const char* const kUtf8Text = "表情😀\r\n第二行";
const char* const kNoArticleTitle = "普通页面";

void WriteFile(const QString& path, const std::string& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string ArticlePage(const std::string& charset, const std::string& title,
                        const std::string& text) {
  std::string body = text;
  for (std::size_t at = body.find("\r\n"); at != std::string::npos; at = body.find("\r\n", at)) {
    body.replace(at, 2, "<br>");
  }
  return "<html><head><meta charset=\"" + charset + "\"><title>" + title +
         "</title></head><body><div class=\"nav\">导航</div><div id=\"artContent\">" + body +
         "</div></body></html>";
}

class FetchTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    const QString root = folder_->path();
    // The GBK page's bytes are the GB18030 encoding of its characters, all of which GBK has.
    WriteFile(root + "/gbk.html", ArticlePage("gbk", Utf8ToText(kGbkTitle).str(),
                                              Utf8ToText(kGbkText).str()));
    WriteFile(root + "/utf8.html", ArticlePage("utf-8", kUtf8Title, kUtf8Text));
    WriteFile(root + "/plain.html",
              Utf8ToText("<html><head><meta charset=\"gbk\"><title>普通页面</title></head>"
                         "<body><p>这里没有文章。</p></body></html>").str());
    server_ = new LocalWebServer(root);
    slowServer_ = new LocalWebServer(LocalWebServer::Script{QStringLiteral(SLOW_SERVER_SCRIPT)});
  }
  static void TearDownTestSuite() {
    delete slowServer_;
    delete server_;
    delete folder_;
  }

  void SetUp() override {
    ASSERT_TRUE(server_->Started()) << "/usr/bin/python3 -m http.server did not start";
    ASSERT_TRUE(slowServer_->Started()) << "slow_server.py did not start";
    window_ = std::make_unique<MainWindow>(document_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  template <typename Control>
  Control* Find(const char* name) {
    return window_->findChild<Control*>(QString::fromUtf8(name));
  }
  QLineEdit* AddressBox() { return Find<QLineEdit>("编辑框1"); }
  QLineEdit* TitleBox() { return Find<QLineEdit>("编辑框3"); }
  QPlainTextEdit* ContentBox() { return Find<QPlainTextEdit>("编辑框2"); }
  QPushButton* FetchButton() { return Find<QPushButton>("按钮1"); }
  QProgressBar* Progress() { return Find<QProgressBar>("进度条1"); }
  QLabel* Status() { return Find<QLabel>("标签4"); }

  void Fetch(const Text& address) {
    ReplaceBox(*AddressBox(), address);
    QTest::mouseClick(FetchButton(), Qt::LeftButton);
  }

  static QTemporaryDir* folder_;
  static LocalWebServer* server_;
  static LocalWebServer* slowServer_;
  const ScopedEventPumps pumps_;
  HtmlDocument document_;
  std::unique_ptr<MainWindow> window_;
};

QTemporaryDir* FetchTest::folder_ = nullptr;
LocalWebServer* FetchTest::server_ = nullptr;
LocalWebServer* FetchTest::slowServer_ = nullptr;

// Runs an action once, from a timer, as soon as the window's progress bar shows a transfer
// whose line holds `shown`: the timer fires while the window lets events through during the
// transfer, so the action runs inside it, as the user's input would.
class WhenTransferShows {
 public:
  WhenTransferShows(QProgressBar* progress, const QString& shown, std::function<void()> action) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [=, this] {
      if (!progress->isVisible() || !progress->format().contains(shown)) return;
      timer_.stop();
      ran_ = true;
      action();
    });
    timer_.start();
  }
  bool ran() const { return ran_; }

 private:
  QTimer timer_;
  bool ran_ = false;
};

// Runs an action once, from a timer, while the fetch clicked next waits for its page: the timer
// fires while the window lets events through, as a handler's action would.
class WhileFetching {
 public:
  explicit WhileFetching(std::function<void()> action) {
    QTimer::singleShot(0, [this, action = std::move(action)] {
      ran_ = true;
      action();
    });
  }
  bool ran() const { return ran_; }

 private:
  bool ran_ = false;
};

// An article path for MainWindow::SetArticlePath: the real one, then a reading stage that lasts
// until released (20 s at most), as a hostile page's styling would.
class SlowReading {
 public:
  ~SlowReading() {
    Release();
    WaitForAbandonedArticleJobs();  // the path's thread uses this object to its end
  }

  ArticlePath Path() {
    return [this](const HttpRequestSettings& settings, const TransferProgress& progress) {
      ArticleFetch fetch = FetchArticle(settings, progress);
      std::unique_lock lock(mutex_);
      reading_ = true;
      released_.wait_for(lock, std::chrono::seconds(20), [this] { return release_; });
      reading_ = false;
      return fetch;
    };
  }
  bool Reading() {
    const std::lock_guard lock(mutex_);
    return reading_;
  }
  void Release() {
    {
      const std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool reading_ = false;
  bool release_ = false;
};

// Whether the screen shows a control as it draws now. The offscreen platform grabs what was
// painted into the window (partial repaints and all), the control's grab draws it afresh: a
// region the control did not repaint after a change keeps stale pixels and differs.
bool ShownAsDrawn(QWidget* control) {
  QWidget* window = control->window();
  const QPoint at = control->mapTo(window, QPoint(0, 0));
  const QImage shown = window->screen()
                           ->grabWindow(window->winId(), at.x(), at.y(), control->width(),
                                        control->height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  const QImage drawn = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
  return !shown.isNull() && shown == drawn;
}

std::string RefusedAddress() {
  return "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/gbk.html";
}

TEST_F(FetchTest, EachFetchReplacesBothBoxes) {
  // One window, fetch after fetch: nothing of an earlier result, nor of what the user typed
  // into the output boxes, survives the next one. The placeholder tells why content is empty.
  struct Case { std::string address; const char* title; const char* text; const char* reason; };
  const Case cases[] = {
      {server_->Address("gbk.html").str(), kGbkTitle, kGbkText, ""},
      {RefusedAddress(), "", "", "711 发送请求失败!\n127.0.0.1:"},
      {server_->Address("utf8.html").str(), kUtf8Title, kUtf8Text, ""},
      {server_->Address("plain.html").str(), kNoArticleTitle, "",
       "页面已打开，但其中没有文章内容（找不到 artContent 元素）。"},
      {"", "", "", "701 解析URL地址失败!"},
      {"quireon.example/a/1.html", "", "",
       "701 解析URL地址失败!\n地址需以 http:// 或 https:// 开头"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    TitleBox()->setFocus();
    QTest::keyClicks(TitleBox(), QStringLiteral("typed by the user"));
    ContentBox()->setFocus();
    QTest::keyClicks(ContentBox(), QStringLiteral("typed by the user"));

    Fetch(Text(c.address));

    EXPECT_EQ(ReadBox(*TitleBox()), Utf8ToText(c.title));
    EXPECT_EQ(ReadBox(*ContentBox()), Utf8ToText(c.text));
    // A failure's reason goes on with the transport's cause (see below).
    const QString reason = ContentBox()->placeholderText();
    if (*c.reason == '\0') {
      EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
    } else {
      EXPECT_TRUE(reason.startsWith(QString::fromUtf8(c.reason))) << reason.toStdString();
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the busy cursor is gone
  }
  EXPECT_EQ(document_.Title(), Text(""));  // the last page (none) is the document's
}

TEST_F(FetchTest, AnEmptyAddressBoxGivesEmptyBoxes) {
  Fetch(server_->Address("gbk.html"));
  Fetch(Text());
  EXPECT_EQ(TitleBox()->text(), QString());
  EXPECT_EQ(ContentBox()->toPlainText(), QString());
}

TEST_F(FetchTest, EnterInTheAddressBoxFetches) {
  AddressBox()->setFocus();
  QTest::keyClicks(AddressBox(), TextToQString(server_->Address("gbk.html")));
  QTest::keyClick(AddressBox(), Qt::Key_Return);
  EXPECT_EQ(ReadBox(*TitleBox()), Utf8ToText(kGbkTitle));
  EXPECT_EQ(ReadBox(*ContentBox()), Utf8ToText(kGbkText));
}

TEST_F(FetchTest, AFailureShowsTheTransportsCauseAndTheHost) {
  const int port = ClosedPort();
  struct Case { std::string address; const char* host; const char* cause; const char* summary; };
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(port) + "/", "", "refused", "获取失败：连接被拒绝（"},
      {"http://quireon-test.invalid/page", "quireon-test.invalid", "resolve",
       "获取失败：找不到主机 quireon-test.invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    Fetch(Text(c.address));
    const QString reason = ContentBox()->placeholderText();
    const QString host = *c.host ? QString::fromUtf8(c.host)
                                 : QStringLiteral("127.0.0.1:%1").arg(port);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("711 发送请求失败!\n"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(host)) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QString::fromUtf8(c.cause), Qt::CaseInsensitive))
        << reason.toStdString();
    EXPECT_TRUE(Status()->isVisible());
    EXPECT_TRUE(Status()->text().startsWith(QString::fromUtf8(c.summary)))
        << Status()->text().toStdString();
    EXPECT_TRUE(Status()->text().contains(host)) << Status()->text().toStdString();
  }
  Fetch(server_->Address("gbk.html"));
  EXPECT_FALSE(Status()->isVisible());  // a good fetch has nothing to add
  EXPECT_EQ(ContentBox()->placeholderText(), QString());
}

TEST_F(FetchTest, AFailureAfterAFailureRepaintsItsWholeReason) {
  // Each reason replaces the one before it on screen: none is painted over another.
  const Text addresses[] = {Text(RefusedAddress()), Text(), slowServer_->Address("missing"),
                            Text(RefusedAddress())};
  for (const Text& address : addresses) {
    SCOPED_TRACE(address.str());
    Fetch(address);
    for (QWidget* reason : {static_cast<QWidget*>(ContentBox()), static_cast<QWidget*>(Status())}) {
      EXPECT_TRUE(QTest::qWaitFor([reason] { return ShownAsDrawn(reason); }, 2000))
          << reason->objectName().toStdString();
    }
  }
}

TEST_F(FetchTest, ARefusalAndACutBodyAreSaid) {
  struct Case { const char* path; const char* said; };
  const Case cases[] = {
      {"missing", "HTTP 404 Not Found"},
      {"cut", "连接中断，页面不完整（已收到 100 B / 1000 B）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Fetch(slowServer_->Address(c.path));
    EXPECT_TRUE(Status()->isVisible());
    EXPECT_TRUE(Status()->text().contains(QString::fromUtf8(c.said))) << Status()->text().toStdString();
    // The box is empty (no article): its placeholder says it too.
    EXPECT_TRUE(ContentBox()->placeholderText().contains(QString::fromUtf8(c.said)));
  }
}

TEST_F(FetchTest, ProgressShowsDuringTheTransferAndEscCancelsIt) {
  // /stall announces 10 bytes, sends 3 and holds on for a minute. The window must keep
  // living meanwhile (ten ticks of a 10 ms timer come well within seconds, where a window that
  // lives once a second would take ten), show what arrived, and stop at Esc.
  struct Case { const char* path; const char* shown; };
  const Case cases[] = {
      {"stall", "已收到 3 B / 10 B"},
      {"drip", "B/s）"},  // no size announced: received and the rate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const QRect place = FetchButton()->geometry();
    QElapsedTimer clock;
    qint64 escapeAt = -1;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      if (Progress()->isVisible()) ++ticks;
    });
    qint64 firstTickAt = -1;
    QString shownLine;
    const WhenTransferShows escape(Progress(), QString::fromUtf8(c.shown), [&] {
      firstTickAt = clock.elapsed();
      shownLine = Progress()->format();
      // Ten ticks, then Esc, all inside the transfer.
      while (ticks < 10 && clock.elapsed() < 60000) QTest::qWait(5);
      escapeAt = clock.elapsed();
      QTest::keyClick(window_.get(), Qt::Key_Escape);
    });
    clock.start();
    ticker.start();
    Fetch(slowServer_->Address(c.path));
    const qint64 endedAt = clock.elapsed();
    ticker.stop();

    ASSERT_TRUE(escape.ran()) << "no progress shown";
    EXPECT_TRUE(shownLine.contains(QStringLiteral("Esc"))) << shownLine.toStdString();
    EXPECT_LT(escapeAt - firstTickAt, 5000) << "the window did not live ten times a second";
    EXPECT_LT(endedAt - escapeAt, 5000) << "Esc did not end the transfer";
    EXPECT_FALSE(Progress()->isVisible());
    EXPECT_TRUE(Status()->text().startsWith(QStringLiteral("已取消"))) << Status()->text().toStdString();
    EXPECT_EQ(FetchButton()->geometry(), place);  // nothing moved
  }
}

TEST_F(FetchTest, ACancelShowsWhatArrivedMarkedIncomplete) {
  // Esc once part of the page is in: said as a cancel, with the title and text so far; a part
  // without the article says the cancel, not that the page has none.
  struct Case { const char* path; const char* shown; const char* title; const char* text;
                const char* said; };
  const Case cases[] = {
      {"part", " B / 97.7 KB", "半页", "第一段", "已取消，页面不完整（已收到 "},
      {"stall", "3 B / 10 B", "", "", "已取消，页面不完整（已收到 3 B / 10 B）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const WhenTransferShows escape(Progress(), QString::fromUtf8(c.shown), [this] {
      QTest::keyClick(window_.get(), Qt::Key_Escape);
    });
    Fetch(slowServer_->Address(c.path));
    ASSERT_TRUE(escape.ran());
    EXPECT_EQ(TitleBox()->text(), QString::fromUtf8(c.title));
    EXPECT_EQ(BoxPlainText(*ContentBox()), QString::fromUtf8(c.text));
    EXPECT_TRUE(Status()->isVisible());
    EXPECT_TRUE(Status()->text().startsWith(QString::fromUtf8(c.said))) << Status()->text().toStdString();
    const QString reason = ContentBox()->placeholderText();
    if (*c.text == '\0') {
      EXPECT_TRUE(reason.startsWith(QString::fromUtf8(c.said))) << reason.toStdString();
      EXPECT_FALSE(reason.contains(QStringLiteral("artContent"))) << reason.toStdString();
    }
  }
}

TEST_F(FetchTest, InputDuringATransferGoesToTheAddressBoxOrNowhere) {
  // The address box stays editable; keys and clicks aimed elsewhere are dropped, not queued to
  // land in some box after the fetch; Enter does not start a fetch inside the transfer.
  ReplaceBox(*TitleBox(), Text("old title"));
  QGuiApplication::clipboard()->setText(QStringLiteral("clipboard before"));
  const Text address = slowServer_->Address("stall");
  const WhenTransferShows typing(Progress(), QStringLiteral("3 B"), [&] {
    AddressBox()->setFocus();
    QTest::keyClicks(AddressBox(), QStringLiteral("abc"));
    QTest::keyClick(AddressBox(), Qt::Key_Return);
    QTest::keyClicks(TitleBox(), QStringLiteral("xyz"));
    QTest::keyClicks(ContentBox(), QStringLiteral("xyz"));
    QTest::mouseClick(Find<QPushButton>("按钮3"), Qt::LeftButton);
    QTest::keyClick(window_.get(), Qt::Key_Escape);
  });
  Fetch(address);
  QCoreApplication::processEvents();
  ASSERT_TRUE(typing.ran());
  EXPECT_EQ(ReadBox(*AddressBox()), Text(address.str() + "abc"));
  EXPECT_EQ(ReadBox(*TitleBox()), Text(""));  // the cancelled page's (none), nothing typed
  EXPECT_FALSE(BoxPlainText(*ContentBox()).contains(QStringLiteral("xyz")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("clipboard before"));
}

TEST_F(FetchTest, ANestedFetchEndsFirstAndTheOuterClickWins) {
  Text nestedTitle;
  bool busyAfterNested = false;
  const WhileFetching secondClick([&] {
    // A second click while the first page is awaited: it runs whole, inside the first.
    ReplaceBox(*AddressBox(), server_->Address("utf8.html"));
    FetchButton()->click();
    nestedTitle = ReadBox(*TitleBox());
    const QCursor* cursor = QGuiApplication::overrideCursor();
    busyAfterNested = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
  });
  Fetch(slowServer_->Address("late"));

  ASSERT_TRUE(secondClick.ran());
  EXPECT_EQ(nestedTitle, Utf8ToText(kUtf8Title));
  EXPECT_TRUE(busyAfterNested);  // the outer fetch still shows it
  EXPECT_EQ(TitleBox()->text(), QStringLiteral("迟到的页面"));
  EXPECT_EQ(BoxPlainText(*ContentBox()), QStringLiteral("晚到的正文"));
  EXPECT_EQ(TextToQString(document_.Title()), QStringLiteral("迟到的页面"));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // The address typed during the fetch stays for the next one.
  EXPECT_EQ(ReadBox(*AddressBox()), server_->Address("utf8.html"));
}

TEST_F(FetchTest, TheWindowGoesAwayDuringAFetch) {
  // Closed: the fetch ends as cancelled at once. Destroyed: it stops touching the window.
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "closed");
    if (!window_) window_ = std::make_unique<MainWindow>(document_);
    window_->show();
    const WhileFetching goAway([&] {
      if (destroy) {
        window_.reset();
      } else {
        window_->close();
      }
    });
    ReplaceBox(*TitleBox(), Text("earlier"));
    ReplaceBox(*AddressBox(), slowServer_->Address("late"));
    const QPointer<QPushButton> button = FetchButton();
    button->click();
    EXPECT_TRUE(goAway.ran());
    EXPECT_EQ(button.isNull(), destroy);
    if (!destroy) {
      EXPECT_EQ(TitleBox()->text(), QString());
      EXPECT_TRUE(Status()->text().startsWith(QStringLiteral("已取消"))) << Status()->text().toStdString();
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(document_.Title(), Text(""));  // nothing handed over from an unfinished fetch
  }
}

TEST_F(FetchTest, EscDuringASlowStageIsActedOnAtOnce) {
  // The page is in; reading it would take 20 s. Esc ends the fetch while the path still reads:
  // the window does not wait for it, and hands nothing of it over.
  SlowReading slow;
  window_->SetArticlePath(slow.Path());
  QElapsedTimer clock;
  qint64 escapeAt = -1;
  const WhenTransferShows escape(Progress(), QStringLiteral("正在解码和解析"), [&] {
    escapeAt = clock.elapsed();
    QTest::keyClick(window_.get(), Qt::Key_Escape);
  });
  clock.start();
  Fetch(server_->Address("gbk.html"));
  const qint64 endedAt = clock.elapsed();
  ASSERT_TRUE(escape.ran()) << "the reading stage was never shown";
  EXPECT_TRUE(slow.Reading());
  EXPECT_LT(endedAt - escapeAt, 1000);
  EXPECT_EQ(TitleBox()->text(), QString());
  EXPECT_EQ(Status()->text(), QStringLiteral("已取消。"));
  EXPECT_EQ(document_.Title(), Text(""));
  EXPECT_FALSE(Progress()->isVisible());
}

TEST_F(FetchTest, EscWhileTheBoxIsFilledStopsFillingAndSaysSo) {
  // A text of many steps, no request: Esc between two steps leaves the part filled so far.
  std::string text;
  for (int line = 0; text.size() < 40 * static_cast<size_t>(kFillStepCharacters); ++line) {
    text += "第 " + std::to_string(line) + " 行\n";
  }
  window_->SetArticlePath([&text](const HttpRequestSettings&, const TransferProgress&) {
    ArticleFetch fetch;
    fetch.outcome.responded = fetch.outcome.complete = true;
    fetch.outcome.httpStatus = 200;
    fetch.hasArticle = true;
    fetch.text = text;
    return fetch;
  });
  const WhenTransferShows escape(Progress(), QStringLiteral("正在填入正文"), [this] {
    QTest::keyClick(window_.get(), Qt::Key_Escape);
  });
  Fetch(Text("http://quireon.example/a/1.html"));
  ASSERT_TRUE(escape.ran());
  const QString shown = BoxPlainText(*ContentBox());
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_LT(shown.size(), QString::fromUtf8(text).size());
  EXPECT_TRUE(QString::fromUtf8(text).startsWith(shown));
  EXPECT_EQ(Status()->text(), QStringLiteral("已取消，正文只显示了一部分"));
}

TEST_F(FetchTest, ProgressDuringATransferRepaintsTheWindow) {
  class PaintCounter : public QWidget {
   public:
    int paints = 0;
   protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
  } counter;
  counter.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&counter));
  const int before = counter.paints;
  counter.update();
  ReportTransferProgress();
  EXPECT_GT(counter.paints, before);
}

TEST_F(FetchTest, TheProgramStartsAndEndsWithNothingFetched) {
  window_.reset();
  int seen = 0;
  const ScopedProcessEventsHook counting([&seen] { ++seen; });
  bool shown = false;
  QTimer::singleShot(0, [&shown] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<MainWindow*>(top);
      if (window == nullptr || !window->isVisible()) continue;
      shown = true;
      window->close();
    }
  });
  EXPECT_EQ(RunProgram(*qApp), 0);
  EXPECT_TRUE(shown);
  // The program's pumps are gone again: the hook before it is back.
  ProcessEvents();
  EXPECT_EQ(seen, 1);
}

TEST_F(FetchTest, ClosingDuringASlowStageEndsTheProgramAtOnce) {
  // The page is in and reading it would take 20 s: closing ends the main loop while the path
  // still reads; the program waits for it only after the window is gone.
  window_.reset();
  const Text address = server_->Address("gbk.html");
  SlowReading slow;
  QElapsedTimer clock;
  qint64 closedAt = -1;
  qint64 quitAt = -1;
  bool readingAtQuit = false;
  std::unique_ptr<WhenTransferShows> close;
  const QMetaObject::Connection quitting = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] {
    quitAt = clock.elapsed();
    readingAtQuit = slow.Reading();
    slow.Release();
  });
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<MainWindow*>(top);
      if (window == nullptr || !window->isVisible()) continue;
      window->SetArticlePath(slow.Path());
      close = std::make_unique<WhenTransferShows>(
          window->findChild<QProgressBar*>(QStringLiteral("进度条1")), QStringLiteral("正在解码和解析"),
          [&, window] {
            closedAt = clock.elapsed();
            window->close();
          });
      ReplaceBox(*window->findChild<QLineEdit*>(QStringLiteral("编辑框1")), address);
      window->findChild<QPushButton*>(QStringLiteral("按钮1"))->click();
    }
  });
  clock.start();
  EXPECT_EQ(RunProgram(*qApp), 0);
  QObject::disconnect(quitting);
  ASSERT_GE(closedAt, 0) << "the reading stage was never shown";
  EXPECT_TRUE(readingAtQuit);
  EXPECT_LT(quitAt - closedAt, 1000);
}

TEST_F(FetchTest, ClosingDuringATransferEndsTheProgramPromptly) {
  // A transfer that would last a minute: the close cancels it, and the program ends.
  window_.reset();
  const Text address = slowServer_->Address("stall");
  QElapsedTimer clock;
  qint64 closedAt = -1;
  std::unique_ptr<WhenTransferShows> close;
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<MainWindow*>(top);
      if (window == nullptr || !window->isVisible()) continue;
      close = std::make_unique<WhenTransferShows>(
          window->findChild<QProgressBar*>(QStringLiteral("进度条1")), QStringLiteral("3 B"),
          [&, window] {
            closedAt = clock.elapsed();
            window->close();
          });
      ReplaceBox(*window->findChild<QLineEdit*>(QStringLiteral("编辑框1")), address);
      window->findChild<QPushButton*>(QStringLiteral("按钮1"))->click();
    }
  });
  clock.start();
  EXPECT_EQ(RunProgram(*qApp), 0);
  ASSERT_GE(closedAt, 0) << "the transfer was never shown";
  EXPECT_LT(clock.elapsed() - closedAt, 5000);
}

}  // namespace
