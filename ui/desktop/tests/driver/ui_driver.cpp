/*
 * Drives the toolkit from a thread other than its UI thread, and reads back what the UI then
 * shows. An input call checks its arguments, does its work on the UI thread through runAndWait,
 * and ends in catchUp, so the caller sees the input's effects. Clicks and keys first make the
 * node's window active; drops and close requests go straight to their target. Failures thrown
 * inside a UI thread action are meant to reach the caller. The one state kept between inputs is
 * the click timestamp in leftClick.
 */
#include "ui/desktop/tests/driver/ui_driver.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QScreen>
#include <QString>
#include <QStyleHints>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/values/heap.hpp"
#include "ui/toolkit/file_chooser.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/pulse.hpp"

namespace vesk::ui::desktop::testing {
namespace {

using core::execution::HostClass;
using core::execution::HostClassPtr;
using toolkit::Platform;

// How long a call waits for the UI thread to catch up before it fails.
constexpr std::chrono::seconds kCatchUpLimit{10};

// The process's toolkit, for a caller that is not its UI thread.
Platform& offUiThread() {
  Platform& platform = Platform::instance();
  // The waits below sleep and poll between visits to the UI thread. Made on that thread, they
  // would block the queued actions and the pulse they wait for.
  if (platform.isFxApplicationThread()) throw core::IllegalStateFailure("UI driver calls cannot run on the UI thread");
  return platform;
}

// Turns a null pointer into a failure that carries `what`. The reference does not keep the object
// alive; the caller's shared pointer must outlive its use.
template <class T>
T& required(const std::shared_ptr<T>& value, const char* what) {
  if (!value) throw core::NullPointerFailure(what);
  return *value;
}

// Null fails, but an empty string passes: typing "" focuses the node and waits as usual, without
// sending a key.
const std::string& required(const std::string* text, const char* what) {
  if (text == nullptr) throw core::NullPointerFailure(what);
  return *text;
}

// Asks `done` on the UI thread until it holds; fails after the limit.
void awaitOnUiThread(Platform& platform, const std::function<bool()>& done, const char* what) {
  // A steady clock keeps the limit right when the system time is changed meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + kCatchUpLimit;
  for (;;) {
    bool held = false;
    // The reference to the local `held` is sound because runAndWait blocks until the action is
    // done.
    platform.runAndWait([&] { held = done(); });
    if (held) return;
    // Checked after the question, so `done` is asked at least once, however late the UI thread
    // answers.
    if (std::chrono::steady_clock::now() > deadline) throw core::IllegalStateFailure(what);
    // Sleeping here, off the UI thread, leaves that thread free to make the progress being waited
    // for.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Returns once the UI thread has run every action queued before this call
// and then one pulse.
void catchUp(Platform& platform) {
  // An empty action at the end of the queue: once it has run, the actions queued earlier have run
  // too.
  platform.runAndWait([] {});
  std::uint64_t seen = 0;
  // Reading the count and requesting the pulse in one action lets no pulse slip in between. With a
  // count of 7 read here, the wait below ends at 8 or more, so a pulse that ran before the queued
  // actions cannot satisfy it.
  platform.runAndWait([&] {
    toolkit::Pulse& pulse = toolkit::Pulse::current();
    seen = pulse.pulses();
    pulse.request();
  });
  awaitOnUiThread(
      platform, [&] { return toolkit::Pulse::current().pulses() > seen; }, "the UI thread ran no pulse in time");
}

// The node's widget, which must be showing in a window.
QWidget& showing(toolkit::Node& node) {
  // UI thread only. The window handle is checked as well because leftClick delivers its events to
  // the QWindow, not to the widget.
  QWidget* widget = node.widget();
  if (widget == nullptr || !widget->isVisible() || widget->window()->windowHandle() == nullptr) {
    throw core::IllegalStateFailure("the node is not showing");
  }
  return *widget;
}

// The widget that takes the node's keys, focused.
QWidget& focused(toolkit::Node& node) {
  // A composite widget may hand its focus to an inner one through a focus proxy. Keys are sent
  // straight to a widget here, so the chain must be followed to its end, or they would reach the
  // outer widget.
  QWidget* target = &showing(node);
  while (target->focusProxy() != nullptr) target = target->focusProxy();
  target->setFocus(Qt::OtherFocusReason);
  return *target;
}

// Makes the node's window the active one, as the window manager does when
// the user clicks into it, and waits for the window system to agree.
void activate(Platform& platform, toolkit::Node& node) {
  // Set inside the action and read after it, so a window that is already active costs no polling.
  bool active = false;
  platform.runAndWait([&] {
    QWidget* window = showing(node).window();
    active = window->isActiveWindow();
    // activateWindow is only a request, which the window system may grant later; hence the polling
    // below. The condition looks the widget up anew, so a node that stops showing meanwhile ends
    // the wait with its own failure.
    if (!active) window->activateWindow();
  });
  if (active) return;
  awaitOnUiThread(
      platform, [&] { return showing(node).window()->isActiveWindow(); }, "the node's window did not become active");
}

// A left button's press and release at `at` in the window, delivered as the
// window system delivers them, each before the call returns (unlike
// QTest::mouseClick, which then runs the event loop inside the caller: the
// actions the click queued would run nested in the click's own action).
void leftClick(QWindow& window, QPoint at) {
  // Far enough apart that no two clicks make a double click (UI thread only).
  static int timestamp = 0;
  // With a double click interval of 400 ms the step is 4000: the first press is stamped 4000, its
  // release 4001, and the next press 8000, well beyond the interval.
  timestamp += 10 * QGuiApplication::styleHints()->mouseDoubleClickInterval();
  const QPointF local(at);
  const QPointF global = window.mapToGlobal(local);
  // The first button argument is the state after the event, the second the button that changed.
  // The press therefore passes the left button twice, and the release passes no button held and
  // the left one changed.
  qt_handleMouseEvent(&window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier,
                      timestamp);
  qt_handleMouseEvent(&window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier,
                      timestamp + 1);
}

// The key a character's key event carries: its own for ASCII, none beyond.
Qt::Key keyOf(QChar c) {
  // Characters from 0x80 on have no key looked up; the text sent along with the event carries
  // them.
  if (c.unicode() < 0x80) return QTest::asciiToKey(static_cast<char>(c.unicode()));
  return Qt::Key_unknown;
}

// The window a screenshot shows: the active one, else the first one showing.
QWidget* shownWindow() {
  // Null when no window of the application is active, or none is showing at all; both callers
  // check for it.
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isVisible() && top->isWindow() && top->windowHandle() != nullptr) return top;
  }
  return nullptr;
}

}  // namespace

const HostClassPtr& NodeBounds::javaClass() {
  // Declared once, on the first call; later calls return the same class pointer.
  static const HostClassPtr type =
      HostClass::declare("dev.vesklanguage.ui.desktop.testing.NodeBounds", HostClass::Kind::Class);
  return type;
}

const HostClassPtr& UiDriver::javaClass() {
  static const HostClassPtr type =
      HostClass::declare("dev.vesklanguage.ui.desktop.testing.UiDriver", HostClass::Kind::Class);
  return type;
}

void UiDriver::click(const std::shared_ptr<toolkit::Node>& node) {
  toolkit::Node& target = required(node, "node");
  Platform& platform = offUiThread();
  activate(platform, target);
  // The widget is looked up again rather than kept from activate, since the UI thread may have run
  // other actions in between that moved or hid it.
  platform.runAndWait([&] {
    QWidget& widget = showing(target);
    QWidget* window = widget.window();
    // The centre is mapped into window coordinates because the events go to the window, which
    // finds the widget at that point itself.
    const QPoint at = widget.mapTo(window, widget.rect().center());
    leftClick(*window->windowHandle(), at);
  });
  catchUp(platform);
}

void UiDriver::type(const std::shared_ptr<toolkit::Node>& node, const std::string* text) {
  // Both arguments are checked before the UI is touched, so a null text changes neither focus nor
  // active window.
  toolkit::Node& target = required(node, "node");
  const QString typed = QString::fromStdString(required(text, "text"));
  Platform& platform = offUiThread();
  activate(platform, target);
  platform.runAndWait([&] {
    // Resolved once, so the whole text goes to this widget even if one of its keys moves the
    // focus.
    QWidget& widget = focused(target);
    for (qsizetype i = 0; i < typed.size(); ++i) {
      // A character beyond the basic plane is one key of two units.
      const qsizetype units = typed.at(i).isHighSurrogate() && i + 1 < typed.size() ? 2 : 1;
      QTest::sendKeyEvent(QTest::Click, &widget, keyOf(typed.at(i)), typed.mid(i, units), Qt::NoModifier);
      // Skips the second half of a pair. For "a" followed by one pair (size 3), the loop sends
      // unit 0, then units 1 and 2 together, and stops. A high surrogate at the very end is sent
      // as a single unit.
      i += units - 1;
    }
  });
  catchUp(platform);
}

void UiDriver::key(const std::shared_ptr<toolkit::Node>& node, const std::string* name) {
  toolkit::Node& target = required(node, "node");
  const std::string& keyName = required(name, "name");
  // Portable text keeps key names the same whatever the user's language.
  const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(keyName), QKeySequence::PortableText);
  // The count is tested first, because an empty name gives an empty sequence with no element 0.
  // "Ctrl+A" counts as one combination; "Ctrl+X, Ctrl+C" counts as two and is refused.
  if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) {
    throw core::InvalidArgumentFailure("unknown key: " + keyName);
  }
  const QKeyCombination pressed = sequence[0];
  Platform& platform = offUiThread();
  activate(platform, target);
  platform.runAndWait([&] { QTest::keyClick(&focused(target), pressed.key(), pressed.keyboardModifiers()); });
  catchUp(platform);
}

