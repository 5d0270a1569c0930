#pragma once
// The toolkit's application thread.
//
// Qt is started on a thread of its own, the UI thread, which is the only
// thread that creates or touches widgets: the process's main thread runs the
// guest program. `startup` starts that thread and creates the Qt application
// there; from then on any thread hands work to it with `runLater`, which keeps
// its own first-in, first-out queue and wakes the event loop once however many
// actions are waiting (through an event counter the loop watches, so that no
// thread but the UI thread calls into Qt). An action that fails is logged and
// the loop goes on; nothing thrown ever crosses the event loop.
//
// One Platform is one life of the toolkit: started once, ended by `exit`.
// The process has one, `instance()`, which the application starts and its
// host services (the notification area, the clipboard, the toolkit's static
// operations) reach; tests make toolkits of their own, one running at a time.

#include <functional>
#include <memory>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "ui/toolkit/host_classes.hpp"

namespace vesk::ui::toolkit {

class Platform {
 public:
  using Action = std::function<void()>;

  // The host class of the toolkit's static operations.
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().platform; }

  // The process's toolkit, made on first use and never freed (the UI thread
  // may outlive the process's static objects): whoever ends the run exits
  // it and waits for it.
  static Platform& instance();

  Platform();
  // Ends the toolkit if it still runs and waits for the UI thread.
  ~Platform();

  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Starts the UI thread and creates the Qt application on it; `first` is the
  // first action the thread runs, before any other. Returns once the
  // application exists. Fails when this toolkit has been started before,
  // when a Qt application exists already (every Qt object is made on the UI
  // thread, after it), and when the thread cannot start. Without a display
  // (neither DISPLAY, WAYLAND_DISPLAY nor QT_QPA_PLATFORM set), where Qt
  // would abort the process, it fails with "the toolkit cannot start: no
  // display" and leaves the toolkit unstarted.
  void startup(Action first);

  // Queues `action` to run on the UI thread after every action queued before
  // it. After `exit`, actions are dropped. Fails before `startup`.
  void runLater(Action action);

  // Runs `action` on the UI thread and waits for it; its failure is raised
  // here. For host services called from other threads: on the UI thread it
  // fails at once (it would wait for itself). Fails when the toolkit has ended
  // or ends before the action ran.
  void runAndWait(Action action);

  // Whether the caller is on the UI thread.
  bool isFxApplicationThread() const noexcept;

  // Whether closing the last window ends the toolkit (the default).
  void setImplicitExit(bool implicitExit);

  // `hook` runs on the UI thread when the toolkit exits, before the event loop
  // ends (the notification-area icon and the windows go this way), in the
  // order the hooks were added. A failing hook is logged; the others still run.
  void addExitHook(Action hook);

  // Ends the toolkit: actions queued before run, then the exit hooks, then
  // the event loop ends, the facades still alive give up their Qt objects
  // (ui_owned.hpp) and the application is destroyed on the UI thread.
  // Idempotent; callable from any thread, the UI thread included.
  void exit();

  // Waits until the UI thread has ended (after `exit`, or at once when the
  // toolkit was never started). Not on the UI thread.
  void awaitTermination();

  // The first failure of an action or hook, kept for the caller that ends the
  // toolkit; null when none failed.
  core::FailurePtr firstFailure() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace vesk::ui::toolkit
