/*
 * Times one key press in an auto-complete's editor up to the next finished frame of its popup
 * list. Two threads take part: the caller of keystroke() has the UI thread arm a ListFrame and
 * send the key, then blocks until that frame reports its finish time. The armed flag and the
 * finish time are shared between them under the ListFrame's mutex. The popup has to be open first,
 * because a list that isn't painted ends the wait with a failure.
 */
#include "ui/desktop/kit/bench/popup_probe/popup_probe.hpp"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QObject>
#include <QTimer>
#include <QtTest/QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/auto_complete.hpp"
#include "ui/toolkit/platform.hpp"

namespace vesk::ui::desktop::kit::bench {
namespace {

// The steady clock never runs backwards, so two readings can be subtracted even if the system time
// is set in between.
std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A null node fails like one of another type, since dynamic_cast gives null for both.
AutoComplete& autoCompleteOf(const std::shared_ptr<ui::toolkit::Node>& node) {
  auto* box = dynamic_cast<AutoComplete*>(node.get());
  if (box == nullptr) throw core::InvalidArgumentFailure("not an auto-complete");
  return *box;
}

// Records when the event loop came back from the first paint of the list's
// viewport after it was armed.
class ListFrame final : public QObject {
 public:
  explicit ListFrame(QWidget& viewport) : QObject(&viewport) { viewport.installEventFilter(this); }

  void arm() {
    std::lock_guard<std::mutex> hold(mutex_);
    armed_ = true;
    // Without this, await() would return at once with the previous key's time.
    doneAt_.reset();
  }

  std::int64_t await() {
    std::unique_lock<std::mutex> hold(mutex_);
    // The predicate is tested before the first wait, so a frame that finished before await() was
    // called still counts.
    if (!changed_.wait_for(hold, std::chrono::seconds(30), [&] { return doneAt_.has_value(); })) {
      throw core::IllegalStateFailure("the popup list was not painted in time");
    }
    return *doneAt_;
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!armed_) return false;
      // Disarms at the first paint, so further paints before the next arm() don't move the finish
      // time.
      armed_ = false;
    }
    // The filter sees the event before the viewport has painted. The zero timer fires only once
    // control is back in the event loop, so the time includes the painting.
    QTimer::singleShot(0, this, [this] {
      {
        std::lock_guard<std::mutex> hold(mutex_);
        doneAt_ = now();
      }
      changed_.notify_all();
    });
    return false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  std::optional<std::int64_t> doneAt_;
};

ListFrame& frameOf(AutoComplete& box) {
  QAbstractItemView* view = static_cast<QComboBox*>(box.widget())->view();
  if (auto* known = view->viewport()->findChild<ListFrame*>(QString(), Qt::FindDirectChildrenOnly)) return *known;
  return *new ListFrame(*view->viewport());
}

}  // namespace

const core::execution::HostClassPtr& PopupProbe::javaClass() {
  static const auto made = core::execution::HostClass::declare("dev.vesklanguage.ui.component.bench.PopupProbe",
                                                               core::execution::HostClass::Kind::Class);
  return made;
}

void PopupProbe::open(const std::shared_ptr<ui::toolkit::Node>& box) {
  ui::toolkit::requireUiThread();
  AutoComplete& shown = autoCompleteOf(box);
  frameOf(shown);
  shown.show();
}

std::int64_t PopupProbe::keystroke(const std::shared_ptr<ui::toolkit::Node>& box, const std::string* key) {
  if (key == nullptr) throw core::NullPointerFailure("key");
  AutoComplete& shown = autoCompleteOf(box);
  const QString name = QString::fromStdString(*key);
  ListFrame* frame = nullptr;
  std::int64_t sentAt = 0;
  ui::toolkit::Platform& platform = ui::toolkit::Platform::instance();
  // Blocking the UI thread would hold up the very paint that await() waits for.
  if (platform.isFxApplicationThread()) throw core::IllegalStateFailure("the popup probe cannot wait on the UI thread");
  platform.runAndWait([&] {
    frame = &frameOf(shown);
    // Armed before the key goes out, or a paint during keyClick() would be missed.
    frame->arm();
    QLineEdit* line = static_cast<QComboBox*>(shown.widget())->lineEdit();
    sentAt = now();
    // "p" has size 1 and is sent as a character; "Backspace" has size 9 and is looked up as a key
    // name.
    if (name.size() == 1) {
      QTest::keyClick(line, name.at(0).toLatin1());
    } else {
      const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
      QTest::keyClick(line, sequence[0].key(), sequence[0].keyboardModifiers());
    }
  });
  return frame->await() - sentAt;
}

}  // namespace vesk::ui::desktop::kit::bench
