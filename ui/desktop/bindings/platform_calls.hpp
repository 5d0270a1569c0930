#pragma once
// javafx.application.Platform as the desktop module's stubs call it: the
// toolkit's static operations on the process's one toolkit,
// Platform::instance(). The toolkit lives once per process: a second
// start fails with the toolkit's own failure ("the toolkit was started
// before"), and so does a start without a display. Every operation may be
// called on any thread.

#include <memory>

#include "runtime/binding/callback_proxies.hpp"

namespace vesk::ui::desktop::bindings {

struct PlatformCalls {
  // Starts the toolkit; `first` runs on the UI thread before anything else.
  // Returns once the toolkit's application exists.
  static void startup(const std::shared_ptr<binding::HostRunnable>& first);
  // Queues `action` on the UI thread after everything queued before it.
  // Fails before the start; after the exit the action is dropped.
  static void runLater(const std::shared_ptr<binding::HostRunnable>& action);
  // Ends the toolkit (idempotent); called off the UI thread it also waits
  // for that thread's end, so the toolkit is gone when it returns.
  static void exit();
  static bool isFxApplicationThread();
  // Whether closing the last window ends the toolkit.
  static void setImplicitExit(bool implicitExit);
};

}  // namespace vesk::ui::desktop::bindings
