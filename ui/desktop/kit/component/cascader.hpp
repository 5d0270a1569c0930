#pragma once
// dev.vesklanguage.ui.component.Cascader: a path through a tree of options
// ("vesk-cascader", spacing 8), one drop-down list per level side by side.
// Choosing an option in a list drops the lists to its right, makes the path
// the values chosen so far and shows the option's children as a new list,
// nothing chosen in it. The value is that path, an immutable list (empty at
// first); an option whose value is null puts nothing into the path.
//
// Changing the items resets the control: no list chosen in, the path empty
// (a change its listeners hear), the first level shown anew. `selectPath`
// checks the whole path before it changes anything.
//
// On-demand children: choosing a lazy option whose children were not loaded
// asks the children provider for them, with a progress indicator standing as
// the next level. Its answer is applied on the UI thread's next turn of the
// event loop while the load generation it started under is current (a reset,
// a new choice or leaving the scene ends it); a failed load removes the
// indicator and is logged. Without a provider a lazy option shows its own
// children.
//
// A list's choice may lead, through the path's listeners, to new items and
// so to the removal of that very list: lists that leave the row go at once,
// and are let go through the event loop, never inside their own signal.
// UI thread only.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/cascader_item.hpp"
#include "ui/toolkit/combo_box.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/pane.hpp"

namespace vesk::ui::desktop::kit {

class Cascader final : public ui::toolkit::HBox {
 public:
  using Item = CascaderItem;
  using ItemPtr = std::shared_ptr<CascaderItem>;
  using Level = ui::toolkit::ComboBox<ItemPtr>;
  using Path = std::shared_ptr<core::execution::HostImmutableList>;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null list fails with a message-less NullPointerFailure.
  static std::shared_ptr<Cascader> create(std::vector<ItemPtr> items = {});
  static std::shared_ptr<Cascader> create(const core::execution::HostList* items);

  ui::toolkit::ObservableList<ItemPtr>& getItems() noexcept { return items_; }
  const Path& getValue() const noexcept { return value_.get(); }
  ui::toolkit::Property<Path>& valueProperty() noexcept { return value_; }

  // Chooses the options along `path`, level by level (of equal values the
  // first). A value its level does not hold fails with an
  // InvalidArgumentFailure "Unknown path value: " and its text before
  // anything changes; a null path with a message-less NullPointerFailure.
  void selectPath(const core::execution::HostList* path);
  void selectPath(const std::vector<core::execution::HostValue>& path);
  void setChildrenProvider(std::shared_ptr<binding::HostFunction> provider) { provider_ = std::move(provider); }

  // The level lists shown, left to right.
  std::vector<std::shared_ptr<Level>> levels() const;
  std::uint64_t loadGeneration() const noexcept { return generation_; }

 private:
  Cascader();
  void wire();
  void reset();
  void showLevel(const std::vector<ItemPtr>& options, std::vector<core::execution::HostValue> prefix);
  void chosen(Level& level, const ItemPtr& option);
  void removeFrom(std::size_t index);
  void removeIndicators();
  void resumePendingSelection();
  const std::vector<ItemPtr>& childrenOf(const ItemPtr& option) const;
  void startLoad(const ItemPtr& option);
  void setPath(const std::vector<core::execution::HostValue>& path);

  ui::toolkit::ObservableList<ItemPtr> items_;
  ui::toolkit::Property<Path> value_;
  std::unordered_map<const Item*, std::pair<ItemPtr, std::vector<ItemPtr>>> loaded_;
  std::unordered_map<const Level*, std::vector<core::execution::HostValue>> prefixes_;
  std::shared_ptr<binding::HostFunction> provider_;
  std::uint64_t generation_ = 0;
};

// The control's host calls.
struct CascaderCalls {
  static std::shared_ptr<Cascader> create(const std::shared_ptr<core::execution::HostList>& items) {
    return Cascader::create(items.get());
  }
  static std::shared_ptr<ui::toolkit::HostObservableListType> getItems(Cascader& self) {
    return std::shared_ptr<ui::toolkit::HostObservableListType>(self.shared_from_this(), &self.getItems());
  }
  static std::shared_ptr<core::execution::HostList> getValue(Cascader& self) { return self.getValue(); }
  static void setChildrenProvider(Cascader& self, std::shared_ptr<binding::HostFunction> provider) {
    self.setChildrenProvider(std::move(provider));
  }
  static std::shared_ptr<ui::toolkit::Observable> valueProperty(Cascader& self) {
    return ui::toolkit::sharedObservable(std::static_pointer_cast<Cascader>(self.shared_from_this()),
                                         self.valueProperty());
  }
  static void selectPath(Cascader& self, const std::shared_ptr<core::execution::HostList>& path) {
    self.selectPath(path.get());
  }
};

}  // namespace vesk::ui::desktop::kit
