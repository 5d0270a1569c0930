/*
 * Builds the kit's separator and split pane as toolkit controls that add a style class and a host
 * class to their bases. Both factories give the new object the toolkit's UiDeleter, so its
 * destruction goes through that deleter rather than a plain delete.
 */
#include "ui/desktop/kit/component/layout_controls.hpp"

#include <utility>

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Divider::javaClass() { return KitHostClasses::get().divider; }

std::shared_ptr<Divider> Divider::create(toolkit::Orientation orientation) {
  return std::shared_ptr<Divider>(new Divider(orientation), toolkit::UiDeleter());
}

Divider::Divider(toolkit::Orientation orientation) : Separator(orientation) { getStyleClass().add("vesk-divider"); }

const core::execution::HostClassPtr& Splitter::javaClass() { return KitHostClasses::get().splitter; }

std::shared_ptr<Splitter> Splitter::create(std::vector<std::shared_ptr<toolkit::Node>> items) {
  std::shared_ptr<Splitter> splitter(new Splitter(), toolkit::UiDeleter());
  // With the default empty list this adds nothing.
  splitter->getItems().addAll(std::move(items));
  return splitter;
}

Splitter::Splitter() { getStyleClass().add("vesk-splitter"); }

}  // namespace vesk::ui::desktop::kit
