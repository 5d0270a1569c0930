#pragma once
// dev.vesklanguage.ui.component.Transfer: two lists side by side, the
// options not chosen on the left, the chosen ones on the right, and the
// buttons "→" and "←" between them that move the selected rows across;
// style class "vesk-transfer".
//
// - Available keeps the options' order; chosen the order of choosing, each
//   value appended as it arrives. Values are compared by host equality and
//   are never null.
// - `setItems` keeps the chosen values that remain options, in their order,
//   and rebuilds available from the new options.
// UI thread only.

#include <memory>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/list_view.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/pane.hpp"

namespace vesk::ui::desktop::kit {

class Transfer final : public ui::toolkit::HBox {
 public:
  using HostValue = core::execution::HostValue;
  using Values = ui::toolkit::ObservableList<HostValue>;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null option fails with a message-less NullPointerFailure.
  static std::shared_ptr<Transfer> create(std::vector<HostValue> options);

  // Moves an available value to the end of chosen; fails "Item is not
  // available" otherwise.
  void select(const HostValue& value);
  // Moves a chosen value to the end of available; fails "Item is not
  // selected" otherwise.
  void remove(const HostValue& value);
  void setItems(std::vector<HostValue> options);

  Values& getAvailableItems() noexcept { return available_; }
  Values& getSelectedItems() noexcept { return chosen_; }
  std::shared_ptr<Values> availableHandle();
  std::shared_ptr<Values> chosenHandle();

  // What the buttons do: every value of `selected` (the source list's
  // selected rows, in row order) leaves the source and is appended to the
  // other list, in that order.
  void moveToChosen(const std::vector<HostValue>& selected);
  void moveToAvailable(const std::vector<HostValue>& selected);

  const std::shared_ptr<ui::toolkit::ListView>& availableList() const noexcept { return availableList_; }
  const std::shared_ptr<ui::toolkit::ListView>& chosenList() const noexcept { return chosenList_; }
  const std::shared_ptr<ui::toolkit::Button>& chooseButton() const noexcept { return choose_; }
  const std::shared_ptr<ui::toolkit::Button>& returnButton() const noexcept { return return_; }

 private:
  Transfer();
  void build(std::vector<HostValue> options);
  static void move(Values& from, Values& to, const std::vector<HostValue>& selected);

  // The lists live apart from the control: its list views hold them, and
  // a list view holding the control (through a handle) would keep it alive.
  std::shared_ptr<Values> availableValues_ = std::make_shared<Values>();
  std::shared_ptr<Values> chosenValues_ = std::make_shared<Values>();
  Values& available_ = *availableValues_;
  Values& chosen_ = *chosenValues_;
  std::shared_ptr<ui::toolkit::ListView> availableList_;
  std::shared_ptr<ui::toolkit::ListView> chosenList_;
  std::shared_ptr<ui::toolkit::Button> choose_;
  std::shared_ptr<ui::toolkit::Button> return_;
};

}  // namespace vesk::ui::desktop::kit
