#include "ui/desktop/kit/component/navigation_layout_adapter.hpp"

#include <utility>
#include <vector>

#include "runtime/binding/stub_support.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {
namespace {

// The nodes of a host list, in order; a null element or another kind of
// object fails as a stub's cast does.
std::vector<std::shared_ptr<toolkit::Node>> nodesOf(const core::execution::HostList& list) {
  std::vector<std::shared_ptr<toolkit::Node>> nodes;
  nodes.reserve(static_cast<std::size_t>(list.size()));
  for (std::int32_t i = 0; i < list.size(); ++i) {
    auto node = binding::objectArgument<toolkit::Node>(list.get(i), *toolkit::Node::javaClass());
    if (!node) throw core::NullPointerFailure();
    nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace

const core::execution::HostClassPtr& NavigationLayoutAdapter::javaClass() {
  return KitHostClasses::get().navigationLayoutAdapter;
}

void NavigationLayoutAdapter::buttonAction(const std::shared_ptr<toolkit::ButtonBase>& button,
                                           std::shared_ptr<binding::HostRunnable> action) {
  Util::requireFxThread();
  if (!button) throw core::NullPointerFailure();
  if (!action) {
    button->setOnAction(nullptr);
    return;
  }
  button->setOnAction([action = std::move(action)](toolkit::ActionEvent&) { action->run(); });
}

std::shared_ptr<Splitter> NavigationLayoutAdapter::splitter() { return Splitter::create(); }

void NavigationLayoutAdapter::splitter(const std::shared_ptr<Splitter>& splitter,
                                       const std::shared_ptr<core::execution::HostList>& nodes, double position) {
  Util::requireFxThread();
  if (!splitter || !nodes) throw core::NullPointerFailure();
  std::vector<std::shared_ptr<toolkit::Node>> items = nodesOf(*nodes);
  auto& current = splitter->getItems();
  if (current.items() != items) {
    current.clear();
    current.addAll(items);
  }
  if (items.size() >= 2) splitter->setDividerPosition(0, position);
}

}  // namespace vesk::ui::desktop::kit
