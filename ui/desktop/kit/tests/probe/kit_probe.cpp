#include "ui/desktop/kit/tests/probe/kit_probe.hpp"

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/configuration_connection.hpp"
#include "ui/desktop/kit/component/kit_environment.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit::testing {

const core::execution::HostClassPtr& KitProbe::javaClass() {
  static const auto made = core::execution::HostClass::declare("dev.vesklanguage.ui.component.testing.KitProbe",
                                                               core::execution::HostClass::Kind::Class);
  return made;
}

std::string KitProbe::preferences(const std::shared_ptr<ui::toolkit::Node>& node) {
  Util::requireFxThread();
  if (!node) throw core::NullPointerFailure();
  std::shared_ptr<const Preferences> found = KitEnvironment::preferencesOf(*node);
  return found ? found->toString() : "none";
}

std::string KitProbe::resolved(const std::shared_ptr<ui::toolkit::Node>& node) {
  Util::requireFxThread();
  return ConfigurationConnection::resolve(node)->toString();
}

std::string KitProbe::style(const std::shared_ptr<ui::toolkit::Node>& node) {
  Util::requireFxThread();
  return Util::requireNode(node)->getStyle();
}

}  // namespace vesk::ui::desktop::kit::testing
