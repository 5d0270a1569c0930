#pragma once
// dev.vesklanguage.ui.component.Anchor: an in-page table of contents, a
// column of links (style class "vesk-anchor", spacing 4), one per item,
// over a scroll pane that shows the sections. A click scrolls the pane to
// the item's section in Motion::LONG with the kit's easing; scrolling by
// any means makes the item whose section reached the viewport's top (one
// pixel of tolerance; the earlier of equal tops) the active one, whose link
// carries "vesk-anchor-active". Before the first section reaches the top,
// the active item stays as it was. The control does not own the pane.
//
// It follows the pane's vertical position (and its viewport's bounds) only
// while it is in a scene.
// Closing it closes its motion: a running scroll jumps to its end, and
// later clicks move at once. UI thread only; the control does no thread
// check of its own (the navigation adapter's operations check).
//
// Anchor.Item: a link's text and its section node, neither null; items are
// equal when both texts are and both refer to the very same node.

#include <memory>
#include <string>

#include "runtime/core/execution/host_platform_types.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/motion.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scroll_pane.hpp"

namespace vesk::ui::desktop::kit {

// Anchor::Item, declared first: the control's list holds it.
class AnchorItem final : public core::execution::HostRecord {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null text or target fails with a message-less NullPointerFailure.
  AnchorItem(const std::string* text, std::shared_ptr<ui::toolkit::Node> target);

  const std::string& text() const noexcept { return text_; }
  const std::shared_ptr<ui::toolkit::Node>& target() const noexcept { return target_; }

  bool equals(const core::execution::HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;
  std::string toString() const override;

 private:
  std::string text_;
  std::shared_ptr<ui::toolkit::Node> target_;
};

class Anchor final : public ui::toolkit::VBox, public interpreter::HostResource {
 public:
  using Item = AnchorItem;
  static constexpr std::string_view kActive = "vesk-anchor-active";

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null pane fails with a message-less NullPointerFailure.
  static std::shared_ptr<Anchor> create(std::shared_ptr<ui::toolkit::ScrollPane> scrollPane);

  ui::toolkit::ObservableList<std::shared_ptr<Item>>& getItems() noexcept { return items_; }
  const std::shared_ptr<Item>& getActiveItem() const noexcept { return activeItem_.get(); }
  void setActiveItem(std::shared_ptr<Item> item) { activeItem_.set(std::move(item)); }
  ui::toolkit::Property<std::shared_ptr<Item>>& activeItemProperty() noexcept { return activeItem_; }
  const std::shared_ptr<ui::toolkit::ScrollPane>& getScrollPane() const noexcept { return scrollPane_.get(); }
  // A null pane fails with a message-less NullPointerFailure.
  void setScrollPane(std::shared_ptr<ui::toolkit::ScrollPane> scrollPane);

  // Jumps the pane to the item's section and makes the item active. A
  // section outside the pane content's scene (or a pane without content)
  // fails "Target must belong to the scroll content" and changes nothing.
  void scrollTo(const std::shared_ptr<Item>& item);
  // What a click on the item's link does: scrollTo, animated.
  void follow(const std::shared_ptr<Item>& item);

  void close() override { motion_->close(); }

 private:
  Anchor();
  void wire(std::shared_ptr<ui::toolkit::ScrollPane> scrollPane);
  void rebuild();
  void paneChanged();
  void sceneChanged(const std::shared_ptr<ui::toolkit::Scene>& scene);
  void updateActive();
  void listenTo(const std::shared_ptr<ui::toolkit::ScrollPane>& pane);
  void stopListening();

  std::unique_ptr<Motion> motion_;
  ui::toolkit::ObservableList<std::shared_ptr<Item>> items_;
  ui::toolkit::Property<std::shared_ptr<ui::toolkit::ScrollPane>> scrollPane_;
  ui::toolkit::Property<std::shared_ptr<Item>> activeItem_;
  // The pane whose position the listener is on, while attached.
  std::shared_ptr<ui::toolkit::ScrollPane> listened_;
  bool attached_ = false;
  std::shared_ptr<ui::toolkit::InvalidationListener> positionListener_;
  std::shared_ptr<ui::toolkit::InvalidationListener> rebuilder_;
  std::shared_ptr<ui::toolkit::InvalidationListener> paneListener_;
  std::shared_ptr<ui::toolkit::ReferenceProperty<ui::toolkit::Scene>::ChangeListener> sceneListener_;
};

// The host-call adapters (ui/desktop/kit/internal/kit_navigation.bindings).
struct AnchorCalls {
  static std::shared_ptr<Anchor> create(std::shared_ptr<ui::toolkit::ScrollPane> scrollPane) {
    return Anchor::create(std::move(scrollPane));
  }
  static void close(Anchor& self) { self.close(); }
  static std::shared_ptr<Anchor::Item> getActiveItem(Anchor& self) { return self.getActiveItem(); }
  static std::shared_ptr<ui::toolkit::ScrollPane> getScrollPane(Anchor& self) { return self.getScrollPane(); }
  static void scrollTo(Anchor& self, const std::shared_ptr<Anchor::Item>& item) { self.scrollTo(item); }
  static void setScrollPane(Anchor& self, std::shared_ptr<ui::toolkit::ScrollPane> pane) {
    self.setScrollPane(std::move(pane));
  }
};

struct AnchorItemCalls {
  static std::shared_ptr<Anchor::Item> create(const std::string* text, std::shared_ptr<ui::toolkit::Node> target) {
    return std::make_shared<Anchor::Item>(text, std::move(target));
  }
  static std::shared_ptr<ui::toolkit::Node> target(Anchor::Item& self) { return self.target(); }
  static std::optional<std::string> text(Anchor::Item& self) { return self.text(); }
};

}  // namespace vesk::ui::desktop::kit
