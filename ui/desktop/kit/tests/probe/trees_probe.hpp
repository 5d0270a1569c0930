#pragma once
// dev.vesklanguage.ui.component.testing.TreesProbe: the tree, transfer and
// upload controls' state as text, and the user's moves on them, for the
// kit's UI checks. UI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::desktop::kit::testing {

class TreesProbe final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A tree's shown rows, joined by ",": each value, its check mark ("[x]",
  // "[-]" partial, "[ ]") while the tree shows check boxes, and "*" on the
  // selected row.
  static std::string treeShown(const std::shared_ptr<ui::toolkit::Node>& node);
  // The height of a tree's rows.
  static double rowHeight(const std::shared_ptr<ui::toolkit::Node>& node);
  // The user clicking the row of `value` (the first breadth-first).
  static void treeClick(const std::shared_ptr<ui::toolkit::Node>& node, const std::string* value);
  // The user setting the check box of the row of `value`.
  static void treeCheck(const std::shared_ptr<ui::toolkit::Node>& node, const std::string* value, bool checked);
  // A tree select's button text, " = " and its value.
  static std::string treeSelectShown(const std::shared_ptr<ui::toolkit::Node>& node);
  // The user choosing the row of `value` in a tree select's drop-down.
  static void treeSelectChoose(const std::shared_ptr<ui::toolkit::Node>& node, const std::string* value);
  // A transfer's lists: the available values, "|", the chosen ones, each
  // joined by ",".
  static std::string transferLists(const std::shared_ptr<ui::toolkit::Node>& node);
  // The user selecting the rows of `values` (joined by ",") in one of a
  // transfer's lists and pressing "→" (toChosen) or "←".
  static void transferMove(const std::shared_ptr<ui::toolkit::Node>& node, bool toChosen, const std::string* values);
  // An upload list's rows, joined by "|".
  static std::string uploadRows(const std::shared_ptr<ui::toolkit::Node>& node);
};

}  // namespace vesk::ui::desktop::kit::testing
