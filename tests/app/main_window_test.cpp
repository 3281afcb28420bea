/*
 * Checks the main window built over an HtmlDocument: each named control's class, place, text and
 * visibility, the window's title, icon, fixed size and centring, how it fits and scrolls on a
 * screen narrower than itself, and the fonts, colours and wrapping of its boxes. Controls are
 * found by object name, so a renamed control shows up as a null pointer. ClientSizeForFrame,
 * PlacedTopLeft and WindowClientSize are checked on their own with worked sizes, without showing a
 * window.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QtGui/QFont>
#include <QtGui/QGlyphRun>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtGui/QTextBlock>
#include <QtGui/QTextLayout>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <QtWidgets/QApplication>

#include <climits>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "html/html_document.h"

namespace {

// window_ is declared after document_, so it is built over a document that already exists and is
// destroyed before it.
class MainWindowTest : public testing::Test {
 protected:
  // The result is null when no descendant has that name or when it is not a Control.
  template <typename Control = QWidget>
  Control* Find(const char* name) {
    return window_.findChild<Control*>(QString::fromUtf8(name));
  }

  HtmlDocument document_;
  MainWindow window_{document_};
};

// Any control kind not listed here gives an empty string.
QString ControlText(const QWidget& control) {
  if (auto* label = qobject_cast<const QLabel*>(&control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->text();
  if (auto* line = qobject_cast<const QLineEdit*>(&control)) return line->text();
  if (auto* box = qobject_cast<const QPlainTextEdit*>(&control)) return box->toPlainText();
  if (auto* progress = qobject_cast<const QProgressBar*>(&control)) return progress->text();
  return QString();
}

TEST_F(MainWindowTest, ControlsHaveTheirKindPlaceSizeAndText) {
  struct Case { const char* name; const char* kind; QRect place; const char* text; };
  const Case cases[] = {
      {"编辑框1", "QLineEdit", {8, 12, 384, 32}, ""},
      {"标签1", "QLabel", {8, 56, 384, 32}, "请输入QUIREON文档链接"},
      {"按钮1", "QPushButton", {8, 90, 384, 32}, "获取"},
      {"按钮3", "QPushButton", {8, 168, 384, 32}, "复制标题"},
      {"按钮2", "QPushButton", {8, 216, 384, 32}, "复制内容"},
      {"图片框1", "QLabel", {16, 280, 368, 304}, ""},
      {"标签2", "LinkLabel", {143, 592, 120, 40}, "Vesk主页"},
      {"标签3", "QLabel", {656, 8, 144, 32}, "文档标题"},
      {"编辑框3", "QLineEdit", {400, 46, 680, 32}, ""},
      {"编辑框2", "QPlainTextEdit", {400, 88, 680, 552}, ""},
      // Between the fetch and copy buttons, shown only when a fetch has something to say.
      {"进度条1", "QProgressBar", {8, 130, 384, 30}, ""},
      {"标签4", "QLabel", {8, 130, 384, 30}, ""},
  };
  // Each control must be a direct child of 客户区 and have exactly the class name given, so a
  // LinkLabel is not accepted as a QLabel.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QWidget* control = Find(c.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget(), Find("客户区"));
    EXPECT_STREQ(control->metaObject()->className(), c.kind);
    EXPECT_EQ(control->geometry(), c.place);
    EXPECT_EQ(ControlText(*control), QString::fromUtf8(c.text));
    // Every control lies inside the client area.
    EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry()));
    // 进度条1 and 标签4 share the rectangle 8,130,384,30, so both must start hidden to leave the gap
    // between 按钮1 and 按钮3 empty.
    if (std::string_view(c.name) == "进度条1" || std::string_view(c.name) == "标签4") {
      EXPECT_TRUE(control->isHidden());
    }
  }
}

TEST_F(MainWindowTest, FixedCentredWindowWithTitleAndIcon) {
  EXPECT_EQ(window_.windowTitle(), QStringLiteral("Tavrel-Quireon文库内容下载工具"));
  EXPECT_EQ(window_.size(), QSize(1081, 640));
  EXPECT_EQ(window_.minimumSize(), window_.maximumSize());  // the user cannot resize it
  const Qt::WindowFlags flags = window_.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  // Drawn at every size the desktop asks for, from menus to application grids.
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    // availableSizes must list the size itself, so the icon has a drawing made for that size; the
    // pixmap must also be square at that size and have transparency.
    EXPECT_TRUE(window_.windowIcon().availableSizes().contains(QSize(size, size)));
    const QPixmap icon = window_.windowIcon().pixmap(size, size);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(size, size));
    EXPECT_TRUE(icon.hasAlphaChannel());
  }

  // The frame geometry is only final once the window is shown and exposed; its top left must equal
  // what PlacedTopLeft computes, and its centre must match the screen's.
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  const QRect screen = window_.screen()->availableGeometry();
  EXPECT_EQ(window_.frameGeometry().topLeft(), PlacedTopLeft(window_.frameGeometry().size(), screen));
  EXPECT_EQ(window_.frameGeometry().center(), screen.center());
}

TEST_F(MainWindowTest, OnASmallScreenTheWindowStaysInViewAndScrolls) {
  QScreen* small = nullptr;
  // The last screen narrower than kWindowOuterWidth is used; if there is none, the test is skipped
  // rather than failed.
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->availableGeometry().width() < kWindowOuterWidth) small = screen;
  }
  if (small == nullptr) GTEST_SKIP() << "no screen smaller than the window";
  HtmlDocument document;
  MainWindow window(document);
  // Opened on the small screen, as a window manager would open it there.
  window.move(small->availableGeometry().topLeft() + QPoint(40, 30));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QRect available = small->availableGeometry();
  EXPECT_EQ(window.screen(), small);
  EXPECT_TRUE(available.contains(window.frameGeometry()));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());

  // The address box is in view where the window shows it, drawn as it draws itself.
  auto* address = window.findChild<QLineEdit*>(QStringLiteral("编辑框1"));
  // Grabbing the box's area from the window must give the same pixels as the box drawing itself,
  // so nothing covers or clips it; both images are converted to RGB32 so that differing alpha
  // formats do not spoil the comparison.
  const QRect addressInWindow(address->mapTo(&window, QPoint(0, 0)), address->size());
  EXPECT_TRUE(window.rect().contains(addressInWindow));
  EXPECT_EQ(window.grab(addressInWindow).toImage().convertToFormat(QImage::Format_RGB32),
            address->grab().toImage().convertToFormat(QImage::Format_RGB32));

  // Controls off the window (the title box's right end, the link at the bottom) scroll into it.
  auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("滚动区"));
  ASSERT_NE(scroll, nullptr);
  for (const char* name : {"编辑框3", "标签2"}) {
    SCOPED_TRACE(name);
    QWidget* control = window.findChild<QWidget*>(QString::fromUtf8(name));
    const auto shown = [&] {
      const QRect place(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
      return scroll->viewport()->rect().contains(place);
    };
    // ensureVisible(0, 0) scrolls to the top left, where the control must be at least partly out
    // of view; the margins of half its size plus one then bring all of it in, and the extra pixel
    // covers odd widths and heights.
    scroll->ensureVisible(0, 0);
    EXPECT_FALSE(shown());
    const QPoint centre = control->geometry().center();
    scroll->ensureVisible(centre.x(), centre.y(), control->width() / 2 + 1, control->height() / 2 + 1);
    EXPECT_TRUE(shown());
  }
}

// In the first three cases client plus frame is 1097 by 679, for example 1081+8+8 and 640+31+8.
// The thick frame would leave 1057 by 599, which is less than the controls reaching x 1080 and y
// 640, so the client stays 1080 by 640.
TEST(MainWindowPlacement, ClientAreaFitsTheFrameButNeverCutsControls) {
  struct Case { QMargins frame; QSize client; };
  const Case cases[] = {
      {{8, 31, 8, 8}, {1081, 640}},    // the classic frame
      {{0, 37, 0, 0}, {1097, 642}},    // a title bar only
      {{1, 1, 1, 1}, {1095, 677}},
      {{20, 60, 20, 20}, {1080, 640}}, // a thick frame: the window grows instead
  };
  for (const Case& c : cases) EXPECT_EQ(ClientSizeForFrame(c.frame), c.client);
}

// Half the spare width and height is added to the available area's origin and truncated, but never
// goes left of or above that origin. 1920 by 1080 gives 411,200; the top panel gives 32 plus 184,
// that is 216. In the too-narrow case x is held at 100 while y still centres to 200.
TEST(MainWindowPlacement, CentredInTheAvailableAreaWithItsTopLeftAlwaysInView) {
  const QSize outer(kWindowOuterWidth, kWindowOuterHeight);
  struct Case { QRect available; QPoint topLeft; };
  const Case cases[] = {
      {{0, 0, 1920, 1080}, {411, 200}},
      {{0, 0, 1098, 680}, {0, 0}},            // half a pixel each way, truncated toward zero
      {{0, 32, 1920, 1048}, {411, 216}},      // a panel along the top
      {{1920, 0, 1280, 1024}, {2011, 172}},   // a second screen
      {{0, 0, 960, 540}, {0, 0}},             // full HD at 200 %: the corner, not beyond it
      {{100, 40, 800, 1000}, {100, 200}},     // too narrow only
  };
  for (const Case& c : cases) EXPECT_EQ(PlacedTopLeft(outer, c.available), c.topLeft);
}

// The client is the controls' size cut to the available area less the frame, but never below 160
// by 120. For 960 by 540 that is 960-16 by 540-39, which gives 944 by 501.
TEST(MainWindowPlacement, TheClientAreaIsCutToTheAvailableArea) {
  const QSize controls(1081, 640);
  const QMargins frame(8, 31, 8, 8);
  struct Case { QRect available; QSize client; };
  const Case cases[] = {
      {{0, 0, 1920, 1080}, {1081, 640}},
      {{0, 0, 960, 540}, {944, 501}},
      {{0, 0, 1920, 600}, {1081, 561}},
      {{0, 0, 100, 100}, {160, 120}},  // a minimum, however small the screen
  };
  for (const Case& c : cases) EXPECT_EQ(WindowClientSize(controls, frame, c.available), c.client);
}

// 标签3 keeps the window's own font, while the other labels and the buttons use 16 pixels at normal
// weight.
TEST_F(MainWindowTest, FontsAlignmentAndBoxSettings) {
  for (const char* name : {"标签1", "标签2", "按钮1", "按钮2", "按钮3"}) {
    SCOPED_TRACE(name);
    const QFont font = Find(name)->font();
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_EQ(font.weight(), QFont::Normal);
  }
  EXPECT_EQ(Find("标签3")->font(), window_.font());
  for (const char* name : {"标签1", "标签2", "标签3"}) {
    EXPECT_EQ(Find<QLabel>(name)->alignment(), Qt::AlignCenter) << name;
  }
  for (const char* name : {"编辑框1", "编辑框3"}) {
    const QLineEdit* box = Find<QLineEdit>(name);
    EXPECT_EQ(box->maxLength(), INT_MAX) << name;
    EXPECT_FALSE(box->isReadOnly()) << name;
  }
  const QPlainTextEdit* content = Find<QPlainTextEdit>("编辑框2");
  EXPECT_FALSE(content->isReadOnly());
  EXPECT_EQ(content->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(content->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  const QLabel* picture = Find<QLabel>("图片框1");
  EXPECT_TRUE(picture->hasScaledContents());
  EXPECT_EQ(picture->pixmap().size(), QSize(1280, 1024));
}

// Setting the palette application-wide before the window exists tests what the controls inherit.
// The inner scope destroys the window before the saved palette is restored for good.
TEST(MainWindowColours, EveryControlTakesItsColoursFromThePalette) {
  // A dark desktop palette: no control may keep black text or a white ground of its own.
  const QPalette previous = QApplication::palette();
  QPalette dark;
  for (const auto& [role, colour] : std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
           {QPalette::Window, QColor(0x20, 0x22, 0x26)},
           {QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8)},
           {QPalette::Base, QColor(0x14, 0x15, 0x18)},
           {QPalette::Text, QColor(0xf0, 0xf0, 0xf0)},
           {QPalette::Button, QColor(0x30, 0x32, 0x36)},
           {QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0)},
           {QPalette::Link, QColor(0x6c, 0xb4, 0xff)}}) {
    dark.setColor(role, colour);
  }
  QApplication::setPalette(dark);
  {
    HtmlDocument document;
    MainWindow window(document);
    for (const char* name : {"标签1", "标签3"}) {
      const QLabel* label = window.findChild<QLabel*>(QString::fromUtf8(name));
      EXPECT_EQ(label->palette().color(label->foregroundRole()), dark.color(QPalette::WindowText))
          << name;
    }
    const QLabel* link = window.findChild<QLabel*>(QStringLiteral("标签2"));
    EXPECT_EQ(link->palette().color(link->foregroundRole()), dark.color(QPalette::Link));
    EXPECT_TRUE(link->font().underline());
    for (const char* name : {"编辑框1", "编辑框2", "编辑框3"}) {
      SCOPED_TRACE(name);
      const QPalette box = window.findChild<QWidget*>(QString::fromUtf8(name))->palette();
      EXPECT_EQ(box.color(QPalette::Active, QPalette::Base), dark.color(QPalette::Base));
      EXPECT_EQ(box.color(QPalette::Active, QPalette::Text), dark.color(QPalette::Text));
      // Without the focus the selection looks like unselected text.
      EXPECT_EQ(box.color(QPalette::Inactive, QPalette::Highlight), dark.color(QPalette::Base));
    }

    // The desktop changes its colours while the window is open: the boxes follow.
    QApplication::setPalette(previous);
    QCoreApplication::processEvents();  // the change reaches widgets as posted events
    const QPalette box = window.findChild<QWidget*>(QStringLiteral("编辑框2"))->palette();
    EXPECT_EQ(box.color(QPalette::Active, QPalette::Base), previous.color(QPalette::Base));
    EXPECT_EQ(box.color(QPalette::Inactive, QPalette::Highlight), previous.color(QPalette::Base));
  }
  QApplication::setPalette(previous);
}

TEST_F(MainWindowTest, ChineseTextHasGlyphs) {
  // A missing CJK font would draw every character as glyph 0, an empty box.
  for (const char* name : {"标签1", "按钮1", "标签3"}) {
    SCOPED_TRACE(name);
    const QWidget* control = Find(name);
    // Each text is laid out on one line in its control's font. Every glyph must be nonzero and
    // there must be exactly one per UTF-16 unit, so no character is dropped.
    QTextLayout layout(ControlText(*control), control->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
      for (quint32 glyph : run.glyphIndexes()) {
        EXPECT_NE(glyph, 0u);
        ++glyphs;
      }
    }
    EXPECT_EQ(glyphs, ControlText(*control).size());
  }
}

// Text is typed into the shown box. Return starts a second block, and 300 x's with no space must
// still take more than one line with no horizontal scroll bar, so the box wraps even inside a
// word.
TEST_F(MainWindowTest, ContentBoxWrapsLongLinesAndKeepsBreaks) {
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  QPlainTextEdit* content = Find<QPlainTextEdit>("编辑框2");
  content->setFocus();
  // Typed, as a user would: Enter gives a line break, a long line wraps at the box's width.
  QTest::keyClicks(content, QStringLiteral("first line"));
  QTest::keyClick(content, Qt::Key_Return);
  QTest::keyClicks(content, QString(300, QLatin1Char('x')));
  EXPECT_EQ(content->document()->blockCount(), 2);
  const QTextBlock longLine = content->document()->lastBlock();
  EXPECT_GT(longLine.layout()->lineCount(), 1);
  EXPECT_FALSE(content->horizontalScrollBar()->isVisible());
}

}  // namespace
