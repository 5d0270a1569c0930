/*
 * Passes the guest's calls on to the process's one toolkit. Guest functions for startup and
 * runLater go through actionOf, which refuses null before the toolkit's method is entered and
 * otherwise makes an action that shares ownership of the function until the action itself is
 * destroyed.
 */
#include "ui/desktop/bindings/platform_calls.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/platform.hpp"

namespace vesk::ui::desktop::bindings {
namespace {

toolkit::Platform::Action actionOf(const std::shared_ptr<binding::HostRunnable>& runnable) {
  if (!runnable) throw core::NullPointerFailure();
  return [runnable] { runnable->run(); };
}

}  // namespace

void PlatformCalls::startup(const std::shared_ptr<binding::HostRunnable>& first) {
  toolkit::Platform::instance().startup(actionOf(first));
}

void PlatformCalls::runLater(const std::shared_ptr<binding::HostRunnable>& action) {
  toolkit::Platform::instance().runLater(actionOf(action));
}

void PlatformCalls::exit() {
  toolkit::Platform& platform = toolkit::Platform::instance();
  platform.exit();
  // The UI thread must not wait here, since it would be waiting for its own end.
  if (!platform.isFxApplicationThread()) platform.awaitTermination();
}

bool PlatformCalls::isFxApplicationThread() { return toolkit::Platform::instance().isFxApplicationThread(); }

void PlatformCalls::setImplicitExit(bool implicitExit) { toolkit::Platform::instance().setImplicitExit(implicitExit); }

}  // namespace vesk::ui::desktop::bindings
