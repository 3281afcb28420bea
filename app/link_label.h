#pragma once
// A label that acts as a link: it reports the left mouse button going down over it, at once,
// without waiting for the release.

#include <QtWidgets/QLabel>

class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

 signals:
  void leftButtonPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};
