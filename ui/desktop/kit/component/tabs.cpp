/*
 * Shows or hides a tab pane's header purely by removing or adding a style class, leaving tabs and
 * selection untouched.
 */
#include "ui/desktop/kit/component/tabs.hpp"

#include <string>

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Tabs::javaClass() { return KitHostClasses::get().tabs; }

std::shared_ptr<Tabs> Tabs::create() { return std::shared_ptr<Tabs>(new Tabs(), ui::toolkit::UiDeleter()); }

Tabs::Tabs() { getStyleClass().add("vesk-tabs"); }

void Tabs::setHeaderVisible(bool visible) {
  auto& classes = getStyleClass();
  const std::string headerless(kHeaderless);
  // Hiding twice adds the class once, so one removal is enough to show the header again.
  if (visible) {
    classes.remove(headerless);
  } else if (!classes.contains(headerless)) {
    classes.add(headerless);
  }
}

}  // namespace vesk::ui::desktop::kit
