#pragma once
// Status changes that assistive technology should speak: the progress bar's stage, a failure
// or cancel on the status line, a copy button's "已复制". Announce sends the toolkit's
// accessibility event for the control; the toolkit passes it on only while a reader listens.
//
// A test cannot be that reader without a desktop's accessibility bus, so every announcement is
// also handed to an observer while one is set; the observer sees it after the control changed,
// when the control's accessible interface reads what the reader would speak.

#include <QtGui/QAccessible>

#include <functional>

class QObject;

void Announce(QObject& control, QAccessible::Event what);

using AnnouncementObserver = std::function<void(QObject& control, QAccessible::Event what)>;

// Installs the observer (an empty one removes it); returns the previous one.
AnnouncementObserver SetAnnouncementObserver(AnnouncementObserver observer);
