#pragma once
// The host-call adapters of the kit's text and check inputs (the `via` lines
// of ui/desktop/kit/internal/kit_inputs.bindings): texts arrive as the stubs'
// host strings (null for none), lists as host lists, and the auto-complete's
// suggestions and loading state leave as the control's own observables.

#include <memory>
#include <optional>
#include <string>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "ui/desktop/kit/component/auto_complete.hpp"
#include "ui/desktop/kit/component/checkbox.hpp"
#include "ui/desktop/kit/component/input.hpp"
#include "ui/toolkit/combo_box_base.hpp"

namespace vesk::ui::desktop::kit {

struct InputCalls {
  static std::shared_ptr<Input> create();
  static std::shared_ptr<Input> create(const std::string* text);
  static std::shared_ptr<ui::toolkit::PasswordField> password();
  static std::shared_ptr<ui::toolkit::TextArea> multiline();
};

struct CheckboxCalls {
  static std::shared_ptr<Checkbox> create();
  static std::shared_ptr<Checkbox> create(const std::string* text);
  static bool isIndeterminate(Checkbox& self) { return self.isIndeterminate(); }
  static void setIndeterminate(Checkbox& self, bool indeterminate) { self.setIndeterminate(indeterminate); }
};

struct AutoCompleteCalls {
  static std::shared_ptr<AutoComplete> create();
  static std::shared_ptr<ui::toolkit::TextField> getEditor(AutoComplete& self) { return self.getEditor(); }
  static std::shared_ptr<core::execution::HostList> getSuggestions(AutoComplete& self);
  // Every element must be a text; a null list fails with a message-less
  // NullPointerFailure.
  static void setSuggestions(AutoComplete& self, const std::shared_ptr<core::execution::HostList>& suggestions);
  static std::optional<std::string> getValue(AutoComplete& self);
  static bool isLoading(AutoComplete& self) { return self.isLoading(); }
  static std::shared_ptr<ui::toolkit::BooleanProperty> loadingProperty(AutoComplete& self);
  static void setProvider(AutoComplete& self, std::shared_ptr<binding::HostFunction> provider) {
    self.setProvider(std::move(provider));
  }
};

// The prompt of the drop-down choosers, which the kit declares for its
// auto-complete.
struct ComboBoxBaseCalls {
  static void setPromptText(ui::toolkit::ComboBoxBase& self, const std::string* text) {
    self.setPromptText(text == nullptr ? std::string() : *text);
  }
};

}  // namespace vesk::ui::desktop::kit
