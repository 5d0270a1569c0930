/*
 * Passes each call on a text input straight to the toolkit object given as `self` and keeps no
 * state here. Only nullable host strings, the text property's ownership and the action handler are
 * adapted on the way.
 */
#include "ui/desktop/bindings/text_input_calls.hpp"

#include "ui/desktop/bindings/event_handlers.hpp"

namespace vesk::ui::desktop::bindings {

void TextInputControlCalls::clear(toolkit::TextInputControl& self) { self.clear(); }

std::optional<std::string> TextInputControlCalls::getText(toolkit::TextInputControl& self) { return self.getText(); }

void TextInputControlCalls::setEditable(toolkit::TextInputControl& self, bool editable) { self.setEditable(editable); }

void TextInputControlCalls::setPromptText(toolkit::TextInputControl& self, const std::string* text) {
  self.setPromptText(text ? *text : std::string());
}

void TextInputControlCalls::setText(toolkit::TextInputControl& self, const std::string* text) {
  self.setText(text ? *text : std::string());
}

std::shared_ptr<toolkit::StringProperty> TextInputControlCalls::textProperty(toolkit::TextInputControl& self) {
  // Needs a control already owned by a shared_ptr: shared_from_this() throws std::bad_weak_ptr
  // otherwise. The control's pointer goes along with the property, which is a part of the control
  // and not an object of its own.
  return toolkit::sharedObservable(self.shared_from_this(), self.textProperty());
}

std::shared_ptr<toolkit::TextField> TextFieldCalls::create() { return toolkit::TextField::create(); }

void TextFieldCalls::setOnAction(toolkit::TextField& self, const std::shared_ptr<binding::HostEventHandler>& handler) {
  self.setOnAction(eventHandlerOf<toolkit::ActionEvent>(handler));
}

std::shared_ptr<toolkit::PasswordField> PasswordFieldCalls::create() { return toolkit::PasswordField::create(); }

std::shared_ptr<toolkit::TextArea> TextAreaCalls::create() { return toolkit::TextArea::create(); }

// Nothing is clamped here: a count of -1 reaches the toolkit as -1.
void TextAreaCalls::setPrefRowCount(toolkit::TextArea& self, std::int32_t rows) { self.setPrefRowCount(rows); }

void TextAreaCalls::setWrapText(toolkit::TextArea& self, bool wrap) { self.setWrapText(wrap); }

}  // namespace vesk::ui::desktop::bindings
