/*
 * Turns the two host-call ways of making a popover into `Popover::create` calls, which differ only
 * in where the content's ownership comes from.
 */
#include "ui/desktop/kit/component/overlay_calls.hpp"

#include <utility>

namespace vesk::ui::desktop::kit {

std::shared_ptr<Popover> PopoverCalls::create(std::shared_ptr<toolkit::Node> anchor,
                                              std::shared_ptr<toolkit::Node> content) {
  // A caller that names no ownership gets `Owned`; the longer form is the way to choose another.
  return Popover::create(std::move(anchor), std::move(content), ContentOwnership::Owned);
}

std::shared_ptr<Popover> PopoverCalls::create(std::shared_ptr<toolkit::Node> anchor,
                                              std::shared_ptr<toolkit::Node> content,
                                              const core::execution::HostValue& ownership) {
  return Popover::create(std::move(anchor), std::move(content), ContentOwnershipEnum::valueOf(ownership));
}

}  // namespace vesk::ui::desktop::kit
