/*
 * Saves the button's text once, at construction; a single-shot timer owned by this object puts
 * that text back after each Confirm.
 */
#include "app/copy_confirmation.h"

#include <QtWidgets/QPushButton>

#include "app/announcements.h"

CopyConfirmation::CopyConfirmation(QPushButton& button)
    : QObject(&button), button_(button), ownText_(button.text()) {
  restore_.setSingleShot(true);
  restore_.setInterval(kCopyConfirmationMs);
  connect(&restore_, &QTimer::timeout, this, [this] { button_.setText(ownText_); });
}

void CopyConfirmation::Confirm() {
  button_.setText(QStringLiteral("已复制"));
  Announce(button_, QAccessible::NameChanged);
  restore_.start();
}
