/*
 * Gives LinkLabel link behaviour: the constructor installs, once per process, an accessibility
 * factory that returns a LinkLabelAccessible for any LinkLabel, and sets the cursor, focus policy,
 * link colour role and underline. The event handlers turn a left press or an unmodified Enter,
 * Return or Space into activated, and the paint handler draws a focus frame over the label's own
 * drawing.
 */
#include "app/link_label.h"

#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionFocusRect>
#include <QtWidgets/QStylePainter>

namespace {

// A label's interface reads as static text; this one is a link that can be pressed.
class LinkLabelAccessible : public QAccessibleWidget {
 public:
  explicit LinkLabelAccessible(LinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

  QString text(QAccessible::Text kind) const override {
    // An accessible name set explicitly wins; otherwise the label's text is the name.
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      return static_cast<const LinkLabel*>(widget())->text();
    }
    return QAccessibleWidget::text(kind);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.linked = true;
    return state;
  }

  QStringList actionNames() const override {
    // The press action comes first, ahead of the widget's own actions.
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& actionName) override {
    if (actionName == pressAction()) {
      // A reader's press goes through the same signal as a click or a key.
      emit static_cast<LinkLabel*>(widget())->activated();
      return;
    }
    QAccessibleWidget::doAction(actionName);
  }
};

QAccessibleInterface* LinkLabelInterface(const QString& className, QObject* object) {
  // Returning null leaves every other class to the other factories or the default interface.
  if (className != QLatin1String("LinkLabel") || object == nullptr || !object->isWidgetType()) {
    return nullptr;
  }
  return new LinkLabelAccessible(static_cast<LinkLabel*>(object));
}

}  // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  // The function-local static makes the factory registration happen once, however many labels are
  // made.
  static const bool registered = [] {
    QAccessible::installFactory(&LinkLabelInterface);
    return true;
  }();
  (void)registered;
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The role, not a colour: a dark or high-contrast palette brings its own link colour.
  setForegroundRole(QPalette::Link);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QLabel::mousePressEvent(event);
    return;
  }
  event->accept();
  emit activated();
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // Keypad Enter carries KeypadModifier, so it counts as unmodified; Ctrl+Return and the like
      // fall through to QLabel.
      if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        event->accept();
        emit activated();
        return;
      }
      break;
    default:
      break;
  }
  QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QStylePainter painter(this);
  QStyleOptionFocusRect frame;
  frame.initFrom(this);
  frame.backgroundColor = palette().color(backgroundRole());
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}
