#pragma once
// dev.vesklanguage.ui.component.InputAdapter, the text and check inputs'
// share: the value links that tie them to guest bindings (a check box's
// selected state; an auto-complete's editor text, so that typing and a
// chosen suggestion both reach the binding) and an input's value link and
// Enter action. It holds nothing. UI thread only: off it every operation
// fails "JavaFX application thread required".

#include <memory>

#include "runtime/binding/callback_proxies.hpp"
#include "ui/desktop/kit/component/auto_complete.hpp"
#include "ui/desktop/kit/component/cascader.hpp"
#include "ui/desktop/kit/component/checkbox.hpp"
#include "ui/desktop/kit/component/choices.hpp"
#include "ui/desktop/kit/component/input.hpp"
#include "ui/desktop/kit/component/input_number.hpp"
#include "ui/desktop/kit/component/links.hpp"
#include "ui/desktop/kit/component/sliders.hpp"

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
};

}  // namespace vesk::ui::desktop::kit
