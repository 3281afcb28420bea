/*
 * Lets the events already queued be dispatched once while a transfer runs, with input screened by
 * where it is aimed. A filter object on the stack is installed on the application, processEvents
 * empties the queue without waiting, and the filter is removed before the object is destroyed. The
 * filter answers true to drop an event and false to let it through.
 */
#include "app/transfer_input.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QWidget>

namespace {

class TransferInputScreen : public QObject {
 public:
  TransferInputScreen(QWidget* editable, const std::function<void()>& onEscape)
      : editable_(editable), onEscape_(onEscape) {}

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
          onEscape_();
          return true;
        }
        // Enter and Return are dropped even inside the editable widget, so typing there can't
        // start another fetch.
        return key == Qt::Key_Return || key == Qt::Key_Enter || !ForEditable(receiver);
      }
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::InputMethod:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return !ForEditable(receiver);
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
        return true;
      // Anything not listed, such as the wheel or pointer movement, passes.
      default:
        return false;
    }
  }

 private:
  // Windows pass input on to their widgets, where it is screened.
  bool ForEditable(QObject* receiver) const {
    if (!receiver->isWidgetType()) return true;
    return editable_ != nullptr &&
           (receiver == editable_ || editable_->isAncestorOf(static_cast<QWidget*>(receiver)));
  }

  QPointer<QWidget> editable_;
  const std::function<void()>& onEscape_;
};

}  // namespace

void PumpEventsDuringTransfer(QWidget* editable, const std::function<void()>& onEscape) {
  TransferInputScreen screen(editable, onEscape);
  QCoreApplication::instance()->installEventFilter(&screen);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::instance()->removeEventFilter(&screen);
}
