#pragma once
// dev.vesklanguage.ui.component.InputAdapter, the text and check inputs'
// share: the value links that tie them to guest bindings (a check box's
// selected state; an auto-complete's editor text, so that typing and a
// chosen suggestion both reach the binding) and an input's value link and
// Enter action. It holds nothing. UI thread only: off it every operation
// fails "JavaFX application thread required".

#include <functional>
#include <memory>
#include <utility>

#include "runtime/binding/callback_proxies.hpp"
#include "ui/desktop/kit/component/auto_complete.hpp"
#include "ui/desktop/kit/component/cascader.hpp"
#include "ui/desktop/kit/component/cascader_item.hpp"
#include "ui/desktop/kit/component/checkbox.hpp"
#include "ui/desktop/kit/component/choices.hpp"
#include "ui/desktop/kit/component/input.hpp"
#include "ui/desktop/kit/component/input_number.hpp"
#include "ui/desktop/kit/component/links.hpp"
#include "ui/desktop/kit/component/sliders.hpp"
#include "ui/desktop/kit/component/transfer.hpp"
#include "ui/desktop/kit/component/tree_select.hpp"
#include "ui/desktop/kit/component/upload.hpp"

namespace vesk::ui::desktop::kit {

class InputAdapter {
 public:
  static const core::execution::HostClassPtr& javaClass();

  // A null control fails with a message-less NullPointerFailure.
  static std::shared_ptr<ValueLink> checkboxValue(const std::shared_ptr<Checkbox>& box);
  static std::shared_ptr<ValueLink> autoCompleteValue(const std::shared_ptr<AutoComplete>& box);
  static std::shared_ptr<ValueLink> inputValue(const std::shared_ptr<Input>& input);
  // Enter runs `action`; none clears it.
  static void inputSubmit(const std::shared_ptr<Input>& input, std::shared_ptr<binding::HostRunnable> action);

  // The number, date, cascading and colour inputs (input_adapter_numbers.cpp).
  // The link of the number input's committed value; a written decimal goes
  // to setValue.
  static std::shared_ptr<SelectionLink> numberValue(const std::shared_ptr<InputNumber>& input);
  // Replaces the cascader's items with `items` unless they are equal item by
  // item (so at every depth), which resets it.
  static void cascaderOptions(const std::shared_ptr<Cascader>& cascader,
                              const std::shared_ptr<core::execution::HostList>& items);
  // The link of the cascader's path; a written path goes to selectPath.
  static std::shared_ptr<SelectionLink> cascaderPath(const std::shared_ptr<Cascader>& cascader);
  // ---- The toggles and sliders (toggle_adapters.cpp). A null control fails
  // with a message-less NullPointerFailure.
  // The rating as an Integer; a write goes through the rating's range check.
  static std::shared_ptr<SelectionLink> rateValue(const std::shared_ptr<Rate>& rate);
  static std::shared_ptr<ValueLink> radioValue(const std::shared_ptr<Radio>& radio);
  static std::shared_ptr<ValueLink> switchValue(const std::shared_ptr<Switch>& control);
  // The slider's value as a Double.
  static std::shared_ptr<SelectionLink> sliderValue(const std::shared_ptr<Slider>& slider);
  // [start, end] as a list of Doubles, told when either moves; a written
  // list of another size fails "Range needs two values", else setRange.
  static std::shared_ptr<SelectionLink> sliderRangeValue(const std::shared_ptr<SliderRange>& range);
  // New bounds for both sliders, which must hold the selection: a start
  // below `minimum` or an end above `maximum` fails "Selected range outside
  // bounds" and changes nothing.
  static void sliderRangeBounds(const std::shared_ptr<SliderRange>& range, double minimum, double maximum);
  // The tree select, the transfer and the upload list (input_adapter_trees.cpp).
  //
  // InputAdapter.Progress: what an upload handler reports its progress to,
  // from any thread.
  class Progress final : public core::execution::HostObject {
   public:
    static const core::execution::HostClassPtr& javaClass();
    core::execution::HostClassPtr hostClass() const override { return javaClass(); }
    explicit Progress(std::function<void(double)> consumer) : consumer_(std::move(consumer)) {}
    void report(double amount) const { consumer_(amount); }

   private:
    std::function<void(double)> consumer_;
  };
  // The key of the options a transfer was last given, in its node properties.
  static constexpr const char* kTransferOptionsKey = "vesk-transfer-options";

  // Gives the transfer `items` as its options unless it holds an equal list
  // already, and remembers a copy of them.
  static void transferOptions(const std::shared_ptr<Transfer>& transfer,
                              const std::shared_ptr<core::execution::HostList>& items);
  // The link of the transfer's chosen list: reports a copy of it after every
  // change the link did not make; writing a list moves away the chosen
  // values it lacks, then chooses its new ones in its order.
  static std::shared_ptr<SelectionLink> transferValue(const std::shared_ptr<Transfer>& transfer);
  // Makes `handler` the upload's uploader: each upload calls it with the
  // file and a Progress and answers what it answers. A null handler fails
  // with a message-less NullPointerFailure.
  static void uploadTaskHandler(const std::shared_ptr<Upload>& upload,
                                std::shared_ptr<binding::HostBiFunction> handler);

  // The tree select's (input_adapter_trees.cpp). The key of the options a
  // tree select was last given, in its node properties.
  static constexpr const char* kTreeOptionsKey = "vesk-tree-options";
  // A plain tree item of the option's value with its children's items.
  static TreeSelect::ItemPtr treeItem(const std::shared_ptr<CascaderItem>& option);
  // A tree select over a root without a value holding the options' items.
  static std::shared_ptr<TreeSelect> treeSelect(const std::shared_ptr<core::execution::HostList>& options);
  // A new option tree unless the options equal those it was last given.
  static void treeOptions(const std::shared_ptr<TreeSelect>& control,
                          const std::shared_ptr<core::execution::HostList>& options);
  // The link of the control's value; writing a value no item holds fails
  // "Unknown tree selection".
  static std::shared_ptr<SelectionLink> treeSelectValue(const std::shared_ptr<TreeSelect>& control);
};

}  // namespace vesk::ui::desktop::kit
