#pragma once
// The desktop module's calls of text inputs: texts that cross as host
// strings (null for none), the text property the toolkit keeps, and a text
// field's action handler, a guest function.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/binding/callback_proxies.hpp"
#include "ui/toolkit/text_input.hpp"

namespace vesk::ui::desktop::bindings {

// The toolkit's facades, not the layout pane's host side (desktop::toolkit).
namespace toolkit = ui::toolkit;

struct TextInputControlCalls {
  static void clear(toolkit::TextInputControl& self);
  static std::optional<std::string> getText(toolkit::TextInputControl& self);
  static void setEditable(toolkit::TextInputControl& self, bool editable);
  // A null text is the empty one.
  static void setPromptText(toolkit::TextInputControl& self, const std::string* text);
  static void setText(toolkit::TextInputControl& self, const std::string* text);
  // The control's own property, held as the control is.
  static std::shared_ptr<toolkit::StringProperty> textProperty(toolkit::TextInputControl& self);
};

struct TextFieldCalls {
  static std::shared_ptr<toolkit::TextField> create();
  // A null handler clears it.
  static void setOnAction(toolkit::TextField& self, const std::shared_ptr<binding::HostEventHandler>& handler);
};

struct PasswordFieldCalls {
  static std::shared_ptr<toolkit::PasswordField> create();
};

struct TextAreaCalls {
  static std::shared_ptr<toolkit::TextArea> create();
  // Negative counts count as none.
  static void setPrefRowCount(toolkit::TextArea& self, std::int32_t rows);
  static void setWrapText(toolkit::TextArea& self, bool wrap);
};

}  // namespace vesk::ui::desktop::bindings
