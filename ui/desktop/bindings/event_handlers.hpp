#pragma once
// Guest event handlers as the toolkit's: each call hands the guest a copy of
// the event as an object of its own (the toolkit's lives only for the call)
// and carries a consume back to the toolkit's event.

#include <memory>

#include "runtime/binding/callback_proxies.hpp"
#include "ui/toolkit/events.hpp"

namespace vesk::ui::desktop::bindings {

// The toolkit's facades, not the layout pane's host side (desktop::toolkit).
namespace toolkit = ui::toolkit;

// The toolkit handler over `proxy`; null for null (which clears a handler).
template <class E>
toolkit::EventHandler<E> eventHandlerOf(const std::shared_ptr<binding::HostEventHandler>& proxy) {
  if (!proxy) return nullptr;
  return [proxy](E& event) {
    auto handed = std::make_shared<E>(event);
    proxy->handle(core::execution::HostValue(core::execution::HostObjectPtr(handed)));
    if (handed->isConsumed()) event.consume();
  };
}

}  // namespace vesk::ui::desktop::bindings
