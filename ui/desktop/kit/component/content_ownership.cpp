/*
 * Converts between the C++ ownership values and the host enumeration's constants purely by
 * position: Owned is 0 and External is 1 on both sides, so reordering just one of the two would
 * silently swap their meaning.
 */
#include "ui/desktop/kit/component/content_ownership.hpp"

#include <cstddef>

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/host_classes.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& ContentOwnershipEnum::javaClass() {
  return KitHostClasses::get().contentOwnership;
}

core::execution::HostValue ContentOwnershipEnum::constant(ContentOwnership value) {
  return ui::toolkit::enumConstantAt(*javaClass(), static_cast<std::size_t>(value));
}

ContentOwnership ContentOwnershipEnum::valueOf(const core::execution::HostValue& constant) {
  return static_cast<ContentOwnership>(ui::toolkit::enumOrdinal(constant, *javaClass()));
}

}  // namespace vesk::ui::desktop::kit
