#pragma once
// MainWindow: the tool's one window, a fixed arrangement of an address box, the fetch button,
// two copy buttons, the banner, three labels (one a link) and the title and content boxes.
// Every control carries its own name as its object name. The commands behind the buttons and
// the link label are the window's private slots; they run on the user-interface thread and may
// nest inside a running fetch (a fetch lets pending events through while it waits). Enter in the
// address box fetches as the fetch button does; the link label opens from the keyboard too; a
// copy button reads "已复制" for a moment after it copied. Colours come from the desktop's palette.
//
// Beyond the fixed arrangement, two controls share the space between the fetch and copy buttons,
// hidden until needed: 进度条1 shows the fetch's stage while it runs (connecting, the transfer's
// bytes, decoding and parsing, filling the box), 标签4 afterwards what went wrong (a failure, a
// cancel, a refusal by the server, a page cut off), if anything. A failure's message, cause and
// host go into the content box's placeholder.
//
// The fetch runs the article path (article/article_fetch.h, in UTF-8) on a thread of its own
// (article_job.h) and keeps the window live until the text is shown; input meanwhile is
// screened as transfer_input.h says. Esc during the transfer stops it and shows what arrived,
// marked incomplete; Esc in a later stage, or closing the window, stops waiting at once (the
// path, abandoned, runs on to its end unseen) and the fetch ends as cancelled; Esc while the box
// is filled stops filling, the box keeping what it holds. The program-wide document gets the
// page's tree only from a fetch that ran whole, and holds it while it has the article.
//
// The window is built once and never rearranged. Its controls sit on a client area of 1081 x 640
// pixels, the area a 1097 x 679 window has inside a classic 8-pixel frame; once the window
// manager's real frame is known, that area is set so the whole window is 1097 x 679 again (never
// smaller than the controls' 1080 x 640). The window is centred in the screen's available area
// (without panels and docks). Where it does not fit (a small screen, or large scaling), it is cut
// to that area with its top-left corner in view, and the client area scrolls inside it.

#include <QtCore/QMargins>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtWidgets/QWidget>

#include "app/article_job.h"

class ArticleJob;
class CopyConfirmation;
class HtmlDocument;
class LinkLabel;
class QLabel;
class QLineEdit;
class QElapsedTimer;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;

inline constexpr int kWindowOuterWidth = 1097;
inline constexpr int kWindowOuterHeight = 679;

// The client area that gives the 1097 x 679 window inside a frame of these margins, never
// smaller than the area the controls need.
QSize ClientSizeForFrame(const QMargins& frame);

// The window's client area inside a frame of those margins on a screen whose available area is
// `available`: the controls' area, cut to what the available area leaves inside the frame (but
// never below a small minimum).
QSize WindowClientSize(const QSize& controls, const QMargins& frame, const QRect& available);

// Where the window's outer top-left corner goes: centred in the available area, each division
// truncated toward zero, but never left of or above the area, so a window larger than the area
// shows its top-left corner (the address box).
QPoint PlacedTopLeft(const QSize& outer, const QRect& available);

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // document: the program-wide document that the fetch command loads each page into; it must
  // outlive the window.
  explicit MainWindow(HtmlDocument& document, QWidget* parent = nullptr);

  // The article path the fetch runs, FetchArticle unless replaced (tests stand in a slow stage);
  // an empty one puts FetchArticle back.
  void SetArticlePath(ArticlePath path);

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private slots:
  void OnFetchClicked();
  void OnCopyTitleClicked();
  void OnCopyContentClicked();
  void OnHomeLabelPressed();

 private:
  void FitToFrame();
  // Sizes the window to the client area available on its screen and places it there.
  void FitToScreen(const QMargins& frame);
  void SetClientSize(const QSize& size);
  // Shows the running job's stage (and the transfer's bytes) on the progress bar.
  void ShowProgress(const ArticleJob& job, const QElapsedTimer& sinceStart);

  HtmlDocument& globalDocument_;
  ArticlePath articlePath_;
  QScrollArea* scrollArea_;
  QWidget* client_;  // holds the controls at their fixed places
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
  QProgressBar* 进度条1;
  QLabel* 标签4;

  CopyConfirmation* titleCopied_;
  CopyConfirmation* contentCopied_;
  int runningFetches_ = 0;       // nested ones included
  bool closeRequested_ = false;  // the window was closed while a fetch ran
  int fetchGeneration_ = 0;      // fetches started, so a fetch sees one nested in it
};
