#include "app/main_window.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtGui/QCloseEvent>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QPalette>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/QTextOption>
#include <QtGui/QWindow>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>

#include "app/announcements.h"
#include "app/article_job.h"
#include "app/copy_confirmation.h"
#include "app/desktop_commands.h"
#include "app/event_pumps.h"
#include "app/link_label.h"
#include "app/text_boxes.h"
#include "app/fetch_report.h"
#include "app/transfer_input.h"
#include "article/article_fetch.h"
#include "base/event_hooks.h"
#include "html/html_document.h"

// The pictures live in a static library: their registration has to be pulled in by name, and
// Q_INIT_RESOURCE only works outside any namespace.
static void RegisterArt() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(quireon_art);
    return true;
  }();
  (void)registered;
}

namespace {

// What the controls need: x up to 1080, y up to 640.
constexpr int kControlsRight = 1080;
constexpr int kControlsBottom = 640;
// The client area of the 1097 x 679 window inside a classic frame (8-pixel borders, 31-pixel
// title bar), used until the real frame is known, and for good where there is none.
constexpr int kClassicClientWidth = kWindowOuterWidth - 16;
constexpr int kClassicClientHeight = kWindowOuterHeight - 39;
const QMargins kClassicFrame(8, 31, 8, 8);
// However small the screen, the window keeps room for the scroll bars and a little beside them.
constexpr int kSmallestClientWidth = 160;
constexpr int kSmallestClientHeight = 120;

// The progress bar's resolution.
constexpr int kProgressSteps = 1000;
// How long the window waits for the article path before it lets events through again.
constexpr int kWaitSliceMs = 10;

ArticleFetch DefaultArticlePath(const HttpRequestSettings& settings, const TransferProgress& progress) {
  return FetchArticle(settings, progress);
}

// The 16-pixel font of the prompt, the link and the buttons; no face named, so the desktop's
// default face (with its Chinese fallback) draws it.
QFont CommandFont(const QFont& base) {
  QFont font = base;
  font.setPixelSize(16);
  font.setWeight(QFont::Normal);
  return font;
}

// The desktop's colours, except that the selection disappears while the box does not have the
// focus (the toolkit draws it in the inactive colours then, here those of unselected text).
void HideSelectionWithoutFocus(QWidget& box, const QPalette& colours) {
  QPalette palette = box.palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   colours.color(QPalette::Inactive, QPalette::Base));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   colours.color(QPalette::Inactive, QPalette::Text));
  box.setPalette(palette);
}

QLineEdit* MakeLineBox(const QString& name, const QRect& place, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setGeometry(place);
  box->setMaxLength(std::numeric_limits<int>::max());  // no limit on the text's length
  HideSelectionWithoutFocus(*box, parent->palette());
  return box;
}

template <typename Label>
Label* MakeLabel(const QString& name, const QString& text, const QRect& place, QWidget* parent) {
  auto* label = new Label(text, parent);
  label->setObjectName(name);
  label->setGeometry(place);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(false);
  return label;
}

// Enter or Return on a focused button presses it, as Space does. Outside a dialog only an
// auto-default button takes Enter, and that look (a frame for the default) is not wanted here.
class EnterPressesButton : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) return false;
    if (!key->isAutoRepeat()) static_cast<QPushButton*>(watched)->click();
    return true;
  }
};

QPushButton* MakeButton(const QString& name, const QString& text, const QRect& place,
                        QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(place);
  button->setFont(CommandFont(button->font()));
  button->setAutoDefault(false);
  button->installEventFilter(new EnterPressesButton(button));
  return button;
}

// Names the stage a progress bar shows; assistive technology hears each new stage once (the
// bar's value changes are its own events).
void SetStage(QProgressBar& progress, const QString& stage) {
  if (progress.accessibleName() == stage) return;
  progress.setAccessibleName(stage);
  Announce(progress, QAccessible::NameChanged);
}

}  // namespace

QSize ClientSizeForFrame(const QMargins& frame) {
  return QSize(std::max(kControlsRight, kWindowOuterWidth - frame.left() - frame.right()),
               std::max(kControlsBottom, kWindowOuterHeight - frame.top() - frame.bottom()));
}

QSize WindowClientSize(const QSize& controls, const QMargins& frame, const QRect& available) {
  const QSize room = available.size().shrunkBy(frame);
  return controls.boundedTo(room).expandedTo(QSize(kSmallestClientWidth, kSmallestClientHeight));
}

