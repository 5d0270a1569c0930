#pragma once
// The host-call forms of the kit's overlays (the `via` adapters of
// ui/desktop/kit/internal/kit_overlays.bindings): the ownership as its host
// constant.

#include <memory>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/desktop/kit/component/popover.hpp"

namespace vesk::ui::desktop::kit {

struct PopoverCalls {
  static std::shared_ptr<Popover> create(std::shared_ptr<ui::toolkit::Node> anchor,
                                         std::shared_ptr<ui::toolkit::Node> content);
  static std::shared_ptr<Popover> create(std::shared_ptr<ui::toolkit::Node> anchor,
                                         std::shared_ptr<ui::toolkit::Node> content,
                                         const core::execution::HostValue& ownership);
  static void close(Popover& self) { self.close(); }
  static void hide(Popover& self) { self.hide(); }
  static bool isShowing(Popover& self) { return self.isShowing(); }
  static void show(Popover& self) { self.show(); }
};

}  // namespace vesk::ui::desktop::kit
