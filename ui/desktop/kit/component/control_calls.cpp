/*
 * Turns the arguments of host calls into what the kit controls take and passes them on to the
 * controls' own factories and setters. A null text becomes the empty string, while a null
 * orientation is an error. Nothing is kept here between calls; the edit-commit callback lives in
 * the control it is set on.
 */
#include "ui/desktop/kit/component/control_calls.hpp"

#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/host_classes.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using OrientationConstant = toolkit::ToolkitEnum<toolkit::Orientation, &toolkit::HostClasses::orientation>;

std::string textOf(const std::string* text) { return text == nullptr ? std::string() : *text; }

// The null check comes first, so that a null orientation fails with a message-less
// NullPointerFailure before any conversion is tried.
toolkit::Orientation orientationOf(const HostValue& constant) {
  if (constant.isNull()) throw core::NullPointerFailure();
  return OrientationConstant::valueOf(constant);
}

}  // namespace

std::shared_ptr<Button> ButtonCalls::create() { return Button::create(); }
std::shared_ptr<Button> ButtonCalls::create(const std::string* text) { return Button::create(textOf(text)); }

std::shared_ptr<Icon> IconCalls::create() { return Icon::create(); }
std::shared_ptr<Icon> IconCalls::create(const std::string* literal) { return Icon::create(textOf(literal)); }
void IconCalls::setIconLiteral(Icon& self, const std::string* literal) { self.setIconLiteral(textOf(literal)); }

std::shared_ptr<Divider> DividerCalls::create() { return Divider::create(); }
std::shared_ptr<Divider> DividerCalls::create(const HostValue& orientation) {
  return Divider::create(orientationOf(orientation));
}
void DividerCalls::setOrientation(Divider& self, const HostValue& orientation) {
  self.setOrientation(orientationOf(orientation));
}

void SplitterCalls::setOrientation(Splitter& self, const HostValue& orientation) {
  self.setOrientation(orientationOf(orientation));
}

std::shared_ptr<Typography> TypographyCalls::create() { return Typography::create(); }
std::shared_ptr<Typography> TypographyCalls::create(const std::string* text) {
  return Typography::create(textOf(text));
}

void TypographyCalls::setOnEditCommit(Typography& self, const std::shared_ptr<binding::HostEventHandler>& handler) {
  // An empty handler has to become a null callback, since the lambda below calls through the
  // pointer unchecked.
  if (!handler) {
    self.setOnEditCommit(nullptr);
    return;
  }
  // The lambda shares ownership of the handler, which therefore lives at least as long as the
  // callback. The event is only borrowed for the call, so the guest gets a heap copy that it may
  // keep afterwards.
  self.setOnEditCommit([handler](ui::toolkit::ActionEvent& event) {
    handler->handle(
        core::execution::HostValue(core::execution::HostObjectPtr(std::make_shared<ui::toolkit::ActionEvent>(event))));
  });
}

std::shared_ptr<Tag> TagCalls::create() { return Tag::create(); }
std::shared_ptr<Tag> TagCalls::create(const std::string* text) { return Tag::create(textOf(text)); }

}  // namespace vesk::ui::desktop::kit
