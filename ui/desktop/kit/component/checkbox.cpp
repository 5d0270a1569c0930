/*
 * Gives the toolkit's check box the kit's style class, and has create() pair each instance with
 * the toolkit's deleter, which a plain make_shared would leave out.
 */
#include "ui/desktop/kit/component/checkbox.hpp"

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Checkbox::javaClass() { return KitHostClasses::get().checkbox; }

std::shared_ptr<Checkbox> Checkbox::create(const std::string& text) {
  return std::shared_ptr<Checkbox>(new Checkbox(text), toolkit::UiDeleter());
}

Checkbox::Checkbox(const std::string& text) : CheckBox(text) { getStyleClass().add("vesk-checkbox"); }

}  // namespace vesk::ui::desktop::kit