void UiDriver::closeButton(const std::shared_ptr<toolkit::Stage>& stage) {
  toolkit::Stage& target = required(stage, "stage");
  Platform& platform = offUiThread();
  platform.runAndWait([&] {
    // A stage without a native window has nothing to receive the request, so this fails instead of
    // passing for a refused close.
    QWidget* widget = target.widget();
    if (widget == nullptr || !widget->isVisible() || widget->windowHandle() == nullptr) {
      throw core::IllegalStateFailure("the window is not showing");
    }
    // The window system's request, as the close button makes it.
    QCloseEvent request;
    // sendEvent delivers before it returns, so the event can live on the stack.
    QCoreApplication::sendEvent(widget->windowHandle(), &request);
  });
  catchUp(platform);
}

std::shared_ptr<NodeBounds> UiDriver::bounds(const std::shared_ptr<toolkit::Node>& node) {
  toolkit::Node& target = required(node, "node");
  std::shared_ptr<NodeBounds> box;
  // Read on the UI thread, where layout changes these values, and copied into the box, so a later
  // layout pass does not alter the answer. There is no catchUp here and the node need not be
  // showing.
  offUiThread().runAndWait([&] {
    box = std::make_shared<NodeBounds>(target.getLayoutX(), target.getLayoutY(), target.getWidth(), target.getHeight());
  });
  return box;
}

