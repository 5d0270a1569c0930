#include "ui/toolkit/platform.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/core/base/threads.hpp"
#include "runtime/log/dependency_logs.hpp"
#include "ui/toolkit/ui_thread.hpp"

namespace vesk::ui::toolkit {
namespace {

// The one event the queue posts to wake the loop; it carries nothing.
constexpr auto kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 1);

constexpr std::string_view kLoggerName = "vesk.ui.toolkit";

// Told by a blocking call's action that it ran, or that it never will.
class Waiter {
 public:
  void finish(core::FailurePtr failure) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
    done_ = true;
    changed_.notify_all();
  }
  core::FailurePtr await() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_; });
    return failure_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  core::FailurePtr failure_;
};

}  // namespace

struct Platform::State {
  enum class Phase : std::uint8_t { NOT_STARTED, STARTING, RUNNING, EXITING, ENDED };
  struct Entry {
    Action run;
    Action drop;  // for an entry that is never run, when someone waits for it
    bool exit = false;
  };

  // Lives on the UI thread; the queue is drained when it gets the wake event.
  class Receiver final : public QObject {
   public:
    explicit Receiver(State& state) : state_(state) {}
    bool event(QEvent* event) override {
      if (event->type() != kWakeEvent) return QObject::event(event);
      state_.drain();
      return true;
    }

   private:
    State& state_;
  };

  mutable std::mutex mutex;
  std::condition_variable changed;
  Phase phase = Phase::NOT_STARTED;
  std::deque<Entry> queue;
  bool wakePending = false;
  Receiver* receiver = nullptr;  // set while the event loop can take the wake event
  bool implicitExit = true;
  bool hooksRan = false;
  std::vector<Action> exitHooks;
  core::FailurePtr firstFailure;
  core::FailurePtr startFailure;
  std::atomic<std::thread::id> uiThread{};
  std::mutex joinMutex;
  core::HostThread thread;

  // Posts one wake event unless one is on its way. Under `mutex`, which also
  // keeps the receiver from going away meanwhile.
  void wakeLocked() {
    if (wakePending || receiver == nullptr || queue.empty()) return;
    wakePending = true;
    QCoreApplication::postEvent(receiver, new QEvent(kWakeEvent));
  }

  void record(std::string_view what, const core::FailurePtr& failure) {
    {
      std::lock_guard lock(mutex);
      if (!firstFailure) firstFailure = failure;
    }
    log::DependencyLogProvider::instance()
        .getLogger(kLoggerName)
        ->logEvent(log::DependencyLogLevel::ERROR, what, failure);
  }

  // UI thread: runs what is queued now; what those actions queue waits for
  // the next wake event, behind anything queued meanwhile.
  void drain() {
    std::deque<Entry> batch;
    {
      std::lock_guard lock(mutex);
      batch.swap(queue);
      wakePending = false;
    }
    for (Entry& entry : batch) {
      if (entry.exit) {
        runExitHooks();
        QCoreApplication::quit();
        continue;
      }
      if (core::FailurePtr failure = core::failureOf(entry.run)) record("GUI callback aborted", failure);
    }
  }

  void runExitHooks() {
    std::vector<Action> hooks;
    {
      std::lock_guard lock(mutex);
      if (hooksRan) return;
      hooksRan = true;
      hooks = exitHooks;
    }
    for (const Action& hook : hooks) {
      if (core::FailurePtr failure = core::failureOf(hook)) record("toolkit exit hook failed", failure);
    }
  }

  // The UI thread's whole life.
  void run() {
    uiThread.store(std::this_thread::get_id());
    markUiThread(true);
    // Qt keeps these for the application's life.
    int argc = 1;
    char name[] = "qorvex-cli";
    char* argv[] = {name, nullptr};
    std::optional<QApplication> application;
    if (core::FailurePtr failure = core::failureOf([&] { application.emplace(argc, argv); })) {
      std::deque<Entry> left;
      {
        std::lock_guard lock(mutex);
        startFailure = failure;
        left.swap(queue);
      }
      dropAll(left);
      end();
      return;
    }
    {
      Receiver wake(*this);
      {
        std::lock_guard lock(mutex);
        QGuiApplication::setQuitOnLastWindowClosed(implicitExit);
        receiver = &wake;
        if (phase == Phase::STARTING) phase = Phase::RUNNING;
        wakeLocked();
        changed.notify_all();
      }
      QApplication::exec();
      // The loop also ends when the last window closes under implicit exit:
      // the hooks run then too, and nothing more is taken.
      {
        std::lock_guard lock(mutex);
        if (phase == Phase::RUNNING) phase = Phase::EXITING;
      }
      runExitHooks();
      std::deque<Entry> left;
      {
        std::lock_guard lock(mutex);
        receiver = nullptr;
        left.swap(queue);
      }
      dropAll(left);
    }
    application.reset();
    end();
  }

  static void dropAll(std::deque<Entry>& entries) {
    for (Entry& entry : entries) {
      if (entry.drop) entry.drop();
    }
  }

  void end() {
    markUiThread(false);
    std::lock_guard lock(mutex);
    // A later thread may be given the same id.
    uiThread.store(std::thread::id());
    phase = Phase::ENDED;
    changed.notify_all();
  }
};

