#pragma once
// dev.vesklanguage.ui.component.Menu: a menu bar (style class "vesk-menu")
// whose menus the navigation adapter fills, one per guest group. Its menus
// open as the toolkit's do, never in a nested event loop. UI thread only;
// the control does no thread check of its own.

// The toolkit's menus hold their Qt objects by QPointer, which needs the
// classes whole wherever a menu is made or let go.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/menu.hpp"

namespace vesk::ui::desktop::kit {

class Menu final : public ui::toolkit::MenuBar {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Menu> create();

  // Appends a menu titled `title` of the items, in order, and answers it;
  // a null item fails with a NullPointerFailure and adds nothing.
  std::shared_ptr<ui::toolkit::Menu> add(const std::string& title,
                                         const std::vector<std::shared_ptr<ui::toolkit::MenuItem>>& items);

 private:
  Menu();
};

// The host-call adapter (ui/desktop/kit/internal/kit_navigation.bindings).
struct MenuCalls {
  static std::shared_ptr<Menu> create() { return Menu::create(); }
};

}  // namespace vesk::ui::desktop::kit
