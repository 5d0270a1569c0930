#include "ui/desktop/kit/component/typography.hpp"

#include <limits>

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Typography::javaClass() { return KitHostClasses::get().typography; }

std::shared_ptr<Typography> Typography::create(const std::string& text) {
  return std::shared_ptr<Typography>(new Typography(text), toolkit::UiDeleter());
}

Typography::Typography(const std::string& text) : Label(text) {
  setWrapText(true);
  setMaxWidth(std::numeric_limits<double>::max());
  getStyleClass().add("vesk-typography");
}

}  // namespace vesk::ui::desktop::kit
