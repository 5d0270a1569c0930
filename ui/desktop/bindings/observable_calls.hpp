#pragma once
// javafx.beans.Observable as the desktop module's stubs call it: the guest's
// invalidation listeners on the toolkit's observables. The binding runtime
// hands out one proxy per guest function while that proxy is held, and the
// same proxy always gives the same toolkit listener here, so removeListener
// with the function given to addListener takes that listener out. A listener
// told of a change hands its function the observable as host code holds it
// (Observable::handle).

#include <memory>

#include "runtime/binding/callback_proxies.hpp"
#include "ui/toolkit/observable.hpp"

namespace vesk::ui::desktop::bindings {

// The toolkit's facades, not the layout pane's host side (desktop::toolkit).
namespace toolkit = ui::toolkit;

struct ObservableCalls {
  // A null listener fails with NullPointerFailure, as the host's does.
  static void addListener(toolkit::Observable& self,
                          const std::shared_ptr<binding::HostInvalidationListener>& listener);
  static void removeListener(toolkit::Observable& self,
                             const std::shared_ptr<binding::HostInvalidationListener>& listener);

  // The toolkit listener of `proxy`: the one made before while it lives,
  // else a new one. (The toolkit holds it, and it holds the proxy.)
  static std::shared_ptr<toolkit::InvalidationListener> listenerOf(
      const std::shared_ptr<binding::HostInvalidationListener>& proxy);
};

}  // namespace vesk::ui::desktop::bindings
