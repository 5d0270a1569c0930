#pragma once
// The host-call forms of the kit's overlays (the `via` adapters of
// ui/desktop/kit/internal/kit_overlays.bindings): the ownership as its host
// constant, texts as host texts, actions as the binding runtime's runnables.

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/drawer.hpp"
#include "ui/desktop/kit/component/kit_tooltip.hpp"
#include "ui/desktop/kit/component/popconfirm.hpp"
#include "ui/desktop/kit/component/popover.hpp"
#include "ui/desktop/kit/component/tour.hpp"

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

struct PopconfirmCalls {
  static std::shared_ptr<Popconfirm> create(std::shared_ptr<ui::toolkit::Node> anchor, const std::string* question,
                                            std::shared_ptr<binding::HostRunnable> onConfirm);
  static void close(Popconfirm& self) { self.close(); }
  static void hide(Popconfirm& self) { self.hide(); }
  static void show(Popconfirm& self) { self.show(); }
};

struct DrawerCalls {
  static std::shared_ptr<Drawer> create(std::shared_ptr<ui::toolkit::Node> anchor,
                                        std::shared_ptr<ui::toolkit::Node> content,
                                        const core::execution::HostValue& side);
  static std::shared_ptr<Drawer> create(std::shared_ptr<ui::toolkit::Node> anchor,
                                        std::shared_ptr<ui::toolkit::Node> content,
                                        const core::execution::HostValue& side,
                                        const core::execution::HostValue& ownership);
  static void close(Drawer& self) { self.close(); }
  static void hide(Drawer& self) { self.hide(); }
  static bool isShowing(Drawer& self) { return self.isShowing(); }
  static void show(Drawer& self) { self.show(); }
};

struct TooltipCalls {
  static std::shared_ptr<KitTooltip> create(std::shared_ptr<ui::toolkit::Node> anchor, const std::string* text) {
    return KitTooltip::create(std::move(anchor), text);
  }
  static void close(KitTooltip& self) { self.close(); }
  static void hide(KitTooltip& self) { self.hide(); }
  static bool isShowing(KitTooltip& self) { return self.isShowing(); }
  static void show(KitTooltip& self) { self.show(); }
};

struct TourCalls {
  // The steps as a host list of steps; a null list or step fails without a message.
  static std::shared_ptr<Tour> create(std::shared_ptr<core::execution::HostList> steps);
  static void close(Tour& self) { self.close(); }
  static std::int32_t getIndex(Tour& self) { return self.getIndex(); }
  static void next(Tour& self) { self.next(); }
  static void previous(Tour& self) { self.previous(); }
  static void start(Tour& self) { self.start(); }
};

struct TourStepCalls {
  static std::shared_ptr<Tour::Step> create(std::shared_ptr<ui::toolkit::Node> target, const std::string* title,
                                            const std::string* description) {
    return Tour::Step::create(std::move(target), title, description);
  }
  static std::shared_ptr<ui::toolkit::Node> target(Tour::Step& self) { return self.target(); }
  static std::string title(Tour::Step& self) { return self.title(); }
  static std::string description(Tour::Step& self) { return self.description(); }
};

}  // namespace vesk::ui::desktop::kit
