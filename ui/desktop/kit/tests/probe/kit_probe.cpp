/*
 * Reads kit controls as text and drives an auto-complete, so that checks can compare strings. Each
 * probe method on a node first runs Util::requireFxThread, directly or through autoCompleteOf, and
 * those that need a particular control then narrow the node with a dynamic cast and throw
 * InvalidArgumentFailure on a mismatch. No state is kept between calls.
 */
#include "ui/desktop/kit/tests/probe/kit_probe.hpp"

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/auto_complete.hpp"
#include "ui/desktop/kit/component/configuration_connection.hpp"
#include "ui/desktop/kit/component/kit_environment.hpp"
#include "ui/desktop/kit/component/status_controls.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/labeled.hpp"

#include <QComboBox>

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
  // The node goes to resolve without requireNode, so what happens on a null node is decided there.
  return ConfigurationConnection::resolve(node)->toString();
}

std::string KitProbe::style(const std::shared_ptr<ui::toolkit::Node>& node) {
  Util::requireFxThread();
  return Util::requireNode(node)->getStyle();
}

std::string KitProbe::labelOf(const std::shared_ptr<ui::toolkit::Node>& node) {
  Util::requireFxThread();
  auto labeled = std::dynamic_pointer_cast<ui::toolkit::Labeled>(Util::requireNode(node));
  if (!labeled) throw core::InvalidArgumentFailure("not a labeled node");
  return labeled->getText() + (labeled->isDisable() ? " (disabled)" : "");
}

namespace {

// Does the thread check for its callers. The reference stays valid only while the caller's own
// pointer keeps the node alive, since the local one ends here.
AutoComplete& autoCompleteOf(const std::shared_ptr<ui::toolkit::Node>& node) {
  Util::requireFxThread();
  auto box = std::dynamic_pointer_cast<AutoComplete>(Util::requireNode(node));
  if (!box) throw core::InvalidArgumentFailure("not an auto-complete");
  return *box;
}

}  // namespace

std::string KitProbe::shownItems(const std::shared_ptr<ui::toolkit::Node>& node) {
  std::string text;
  for (const std::string& item : autoCompleteOf(node).getItems()) text += (text.empty() ? "" : ",") + item;
  return text;
}

bool KitProbe::choose(const std::shared_ptr<ui::toolkit::Node>& node, std::int32_t index) {
  AutoComplete& box = autoCompleteOf(node);
  // Must be read before hide(), which would otherwise decide the answer.
  const bool showing = box.isShowing();
  box.hide();
  // Qt emits its index-changed signals only when the index differs from the current one, so
  // choosing the current item again signals nothing; -1 clears the choice. The cast relies on the
  // widget being a QComboBox.
  static_cast<QComboBox*>(box.widget())->setCurrentIndex(index);
  return showing;
}

std::shared_ptr<ui::toolkit::Node> KitProbe::progress(double fraction) {
  Util::requireFxThread();
  return Progress::create(fraction);
}

}  // namespace vesk::ui::desktop::kit::testing
