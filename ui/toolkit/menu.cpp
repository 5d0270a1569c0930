#include "ui/toolkit/menu.hpp"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/labeled.hpp"

namespace vesk::ui::toolkit {
namespace {

// Qt reads "&" in a menu's text as a shortcut marker; ours is shown as written.
QString menuText(const std::string& text) {
  QString escaped = QString::fromStdString(text);
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return escaped;
}

QMenu* newMenu() {
  requireUiThread();
  return new QMenu();
}

// A Qt object goes through the event loop, as it may be inside its own
// signal; at the toolkit's exit, when the loop has ended, at once.
void drop(QObject* object, bool now) {
  if (object == nullptr) return;
  if (now) {
    delete object;
  } else {
    object->deleteLater();
  }
}

}  // namespace

// ---- MenuItem.

std::shared_ptr<MenuItem> MenuItem::create(const std::string& text) {
  return std::shared_ptr<MenuItem>(new MenuItem(text), UiDeleter());
}

MenuItem::MenuItem(const std::string& text) : MenuItem(text, (requireUiThread(), new QAction())) { ownsAction_ = true; }

MenuItem::MenuItem(const std::string& text, QAction* action)
    : action_(action), ownsAction_(false), receiver_(new QObject(action)), text_(text) {
  showText();
  text_.addListener(InvalidationListener::of([this](Observable&) { showText(); }));
  QObject::connect(action, &QAction::triggered, receiver_.data(), [this] {
    if (core::FailurePtr failure = core::failureOf([&] { fire(); })) {
      reportCallbackFailure("menu item action failed", failure);
    }
  });
}

MenuItem::~MenuItem() { dropQt(false); }

void MenuItem::releaseQt() noexcept { dropQt(true); }

void MenuItem::dropQt(bool now) noexcept {
  // No signal reaches the item from now on.
  delete receiver_.data();
  if (ownsAction_) drop(action_.data(), now);
  action_ = nullptr;
}

void MenuItem::showText() {
  if (action_) action_->setText(menuText(getText()));
}

void MenuItem::setDisable(bool disable) {
  disable_ = disable;
  if (action_) action_->setEnabled(!disable);
}

void MenuItem::setVisible(bool visible) {
  visible_ = visible;
  if (action_) action_->setVisible(visible);
}

void MenuItem::fire() {
  if (disable_ || !onAction_) return;
  // The handler may replace itself or let go of the item: it runs from a copy.
  const EventHandler<ActionEvent> handler = onAction_;
  const std::shared_ptr<MenuItem> self = weak_from_this().lock();
  ActionEvent event;
  handler(event);
}

// ---- Menu.

std::shared_ptr<Menu> Menu::create(const std::string& text) {
  return std::shared_ptr<Menu>(new Menu(text), UiDeleter());
}

Menu::Menu(const std::string& text) : Menu(text, newMenu()) {}

Menu::Menu(const std::string& text, QMenu* menu) : MenuItem(text, menu->menuAction()), menu_(menu), items_(rules()) {
  menu_->setObjectName(QStringLiteral("vesk-menu"));
  items_.addChangeListener([this](const ObservableList<std::shared_ptr<MenuItem>>::Change&) { rebuild(); });
}

Menu::~Menu() {
  for (const std::shared_ptr<MenuItem>& item : items_) item->parentMenu_.reset();
  dropQt(false);
}

void Menu::dropQt(bool now) noexcept {
  MenuItem::dropQt(now);
  // The menu's own action goes with it.
  drop(menu_.data(), now);
  menu_ = nullptr;
}

ObservableList<std::shared_ptr<MenuItem>>::Rules Menu::rules() {
  ObservableList<std::shared_ptr<MenuItem>>::Rules rules;
  rules.check = [this](std::span<const std::shared_ptr<MenuItem>> incoming, std::size_t replacing,
                       const ObservableListBase<std::shared_ptr<MenuItem>>& list) {
    for (std::size_t i = 0; i < incoming.size(); ++i) {
      if (!incoming[i]) throw core::NullPointerFailure("item");
      if (incoming[i].get() == this) throw core::InvalidArgumentFailure("A menu cannot hold itself");
      if (list.addsTwice(incoming, i, replacing)) throw core::InvalidArgumentFailure("Menu: duplicate items added");
    }
  };
  rules.added = [this](const std::shared_ptr<MenuItem>& item) {
    if (std::shared_ptr<Menu> old = item->getParentMenu(); old && old.get() != this) old->getItems().remove(item);
    item->parentMenu_ = std::static_pointer_cast<Menu>(shared_from_this());
  };
  rules.removed = [this](const std::shared_ptr<MenuItem>& item) {
    if (item->getParentMenu().get() == this) item->parentMenu_.reset();
  };
  return rules;
}

void Menu::rebuild() {
  if (!menu_) return;
  for (QAction* shown : menu_->actions()) menu_->removeAction(shown);
  for (const std::shared_ptr<MenuItem>& item : items_) {
    if (QAction* action = item->action()) menu_->addAction(action);
  }
}

void Menu::show() {
  requireUiThread();
  if (!menu_ || menu_->isVisible()) return;
  const std::shared_ptr<MenuBar> bar = getParentBar();
  if (bar && bar->widget() != nullptr && bar->widget()->isVisible()) {
    static_cast<QMenuBar*>(bar->widget())->setActiveAction(menu_->menuAction());
    return;
  }
  menu_->popup(QCursor::pos());
}

void Menu::popup(const QPoint& global) {
  requireUiThread();
  if (menu_) menu_->popup(global);
}

void Menu::hide() {
  requireUiThread();
  if (menu_) menu_->hide();
}

bool Menu::isShowing() const { return menu_ && menu_->isVisible(); }

// ---- MenuBar.

std::shared_ptr<MenuBar> MenuBar::create() { return std::shared_ptr<MenuBar>(new MenuBar(), UiDeleter()); }

MenuBar::MenuBar() : Control("MenuBar", makeWidget<QMenuBar>(), {"menu-bar"}), menus_(rules()) {
  // A bar inside a scene, never the window system's global menu.
  bar()->setNativeMenuBar(false);
  menus_.addChangeListener([this](const ObservableList<std::shared_ptr<Menu>>::Change&) {
    rebuild();
    requestLayout();
  });
}

MenuBar::~MenuBar() {
  for (const std::shared_ptr<Menu>& menu : menus_) menu->parentBar_.reset();
}

QMenuBar* MenuBar::bar() const { return static_cast<QMenuBar*>(widget()); }

ObservableList<std::shared_ptr<Menu>>::Rules MenuBar::rules() {
  ObservableList<std::shared_ptr<Menu>>::Rules rules;
  rules.check = [](std::span<const std::shared_ptr<Menu>> incoming, std::size_t replacing,
                   const ObservableListBase<std::shared_ptr<Menu>>& list) {
    for (std::size_t i = 0; i < incoming.size(); ++i) {
      if (!incoming[i]) throw core::NullPointerFailure("menu");
      if (list.addsTwice(incoming, i, replacing)) throw core::InvalidArgumentFailure("MenuBar: duplicate menus added");
    }
  };
  rules.added = [this](const std::shared_ptr<Menu>& menu) {
    if (std::shared_ptr<MenuBar> old = menu->getParentBar(); old && old.get() != this) old->getMenus().remove(menu);
    menu->parentBar_ = std::static_pointer_cast<MenuBar>(shared_from_this());
  };
  rules.removed = [this](const std::shared_ptr<Menu>& menu) {
    if (menu->getParentBar().get() == this) menu->parentBar_.reset();
  };
  return rules;
}

void MenuBar::rebuild() {
  QMenuBar* shown = bar();
  if (shown == nullptr) return;
  for (QAction* action : shown->actions()) shown->removeAction(action);
  for (const std::shared_ptr<Menu>& menu : menus_) {
    if (QAction* action = menu->action()) shown->addAction(action);
  }
}

}  // namespace vesk::ui::toolkit
