/*
 * Turns a list of items into a row of hyperlinks with separator labels between them. The list is
 * the only state to edit: a change notifies the listener set up in wire(), and rebuild() derives
 * the whole row from the list again. A new breadcrumb starts with an empty list and an empty row,
 * so wire() needs no first rebuild. Items are immutable, so a different text or action takes a new
 * item in the list.
 */
#include "ui/desktop/kit/component/breadcrumb.hpp"

#include <functional>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Breadcrumb::javaClass() { return KitHostClasses::get().breadcrumb; }

std::shared_ptr<Breadcrumb> Breadcrumb::create() {
  std::shared_ptr<Breadcrumb> breadcrumb(new Breadcrumb(), toolkit::UiDeleter());
  breadcrumb->wire();
  return breadcrumb;
}

Breadcrumb::Breadcrumb() {
  setSpacing(4.0);
  getStyleClass().add("vesk-breadcrumb");
}

void Breadcrumb::wire() {
  // The weak pointer keeps the row from owning itself through rebuilder_.
  std::weak_ptr<Breadcrumb> weak = std::static_pointer_cast<Breadcrumb>(shared_from_this());
  rebuilder_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (auto self = weak.lock()) self->rebuild();
  });
  items_.addListener(rebuilder_);
}

// The new children are collected in a local vector and handed over in one step at the end. A null
// item throws before that step, so the row keeps the children it had.
void Breadcrumb::rebuild() {
  std::vector<std::shared_ptr<toolkit::Node>> children;
  for (std::size_t i = 0; i < items_.items().size(); ++i) {
    const std::shared_ptr<Item>& item = items_.at(i);
    if (!item) throw core::NullPointerFailure();
    // The separator goes before each link but the first: three items give link, "/", link, "/",
    // link.
    if (i >= 1) children.push_back(toolkit::Label::create("/"));
    auto link = toolkit::Hyperlink::create(item->text());
    // The link holds its item, not the row: an action that rebuilds the
    // row lets the link go while its handler runs from the link's copy.
    link->setOnAction([item](toolkit::ActionEvent&) {
      // The action is checked on the click and not in rebuild(), so an item without one still gets
      // its link.
      if (!item->action()) throw core::NullPointerFailure();
      item->action()->run();
    });
    children.push_back(std::move(link));
  }
  // Removed links leave the row now; the toolkit deletes their widgets
  // through the event loop.
  getChildren().setAll(std::move(children));
}

const core::execution::HostClassPtr& BreadcrumbItem::javaClass() { return KitHostClasses::get().breadcrumbItem; }

BreadcrumbItem::BreadcrumbItem(const std::string* text, std::shared_ptr<binding::HostRunnable> action)
    : text_(text != nullptr ? *text : throw core::NullPointerFailure()), action_(std::move(action)) {}

bool BreadcrumbItem::equals(const core::execution::HostObject& other) const noexcept {
  const auto* item = dynamic_cast<const BreadcrumbItem*>(&other);
  return item != nullptr && item->text_ == text_ && item->action_ == action_;
}

std::size_t BreadcrumbItem::hashCode() const noexcept {
  // Uses the same two fields as equals(), the action by its address, so equal items have equal
  // hashes. A field added to one has to be added to the other.
  return std::hash<std::string>()(text_) * 31 + std::hash<const void*>()(action_.get());
}

std::string BreadcrumbItem::toString() const {
  return "Item[text=" + text_ + ", action=" + (action_ ? "Runnable" : "null") + "]";
}

}  // namespace vesk::ui::desktop::kit
