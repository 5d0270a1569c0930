#pragma once
// The links between a kit tree and guest bindings; both name values, which
// they find among the tree's items breadth-first by host equality.
//
// - TreeSelectionLink (dev.vesklanguage.ui.component.TreeSelectionLink):
//   the selected value. A value no item holds clears the selection; a value
//   in a collapsed branch is selected with its ancestors expanded; neither
//   is reported. The user's selection, and a selection cleared by a new
//   root, reach the callback as the item's value or null.
// - TreeCheckLink (dev.vesklanguage.ui.component.TreeCheckLink): the list
//   of checked values. `update` rewires a replaced tree, then checks
//   exactly the items whose values are listed (breadth-first); a user's
//   check reaches the callback as the whole checked list, breadth-first.
//   The link's own changes are never reported.
// Both are closeable host resources; UI thread only.

#include <memory>
#include <unordered_map>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/links.hpp"
#include "ui/desktop/kit/component/tree.hpp"

namespace vesk::ui::desktop::kit {

// The first item under `root`, breadth-first, whose value is the same
// object as or equal to `value`; null when none holds it.
Tree::ItemPtr findTreeItem(const Tree::ItemPtr& root, const core::execution::HostValue& value);

class TreeSelectionLink final : public interpreter::HostResource {
 public:
  using HostValue = core::execution::HostValue;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null tree fails with a message-less NullPointerFailure.
  explicit TreeSelectionLink(const std::shared_ptr<Tree>& tree);

  void update(const HostValue& value, std::shared_ptr<binding::HostConsumer> callback);
  void unbind() { link_->unbind(); }
  void close() override { link_->close(); }

 private:
  std::weak_ptr<Tree> tree_;
  std::shared_ptr<SelectionLink> link_;
};

class TreeCheckLink final : public interpreter::HostResource {
 public:
  using HostValue = core::execution::HostValue;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null tree fails with a message-less NullPointerFailure.
  static std::shared_ptr<TreeCheckLink> create(const std::shared_ptr<Tree>& tree);
  ~TreeCheckLink() override;

  // Fails "Check link is closed" once closed; a null list or element with a
  // message-less NullPointerFailure, before anything changes.
  void update(const std::shared_ptr<core::execution::HostList>& values,
              std::shared_ptr<binding::HostConsumer> callback);
  void unbind() { link_->unbind(); }
  void close() override;

 private:
  struct Token {};

 public:
  TreeCheckLink(Token, const std::shared_ptr<Tree>& tree);

 private:
  void rewire();
  void unwire();
  void apply(const std::vector<HostValue>& values);
  void publish();
  std::vector<HostValue> checkedNow() const;

  std::weak_ptr<Tree> tree_;
  // The checked values as the link last saw them; only the link writes it.
  ui::toolkit::Property<std::vector<HostValue>> checked_;
  std::shared_ptr<ui::toolkit::Property<std::vector<HostValue>>> checkedHandle_;
  std::shared_ptr<SelectionLink> link_;
  // Each wired item with the listener on its checked flag, in the order
  // they were wired (breadth-first).
  std::vector<std::pair<std::weak_ptr<Tree::CheckItem>, std::shared_ptr<ui::toolkit::InvalidationListener>>> wired_;
  const Tree::Item* wiredRoot_ = nullptr;
  std::weak_ptr<Tree::Item> wiredRootHeld_;
  bool applying_ = false;
  bool closed_ = false;
};

}  // namespace vesk::ui::desktop::kit
