#pragma once
// MainWindow: the tool's one window, a fixed arrangement of an address box, the fetch button,
// two copy buttons, the banner, three labels (one a link) and the title and content boxes.
// Every control carries its own name as its object name. The commands behind the buttons and
// the link label are the window's private slots; they run on the user-interface thread and may
// nest inside a running fetch (a fetch lets pending events through while it waits). Enter in the
// address box fetches as the fetch button does; the link label opens from the keyboard too; a
// copy button reads "已复制" for a moment after it copied. Colours come from the desktop's palette.
//
// The window is built once and never rearranged. Its client area is 1081 x 640 pixels, the area
// a 1097 x 679 window has inside a classic 8-pixel frame; once the window manager's real frame
// is known, the client area is set so the whole window is 1097 x 679 again (never smaller than
// the controls' 1080 x 640).

#include <QtCore/QMargins>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtWidgets/QWidget>

class CopyConfirmation;
class HtmlDocument;
class LinkLabel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

inline constexpr int kWindowOuterWidth = 1097;
inline constexpr int kWindowOuterHeight = 679;

// The client area that gives the 1097 x 679 window inside a frame of these margins, never
// smaller than the area the controls need.
QSize ClientSizeForFrame(const QMargins& frame);

// Where the window's outer top-left corner goes to centre it on a screen of that geometry.
QPoint CentredTopLeft(const QRect& screen);

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // document: the program-wide document that the fetch command loads each page into; it must
  // outlive the window.
  explicit MainWindow(HtmlDocument& document, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private slots:
  void OnFetchClicked();
  void OnCopyTitleClicked();
  void OnCopyContentClicked();
  void OnHomeLabelPressed();

 private:
  void FitToFrame();

  HtmlDocument& globalDocument_;
  bool fittedToFrame_ = false;

  QLineEdit* 编辑框1;
  QLabel* 标签1;
  QPushButton* 按钮1;
  QPushButton* 按钮3;
  QPushButton* 按钮2;
  QLabel* 图片框1;
  LinkLabel* 标签2;
  QLabel* 标签3;
  QLineEdit* 编辑框3;
  QPlainTextEdit* 编辑框2;

  CopyConfirmation* titleCopied_;
  CopyConfirmation* contentCopied_;
};
