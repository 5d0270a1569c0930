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

std::vector<std::string> textsOf(const std::shared_ptr<HostList>& list) {
  const HostList& items = listOf(list);
  std::vector<std::string> texts;
  for (std::int32_t i = 0; i < items.size(); ++i) {
    const HostValue item = items.get(i);
    const auto* text = item.getIf<std::string>();
    if (text == nullptr) throw core::NullPointerFailure();
    texts.push_back(*text);
  }
  return texts;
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

std::shared_ptr<Modal> ModalCalls::create(std::shared_ptr<toolkit::Node> anchor, const std::string* title,
                                          std::shared_ptr<toolkit::Node> content) {
  return Modal::create(std::move(anchor), title, std::move(content), ContentOwnership::Owned);
}

std::shared_ptr<Modal> ModalCalls::create(std::shared_ptr<toolkit::Node> anchor, const std::string* title,
                                          std::shared_ptr<toolkit::Node> content, const HostValue& ownership) {
  return Modal::create(std::move(anchor), title, std::move(content), ContentOwnershipEnum::valueOf(ownership));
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

void OverlayAdapterCalls::setConfirmed(OverlayAdapter& self, std::shared_ptr<binding::HostRunnable> action) {
  self.setConfirmed(actionOf(std::move(action)));
}

void OverlayAdapterCalls::setOpen(OverlayAdapter& self, bool open, std::shared_ptr<binding::HostRunnable> onClosed) {
  self.setOpen(open, actionOf(std::move(onClosed)));
}

void OverlayAdapterCalls::setTourSteps(OverlayAdapter& self, std::shared_ptr<HostList> titles,
                                       std::shared_ptr<HostList> descriptions, std::shared_ptr<HostList> targets) {
  self.setTourSteps(textsOf(titles), textsOf(descriptions),
                    objectsOf<toolkit::Node>(targets, *toolkit::Node::javaClass()));
}

}  // namespace vesk::ui::desktop::kit