std::int64_t UiDriver::liveObjects() {
  // Called just for its thread check; the count itself is read on the caller's thread.
  offUiThread();
  return values::GuestHeap::liveObjects();
}

std::optional<std::string> UiDriver::alerts() {
  Platform& platform = offUiThread();
  // Alerts opened by actions that are still queued must be showing before the windows are listed.
  catchUp(platform);
  std::vector<std::string> shown;
  platform.runAndWait([&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      const auto* box = qobject_cast<const QMessageBox*>(top);
      if (box == nullptr || !box->isVisible()) continue;
      QString line = box->windowTitle() + ": " + box->text();
      if (!box->informativeText().isEmpty()) line += "\n\n" + box->informativeText();
      shown.push_back(line.toStdString());
    }
  });
  // Qt promises no order for its top-level widgets; sorting makes the answer repeatable.
  std::sort(shown.begin(), shown.end());
  std::string out;
  // A line holds at least ": ", so `out` is empty only before the first one and the separator
  // falls strictly between lines. With no box showing the answer is an empty string, not an empty
  // optional.
  for (const std::string& line : shown) out += (out.empty() ? "" : "\n") + line;
  return out;
}

void UiDriver::grabScreen(const std::string* file) {
  const QString path = QString::fromStdString(required(file, "file"));
  Platform& platform = offUiThread();
  // A visible window may not be exposed yet, and grabbing it then could miss its content.
  awaitOnUiThread(
      platform,
      [] {
        QWidget* window = shownWindow();
        return window != nullptr && window->windowHandle()->isExposed();
      },
      "no window of the application is on the screen");
  // The exposed window's first frames reach the screen.
  catchUp(platform);
  // A pulse counted by the toolkit is not yet a frame on the screen; the pause gives the window
  // system time to show it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  catchUp(platform);
  platform.runAndWait([&] {
    // Asked again because the UI thread ran freely since the wait: the active window may have
    // changed or closed.
    QWidget* window = shownWindow();
    if (window == nullptr) throw core::IllegalStateFailure("no window of the application is on the screen");
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    if (shot.isNull()) throw core::IllegalStateFailure("the screen could not be grabbed");
    if (!shot.save(path, "PNG")) throw core::IoFailure("cannot write the screenshot " + path.toStdString());
  });
}

