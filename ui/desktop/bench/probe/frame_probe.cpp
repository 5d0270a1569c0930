#include "ui/desktop/bench/probe/frame_probe.hpp"

#include <QEvent>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/text_input.hpp"

namespace vesk::ui::desktop::bench {
namespace {

using core::execution::HostClass;
using core::execution::HostClassPtr;
using toolkit::Platform;

constexpr std::chrono::seconds kWaitLimit{30};

// The text a node shows: a label's or a text input's, else none.
std::string shownText(toolkit::Node& node) {
  if (auto* labeled = dynamic_cast<toolkit::Labeled*>(&node)) return labeled->getText();
  if (auto* input = dynamic_cast<toolkit::TextInputControl*>(&node)) return input->getText();
  return {};
}

// The frames of one node so far, shared by the UI thread, which records
// them, and the threads that wait for them.
class FrameLog {
 public:
  struct Frame {
    std::uint64_t number = 0;
    std::int64_t doneAt = 0;
    std::string text;
  };

  void record(std::int64_t paintedAt, std::int64_t doneAt, std::string text) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      ++count_;
      latest_ = Frame{count_, doneAt, std::move(text)};
      if (latest_.text == matchText_) matched_ = latest_;
      times_.push_back({paintedAt, doneAt});
    }
    changed_.notify_all();
  }

  std::uint64_t count() {
    std::lock_guard<std::mutex> hold(mutex_);
    return count_;
  }

  // The latest frame when it shows `text`, else the next one that does.
  Frame awaitText(const std::string& text) {
    std::unique_lock<std::mutex> hold(mutex_);
    if (latest_.number > 0 && latest_.text == text) return latest_;
    matchText_ = text;
    matched_.reset();
    const bool shown = changed_.wait_for(hold, kWaitLimit, [&] { return matched_.has_value(); });
    matchText_.reset();
    if (!shown) throw core::IllegalStateFailure("no frame of the node showed \"" + text + "\" in time");
    return *matched_;
  }

  // The first frame after frame number `after` that shows a text other than `before`.
  Frame awaitChange(std::uint64_t after, const std::string& before) {
    std::unique_lock<std::mutex> hold(mutex_);
    // Frames in between that still show the old text are passed over.
    std::optional<Frame> changed;
    const bool shown = changed_.wait_for(hold, kWaitLimit, [&] {
      if (latest_.number > after && latest_.text != before) changed = latest_;
      return changed.has_value();
    });
    if (!shown) throw core::IllegalStateFailure("the watched node showed no new text in time");
    return *changed;
  }

  // When the first frame done was whose paint began after `since`.
  std::int64_t awaitPaintAfter(std::int64_t since) {
    std::unique_lock<std::mutex> hold(mutex_);
    std::optional<std::int64_t> doneAt;
    const bool shown = changed_.wait_for(hold, kWaitLimit, [&] {
      // Frames are recorded in the order they were painted.
      auto first =
          std::find_if(times_.begin(), times_.end(), [&](const Times& each) { return each.paintedAt > since; });
      if (first != times_.end()) doneAt = first->doneAt;
      return doneAt.has_value();
    });
    if (!shown) throw core::IllegalStateFailure("the watched node was not painted again in time");
    return *doneAt;
  }

 private:
  struct Times {
    std::int64_t paintedAt;
    std::int64_t doneAt;
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t count_ = 0;
  // Every frame's paint and end, in order.
  std::vector<Times> times_;
  Frame latest_;
  std::optional<std::string> matchText_;
  std::optional<Frame> matched_;
};

// Watches a node's widget (whose child it is, so it goes with it) for its
// paint events, and records a frame when the event loop comes back from one.
class FrameWatch final : public QObject {
 public:
  FrameWatch(QWidget& widget, toolkit::Node& node, bool announce) : QObject(&widget), node_(node), announce_(announce) {
    widget.installEventFilter(this);
  }

  const std::shared_ptr<FrameLog>& log() const noexcept { return log_; }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint || pending_) return false;
    pending_ = true;
    const std::int64_t paintedAt = FrameProbe::now();
    std::string painted = shownText(node_);
    QTimer::singleShot(0, this, [this, paintedAt, painted = std::move(painted)]() mutable {
      pending_ = false;
      const std::int64_t doneAt = FrameProbe::now();
      if (announce_) {
        announce_ = false;
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
      }
      log_->record(paintedAt, doneAt, std::move(painted));
    });
    return false;
  }

 private:
  // The node outlives its widget, and so this watch.
  toolkit::Node& node_;
  bool announce_;
  bool pending_ = false;
  std::shared_ptr<FrameLog> log_ = std::make_shared<FrameLog>();
};

