#pragma once
// Says on a copy button, for a moment, that the copy happened: after Confirm the button reads
// "已复制" for kCopyConfirmationMs, then its own text again. A second Confirm meanwhile starts the
// moment anew. The button's place and size do not change.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

class QPushButton;

inline constexpr int kCopyConfirmationMs = 1500;

class CopyConfirmation : public QObject {
 public:
  // button must outlive this object (make it the button's child, as the window does).
  explicit CopyConfirmation(QPushButton& button);

  void Confirm();

 private:
  QPushButton& button_;
  QString ownText_;
  QTimer restore_;
};
