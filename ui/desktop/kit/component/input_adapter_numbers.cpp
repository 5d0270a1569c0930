// The input adapter's share for the number, date, cascading and colour
// inputs.

#include <utility>

#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/input_adapter.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {

std::shared_ptr<SelectionLink> InputAdapter::numberValue(const std::shared_ptr<InputNumber>& input) {
  Util::requireFxThread();
  if (!input) throw core::NullPointerFailure();
  InputNumber* held = input.get();
  return SelectionLink::create(
      input, toolkit::sharedObservable(input, input->valueProperty()),
      [held] { return core::execution::HostValue(core::execution::HostObjectPtr(held->getValue())); },
      [held](const core::execution::HostValue& value) {
        held->setValue(binding::objectArgument<core::execution::HostBigDecimal>(
            value, *core::execution::HostBigDecimal::javaClass()));
      });
}

}  // namespace vesk::ui::desktop::kit
