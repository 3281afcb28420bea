// The window as assistive technology sees it: names, roles, actions and announced changes, read
// through the toolkit's accessibility interfaces.

#include <gtest/gtest.h>

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QAccessible>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <vector>

#include "app/announcements.h"
#include "app/link_label.h"
#include "app/main_window.h"
#include "html/html_document.h"

namespace {

// Records each announcement with what the control's accessible interface says at that moment
// (a status line's name, a progress bar's stage), standing in for a screen reader.
class Announcements {
 public:
  // The constructor installs the recording observer and keeps whatever observer it replaced in
  // previous_, and the destructor puts that one back. Recording therefore lasts exactly as long as
  // this object lives.
  Announcements()
      : previous_(SetAnnouncementObserver([this](QObject& control, QAccessible::Event what) {
          // The interface is read when the event fires, so the recorded name is what the control
          // says at that moment, not later. A control without an interface is recorded with an
          // empty string.
          QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&control);
          heard_.push_back({what, control.objectName(),
                            spoken != nullptr ? spoken->text(QAccessible::Name) : QString()});
        })) {}
  ~Announcements() { SetAnnouncementObserver(std::move(previous_)); }
  // Copying is deleted because the observer lambda captures this, and each copy's destructor would
  // restore the previous observer again.
  Announcements(const Announcements&) = delete;
  Announcements& operator=(const Announcements&) = delete;

  // What was spoken of the control for that event, in order.
  QStringList Spoken(QAccessible::Event what, const char* control) const {
    QStringList said;
    for (const Heard& one : heard_) {
      // Control names are UTF-8 literals such as "按钮3", so they are converted before being
      // compared with objectName(). The result keeps the order in which the events arrived.
      if (one.what == what && one.control == QString::fromUtf8(control)) said << one.spoken;
    }
    return said;
  }

 private:
  // One entry per event: which event it was, the control's objectName, and its accessible Name at
  // that moment.
  struct Heard { QAccessible::Event what; QString control; QString spoken; };
  std::vector<Heard> heard_;
  AnnouncementObserver previous_;
};

// document_ is declared before window_, so it is constructed first and destroyed last, outliving
// the window built on it.
class AccessibilityTest : public testing::Test {
 protected:
  template <typename Control = QWidget>
  Control* Find(const char* name) {
    // findChild returns nullptr when no child has that name, so a renamed control shows up as the
    // null check below failing.
    return window_.findChild<Control*>(QString::fromUtf8(name));
  }
  QAccessibleInterface* Interface(const char* name) {
    return QAccessible::queryAccessibleInterface(Find(name));
  }

  HtmlDocument document_;
  MainWindow window_{document_};
};

TEST_F(AccessibilityTest, BoxesAndControlsHaveNamesAndRoles) {
  struct Case { const char* name; QAccessible::Role role; const char* spoken; };
  const Case cases[] = {
      {"编辑框1", QAccessible::EditableText, "请输入QUIREON文档链接"},  // its prompt, the buddy
      {"编辑框3", QAccessible::EditableText, "文档标题"},
      {"编辑框2", QAccessible::EditableText, "文档内容"},
      {"按钮1", QAccessible::Button, "获取"},
      {"标签2", QAccessible::Link, "Vesk主页"},
  };
  // SCOPED_TRACE names the control in any failure message. ASSERT_NE returns from the test before
  // a null interface is dereferenced.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QAccessibleInterface* control = Interface(c.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->role(), c.role);
    EXPECT_EQ(control->text(QAccessible::Name), QString::fromUtf8(c.spoken));
  }
  // The link must be reachable by keyboard and reported as a link, beyond its role and name.
  EXPECT_TRUE(Interface("标签2")->state().focusable);
  EXPECT_TRUE(Interface("标签2")->state().linked);
}

TEST_F(AccessibilityTest, TheLinksPressActionActivatesIt) {
  // A standalone LinkLabel, outside the window: a single press action must emit activated exactly
  // once.
  LinkLabel link(QStringLiteral("主页"));
  int activations = 0;
  QObject::connect(&link, &LinkLabel::activated, [&activations] { ++activations; });
  QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(&link)->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(activations, 1);
}

TEST_F(AccessibilityTest, EnterOnAFocusedButtonPressesIt) {
  // The window is shown and exposed first, so setFocus and the key clicks act on a visible widget.
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  for (const char* name : {"按钮1", "按钮3", "按钮2"}) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      SCOPED_TRACE(name);
      auto* button = Find<QPushButton>(name);
      int presses = 0;
      // presses is reset and the connection dropped for each button and key pair, so every count
      // covers one key only.
      const QMetaObject::Connection counting =
          QObject::connect(button, &QPushButton::clicked, [&presses] { ++presses; });
      button->setFocus();
      QTest::keyClick(button, key);
      QObject::disconnect(counting);
      EXPECT_EQ(presses, 1);
    }
  }
}

TEST_F(AccessibilityTest, StatusChangesAreAnnounced) {
  // The reader is created before the clicks so it records their announcements, and it restores the
  // previous observer when the test ends.
  const Announcements reader;
  // A copy: the button's new words. A failed fetch: the stage the bar shows, then the failure.
  QTest::mouseClick(Find<QPushButton>("按钮3"), Qt::LeftButton);
  // This address has no scheme, so the fetch fails with 701 and the status label raises an Alert.
  Find<QLineEdit>("编辑框1")->setText(QStringLiteral("quireon.example/a/1.html"));
  QTest::mouseClick(Find<QPushButton>("按钮1"), Qt::LeftButton);

  // The list must hold exactly one NameChanged for this button.
  EXPECT_EQ(reader.Spoken(QAccessible::NameChanged, "按钮3"), QStringList{QStringLiteral("已复制")});
  // The progress bar announces its connecting stage and then its filling stage, in that order.
  EXPECT_EQ(reader.Spoken(QAccessible::NameChanged, "进度条1"),
            (QStringList{QStringLiteral("正在连接"), QStringLiteral("正在填入正文")}));
  EXPECT_EQ(reader.Spoken(QAccessible::Alert, "标签4"),
            QStringList{QStringLiteral("获取失败：701 解析URL地址失败!")});
}

}  // namespace
