#pragma once
// dev.vesklanguage.ui.component.testing.NavigationProbe: what the kit's
// navigation controls show, as text, for the navigation checks. UI thread
// only.

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::desktop::kit::testing {

class NavigationProbe final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static bool disabled(const std::shared_ptr<ui::toolkit::Node>& node);
  // A menu bar's menus with their items: "File[New, Open] Edit[Copy]".
  static std::string menus(const std::shared_ptr<ui::toolkit::Node>& bar);
  // Chooses the item at `item` of the bar's menu at `menu`, as a click on
  // it in the open menu does.
  static void choose(const std::shared_ptr<ui::toolkit::Node>& bar, std::int32_t menu, std::int32_t item);

  // The toolkit's animations read a clock that stands still from now on
  // until advanceClock moves it (asking for a pulse) or releaseClock hands
  // them back the real one.
  static void holdClock();
  static void advanceClock(double milliseconds);
  static void releaseClock();
  // How many pulses have run, so a check can wait for the next.
  static std::int32_t pulses();
  // A labeled node's text; a pane's children, each as its text (or its
  // type when it shows none) with its kit marks ("{vesk-step-current}")
  // and "!" when disabled, separated by " | ".
  static std::string shown(const std::shared_ptr<ui::toolkit::Node>& node);
};

}  // namespace vesk::ui::desktop::kit::testing
