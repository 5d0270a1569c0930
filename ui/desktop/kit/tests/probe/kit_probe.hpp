#pragma once
// dev.vesklanguage.ui.component.testing.KitProbe: the kit's state on a node
// as text, for the kit's UI checks. UI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::desktop::kit::testing {

class KitProbe final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The node's Preferences as text, or "none".
  static std::string preferences(const std::shared_ptr<ui::toolkit::Node>& node);
  // The configuration resolved at the node, as text.
  static std::string resolved(const std::shared_ptr<ui::toolkit::Node>& node);
  // The node's inline style.
  static std::string style(const std::shared_ptr<ui::toolkit::Node>& node);

  // A labeled node's text, followed by " (disabled)" while it is disabled.
  static std::string labelOf(const std::shared_ptr<ui::toolkit::Node>& node);
  // The items an auto-complete shows, joined by ",".
  static std::string shownItems(const std::shared_ptr<ui::toolkit::Node>& node);
  // The user's choice of the item at `index` in an auto-complete's popup,
  // through Qt's own path; whether the popup was showing before.
  static bool choose(const std::shared_ptr<ui::toolkit::Node>& node, std::int32_t index);
  // A kit progress bar at `fraction`, for checks that lay one out before
  // the guest has a widget of it.
  static std::shared_ptr<ui::toolkit::Node> progress(double fraction);
};

}  // namespace vesk::ui::desktop::kit::testing
