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
#include "ui/desktop/kit/component/modal.hpp"
#include "ui/desktop/kit/component/overlay_adapter.hpp"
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

struct ModalCalls {
  static std::shared_ptr<Modal> create(std::shared_ptr<ui::toolkit::Node> anchor, const std::string* title,
                                       std::shared_ptr<ui::toolkit::Node> content);
  static std::shared_ptr<Modal> create(std::shared_ptr<ui::toolkit::Node> anchor, const std::string* title,
                                       std::shared_ptr<ui::toolkit::Node> content,
                                       const core::execution::HostValue& ownership);
  static void close(Modal& self) { self.close(); }
  static void hide(Modal& self) { self.hide(); }
  static bool isShowing(Modal& self) { return self.isShowing(); }
  static void show(Modal& self) { self.show(); }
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

struct OverlayAdapterCalls {
  static std::shared_ptr<OverlayAdapter> modal(const std::string* title) { return OverlayAdapter::modal(title); }
  static std::shared_ptr<OverlayAdapter> drawer(const std::string* side) { return OverlayAdapter::drawer(side); }
  static std::shared_ptr<OverlayAdapter> popover() { return OverlayAdapter::popover(); }
  static std::shared_ptr<OverlayAdapter> tooltip(const std::string* text) { return OverlayAdapter::tooltip(text); }
  static std::shared_ptr<OverlayAdapter> popconfirm(const std::string* question) {
    return OverlayAdapter::popconfirm(question);
  }
  static std::shared_ptr<OverlayAdapter> tour() { return OverlayAdapter::tour(); }
  static void close(OverlayAdapter& self) { self.close(); }
  static std::shared_ptr<ui::toolkit::Node> contentNode(OverlayAdapter& self) { return self.contentNode(); }
  static void dismiss(OverlayAdapter& self) { self.dismiss(); }
  static bool isShowing(OverlayAdapter& self) { return self.isShowing(); }
  static void setConfirmed(OverlayAdapter& self, std::shared_ptr<binding::HostRunnable> action);
  static void setContent(OverlayAdapter& self, std::shared_ptr<ui::toolkit::Node> anchor,
                         std::shared_ptr<ui::toolkit::Node> content) {
    self.setContent(std::move(anchor), std::move(content));
  }
  // A null callback fails without a message.
  static void setOpen(OverlayAdapter& self, bool open, std::shared_ptr<binding::HostRunnable> onClosed);
  static void setSide(OverlayAdapter& self, const std::string* side) { self.setSide(side); }
  static void setText(OverlayAdapter& self, const std::string* text) { self.setText(text); }
  // Host lists of texts, texts and nodes; a null list or element fails without a message.
  static void setTourSteps(OverlayAdapter& self, std::shared_ptr<core::execution::HostList> titles,
                           std::shared_ptr<core::execution::HostList> descriptions,
                           std::shared_ptr<core::execution::HostList> targets);
  static void unbindOpen(OverlayAdapter& self) { self.unbindOpen(); }
};

}  // namespace vesk::ui::desktop::kit
