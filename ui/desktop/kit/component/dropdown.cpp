/*
 * Builds a button and the popover anchored to it, then drives the popover from the button's
 * action. popover_ doubles as the open or closed state: once close has emptied it, show throws,
 * hide does nothing and isShowing is false.
 */
#include "ui/desktop/kit/component/dropdown.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Dropdown::javaClass() { return KitHostClasses::get().dropdown; }

std::shared_ptr<Dropdown> Dropdown::create(const std::string& text, std::shared_ptr<toolkit::Node> content) {
  if (!content) throw core::NullPointerFailure();
  std::shared_ptr<Dropdown> dropdown(new Dropdown(text), toolkit::UiDeleter());
  dropdown->wire(std::move(content));
  return dropdown;
}

Dropdown::Dropdown(const std::string& text) : Button(text) { getStyleClass().add("vesk-dropdown"); }

void Dropdown::wire(std::shared_ptr<toolkit::Node> content) {
  Button::wire();
  // shared_from_this needs an owning shared_ptr, which is why this runs from create and not from
  // the constructor.
  auto self = std::static_pointer_cast<Dropdown>(shared_from_this());
  popover_ = Popover::create(self, std::move(content), ContentOwnership::Owned);
  // The button keeps this handler, so a strong capture would make it own itself.
  std::weak_ptr<Dropdown> weak = self;
  setOnAction([weak](toolkit::ActionEvent&) {
    if (auto dropdown = weak.lock()) dropdown->toggle();
  });
}

void Dropdown::show() {
  if (!popover_) throw core::IllegalStateFailure("Popover is closed");
  popover_->show();
}

void Dropdown::hide() {
  if (popover_) popover_->hide();
}

void Dropdown::toggle() {
  if (isShowing()) {
    hide();
  } else {
    show();
  }
}

void Dropdown::close() {
  // The move empties popover_ first, so a repeated close skips the popover.
  if (std::shared_ptr<Popover> popover = std::move(popover_)) popover->close();
  Button::close();
}

}  // namespace vesk::ui::desktop::kit
