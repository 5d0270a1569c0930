#pragma once
// Facades of the toolkit's enumerations that the desktop module names: their
// host constants are in the order of the toolkit's C++ values, so each
// converts a constant the binding runtime linked to a guest case into the
// value the toolkit's member takes.

#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/host_classes.hpp"
#include "ui/toolkit/scroll_pane.hpp"

namespace vesk::ui::desktop::bindings {

// The toolkit's facades, not the layout pane's host side (desktop::toolkit).
namespace toolkit = ui::toolkit;

using NodeOrientationType = toolkit::ToolkitEnum<toolkit::NodeOrientation, &toolkit::HostClasses::nodeOrientation>;
using OrientationType = toolkit::ToolkitEnum<toolkit::Orientation, &toolkit::HostClasses::orientation>;
using ScrollBarPolicyType =
    toolkit::ToolkitEnum<toolkit::ScrollPane::ScrollBarPolicy, &toolkit::HostClasses::scrollBarPolicy>;

}  // namespace vesk::ui::desktop::bindings
