/*
 * Turns each layout enumerator into its constant name through one switch per enumeration, picked
 * by overload. The views point at string literals, so they stay valid for the whole run and need
 * no owner.
 */
#include "ui/desktop/layout_enums.hpp"

namespace vesk::ui::desktop {

// The switch has no default, so a compiler can warn when an enumerator is added without a name
// here; the other overloads are built the same way.
std::string_view enumName(LayoutMode value) noexcept {
  switch (value) {
    case LayoutMode::FLEX: return "FLEX";
    case LayoutMode::GRID: return "GRID";
    case LayoutMode::BOX: return "BOX";
    case LayoutMode::STACK: return "STACK";
    case LayoutMode::DOCK: return "DOCK";
    case LayoutMode::MASONRY: return "MASONRY";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer. Since the
  // function is noexcept, it answers with "?" and does not throw.
  return "?";
}

std::string_view enumName(MainAlignment value) noexcept {
  switch (value) {
    case MainAlignment::START: return "START";
    case MainAlignment::CENTER: return "CENTER";
    case MainAlignment::END: return "END";
    case MainAlignment::SPACE_BETWEEN: return "SPACE_BETWEEN";
    case MainAlignment::SPACE_AROUND: return "SPACE_AROUND";
    case MainAlignment::SPACE_EVENLY: return "SPACE_EVENLY";
  }
  return "?";
}

std::string_view enumName(CrossAlignment value) noexcept {
  switch (value) {
    case CrossAlignment::START: return "START";
    case CrossAlignment::CENTER: return "CENTER";
    case CrossAlignment::END: return "END";
    case CrossAlignment::STRETCH: return "STRETCH";
  }
  return "?";
}

std::string_view enumName(DockArea value) noexcept {
  switch (value) {
    case DockArea::TOP: return "TOP";
    case DockArea::BOTTOM: return "BOTTOM";
    case DockArea::LEFT: return "LEFT";
    case DockArea::RIGHT: return "RIGHT";
    case DockArea::CENTER: return "CENTER";
  }
  return "?";
}

std::string_view enumName(DimensionMode value) noexcept {
  switch (value) {
    case DimensionMode::CONTENT: return "CONTENT";
    case DimensionMode::FIXED: return "FIXED";
    case DimensionMode::FILL: return "FILL";
  }
  return "?";
}

std::string_view enumName(Orientation value) noexcept {
  switch (value) {
    case Orientation::HORIZONTAL: return "HORIZONTAL";
    case Orientation::VERTICAL: return "VERTICAL";
  }
  return "?";
}

}  // namespace vesk::ui::desktop
