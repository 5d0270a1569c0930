/*
 * Ties text and check inputs to guest bindings by handing the control, or the editor inside it, to
 * a ValueLink factory, and runs a guest action on Enter. No state is kept between calls.
 */
#include "ui/desktop/kit/component/input_adapter.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& InputAdapter::javaClass() { return KitHostClasses::get().inputAdapter; }

std::shared_ptr<ValueLink> InputAdapter::checkboxValue(const std::shared_ptr<Checkbox>& box) {
  return ValueLink::checked(box);
}

std::shared_ptr<ValueLink> InputAdapter::autoCompleteValue(const std::shared_ptr<AutoComplete>& box) {
  Util::requireFxThread();
  // Checked here because the box is dereferenced for its editor before ValueLink sees anything.
  if (!box) throw core::NullPointerFailure();
  return ValueLink::text(box->getEditor());
}

std::shared_ptr<ValueLink> InputAdapter::inputValue(const std::shared_ptr<Input>& input) {
  return ValueLink::text(input);
}

void InputAdapter::inputSubmit(const std::shared_ptr<Input>& input, std::shared_ptr<binding::HostRunnable> action) {
  Util::requireFxThread();
  if (!input) throw core::NullPointerFailure();
  // Without this branch a null action would be stored and dereferenced on the next Enter.
  if (!action) {
    input->setOnAction({});
    return;
  }
  input->setOnAction([action = std::move(action)](toolkit::ActionEvent&) { action->run(); });
}

}  // namespace vesk::ui::desktop::kit
