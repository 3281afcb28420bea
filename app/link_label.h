#pragma once
// A label that looks and acts like a link: drawn in the palette's link colour and underlined,
// with a pointing-hand cursor; it takes the keyboard focus (Tab, or a click), shows a focus frame
// then, and reports activation when the left mouse button goes down over it (at once, without
// waiting for the release) or when Enter, Return or Space is pressed while it has the focus.
// Assistive technology sees it as a link (its text the name) whose press action activates it.

#include <QtWidgets/QLabel>

class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

 signals:
  void activated();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
