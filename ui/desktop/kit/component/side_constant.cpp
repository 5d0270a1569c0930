/*
 * Converts between the toolkit's Side values and the constants of the host enum class by position.
 */
#include "ui/desktop/kit/component/side_constant.hpp"

#include <cstddef>

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/host_classes.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& SideEnum::javaClass() { return KitHostClasses::get().side; }

core::execution::HostValue SideEnum::constant(ui::toolkit::Side value) {
  // The value serves as an index, so both enums must list their sides in the same order.
  return ui::toolkit::enumConstantAt(*javaClass(), static_cast<std::size_t>(value));
}

ui::toolkit::Side SideEnum::valueOf(const core::execution::HostValue& constant) {
  return static_cast<ui::toolkit::Side>(ui::toolkit::enumOrdinal(constant, *javaClass()));
}

}  // namespace vesk::ui::desktop::kit
