/*
 * Builds the kit's text inputs: its own one-line field, and a toolkit password field and text area
 * that get the same style class and so can share its styling.
 */
#include "ui/desktop/kit/component/input.hpp"

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Input::javaClass() { return KitHostClasses::get().input; }

// UiDeleter takes the place of plain delete here, so instances should come from this factory, not
// from the public constructor.
std::shared_ptr<Input> Input::create(const std::string& text) {
  return std::shared_ptr<Input>(new Input(text), toolkit::UiDeleter());
}

Input::Input(const std::string& text) {
  getStyleClass().add(kStyleClass);
  setText(text);
}

std::shared_ptr<toolkit::PasswordField> Input::password() {
  std::shared_ptr<toolkit::PasswordField> field = toolkit::PasswordField::create();
  field->getStyleClass().add(kStyleClass);
  return field;
}

std::shared_ptr<toolkit::TextArea> Input::multiline() {
  std::shared_ptr<toolkit::TextArea> area = toolkit::TextArea::create();
  area->getStyleClass().add(kStyleClass);
  return area;
}

}  // namespace vesk::ui::desktop::kit
