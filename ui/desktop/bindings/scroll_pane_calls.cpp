/*
 * Forwards the guest's scroll pane calls to the toolkit's control, turning each scroll bar policy
 * from a host enumeration constant into the toolkit's own value on the way.
 */
#include "ui/desktop/bindings/scroll_pane_calls.hpp"

#include "ui/desktop/bindings/toolkit_enums.hpp"

namespace vesk::ui::desktop::bindings {

std::shared_ptr<toolkit::ScrollPane> ScrollPaneCalls::create() { return toolkit::ScrollPane::create(); }

std::shared_ptr<toolkit::Node> ScrollPaneCalls::getContent(toolkit::ScrollPane& self) { return self.getContent(); }

void ScrollPaneCalls::setContent(toolkit::ScrollPane& self, const std::shared_ptr<toolkit::Node>& content) {
  self.setContent(content);
}

void ScrollPaneCalls::setFitToHeight(toolkit::ScrollPane& self, bool fit) { self.setFitToHeight(fit); }

void ScrollPaneCalls::setFitToWidth(toolkit::ScrollPane& self, bool fit) { self.setFitToWidth(fit); }

void ScrollPaneCalls::setHbarPolicy(toolkit::ScrollPane& self, const core::execution::HostValue& policy) {
  // The conversion comes first, so a null or a constant of another enumeration throws before the
  // pane is touched and the old policy stays.
  self.setHbarPolicy(ScrollBarPolicyType::valueOf(policy));
}

void ScrollPaneCalls::setVbarPolicy(toolkit::ScrollPane& self, const core::execution::HostValue& policy) {
  self.setVbarPolicy(ScrollBarPolicyType::valueOf(policy));
}

}  // namespace vesk::ui::desktop::bindings