Platform::Platform() : state_(std::make_shared<State>()) {}

Platform::~Platform() {
  exit();
  if (isFxApplicationThread()) {
    // Dropped by one of its own actions: the thread ends by itself.
    std::lock_guard lock(state_->joinMutex);
    if (state_->thread.joinable()) state_->thread.detach();
    return;
  }
  try {
    awaitTermination();
  } catch (const core::InterruptionFailure&) {
    core::interruption::set();
    std::lock_guard lock(state_->joinMutex);
    if (state_->thread.joinable()) state_->thread.detach();
  }
}

void Platform::startup(Action first) {
  if (!first) throw core::NullPointerFailure("first");
  State& state = *state_;
  {
    std::lock_guard lock(state.mutex);
    if (state.phase != State::Phase::NOT_STARTED) throw core::IllegalStateFailure("the toolkit was started before");
    if (QCoreApplication::instance() != nullptr) {
      throw core::IllegalStateFailure("a Qt application exists before the toolkit started");
    }
    state.phase = State::Phase::STARTING;
    state.queue.push_back(State::Entry{std::move(first), nullptr});
  }
  try {
    std::lock_guard lock(state.joinMutex);
    state.thread = core::HostThread::start("vesk-ui", [shared = state_] { shared->run(); });
  } catch (...) {
    std::lock_guard lock(state.mutex);
    state.phase = State::Phase::ENDED;
    state.queue.clear();
    state.changed.notify_all();
    throw;
  }
  std::unique_lock lock(state.mutex);
  state.changed.wait(lock, [&] { return state.receiver != nullptr || state.phase == State::Phase::ENDED; });
  if (state.startFailure) state.startFailure->raise();
}

void Platform::runLater(Action action) {
  if (!action) throw core::NullPointerFailure("action");
  State& state = *state_;
  std::lock_guard lock(state.mutex);
  switch (state.phase) {
    case State::Phase::NOT_STARTED: throw core::IllegalStateFailure("the toolkit is not started");
    case State::Phase::EXITING:
    case State::Phase::ENDED: return;
    case State::Phase::STARTING:
    case State::Phase::RUNNING: break;
  }
  state.queue.push_back(State::Entry{std::move(action), nullptr});
  state.wakeLocked();
}

void Platform::runAndWait(Action action) {
  if (!action) throw core::NullPointerFailure("action");
  if (isFxApplicationThread()) {
    throw core::IllegalStateFailure("a blocking toolkit call cannot be made on the UI thread");
  }
  auto waiter = std::make_shared<Waiter>();
  State& state = *state_;
  {
    std::lock_guard lock(state.mutex);
    switch (state.phase) {
      case State::Phase::NOT_STARTED: throw core::IllegalStateFailure("the toolkit is not started");
      case State::Phase::EXITING:
      case State::Phase::ENDED: throw core::IllegalStateFailure("the toolkit has ended");
      case State::Phase::STARTING:
      case State::Phase::RUNNING: break;
    }
    state.queue.push_back(State::Entry{
        [waiter, action = std::move(action)] { waiter->finish(core::failureOf(action)); },
        [waiter] { waiter->finish(std::make_shared<core::IllegalStateFailure>("the toolkit has ended")); }});
    state.wakeLocked();
  }
  if (core::FailurePtr failure = waiter->await()) failure->raise();
}

bool Platform::isFxApplicationThread() const noexcept { return state_->uiThread.load() == std::this_thread::get_id(); }

void Platform::setImplicitExit(bool implicitExit) {
  State& state = *state_;
  std::lock_guard lock(state.mutex);
  state.implicitExit = implicitExit;
  if (state.receiver == nullptr) return;  // applied when the application is made
  if (isFxApplicationThread()) {
    QGuiApplication::setQuitOnLastWindowClosed(implicitExit);
    return;
  }
  if (state.phase != State::Phase::RUNNING) return;
  state.queue.push_back(
      State::Entry{[implicitExit] { QGuiApplication::setQuitOnLastWindowClosed(implicitExit); }, nullptr});
  state.wakeLocked();
}

void Platform::addExitHook(Action hook) {
  if (!hook) throw core::NullPointerFailure("hook");
  std::lock_guard lock(state_->mutex);
  state_->exitHooks.push_back(std::move(hook));
}

void Platform::exit() {
  State& state = *state_;
  std::lock_guard lock(state.mutex);
  switch (state.phase) {
    case State::Phase::NOT_STARTED: state.phase = State::Phase::ENDED; return;
    case State::Phase::EXITING:
    case State::Phase::ENDED: return;
    case State::Phase::STARTING:
    case State::Phase::RUNNING: break;
  }
  state.phase = State::Phase::EXITING;
  State::Entry entry;
  entry.exit = true;
  state.queue.push_back(std::move(entry));
  state.wakeLocked();
}

void Platform::awaitTermination() {
  if (isFxApplicationThread()) throw core::IllegalStateFailure("the UI thread cannot wait for its own end");
  State& state = *state_;
  std::lock_guard join(state.joinMutex);
  if (state.thread.joinable()) state.thread.join();
}

core::FailurePtr Platform::firstFailure() const {
  std::lock_guard lock(state_->mutex);
  return state_->firstFailure;
}

}  // namespace vesk::ui::toolkit
