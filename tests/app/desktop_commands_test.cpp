// The copy buttons and the link label, driven through the real window.

#include "app/desktop_commands.h"

#include <gtest/gtest.h>

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <vector>

#include "app/main_window.h"
#include "app/text_boxes.h"
#include "base/code_page.h"
#include "html/html_document.h"

// Stands in for the browser: records what the desktop was asked to open.
class OpenedAddresses : public QObject {
  Q_OBJECT

 public:
  std::vector<QUrl> urls;

 public slots:
  void Open(const QUrl& url) { urls.push_back(url); }
};

namespace {

class DesktopCommandsTest : public testing::Test {
 protected:
  template <typename Control>
  Control* Find(const char* name) {
    return window_.findChild<Control*>(QString::fromUtf8(name));
  }

  HtmlDocument document_;
  MainWindow window_{document_};
};

TEST_F(DesktopCommandsTest, CopyButtonsPutTheBoxTextOnTheClipboardWithLfBreaks) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  QLineEdit* titleBox = Find<QLineEdit>("编辑框3");
  QPlainTextEdit* contentBox = Find<QPlainTextEdit>("编辑框2");
  QPushButton* copyTitle = Find<QPushButton>("按钮3");
  QPushButton* copyContent = Find<QPushButton>("按钮2");

  struct Case { const char* title; const char* content; const char* copied; };
  const Case cases[] = {
      {"标题 😀 한국어", "第一行\r\n\r\n第二行\u00a0€\r\n", "第一行\n\n第二行\u00a0€\n"},
      {"", "", ""},  // empty boxes put an empty text there, not nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ReplaceBox(*titleBox, Utf8ToText(c.title));
    ReplaceBox(*contentBox, Utf8ToText(c.content));
    clipboard->setText(QStringLiteral("earlier"));
    QTest::mouseClick(copyTitle, Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), QString::fromUtf8(c.title));
    clipboard->setText(QStringLiteral("earlier"));
    QTest::mouseClick(copyContent, Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), QString::fromUtf8(c.copied));
  }

  // What the user typed into a box since is what gets copied, with the line breaks that Ctrl+C
  // in the box gives too.
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  contentBox->setFocus();
  QTest::keyClicks(contentBox, QStringLiteral("edited"));
  QTest::keyClick(contentBox, Qt::Key_Return);
  QTest::keyClicks(contentBox, QStringLiteral("by hand"));
  QTest::mouseClick(copyContent, Qt::LeftButton);
  EXPECT_EQ(clipboard->text(), QStringLiteral("edited\nby hand"));
  clipboard->clear();
  contentBox->selectAll();
  contentBox->copy();
  EXPECT_EQ(clipboard->text(), QStringLiteral("edited\nby hand"));
}

TEST_F(DesktopCommandsTest, ACopyButtonSaysForAMomentThatItCopied) {
  QPushButton* copyTitle = Find<QPushButton>("按钮3");
  QPushButton* copyContent = Find<QPushButton>("按钮2");
  const QRect place = copyTitle->geometry();
  QTest::mouseClick(copyTitle, Qt::LeftButton);
  EXPECT_EQ(copyTitle->text(), QStringLiteral("已复制"));
  EXPECT_EQ(copyContent->text(), QStringLiteral("复制内容"));  // only the one that copied
  EXPECT_EQ(copyTitle->geometry(), place);
  EXPECT_TRUE(QTest::qWaitFor([&] { return copyTitle->text() == QStringLiteral("复制标题"); },
                              10000));
}

TEST_F(DesktopCommandsTest, LinkLabelOpensTheProfileOnAPressOrEnterOrSpace) {
  OpenedAddresses browser;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "Open");
  QLabel* link = Find<QLabel>("标签2");

  QTest::mousePress(link, Qt::LeftButton);  // no release: the press alone opens it
  ASSERT_EQ(browser.urls.size(), 1u);
  QTest::mouseRelease(link, Qt::LeftButton);
  QTest::mouseClick(link, Qt::LeftButton);
  EXPECT_EQ(browser.urls.size(), 2u);  // each press opens it again
  QTest::mouseClick(link, Qt::RightButton);
  EXPECT_EQ(browser.urls.size(), 2u);

  // From the keyboard: it takes the focus, and Enter, Return or Space opens it; other keys do not.
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  EXPECT_EQ(link->focusPolicy(), Qt::StrongFocus);
  link->setFocus(Qt::TabFocusReason);
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_A}) {
    QTest::keyClick(link, key);
  }
  EXPECT_EQ(browser.urls.size(), 5u);
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

  const QUrl& profile = browser.urls.front();
  EXPECT_EQ(profile, QUrl(QString::fromUtf8(kProfileAddress)));
  EXPECT_EQ(profile.scheme(), QStringLiteral("https"));
  EXPECT_TRUE(profile.host().endsWith(QStringLiteral(".example.com")));
  EXPECT_EQ(profile.path(), QStringLiteral("/home.php"));
  const QUrlQuery query(profile);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("mod")), QStringLiteral("space"));
  bool isNumber = false;
  query.queryItemValue(QStringLiteral("uid")).toInt(&isNumber);
  EXPECT_TRUE(isNumber);
}

}  // namespace

#include "desktop_commands_test.moc"
