/*
 * Makes a configuration object through its generated shell and flattens it into one string that a
 * check can compare. Density constants arrive as bare host objects, so their text comes from
 * looking up known names in the shell and seeing which one yields the same object.
 */
#include "ui/desktop/kit/tests/app_shells/app_shells.hpp"

#include <string_view>

#include "runtime/bridge/shell_support.hpp"
#include "runtime/core/base/text_form.hpp"
#include "vesk_ui_kit_checks_shells.hpp"

namespace vesk::ui::desktop::kit::testing {
namespace {

using Density = shells::ui_desktop_kit::ComponentDensity;

// The name of a density shell constant.
std::string densityName(const core::execution::HostObjectPtr& constant) {
  for (std::string_view name : {"Compact", "Spacious", "Standard"}) {
    // Matching is by pointer, so it relies on the shell returning one object per constant; a
    // constant under none of these names becomes "unknown".
    if (Density::constant(name) == constant) return std::string(name);
  }
  return "unknown";
}

}  // namespace

const core::execution::HostClassPtr& AppShells::javaClass() {
  static const auto made = core::execution::HostClass::declare("dev.vesklanguage.ui.component.testing.AppShells",
                                                               core::execution::HostClass::Kind::Class);
  return made;
}

std::string AppShells::kitConfiguration() {
  const auto made = shells::ui_desktop_kit::KitConfiguration::create();
  std::string text = core::javaDoubleText(made->radius) + " " + densityName(made->density) + ";";
  for (const auto& constant : Density::values()) text += " " + densityName(constant);
  return text;
}

}  // namespace vesk::ui::desktop::kit::testing
