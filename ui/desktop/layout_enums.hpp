#pragma once
// The enumerations of the layout pane, in declaration order. Their text forms
// are the constant names.

#include <array>
#include <string_view>

namespace vesk::ui::desktop {

// The rule by which a pane places its children; fixed for the pane's life.
enum class LayoutMode { FLEX, GRID, BOX, STACK, DOCK, MASONRY };
// Distribution of a flex line's leftover main-axis space.
enum class MainAlignment { START, CENTER, END, SPACE_BETWEEN, SPACE_AROUND, SPACE_EVENLY };
// Placement of a child within its cell along one direction.
enum class CrossAlignment { START, CENTER, END, STRETCH };
// The edge (or the centre) a dock child takes.
enum class DockArea { TOP, BOTTOM, LEFT, RIGHT, CENTER };
// How a box sizes one dimension: to its content, to a fixed size, or to fill its bound.
enum class DimensionMode { CONTENT, FIXED, FILL };
// The toolkit's orientation, as a pane's content bias: HORIZONTAL when its
// height depends on its width, VERTICAL when its width depends on its height.
enum class Orientation { HORIZONTAL, VERTICAL };

inline constexpr std::array<LayoutMode, 6> kLayoutModes = {LayoutMode::FLEX,  LayoutMode::GRID, LayoutMode::BOX,
                                                           LayoutMode::STACK, LayoutMode::DOCK, LayoutMode::MASONRY};
inline constexpr std::array<MainAlignment, 6> kMainAlignments = {
    MainAlignment::START,         MainAlignment::CENTER,       MainAlignment::END,
    MainAlignment::SPACE_BETWEEN, MainAlignment::SPACE_AROUND, MainAlignment::SPACE_EVENLY};
inline constexpr std::array<CrossAlignment, 4> kCrossAlignments = {CrossAlignment::START, CrossAlignment::CENTER,
                                                                   CrossAlignment::END, CrossAlignment::STRETCH};
inline constexpr std::array<DockArea, 5> kDockAreas = {DockArea::TOP, DockArea::BOTTOM, DockArea::LEFT, DockArea::RIGHT,
                                                       DockArea::CENTER};
inline constexpr std::array<DimensionMode, 3> kDimensionModes = {DimensionMode::CONTENT, DimensionMode::FIXED,
                                                                 DimensionMode::FILL};
inline constexpr std::array<Orientation, 2> kOrientations = {Orientation::HORIZONTAL, Orientation::VERTICAL};

std::string_view enumName(LayoutMode value) noexcept;
std::string_view enumName(MainAlignment value) noexcept;
std::string_view enumName(CrossAlignment value) noexcept;
std::string_view enumName(DockArea value) noexcept;
std::string_view enumName(DimensionMode value) noexcept;
std::string_view enumName(Orientation value) noexcept;

}  // namespace vesk::ui::desktop
