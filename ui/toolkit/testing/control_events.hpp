#pragma once
// Input as the user gives it, synthesized for offscreen tests of controls:
// clicks and typed keys delivered to a control's widget as Qt delivers them.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>

namespace vesk::ui::toolkit::testing {

// A left click in the middle of the widget.
inline void click(QWidget& widget) {
  if (widget.size().isEmpty()) widget.resize(widget.sizeHint());
  const QPointF local(widget.width() / 2.0, widget.height() / 2.0);
  const QPointF global = widget.mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &release);
}

// One key press and release; `text` is what the key types.
inline void key(QWidget& widget, int code, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
  QCoreApplication::sendEvent(&widget, &press);
  QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
  QCoreApplication::sendEvent(&widget, &release);
}

// Types each character of `text` as its own key.
inline void type(QWidget& widget, const QString& text) {
  for (const QChar c : text) key(widget, c.isLetter() ? c.toUpper().unicode() : c.unicode(), QString(c));
}

// Runs the event loop until `done` holds or `limit` milliseconds (five
// seconds) passed.
inline bool pumpUntil(const std::function<bool()>& done, int limit = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limit) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

}  // namespace vesk::ui::toolkit::testing
