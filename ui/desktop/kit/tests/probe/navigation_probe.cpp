/*
 * Describes navigation controls as text, fires menu items, and puts the toolkit's animations on a
 * clock moved by hand. The clock methods share heldTime: holdClock sets it and installs a clock
 * that reads it, advanceClock moves it and requests a pulse, and releaseClock uninstalls that
 * clock. Advancing therefore has an effect on animations only between holding and releasing. The
 * public methods check the thread before they touch a node or the clock.
 */
#include "ui/desktop/kit/tests/probe/navigation_probe.hpp"

#include <chrono>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/menu.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/pulse.hpp"
#include "ui/toolkit/timeline.hpp"

namespace vesk::ui::desktop::kit::testing {
namespace {

// The held clock's time; read and moved on the UI thread only.
std::chrono::nanoseconds heldTime{0};

// Text first, then the marks in the order of the style classes, then "!". A disabled label "Pay"
// with the class vesk-step-current gives "Pay{vesk-step-current}!"; other style classes are left
// out.
std::string one(const ui::toolkit::Node& node) {
  std::string text;
  if (const auto* labeled = dynamic_cast<const ui::toolkit::Labeled*>(&node)) {
    text = labeled->getText();
  } else {
    text = std::string(node.typeSelector());
  }
  for (const auto& name : node.styleClasses()) {
    if (name.starts_with("vesk-step-") || name == "vesk-anchor-active") text += "{" + name + "}";
  }
  if (node.isDisable()) text += "!";
  return text;
}

}  // namespace

const core::execution::HostClassPtr& NavigationProbe::javaClass() {
  static const auto made = core::execution::HostClass::declare("dev.vesklanguage.ui.component.testing.NavigationProbe",
                                                               core::execution::HostClass::Kind::Class);
  return made;
}

bool NavigationProbe::disabled(const std::shared_ptr<ui::toolkit::Node>& node) {
  Util::requireFxThread();
  return Util::requireNode(node)->isDisable();
}

namespace {

// Does no thread check, so callers make it first. The bar is owned by the caller's node pointer.
ui::toolkit::MenuBar& barOf(const std::shared_ptr<ui::toolkit::Node>& node) {
  auto* bar = dynamic_cast<ui::toolkit::MenuBar*>(Util::requireNode(node).get());
  if (bar == nullptr) throw core::InvalidArgumentFailure("not a menu bar");
  return *bar;
}

}  // namespace

std::string NavigationProbe::menus(const std::shared_ptr<ui::toolkit::Node>& node) {
  Util::requireFxThread();
  std::string text;
  for (const auto& menu : barOf(node).getMenus()) {
    if (!text.empty()) text += " ";
    text += menu->getText() + "[";
    // A flag is needed because text already holds the menu's name and "[" and so cannot show
    // whether an item came before.
    bool first = true;
    for (const auto& item : menu->getItems()) {
      text += (first ? "" : ", ") + item->getText();
      first = false;
    }
    text += "]";
  }
  return text;
}

void NavigationProbe::choose(const std::shared_ptr<ui::toolkit::Node>& node, std::int32_t menu, std::int32_t item) {
  Util::requireFxThread();
  const auto& menus = barOf(node).getMenus();
  // A negative index becomes a huge size_t, so at() treats it like one past the end.
  menus.at(static_cast<std::size_t>(menu))->getItems().at(static_cast<std::size_t>(item))->fire();
}

void NavigationProbe::holdClock() {
  Util::requireFxThread();
  heldTime = std::chrono::steady_clock::now().time_since_epoch();
  // The lambda captures nothing and reads heldTime at each call, so later advances are seen
  // without installing it again.
  ui::toolkit::setAnimationClock([] { return heldTime; });
}

void NavigationProbe::advanceClock(double milliseconds) {
  Util::requireFxThread();
  // The fraction below a nanosecond is cut off: 16.5 ms adds 16,500,000 ns.
  heldTime +=
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double, std::milli>(milliseconds));
  ui::toolkit::Pulse::current().request();
}

void NavigationProbe::releaseClock() {
  Util::requireFxThread();
  ui::toolkit::setAnimationClock({});
}

std::int32_t NavigationProbe::pulses() {
  Util::requireFxThread();
  return static_cast<std::int32_t>(ui::toolkit::Pulse::current().pulses());
}

std::string NavigationProbe::shown(const std::shared_ptr<ui::toolkit::Node>& node) {
  Util::requireFxThread();
  const auto& shownNode = Util::requireNode(node);
  // A labeled node answers for itself and its children are not visited; for other nodes just the
  // direct children are listed, without going deeper.
  if (dynamic_cast<const ui::toolkit::Labeled*>(shownNode.get()) != nullptr) return one(*shownNode);
  std::string text;
  for (const auto& child : shownNode->childNodes()) {
    if (!text.empty()) text += " | ";
    text += one(*child);
  }
  return text;
}

}  // namespace vesk::ui::desktop::kit::testing
