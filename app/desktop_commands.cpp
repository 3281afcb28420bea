/*
 * Wraps the toolkit's clipboard and desktop services; addresses are parsed in tolerant mode, which
 * repairs small faults instead of rejecting the address.
 */
#include "app/desktop_commands.h"

#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>

#include "app/text_boxes.h"

void CopyTextToClipboard(const QString& text) {
  QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void OpenAddress(const Text& address) {
  QDesktopServices::openUrl(QUrl(TextToQString(address), QUrl::TolerantMode));
}
