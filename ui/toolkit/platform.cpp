#include "ui/toolkit/platform.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/core/base/threads.hpp"
#include "runtime/log/dependency_logs.hpp"
#include "ui/toolkit/ui_owned.hpp"
#include "ui/toolkit/ui_thread.hpp"

namespace vesk::ui::toolkit {
namespace {

// Qt aborts the process when it finds no display to open; the start fails
// before that instead. A platform named by QT_QPA_PLATFORM (offscreen among
// them) needs none. An empty value counts as none.
bool displayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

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
    // The end of a facade let go on another thread: it runs even once the
    // event loop has ended.
    bool always = false;
  };

  mutable std::mutex mutex;
  std::condition_variable changed;
  Phase phase = Phase::NOT_STARTED;
  std::deque<Entry> queue;
  bool wakePending = false;
  // The event counter that wakes the loop: written by any thread, read by the
  // UI thread's notifier. Nothing else crosses threads through Qt, so every
  // hand-over is under `mutex`. Set while the loop can be woken.
  int wakeFd = -1;
  bool implicitExit = true;
  bool hooksRan = false;
  std::vector<Action> exitHooks;
  core::FailurePtr firstFailure;
  core::FailurePtr startFailure;
  std::atomic<std::thread::id> uiThread{};
  std::shared_ptr<UiLife> life;
  std::mutex joinMutex;
  core::HostThread thread;

  // Wakes the loop once unless a wake-up is on its way. Under `mutex`, which
  // also keeps the counter from being closed meanwhile.
  void wakeLocked() {
    if (wakePending || wakeFd < 0 || queue.empty()) return;
    wakePending = true;
    const std::uint64_t one = 1;
    // A full counter (never reached) or an interrupted write still leaves it
    // readable, and a readable counter is all a wake-up is.
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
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
  // the next wake-up, behind anything queued meanwhile.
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
    const int counter = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (counter < 0) {
      std::deque<Entry> left;
      {
        std::lock_guard lock(mutex);
        startFailure = std::make_shared<core::IllegalStateFailure>("the toolkit cannot make its wake-up counter");
        left.swap(queue);
      }
      dropAll(left);
      application.reset();
      end();
      return;
    }
    life = UiLife::begin([this](Action action) { post(std::move(action)); });
    {
      QSocketNotifier wake(counter, QSocketNotifier::Read);
      QObject::connect(&wake, &QSocketNotifier::activated, [this, counter] {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(counter, &count, sizeof count);
        drain();
      });
      {
        std::lock_guard lock(mutex);
        QGuiApplication::setQuitOnLastWindowClosed(implicitExit);
        wakeFd = counter;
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
      life->close();
      std::deque<Entry> left;
      {
        std::lock_guard lock(mutex);
        wakeFd = -1;
        left.swap(queue);
      }
      dropAll(left);
      // Before the application goes: what is still alive ends later, where
      // it is let go, without Qt.
      life->release();
    }
    ::close(counter);
    application.reset();
    end();
  }

  // Queues an end of a facade, whatever the phase; the last emptying of the
  // queue runs it.
  void post(Action action) {
    std::lock_guard lock(mutex);
    queue.push_back(Entry{std::move(action), nullptr, false, true});
    wakeLocked();
  }

  void dropAll(std::deque<Entry>& entries) {
    for (Entry& entry : entries) {
      if (entry.always) {
        if (core::FailurePtr failure = core::failureOf(entry.run)) record("GUI callback aborted", failure);
      } else if (entry.drop) {
        entry.drop();
      }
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

Platform& Platform::instance() {
  static Platform* const process = new Platform();
  return *process;
}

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
    if (!displayNamed()) throw core::IllegalStateFailure("the toolkit cannot start: no display");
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
  state.changed.wait(lock, [&] { return state.wakeFd >= 0 || state.phase == State::Phase::ENDED; });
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
  if (state.wakeFd < 0) return;  // applied when the application is made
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
