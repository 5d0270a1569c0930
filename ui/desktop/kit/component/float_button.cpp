/*
 * Makes float buttons and columns of them, and pins either one to a corner of a stack pane. Both
 * attachTo methods check their preconditions first and then share floatOver, so a button and a
 * group sit in the same place.
 */
#include "ui/desktop/kit/component/float_button.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {
namespace {

// Places `node` in `stack` as a float button sits.
void floatOver(const std::shared_ptr<toolkit::StackPane>& stack, const std::shared_ptr<toolkit::Node>& node) {
  stack->getChildren().add(node);
  toolkit::StackPane::setAlignment(node, toolkit::Pos::BOTTOM_RIGHT);
  // In an unpadded 400 x 300 stack, a 50 x 30 button has its left edge at 400 - 16 - 50 = 334 and
  // its top at 300 - 16 - 30 = 254.
  toolkit::StackPane::setMargin(node, toolkit::Insets(FloatButton::kMargin));
}

}  // namespace

const core::execution::HostClassPtr& FloatButton::javaClass() { return KitHostClasses::get().floatButton; }

std::shared_ptr<FloatButton> FloatButton::create(const std::string& text) {
  std::shared_ptr<FloatButton> button(new FloatButton(text), toolkit::UiDeleter());
  button->wire();
  return button;
}

FloatButton::FloatButton(const std::string& text) : Button(text) { getStyleClass().add("vesk-float-button"); }

std::shared_ptr<FloatButton> FloatButton::attachTo(const std::shared_ptr<toolkit::StackPane>& stack) {
  // Tested before the stack, so an attached button given a null stack reports the parent. Both
  // tests precede floatOver, so a failed call changes nothing.
  if (getParent()) throw core::IllegalStateFailure("Float button already has a parent");
  if (!stack) throw core::NullPointerFailure();
  auto self = std::static_pointer_cast<FloatButton>(shared_from_this());
  floatOver(stack, self);
  return self;
}

const core::execution::HostClassPtr& FloatButton::Group::javaClass() { return KitHostClasses::get().floatButtonGroup; }

std::shared_ptr<FloatButton::Group> FloatButton::Group::create(
    const std::vector<std::shared_ptr<FloatButton>>& buttons) {
  std::vector<std::shared_ptr<toolkit::Node>> nodes;
  nodes.reserve(buttons.size());
  // The whole input is checked before the group exists, so a null entry throws before any button
  // is moved into a new parent.
  for (const auto& button : buttons) {
    if (!button) throw core::NullPointerFailure();
    nodes.push_back(button);
  }
  std::shared_ptr<Group> group(new Group(), toolkit::UiDeleter());
  group->getChildren().addAll(std::move(nodes));
  return group;
}

FloatButton::Group::Group() {
  // The gap lies between neighbours: three buttons 30 high take 3 * 30 + 2 * 8 = 106.
  setSpacing(8.0);
  getStyleClass().add("vesk-float-button-group");
}

std::shared_ptr<FloatButton::Group> FloatButton::Group::attachTo(const std::shared_ptr<toolkit::StackPane>& stack) {
  if (getParent()) throw core::IllegalStateFailure("Float button group already has a parent");
  if (!stack) throw core::NullPointerFailure();
  auto self = std::static_pointer_cast<Group>(shared_from_this());
  floatOver(stack, self);
  return self;
}

}  // namespace vesk::ui::desktop::kit
