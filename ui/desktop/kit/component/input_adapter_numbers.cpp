// The input adapter's share for the number, date, cascading and colour
// inputs.

#include <utility>

#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/input_adapter.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {

// Both callbacks use a raw pointer to the input, so they may run only while it lives; the link is
// given the shared pointer as its first argument.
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

void InputAdapter::cascaderOptions(const std::shared_ptr<Cascader>& cascader,
                                   const std::shared_ptr<core::execution::HostList>& items) {
  Util::requireFxThread();
  if (!cascader || !items) throw core::NullPointerFailure();
  std::vector<Cascader::ItemPtr> given;
  given.reserve(static_cast<std::size_t>(items->size()));
  // The whole list is converted and checked before the cascader is touched, so a null item at any
  // position fails with the old items still in place.
  for (std::int32_t i = 0; i < items->size(); ++i) {
    auto item = binding::objectArgument<CascaderItem>(items->get(i), *CascaderItem::javaClass());
    if (!item) throw core::NullPointerFailure();
    given.push_back(std::move(item));
  }
  const auto& current = cascader->getItems().items();
  // The size test comes first and also stops the loop, so current[i] is never read past its end.
  // Going from [A, B] to [A, C] compares two pairs and replaces everything; an equal list changes
  // nothing, which keeps the user's path.
  bool equal = current.size() == given.size();
  for (std::size_t i = 0; equal && i < given.size(); ++i) equal = current[i]->equals(*given[i]);
  if (!equal) cascader->getItems().setAll(std::move(given));
}

std::shared_ptr<SelectionLink> InputAdapter::cascaderPath(const std::shared_ptr<Cascader>& cascader) {
  Util::requireFxThread();
  if (!cascader) throw core::NullPointerFailure();
  Cascader* held = cascader.get();
  return SelectionLink::create(
      cascader, toolkit::sharedObservable(cascader, cascader->valueProperty()),
      [held] { return core::execution::HostValue(core::execution::HostObjectPtr(held->getValue())); },
      [held](const core::execution::HostValue& path) {
        // A null path is refused rather than taken as a request to clear. An empty list is not
        // null and is passed on to selectPath.
        if (path.isNull()) throw core::NullPointerFailure();
        const auto list =
            binding::objectArgument<core::execution::HostList>(path, *core::execution::HostList::javaClass());
        held->selectPath(list.get());
      });
}

}  // namespace vesk::ui::desktop::kit
