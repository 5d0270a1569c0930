#pragma once
// dev.vesklanguage.ui.component.Input: the kit's one-line text input, a
// toolkit text field with the style class "vesk-input". Its factories make
// the kit's other text inputs, which are plain toolkit controls with the
// same class: `password` a password field (dots; its text cannot be copied
// or cut) and `multiline` a text area. UI thread only.

#include <memory>
#include <string>

#include "ui/toolkit/text_input.hpp"

namespace vesk::ui::desktop::kit {

class Input final : public ui::toolkit::TextField {
 public:
  static constexpr const char* kStyleClass = "vesk-input";

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Input> create(const std::string& text = {});
  static std::shared_ptr<ui::toolkit::PasswordField> password();
  static std::shared_ptr<ui::toolkit::TextArea> multiline();

  explicit Input(const std::string& text);
};

}  // namespace vesk::ui::desktop::kit
