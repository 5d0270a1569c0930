/*
 * Lets a check look into and operate the popup that belongs to an overlay adapter. Calls that
 * touch nodes or widgets hand a lambda to the platform's runAndWait and carry results out through
 * captured locals, so they depend on it returning only after the lambda has run. The two click
 * methods follow their event with a second, empty round. Lookups go from adapter to popup to
 * panel, and then down the node tree when a button is wanted.
 */
#include "ui/desktop/kit/tests/overlay_probe/overlay_probe.hpp"

#include <QApplication>
#include <QMouseEvent>

#include "runtime/bridge/shell_support.hpp"
#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/overlay_adapter.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "vesk_ui_kit_checks_shells.hpp"

namespace vesk::ui::desktop::kit::testing {
namespace {

// Each popup kind keeps its content in a different place, so the casts are tried in turn; a
// popconfirm is reached through the popover it wraps. Without a popup every cast fails and the
// result is null, as it is for a tour that has no popover at the moment.
std::shared_ptr<toolkit::Node> panelOf(const OverlayAdapter& adapter) {
  const auto popup = adapter.popupObject();
  if (auto popover = std::dynamic_pointer_cast<Popover>(popup)) return popover->panel();
  if (auto confirm = std::dynamic_pointer_cast<Popconfirm>(popup)) return confirm->popover()->panel();
  if (auto modal = std::dynamic_pointer_cast<Modal>(popup)) return modal->panel();
  if (auto drawer = std::dynamic_pointer_cast<Drawer>(popup)) return drawer->scrim();
  if (auto tooltip = std::dynamic_pointer_cast<KitTooltip>(popup)) return tooltip->panel();
  if (auto tour = std::dynamic_pointer_cast<Tour>(popup)) return tour->popover() ? tour->popover()->panel() : nullptr;
  return nullptr;
}

// Searches depth first, testing a node before its children, so an outer or earlier button wins
// when two share a text. The text must match exactly. The node must not be null, which callers
// check first.
std::shared_ptr<toolkit::Node> buttonIn(const std::shared_ptr<toolkit::Node>& node, const std::string& text) {
  if (auto button = std::dynamic_pointer_cast<toolkit::Button>(node); button && button->getText() == text) return node;
  for (const auto& child : node->childNodes()) {
    if (auto found = buttonIn(child, text)) return found;
  }
  return nullptr;
}

// A null node fails the cast too, so it raises the same failure as a node of another type. The
// reference is good only while the caller keeps the node alive.
const OverlayAdapter& adapterOf(const std::shared_ptr<toolkit::Node>& node) {
  const auto* adapter = dynamic_cast<const OverlayAdapter*>(node.get());
  if (adapter == nullptr) throw core::InvalidArgumentFailure("not an overlay adapter");
  return *adapter;
}

}  // namespace

const core::execution::HostClassPtr& OverlayProbe::javaClass() {
  static const auto made = core::execution::HostClass::declare("dev.vesklanguage.ui.component.testing.OverlayProbe",
                                                               core::execution::HostClass::Kind::Class);
  return made;
}

std::shared_ptr<toolkit::Node> OverlayProbe::button(const std::shared_ptr<toolkit::Node>& adapter,
                                                    const std::string* text) {
  if (text == nullptr) throw core::NullPointerFailure();
  std::shared_ptr<toolkit::Node> found;
  toolkit::Platform::instance().runAndWait([&] {
    if (auto panel = panelOf(adapterOf(adapter))) found = buttonIn(panel, *text);
  });
  return found;
}

void OverlayProbe::click(const std::shared_ptr<toolkit::Node>& node) {
  if (!node) throw core::NullPointerFailure();
  toolkit::Platform::instance().runAndWait([&] {
    QWidget* widget = node->widget();
    if (widget == nullptr || !widget->isVisible()) throw core::IllegalStateFailure("the node is not showing");
    toolkit::testing::click(*widget);
  });
  // What the click queued runs before the caller goes on.
  toolkit::Platform::instance().runAndWait([] {});
}

void OverlayProbe::clickOutside(const std::shared_ptr<toolkit::Node>& adapter) {
  toolkit::Platform::instance().runAndWait([&] {
    const auto popup = adapterOf(adapter).popupObject();
    // Only a popover or a popconfirm sets this pointer; an adapter with another popup kind, or
    // with none, ends in the failure below.
    std::shared_ptr<Popover> popover = std::dynamic_pointer_cast<Popover>(popup);
    if (auto confirm = std::dynamic_pointer_cast<Popconfirm>(popup)) popover = confirm->popover();
    QWidget* window = popover ? popover->window()->widget() : nullptr;
    if (window == nullptr || !window->isVisible()) throw core::IllegalStateFailure("no popover shows");
    // Local coordinates start at the window's top left corner, so a negative point lies outside
    // whatever the window's size. With the window at (300, 200) the global position is (280, 180).
    const QPointF outside(-20.0, -20.0);
    QMouseEvent press(QEvent::MouseButtonPress, outside, window->mapToGlobal(outside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QApplication::sendEvent(window, &press);
  });
  toolkit::Platform::instance().runAndWait([] {});
}

std::shared_ptr<toolkit::Node> OverlayProbe::panel(const std::shared_ptr<toolkit::Node>& adapter) {
  std::shared_ptr<toolkit::Node> found;
  toolkit::Platform::instance().runAndWait([&] { found = panelOf(adapterOf(adapter)); });
  return found;
}

std::string OverlayProbe::drawerSides() {
  using Side = shells::ui_desktop_kit::DrawerSide;
  std::string text;
  for (const auto& constant : Side::values()) {
    for (std::string_view name : {"Bottom", "Left", "Right", "Top"}) {
      // The outer loop sets the order and the inner one only finds the name; a constant matching
      // none of the four adds nothing.
      if (Side::constant(name) == constant) text += (text.empty() ? "" : " ") + std::string(name);
    }
  }
  return text;
}

std::int32_t OverlayProbe::widgets() {
  std::int32_t count = 0;
  toolkit::Platform::instance().runAndWait(
      [&] { count = static_cast<std::int32_t>(QApplication::allWidgets().size()); });
  return count;
}

}  // namespace vesk::ui::desktop::kit::testing
