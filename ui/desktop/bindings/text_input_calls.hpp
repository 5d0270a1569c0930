#pragma once
// The desktop module's calls of text inputs: texts that cross as host
// strings (null for none) and a text field's action handler, a guest
// function.

#include <memory>
#include <optional>
#include <string>

#include "runtime/binding/callback_proxies.hpp"
#include "ui/toolkit/text_input.hpp"

namespace vesk::ui::desktop::bindings {

struct TextInputControlCalls {
  static void clear(toolkit::TextInputControl& self);
  static std::optional<std::string> getText(toolkit::TextInputControl& self);
  static void setEditable(toolkit::TextInputControl& self, bool editable);
  // A null text is the empty one.
  static void setPromptText(toolkit::TextInputControl& self, const std::string* text);
  static void setText(toolkit::TextInputControl& self, const std::string* text);
};

struct TextFieldCalls {
  static std::shared_ptr<toolkit::TextField> create();
  // A null handler clears it.
  static void setOnAction(toolkit::TextField& self, const std::shared_ptr<binding::HostEventHandler>& handler);
};

}  // namespace vesk::ui::desktop::bindings