QPoint PlacedTopLeft(const QSize& outer, const QRect& available) {
  // Integer division truncates toward zero, as the centring rule asks; a window wider or
  // taller than the area starts at its edge instead of beyond it.
  return available.topLeft() + QPoint(std::max(0, (available.width() - outer.width()) / 2),
                                      std::max(0, (available.height() - outer.height()) / 2));
}

MainWindow::MainWindow(HtmlDocument& document, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      globalDocument_(document),
      articlePath_(DefaultArticlePath) {
  RegisterArt();
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QStringLiteral("Tavrel-Quireon文库内容下载工具"));
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/quireon/icon-%1.png").arg(size), QSize(size, size));
  }
  setWindowIcon(icon);
  // The controls sit on a client area of their own inside a scroll area without a frame: where
  // the window fits the screen nothing shows of it, where it does not, the window is cut to
  // the screen and the rest of the fixed arrangement scrolls into view.
  scrollArea_ = new QScrollArea(this);
  scrollArea_->setObjectName(QStringLiteral("滚动区"));
  scrollArea_->setFrameShape(QFrame::NoFrame);
  scrollArea_->setWidgetResizable(false);
  client_ = new QWidget;
  client_->setObjectName(QStringLiteral("客户区"));
  client_->setFixedSize(kClassicClientWidth, kClassicClientHeight);
  scrollArea_->setWidget(client_);
  SetClientSize(client_->size());

  编辑框1 = MakeLineBox(QStringLiteral("编辑框1"), QRect(8, 12, 384, 32), client_);
  标签1 = MakeLabel<QLabel>(QStringLiteral("标签1"), QStringLiteral("请输入QUIREON文档链接"),
                            QRect(8, 56, 384, 32), client_);
  标签1->setFont(CommandFont(标签1->font()));
  按钮1 = MakeButton(QStringLiteral("按钮1"), QStringLiteral("获取"), QRect(8, 90, 384, 32), client_);
  // Between the fetch button and the copy buttons: the transfer's progress while it runs, and
  // afterwards what went wrong, if anything. Both hidden until a fetch has something to say.
  进度条1 = new QProgressBar(client_);
  进度条1->setObjectName(QStringLiteral("进度条1"));
  进度条1->setGeometry(8, 130, 384, 30);
  进度条1->setRange(0, kProgressSteps);
  进度条1->setTextVisible(true);
  进度条1->hide();
  标签4 = MakeLabel<QLabel>(QStringLiteral("标签4"), QString(), QRect(8, 130, 384, 30), client_);
  标签4->setTextInteractionFlags(Qt::TextSelectableByMouse);
  标签4->hide();
  按钮3 = MakeButton(QStringLiteral("按钮3"), QStringLiteral("复制标题"), QRect(8, 168, 384, 32),
                     client_);
  按钮2 = MakeButton(QStringLiteral("按钮2"), QStringLiteral("复制内容"), QRect(8, 216, 384, 32),
                     client_);

  图片框1 = new QLabel(client_);
  图片框1->setObjectName(QStringLiteral("图片框1"));
  图片框1->setGeometry(16, 280, 368, 304);
  图片框1->setFrameShape(QFrame::NoFrame);
  图片框1->setScaledContents(true);
  图片框1->setPixmap(QPixmap(QStringLiteral(":/quireon/banner.jpg")));

  标签2 = MakeLabel<LinkLabel>(QStringLiteral("标签2"), QStringLiteral("Vesk主页"),
                               QRect(143, 592, 120, 40), client_);
  标签2->setFont(CommandFont(标签2->font()));
  标签3 = MakeLabel<QLabel>(QStringLiteral("标签3"), QStringLiteral("文档标题"),
                            QRect(656, 8, 144, 32), client_);
  编辑框3 = MakeLineBox(QStringLiteral("编辑框3"), QRect(400, 46, 680, 32), client_);

  编辑框2 = new QPlainTextEdit(client_);
  编辑框2->setObjectName(QStringLiteral("编辑框2"));
  编辑框2->setGeometry(400, 88, 680, 552);
  编辑框2->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Long words and addresses wrap too: the box has no horizontal scroll bar.
  编辑框2->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  编辑框2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  编辑框2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  编辑框2->setTabChangesFocus(true);
  // Names for assistive technology: the prompt and the caption name the boxes under them.
  标签1->setBuddy(编辑框1);
  标签3->setBuddy(编辑框3);
  编辑框2->setAccessibleName(QStringLiteral("文档内容"));
  HideSelectionWithoutFocus(*编辑框2, palette());
  titleCopied_ = new CopyConfirmation(*按钮3);
  contentCopied_ = new CopyConfirmation(*按钮2);

  connect(按钮1, &QPushButton::clicked, this, &MainWindow::OnFetchClicked);
  connect(编辑框1, &QLineEdit::returnPressed, this, &MainWindow::OnFetchClicked);
  connect(按钮3, &QPushButton::clicked, this, &MainWindow::OnCopyTitleClicked);
  connect(按钮2, &QPushButton::clicked, this, &MainWindow::OnCopyContentClicked);
  connect(标签2, &LinkLabel::activated, this, &MainWindow::OnHomeLabelPressed);

  FitToScreen(kClassicFrame);
}