template <class T>
T& required(const std::shared_ptr<T>& value, const char* what) {
  if (!value) throw core::NullPointerFailure(what);
  return *value;
}

Platform& offUiThread() {
  Platform& platform = Platform::instance();
  if (platform.isFxApplicationThread()) throw core::IllegalStateFailure("the frame probe cannot wait on the UI thread");
  return platform;
}

QWidget& widgetOf(toolkit::Node& node) {
  QWidget* widget = node.widget();
  if (widget == nullptr) throw core::IllegalStateFailure("the node has no widget");
  return *widget;
}

// The watch of a widget, or null (UI thread). By dynamic_cast: the watch has
// no meta-object of its own for findChild to tell it by.
FrameWatch* watchOf(QWidget& widget) {
  for (QObject* child : widget.children()) {
    if (auto* watch = dynamic_cast<FrameWatch*>(child)) return watch;
  }
  return nullptr;
}

// The log of a watched node (UI thread).
std::shared_ptr<FrameLog> logOf(toolkit::Node& node) {
  FrameWatch* watch = watchOf(widgetOf(node));
  if (watch == nullptr) throw core::IllegalStateFailure("the node is not watched");
  return watch->log();
}

}  // namespace

const HostClassPtr& FrameProbe::javaClass() {
  static const HostClassPtr type =
      HostClass::declare("dev.vesklanguage.ui.desktop.bench.FrameProbe", HostClass::Kind::Class);
  return type;
}

std::int64_t FrameProbe::now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void FrameProbe::watch(const std::shared_ptr<ui::toolkit::Node>& node, bool announce) {
  toolkit::Node& target = required(node, "node");
  if (!Platform::instance().isFxApplicationThread()) {
    throw core::IllegalStateFailure("a node is watched on the UI thread");
  }
  QWidget& widget = widgetOf(target);
  // A node mounted again under the same view keeps the watch it has.
  if (watchOf(widget) != nullptr) return;
  new FrameWatch(widget, target, announce);
}

std::int64_t FrameProbe::awaitFrame(const std::shared_ptr<ui::toolkit::Node>& node, const std::string* text) {
  toolkit::Node& target = required(node, "node");
  if (text == nullptr) throw core::NullPointerFailure("text");
  std::shared_ptr<FrameLog> log;
  offUiThread().runAndWait([&] { log = logOf(target); });
  return log->awaitText(*text).doneAt;
}

std::int64_t FrameProbe::awaitFrameAfter(const std::shared_ptr<ui::toolkit::Node>& node, std::int64_t since) {
  toolkit::Node& target = required(node, "node");
  std::shared_ptr<FrameLog> log;
  offUiThread().runAndWait([&] { log = logOf(target); });
  return log->awaitPaintAfter(since);
}

std::int64_t FrameProbe::keystroke(const std::shared_ptr<ui::toolkit::Node>& field, const std::string* key,
                                   const std::shared_ptr<ui::toolkit::Node>& watched) {
  toolkit::Node& input = required(field, "field");
  toolkit::Node& shown = required(watched, "watched");
  if (key == nullptr) throw core::NullPointerFailure("key");
  const QString name = QString::fromStdString(*key);
  std::optional<QKeyCombination> named;
  if (name.size() != 1) {
    const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) {
      throw core::InvalidArgumentFailure("unknown key: " + *key);
    }
    named = sequence[0];
  }
  std::shared_ptr<FrameLog> log;
  std::uint64_t framesBefore = 0;
  std::string textBefore;
  std::int64_t sentAt = 0;
  offUiThread().runAndWait([&] {
    log = logOf(shown);
    framesBefore = log->count();
    textBefore = shownText(shown);
    QWidget* target = &widgetOf(input);
    while (target->focusProxy() != nullptr) target = target->focusProxy();
    target->setFocus(Qt::OtherFocusReason);
    sentAt = now();
    if (named) {
      QTest::keyClick(target, named->key(), named->keyboardModifiers());
    } else {
      QTest::keyClick(target, name.at(0).toLatin1());
    }
  });
  return log->awaitChange(framesBefore, textBefore).doneAt - sentAt;
}

std::int64_t FrameProbe::residentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  }
  throw core::IoFailure("no VmRSS line in /proc/self/status");
}

}  // namespace vesk::ui::desktop::bench
