#pragma once
// dev.vesklanguage.ui.component.Breadcrumb: a row of links separated by
// slashes ("vesk-breadcrumb", spacing 4), one per item, each running its
// item's action. Every change of the items rebuilds the links: n items give
// link, "/", link, … — 2n − 1 children. A link's action may change the
// items: the old link leaves the row at once, and its widget goes through
// the event loop, never inside its own signal. UI thread only; the control
// does no thread check of its own.
//
// Breadcrumb.Item: an item's text (never null) and action (may be null; a
// click on such a link fails in the handler). Items compare by text and by
// the identity of the action.

#include <memory>
#include <string>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_platform_types.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/pane.hpp"

namespace vesk::ui::desktop::kit {

// Breadcrumb::Item, declared first: the control's list holds it.
class BreadcrumbItem final : public core::execution::HostRecord {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null text fails with a message-less NullPointerFailure.
  BreadcrumbItem(const std::string* text, std::shared_ptr<binding::HostRunnable> action);

  const std::string& text() const noexcept { return text_; }
  const std::shared_ptr<binding::HostRunnable>& action() const noexcept { return action_; }

  bool equals(const core::execution::HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;
  std::string toString() const override;

 private:
  std::string text_;
  std::shared_ptr<binding::HostRunnable> action_;
};

class Breadcrumb final : public ui::toolkit::HBox {
 public:
  using Item = BreadcrumbItem;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Breadcrumb> create();

  ui::toolkit::ObservableList<std::shared_ptr<Item>>& getItems() noexcept { return items_; }

 private:
  Breadcrumb();
  void wire();
  void rebuild();

  ui::toolkit::ObservableList<std::shared_ptr<Item>> items_;
  std::shared_ptr<ui::toolkit::InvalidationListener> rebuilder_;
};

// The host-call adapters (ui/desktop/kit/internal/kit_navigation.bindings).
struct BreadcrumbCalls {
  static std::shared_ptr<Breadcrumb> create() { return Breadcrumb::create(); }
};

struct BreadcrumbItemCalls {
  static std::shared_ptr<Breadcrumb::Item> create(const std::string* text,
                                                  std::shared_ptr<binding::HostRunnable> action) {
    return std::make_shared<Breadcrumb::Item>(text, std::move(action));
  }
  static std::optional<std::string> text(Breadcrumb::Item& self) { return self.text(); }
};

}  // namespace vesk::ui::desktop::kit
