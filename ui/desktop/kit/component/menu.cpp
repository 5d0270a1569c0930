/*
 * Provides a menu bar that grows by whole menus: add() makes a menu, fills it, and only then
 * appends it to the bar.
 */
#include "ui/desktop/kit/component/menu.hpp"

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Menu::javaClass() { return KitHostClasses::get().menu; }

std::shared_ptr<Menu> Menu::create() { return std::shared_ptr<Menu>(new Menu(), toolkit::UiDeleter()); }

Menu::Menu() { getStyleClass().add("vesk-menu"); }

std::shared_ptr<toolkit::Menu> Menu::add(const std::string& title,
                                         const std::vector<std::shared_ptr<toolkit::MenuItem>>& items) {
  // Checked in full before the menu is made. For items [a, null] the call fails with a still
  // unattached and the bar unchanged.
  for (const auto& item : items) {
    if (!item) throw core::NullPointerFailure();
  }
  auto menu = toolkit::Menu::create(title);
  menu->getItems().addAll(items);
  getMenus().add(menu);
  return menu;
}

}  // namespace vesk::ui::desktop::kit
