#pragma once
// dev.vesklanguage.ui.component.testing.OverlayProbe: what shows inside an
// overlay adapter's popup, and how many widgets the toolkit holds, for the
// overlay checks. Called off the UI thread; each call runs there.

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::desktop::kit::testing {

class OverlayProbe final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The first button whose text is `text` in the popup's panel of an
  // overlay adapter (the current step's, for a tour); none when there is none.
  static std::shared_ptr<ui::toolkit::Node> button(const std::shared_ptr<ui::toolkit::Node>& adapter,
                                                   const std::string* text);
  // A left click in the middle of the node's widget, sent to the widget
  // itself: a node in a popup window, which no window system activates
  // (UiDriver.click would wait for that).
  static void click(const std::shared_ptr<ui::toolkit::Node>& node);
  // A press beside the popover (or popconfirm) of an overlay adapter, as
  // the window system hands it to the popup window that holds the mouse.
  static void clickOutside(const std::shared_ptr<ui::toolkit::Node>& adapter);
  // The popup's panel (a drawer's: its scrim); none without a popup.
  static std::shared_ptr<ui::toolkit::Node> panel(const std::shared_ptr<ui::toolkit::Node>& adapter);
  // The names of the drawer side shell's constants, in host order.
  static std::string drawerSides();
  // The widgets of the application alive now.
  static std::int32_t widgets();
};

}  // namespace vesk::ui::desktop::kit::testing
