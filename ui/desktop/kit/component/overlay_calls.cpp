#include "ui/desktop/kit/component/overlay_calls.hpp"

#include <utility>
#include <vector>

#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/app_calls.hpp"
#include "ui/desktop/kit/component/side_constant.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using core::execution::HostList;
using core::execution::HostValue;

const HostList& listOf(const std::shared_ptr<HostList>& list) {
  if (!list) throw core::NullPointerFailure();
  return *list;
}

template <class T>
std::vector<std::shared_ptr<T>> objectsOf(const std::shared_ptr<HostList>& list,
                                          const core::execution::HostClass& type) {
  const HostList& items = listOf(list);
  std::vector<std::shared_ptr<T>> objects;
  for (std::int32_t i = 0; i < items.size(); ++i) {
    auto object = binding::objectArgument<T>(items.get(i), type);
    if (!object) throw core::NullPointerFailure();
    objects.push_back(std::move(object));
  }
  return objects;
}

toolkit::Side sideOf(const HostValue& constant) {
  if (constant.isNull()) throw core::NullPointerFailure();
  return SideEnum::valueOf(constant);
}

}  // namespace

std::shared_ptr<Popover> PopoverCalls::create(std::shared_ptr<toolkit::Node> anchor,
                                              std::shared_ptr<toolkit::Node> content) {
  return Popover::create(std::move(anchor), std::move(content), ContentOwnership::Owned);
}

std::shared_ptr<Popover> PopoverCalls::create(std::shared_ptr<toolkit::Node> anchor,
                                              std::shared_ptr<toolkit::Node> content,
                                              const core::execution::HostValue& ownership) {
  return Popover::create(std::move(anchor), std::move(content), ContentOwnershipEnum::valueOf(ownership));
}

}  // namespace vesk::ui::desktop::kit

namespace vesk::ui::desktop::kit {

std::shared_ptr<Popconfirm> PopconfirmCalls::create(std::shared_ptr<toolkit::Node> anchor, const std::string* question,
                                                    std::shared_ptr<binding::HostRunnable> onConfirm) {
  return Popconfirm::create(std::move(anchor), question, actionOf(std::move(onConfirm)));
}

std::shared_ptr<Drawer> DrawerCalls::create(std::shared_ptr<toolkit::Node> anchor,
                                            std::shared_ptr<toolkit::Node> content, const HostValue& side) {
  return Drawer::create(std::move(anchor), std::move(content), sideOf(side), ContentOwnership::Owned);
}

std::shared_ptr<Drawer> DrawerCalls::create(std::shared_ptr<toolkit::Node> anchor,
                                            std::shared_ptr<toolkit::Node> content, const HostValue& side,
                                            const HostValue& ownership) {
  return Drawer::create(std::move(anchor), std::move(content), sideOf(side), ContentOwnershipEnum::valueOf(ownership));
}

std::shared_ptr<Tour> TourCalls::create(std::shared_ptr<HostList> steps) {
  return Tour::create(objectsOf<Tour::Step>(steps, *Tour::Step::javaClass()));
}

}  // namespace vesk::ui::desktop::kit