void MainWindow::SetClientSize(const QSize& size) {
  setFixedSize(size);
  scrollArea_->setGeometry(rect());
}

void MainWindow::FitToScreen(const QMargins& frame) {
  const QScreen* display = screen();
  if (display == nullptr) return;
  const QRect available = display->availableGeometry();
  const QSize client = WindowClientSize(client_->size(), frame, available);
  if (client != size()) SetClientSize(client);
  move(PlacedTopLeft(client.grownBy(frame), available));
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The desktop switched its colours (a dark theme, say): the boxes' own roles follow.
  if (event->type() == QEvent::PaletteChange) {
    for (QWidget* box : std::initializer_list<QWidget*>{编辑框1, 编辑框3, 编辑框2}) {
      HideSelectionWithoutFocus(*box, palette());
    }
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The screen may have changed since the window was made (setScreen, or the desktop's choice);
  // where the frame is not known yet, the classic one stands in until it is.
  FitToFrame();
  if (!fittedToFrame_) FitToScreen(kClassicFrame);
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FitToFrame();
}

void MainWindow::FitToFrame() {
  // The window manager reports its frame only after the window is mapped; fit once, then the
  // window stays as it is.
  if (fittedToFrame_ || !isVisible() || windowHandle() == nullptr) return;
  const QMargins frame = windowHandle()->frameMargins();
  if (frame.isNull()) return;
  fittedToFrame_ = true;
  client_->setFixedSize(ClientSizeForFrame(frame));
  FitToScreen(frame);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Nobody waits for the page of a closed window: its transfer ends at once, so the program can
  // end too instead of waiting for a slow server.
  if (runningFetches_ > 0) closeRequested_ = true;
  QWidget::closeEvent(event);
}

void MainWindow::SetArticlePath(ArticlePath path) {
  articlePath_ = path ? std::move(path) : ArticlePath(DefaultArticlePath);
}

void MainWindow::ShowProgress(const ArticleJob& job, const QElapsedTimer& sinceStart) {
  const char* stage = "正在连接";
  switch (job.Stage()) {
    case ArticleStage::kConnecting:
      进度条1->setFormat(QStringLiteral("正在连接…… · Esc 取消"));
      break;
    case ArticleStage::kTransfer: {
      stage = "正在下载";
      const long long received = job.BytesReceived();
      const long long expected = job.BytesExpected();
      进度条1->setValue(expected > 0 ? static_cast<int>(std::min(received, expected) * kProgressSteps / expected)
                                     : 0);
      const double seconds = static_cast<double>(sinceStart.elapsed()) / 1000;
      进度条1->setFormat(ProgressText(received, expected, seconds > 0.5 ? received / seconds : -1));
      break;
    }
    case ArticleStage::kReading:
    case ArticleStage::kDone:
      stage = "正在解码和解析页面";
      进度条1->setValue(kProgressSteps);
      进度条1->setFormat(job.CancelRequested()
                             ? QStringLiteral("已取消下载，正在读取已收到的部分…… · Esc 放弃")
                             : QStringLiteral("正在解码和解析页面…… · Esc 取消"));
      break;
  }
  SetStage(*进度条1, QString::fromUtf8(stage));
}

void MainWindow::OnFetchClicked() {
  const BusyCursor busy;
  const QPointer<MainWindow> window(this);
  HttpRequestSettings settings;
  settings.url = ReadBox(*编辑框1);
  // The program-wide document lets go of the last page before the next one is read, as
  // loading a page into it always did.
  globalDocument_.Attach(HtmlNode());

  ++runningFetches_;
  ++fetchGeneration_;
  标签4->hide();
  进度条1->setValue(0);
  进度条1->show();
  QElapsedTimer sinceStart;
  sinceStart.start();

  // The path runs on its own thread; this one waits for it in short slices and lets the
  // window live between them (input screened as during a transfer), so Esc and closing are
  // acted on at once whatever stage runs. Esc during the transfer stops it and reads what
  // arrived; Esc afterwards, or closing, stops waiting: the job is abandoned.
  进度条1->setFormat(QStringLiteral("正在连接…… · Esc 取消"));
  SetStage(*进度条1, QStringLiteral("正在连接"));
  auto job = std::make_unique<ArticleJob>(settings, articlePath_);
  bool escape = false;
  bool abandoned = false;
  while (!job->Wait(kWaitSliceMs)) {
    PumpEventsDuringTransfer(编辑框1, [&escape] { escape = true; });
    // A handler may have destroyed this window; the job is abandoned with it.
    if (!window) return;
    if (closeRequested_ || (escape && job->CancelRequested()) ||
        (escape && job->Stage() >= ArticleStage::kReading)) {
      abandoned = true;
      break;
    }
    if (escape) job->Cancel();
    escape = false;
    ShowProgress(*job, sinceStart);
  }
  ArticleFetch fetch;
  if (abandoned) {
    job.reset();
    fetch.outcome.cancelled = true;
  } else {
    fetch = job->Take();
    job.reset();
  }
  // A quit asked for while the wait pumped events (the last window closed) woke only that
  // inner pump; without a wake-up Qt's own dispatcher would sleep on until some later event.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    dispatcher->wakeUp();
  }

  // The boxes are filled in steps with the window alive between them; Esc or closing stops
  // filling there.
  进度条1->setFormat(QStringLiteral("正在填入正文…… · Esc 取消"));
  SetStage(*进度条1, QStringLiteral("正在填入正文"));
  const QString title = QString::fromUtf8(fetch.title.data(), static_cast<qsizetype>(fetch.title.size()));
  QString content = QString::fromUtf8(fetch.text.data(), static_cast<qsizetype>(fetch.text.size()));
  std::string().swap(fetch.text);  // the UTF-8 copy is done with: less memory at the peak
  编辑框3->setText(title);
  const int generation = fetchGeneration_;
  bool filled = ReplaceBoxInSteps(*编辑框2, content, [&] {
    PumpEventsDuringTransfer(编辑框1, [&escape] { escape = true; });
    return window && !escape && !closeRequested_ && fetchGeneration_ == generation;
  });
  if (!window) return;
  if (fetchGeneration_ != generation) {
    // A fetch nested in this one (a handler's) filled the boxes meanwhile: this click's page
    // wins, whole, and nothing of the two interleaves.
    编辑框3->setText(title);
    ReplaceBox(*编辑框2, content);
    filled = true;
  }
  if (fetch.article.tree != nullptr) {
    // Handed over whole: only a fetch that ran to its end gets here with a tree.
    globalDocument_.Attach(HtmlNode{fetch.article.tree, fetch.article.tree->document()});
  }
  if (--runningFetches_ == 0) closeRequested_ = false;
  进度条1->hide();
  SetPlaceholder(*编辑框2, EmptyContentReason(fetch, TextToQString(settings.url)));
  QString summary = FetchSummary(fetch);
  if (!filled) {
    if (!summary.isEmpty()) summary += QStringLiteral("；");
    summary += QStringLiteral("已取消，正文只显示了一部分");
  }
  标签4->setText(summary);
  标签4->setVisible(!summary.isEmpty());
  if (!summary.isEmpty()) Announce(*标签4, QAccessible::Alert);
}

void MainWindow::OnCopyTitleClicked() {
  CopyTextToClipboard(编辑框3->text());
  titleCopied_->Confirm();
}

void MainWindow::OnCopyContentClicked() {
  CopyTextToClipboard(BoxPlainText(*编辑框2));
  contentCopied_->Confirm();
}

void MainWindow::OnHomeLabelPressed() { OpenAddress(kProfileAddress); }
