/*
 * Forwards host calls to the kit's inputs, turning host shapes into the ones the controls take: a
 * nullable text pointer into a plain string, and a host list into a vector of texts.
 */
#include "ui/desktop/kit/component/input_calls.hpp"

#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {
namespace {

// Null and empty become the same, so create(nullptr) makes a control with the text "" instead of
// failing.
std::string textOf(const std::string* text) { return text == nullptr ? std::string() : *text; }

}  // namespace

std::shared_ptr<Input> InputCalls::create() { return Input::create(); }
std::shared_ptr<Input> InputCalls::create(const std::string* text) { return Input::create(textOf(text)); }
std::shared_ptr<ui::toolkit::PasswordField> InputCalls::password() { return Input::password(); }
std::shared_ptr<ui::toolkit::TextArea> InputCalls::multiline() { return Input::multiline(); }

std::shared_ptr<Checkbox> CheckboxCalls::create() { return Checkbox::create(); }
std::shared_ptr<Checkbox> CheckboxCalls::create(const std::string* text) { return Checkbox::create(textOf(text)); }

std::shared_ptr<AutoComplete> AutoCompleteCalls::create() { return AutoComplete::create(); }

std::shared_ptr<core::execution::HostList> AutoCompleteCalls::getSuggestions(AutoComplete& self) {
  return self.suggestionsHandle();
}

void AutoCompleteCalls::setSuggestions(AutoComplete& self,
                                       const std::shared_ptr<core::execution::HostList>& suggestions) {
  Util::requireFxThread();
  if (!suggestions) throw core::NullPointerFailure();
  // The texts are gathered before the control is touched. With the list {"a", 5} the loop throws
  // at index 1, and the previous suggestions stay as they were.
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(suggestions->size()));
  for (std::int32_t i = 0; i < suggestions->size(); ++i) {
    const core::execution::HostValue item = suggestions->get(i);
    const std::string* text = item.getIf<std::string>();
    if (text == nullptr) throw core::NullPointerFailure();
    texts.push_back(*text);
  }
  self.setSuggestions(std::move(texts));
}

std::optional<std::string> AutoCompleteCalls::getValue(AutoComplete& self) { return self.getValue(); }

std::shared_ptr<ui::toolkit::BooleanProperty> AutoCompleteCalls::loadingProperty(AutoComplete& self) {
  // shared_from_this requires that a shared_ptr already holds the control, so this cannot serve
  // one built on the stack. The cast restores the type that the base's pointer has lost.
  return toolkit::sharedObservable(std::static_pointer_cast<AutoComplete>(self.shared_from_this()),
                                   self.loadingProperty());
}

}  // namespace vesk::ui::desktop::kit
