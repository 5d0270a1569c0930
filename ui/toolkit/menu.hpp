#pragma once
// Menus over QMenuBar, QMenu and QAction. A menu item (QAction) has a text
// and an action handler that runs once per activation: the user choosing it
// in an open menu, or a program's fire(). A menu is an item that opens a
// list of items (QMenu); a menu bar (a control: type selector "MenuBar",
// style class "menu-bar") shows its menus in a row. The items of a menu and
// the menus of a bar are observable lists; an item is in at most one menu
// (adding it takes it from the one it was in).
//
// Menus open as Qt opens them: from the bar, or with `show`, which returns
// at once; the user's choice arrives later through the event loop, never a
// nested one. A handler may let go of its item or menu: the Qt objects go
// through the event loop, never inside the signal that ran the handler. UI
// thread only; a failing handler is logged.

#include <memory>
#include <string>

#include <QPoint>
#include <QPointer>

#include "ui/toolkit/events.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/region.hpp"
#include "ui/toolkit/ui_owned.hpp"

class QAction;
class QMenu;
class QMenuBar;

namespace vesk::ui::toolkit {

class Menu;
class MenuBar;

class MenuItem : public core::execution::HostObject, public UiOwned, public std::enable_shared_from_this<MenuItem> {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().menuItem; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<MenuItem> create(const std::string& text = {});
  ~MenuItem() override;
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  const std::string& getText() const noexcept { return text_.get(); }
  void setText(const std::string& text) { text_.set(text); }
  StringProperty& textProperty() noexcept { return text_; }
  bool isDisable() const noexcept { return disable_; }
  void setDisable(bool disable);
  // An invisible item takes no place in its open menu (visible by default).
  bool isVisible() const noexcept { return visible_; }
  void setVisible(bool visible);
  // Null clears it.
  void setOnAction(EventHandler<ActionEvent> handler) { onAction_ = std::move(handler); }
  // Activates the item as choosing it would; nothing while it is disabled.
  void fire();
  // The menu the item is in, or null.
  std::shared_ptr<Menu> getParentMenu() const { return parentMenu_.lock(); }

  // The item's action; null once Qt deleted it.
  QAction* action() const noexcept { return action_.data(); }

  explicit MenuItem(const std::string& text);

 protected:
  // An item over `action`, which the subclass owns (a menu's own action).
  MenuItem(const std::string& text, QAction* action);

 private:
  friend class Menu;
  void releaseQt() noexcept override;
  // Takes the Qt objects away: at once, or through the event loop.
  virtual void dropQt(bool now) noexcept;
  void showText();

  QPointer<QAction> action_;
  bool ownsAction_;
  QPointer<QObject> receiver_;  // the context of the action's connections
  StringProperty text_;
  bool disable_ = false;
  bool visible_ = true;
  EventHandler<ActionEvent> onAction_;
  std::weak_ptr<Menu> parentMenu_;
};

class Menu final : public MenuItem {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().menu; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Menu> create(const std::string& text = {});
  ~Menu() override;

  ObservableList<std::shared_ptr<MenuItem>>& getItems() noexcept { return items_; }
  // The bar the menu is in, or null.
  std::shared_ptr<MenuBar> getParentBar() const { return parentBar_.lock(); }

  // Opens the menu: from its bar when it is in a shown one, else at the
  // pointer. Returns at once.
  void show();
  // Opens the menu with its top left at `global` (screen coordinates), as
  // a node's context menu opens. Returns at once.
  void popup(const QPoint& global);
  void hide();
  bool isShowing() const;

  // The menu's widget; null once Qt deleted it.
  QMenu* menu() const noexcept { return menu_.data(); }

  explicit Menu(const std::string& text);

 private:
  friend class MenuBar;
  explicit Menu(const std::string& text, QMenu* menu);
  ObservableList<std::shared_ptr<MenuItem>>::Rules rules();
  void rebuild();
  void dropQt(bool now) noexcept override;

  QPointer<QMenu> menu_;
  ObservableList<std::shared_ptr<MenuItem>> items_;
  std::weak_ptr<MenuBar> parentBar_;
};

class MenuBar : public Control {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().menuBar; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<MenuBar> create();
  ~MenuBar() override;

  ObservableList<std::shared_ptr<Menu>>& getMenus() noexcept { return menus_; }

  MenuBar();

 private:
  ObservableList<std::shared_ptr<Menu>>::Rules rules();
  void rebuild();
  QMenuBar* bar() const;

  ObservableList<std::shared_ptr<Menu>> menus_;
};

}  // namespace vesk::ui::toolkit
