#pragma once
// The desktop module's calls of the layout pane: its mode and settings cross
// as the constants of the layout enumerations, which become the engine's
// values here; every other value is the engine's as it stands.

#include <cstdint>
#include <memory>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/desktop/toolkit/layout_pane_node.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::desktop::bindings {

// The toolkit's facades, not the layout pane's host side (desktop::toolkit).
namespace toolkit = ui::toolkit;

struct LayoutPaneCalls {
  using Pane = desktop::toolkit::LayoutPaneNode;
  using HostValue = core::execution::HostValue;

  // A null mode fails with the pane's null-reference failure.
  static std::shared_ptr<Pane> create(const HostValue& mode);
  static void breakpoint(Pane& self, double minimumWidth, std::int32_t columns);
  static void clearBreakpoints(Pane& self);
  // A null alignment, dimension mode or dock area fails with NullPointerFailure.
  static void configureFlex(Pane& self, bool vertical, double gap, const HostValue& main, const HostValue& cross,
                            bool wrap);
  static void configureGrid(Pane& self, std::int32_t columns, double gap);
  static void configureHeight(Pane& self, const HostValue& mode, double size, double min, double max);
  static void configureMasonry(Pane& self, double minimumColumnWidth, double gap);
  static void configureStack(Pane& self, const HostValue& horizontal, const HostValue& vertical);
  static void configureWidth(Pane& self, const HostValue& mode, double size, double min, double max);
  // A null node records nothing.
  static void dockItem(Pane& self, const std::shared_ptr<ui::toolkit::Node>& node, const HostValue& area);
  static void flexItem(Pane& self, const std::shared_ptr<ui::toolkit::Node>& node, double grow, double shrink);
  static void gridItem(Pane& self, const std::shared_ptr<ui::toolkit::Node>& node, std::int32_t span);
};

}  // namespace vesk::ui::desktop::bindings
