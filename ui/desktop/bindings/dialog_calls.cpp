/*
 * Forwards host calls to the toolkit's dialogs and alerts, adapting only what the two sides
 * represent differently. A text arrives as a pointer and leaves as a string, a guest handler is
 * wrapped by eventHandlerOf, and an alert type turns from a host constant into the toolkit's
 * enumerator.
 */
#include "ui/desktop/bindings/dialog_calls.hpp"

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_objects.hpp"
#include "ui/desktop/bindings/event_handlers.hpp"

namespace vesk::ui::desktop::bindings {

void DialogCalls::close(toolkit::Dialog& self) { self.close(); }

void DialogCalls::initOwner(toolkit::Dialog& self, const std::shared_ptr<toolkit::Window>& owner) {
  self.initOwner(owner);
}

void DialogCalls::setContentText(toolkit::Dialog& self, const std::string* text) {
  self.setContentText(text ? *text : "");
}

void DialogCalls::setHeaderText(toolkit::Dialog& self, const std::string* text) {
  self.setHeaderText(text ? *text : "");
}

void DialogCalls::setTitle(toolkit::Dialog& self, const std::string* title) { self.setTitle(title ? *title : ""); }

void DialogCalls::setOnHidden(toolkit::Dialog& self, const std::shared_ptr<binding::HostEventHandler>& handler) {
  self.setOnHidden(eventHandlerOf<toolkit::DialogEvent>(handler));
}

void DialogCalls::show(toolkit::Dialog& self) { self.show(); }

std::shared_ptr<toolkit::Alert> AlertCalls::create(const core::execution::HostValue& type) {
  // The cast yields null both for a null object and for one that is not an enum constant, so the
  // single check below covers both.
  auto constant = std::dynamic_pointer_cast<core::execution::HostEnumConstant>(type.object());
  if (!constant) throw core::NullPointerFailure();
  // The host class's constants are in the toolkit enumeration's order.
  return toolkit::Alert::create(static_cast<toolkit::AlertType>(constant->ordinal()));
}

}  // namespace vesk::ui::desktop::bindings