std::optional<std::string> UiDriver::pixel(const std::string* file, double atX, double atY) {
  const std::string& path = required(file, "file");
  // Only the thread check is needed; the picture is loaded and read on the caller's thread.
  offUiThread();
  const QImage image(QString::fromStdString(path));
  if (image.isNull()) throw core::IoFailure("cannot read the picture " + path);
  // Floor rather than a plain cast, which would turn -0.5 into column 0: floor gives -1, and the
  // check below refuses it. 2.9 gives column 2.
  const double column = std::floor(atX);
  const double row = std::floor(atY);
  // Written as a negated "inside" test so that NaN, for which the comparisons are false, is
  // refused before the casts to int.
  if (!(column >= 0 && row >= 0 && column < image.width() && row < image.height())) {
    throw core::IndexOutOfRangeFailure("pixel (" + QString::number(atX).toStdString() + ", " +
                                       QString::number(atY).toStdString() + ") is outside the " +
                                       std::to_string(image.width()) + "x" + std::to_string(image.height()) +
                                       " picture " + path);
  }
  return image.pixelColor(static_cast<int>(column), static_cast<int>(row)).name().toStdString();
}

namespace {

// Copies the list's strings in order. A null list fails as "paths", an element that holds no
// string as "path"; an empty list gives an empty result.
std::vector<std::string> pathsOf(const std::shared_ptr<core::execution::HostList>& paths) {
  std::vector<std::string> taken;
  for (std::int32_t i = 0; i < required(paths, "paths").size(); ++i) {
    taken.push_back(required(paths->get(i).getIf<std::string>(), "path"));
  }
  return taken;
}

// Drags `data` over the middle of the node's widget and drops it there.
void dragAndDrop(toolkit::Node& target, std::unique_ptr<QMimeData> data) {
  Platform& platform = offUiThread();
  // `data` stays owned by this function until both events have been handled; the events merely
  // point to it.
  platform.runAndWait([&] {
    QWidget& widget = showing(target);
    const QPoint at = widget.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &enter);
    // A widget that does not accept the drag gets no drop, as with a real one. The call still
    // returns normally, so a check must look at the effect to tell.
    if (!enter.isAccepted()) return;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &drop);
  });
  catchUp(platform);
}

}  // namespace

void UiDriver::answerFileChooser(const std::shared_ptr<core::execution::HostList>& paths) {
  // Converted before the wait, so a bad list fails at once and not after five seconds.
  const std::vector<std::string> chosen = pathsOf(paths);
  Platform& platform = offUiThread();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool answered = false;
  // The chooser may open some time after the input that asks for it, so the answer is offered
  // again until one takes it.
  while (!answered) {
    platform.runAndWait([&] { answered = toolkit::FileChooser::answerOpenChooser(chosen); });
    if (answered) break;
    if (std::chrono::steady_clock::now() > deadline) throw core::IllegalStateFailure("no file chooser is open");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  catchUp(platform);
}

void UiDriver::dropFiles(const std::shared_ptr<toolkit::Node>& node,
                         const std::shared_ptr<core::execution::HostList>& paths) {
  toolkit::Node& target = required(node, "node");
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  // Files travel as local file URLs, the form in which Qt hands over files dropped from outside.
  for (const std::string& path : pathsOf(paths)) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
  data->setUrls(urls);
  dragAndDrop(target, std::move(data));
}

void UiDriver::dropText(const std::shared_ptr<toolkit::Node>& node, const std::string* text) {
  toolkit::Node& target = required(node, "node");
  auto data = std::make_unique<QMimeData>();
  // Sets plain text and no URLs, so the target sees text even when it reads like a path.
  data->setText(QString::fromStdString(required(text, "text")));
  dragAndDrop(target, std::move(data));
}

}  // namespace vesk::ui::desktop::testing
