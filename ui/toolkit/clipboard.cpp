/*
 * Checks for the UI thread, then converts between UTF-8 strings and Qt's own around each access to
 * the application's clipboard.
 */
#include "ui/toolkit/clipboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include "ui/toolkit/node.hpp"

namespace vesk::ui::toolkit {

void Clipboard::putString(const std::string& text) {
  requireUiThread();
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::string Clipboard::getString() {
  requireUiThread();
  return QGuiApplication::clipboard()->text().toStdString();
}

}  // namespace vesk::ui::toolkit
