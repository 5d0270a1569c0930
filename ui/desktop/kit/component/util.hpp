#pragma once
// dev.vesklanguage.ui.component.Util: the kit's host helpers, static
// operations only. requireFxThread, closeNode and closeTree are for the UI
// thread and fail "JavaFX application thread required" on any other; style
// and emptyItems check no thread.

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::desktop::kit {

class Util final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // Returns on the UI thread; elsewhere an IllegalStateFailure
  // "JavaFX application thread required".
  static void requireFxThread();
  // Closes a closeable node (a host resource); leaves a null node and any
  // other node alone. A failure of the close becomes a RuntimeFailure
  // "Component cleanup failed" with it as cause; an error passes unchanged.
  static void closeNode(const std::shared_ptr<ui::toolkit::Node>& node);
  // Closes the node's descendants, depth first and in child order, then the
  // node itself, trying every one: the first failure is raised after all,
  // with the later ones suppressed in it. A configuration source closes its
  // own content and is not walked into. Children stay with their parents.
  static void closeTree(const std::shared_ptr<ui::toolkit::Node>& node);
  // Replaces the node's inline style; a null node fails with a message-less
  // NullPointerFailure, a null text clears the style.
  static void style(const std::shared_ptr<ui::toolkit::Node>& node, const std::string* css);
  // The node; a null one fails with a message-less NullPointerFailure.
  static const std::shared_ptr<ui::toolkit::Node>& requireNode(const std::shared_ptr<ui::toolkit::Node>& node);
  // A new, empty, growable host list that takes nulls.
  static std::shared_ptr<core::execution::HostList> emptyItems();
  // The nodes of a host list, in order; a null element or another kind of
  // object fails as a stub's cast does.
  static std::vector<std::shared_ptr<ui::toolkit::Node>> nodesOf(const core::execution::HostList& list);
};

}  // namespace vesk::ui::desktop::kit
