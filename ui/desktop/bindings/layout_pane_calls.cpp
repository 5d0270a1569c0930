/*
 * Forwards host calls to the layout pane. Arguments that arrive as host enum constants go through
 * valueOf first, while numbers, flags and nodes pass straight on. Conversion comes before the pane
 * is called, so a constant that fails to convert leaves the pane's settings as they were.
 */
#include "ui/desktop/bindings/layout_pane_calls.hpp"

#include <optional>

#include "ui/desktop/layout_enums.hpp"
#include "ui/desktop/toolkit/layout_host_classes.hpp"

namespace vesk::ui::desktop::bindings {
namespace {

template <class E>
E valueOf(const core::execution::HostValue& constant) {
  return desktop::toolkit::LayoutEnum<E>::valueOf(constant);
}

}  // namespace

std::shared_ptr<LayoutPaneCalls::Pane> LayoutPaneCalls::create(const HostValue& mode) {
  // Null is tested before valueOf, which would otherwise fail first; the empty optional lets the
  // pane report the missing mode itself.
  return Pane::create(mode.isNull() ? std::nullopt : std::optional<LayoutMode>(valueOf<LayoutMode>(mode)));
}

void LayoutPaneCalls::breakpoint(Pane& self, double minimumWidth, std::int32_t columns) {
  self.breakpoint(minimumWidth, columns);
}

void LayoutPaneCalls::clearBreakpoints(Pane& self) { self.clearBreakpoints(); }

void LayoutPaneCalls::configureFlex(Pane& self, bool vertical, double gap, const HostValue& main,
                                    const HostValue& cross, bool wrap) {
  // Converted in a statement of its own because C++ does not fix the order in which arguments are
  // evaluated: when both alignments are null, the failure is reliably the one for main.
  const MainAlignment mainAlignment = valueOf<MainAlignment>(main);
  self.configureFlex(vertical, gap, mainAlignment, valueOf<CrossAlignment>(cross), wrap);
}

void LayoutPaneCalls::configureGrid(Pane& self, std::int32_t columns, double gap) { self.configureGrid(columns, gap); }

void LayoutPaneCalls::configureHeight(Pane& self, const HostValue& mode, double size, double min, double max) {
  self.configureHeight(valueOf<DimensionMode>(mode), size, min, max);
}

void LayoutPaneCalls::configureMasonry(Pane& self, double minimumColumnWidth, double gap) {
  self.configureMasonry(minimumColumnWidth, gap);
}

void LayoutPaneCalls::configureStack(Pane& self, const HostValue& horizontal, const HostValue& vertical) {
  // Horizontal is converted first for the same reason as main in configureFlex.
  const CrossAlignment across = valueOf<CrossAlignment>(horizontal);
  self.configureStack(across, valueOf<CrossAlignment>(vertical));
}

void LayoutPaneCalls::configureWidth(Pane& self, const HostValue& mode, double size, double min, double max) {
  self.configureWidth(valueOf<DimensionMode>(mode), size, min, max);
}

void LayoutPaneCalls::dockItem(Pane& self, const std::shared_ptr<ui::toolkit::Node>& node, const HostValue& area) {
  // The area is converted even when the node is null, so a null area fails before the pane can
  // ignore the node.
  self.dockItem(node, valueOf<DockArea>(area));
}

void LayoutPaneCalls::flexItem(Pane& self, const std::shared_ptr<ui::toolkit::Node>& node, double grow, double shrink) {
  self.flexItem(node, grow, shrink);
}

void LayoutPaneCalls::gridItem(Pane& self, const std::shared_ptr<ui::toolkit::Node>& node, std::int32_t span) {
  self.gridItem(node, span);
}

}  // namespace vesk::ui::desktop::bindings
