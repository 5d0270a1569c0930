#pragma once
// The desktop module's calls of the scroll pane: its content node, its
// fitting flags and the scroll bar policies, which cross as the constants of
// the toolkit's enumeration.

#include <memory>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/scroll_pane.hpp"

namespace vesk::ui::desktop::bindings {

// The toolkit's facades, not the layout pane's host side (desktop::toolkit).
namespace toolkit = ui::toolkit;

struct ScrollPaneCalls {
  static std::shared_ptr<toolkit::ScrollPane> create();
  // Null when it has none.
  static std::shared_ptr<toolkit::Node> getContent(toolkit::ScrollPane& self);
  static double getVvalue(toolkit::ScrollPane& self) { return self.getVvalue(); }
  // Null clears the content; the pane or a node holding it is refused.
  static void setContent(toolkit::ScrollPane& self, const std::shared_ptr<toolkit::Node>& content);
  static void setFitToHeight(toolkit::ScrollPane& self, bool fit);
  static void setFitToWidth(toolkit::ScrollPane& self, bool fit);
  // A null policy fails with NullPointerFailure.
  static void setHbarPolicy(toolkit::ScrollPane& self, const core::execution::HostValue& policy);
  static void setVbarPolicy(toolkit::ScrollPane& self, const core::execution::HostValue& policy);
  static void setVvalue(toolkit::ScrollPane& self, double value) { self.setVvalue(value); }
};

}  // namespace vesk::ui::desktop::bindings
