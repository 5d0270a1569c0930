/*
 * Lays out fake children of stated sizes in a fake region and compares the bounds they receive
 * with exact numbers, mode by mode. A typical test builds a TestPane from a mode and an outer
 * size, configures the pane, adds children, records settings against the returned child pointers
 * and then runs a pass through layout or layoutChildren. Insets and width are written straight
 * into the region between passes, so the pass has to be run again before bounds are read. Insets
 * come out of the outer size: width 200 with 10 on both sides leaves 180 for content.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "runtime/core/base/enums.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/text_form.hpp"
#include "ui/desktop/layout_pane.hpp"
#include "ui/desktop/tests/layout_fakes.hpp"

namespace vesk::ui::desktop {
namespace {

using testing::Bounds;
using testing::FakeChild;
using testing::kLargest;
using testing::Sizes;
using testing::TestPane;

using Row = std::vector<std::shared_ptr<FakeChild>>;

// Copies the array into a vector for core::textOf, so one comparison checks the spelling, number
// and order of an enumeration's constants.
template <class E, std::size_t N>
std::string names(const std::array<E, N>& constants) {
  return core::textOf(std::vector<E>(constants.begin(), constants.end()));
}

TEST(LayoutPaneRecords, TextFormsEqualityAndEnumerations) {
  EXPECT_EQ(LayoutPane::FlexSizing{}.toString(), "FlexSizing[grow=0.0, shrink=1.0]");
  EXPECT_EQ((LayoutPane::FlexSizing{2.5, 0.0}).toString(), "FlexSizing[grow=2.5, shrink=0.0]");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Equality here is not the one of plain doubles: NaN equals NaN, while 0.0 and -0.0 differ,
  // although == on the values would answer the opposite both times.
  EXPECT_EQ((LayoutPane::FlexSizing{nan, 1.0}), (LayoutPane::FlexSizing{nan, 1.0}));
  EXPECT_NE((LayoutPane::FlexSizing{0.0, 1.0}), (LayoutPane::FlexSizing{-0.0, 1.0}));

  auto node = std::make_shared<FakeChild>("Label@1", Sizes{});
  const LayoutPane::GridPlacement placement{node, 1, 2, 3};
  EXPECT_EQ(placement.toString(), "GridPlacement[node=Label@1, row=1, column=2, span=3]");
  EXPECT_EQ(placement, (LayoutPane::GridPlacement{node, 1, 2, 3}));
  // Same name and same sizes but another object: the node is compared by identity, so equal text
  // forms do not make two placements equal.
  EXPECT_NE(placement, (LayoutPane::GridPlacement{std::make_shared<FakeChild>("Label@1", Sizes{}), 1, 2, 3}));

  EXPECT_EQ(names(kLayoutModes), "[FLEX, GRID, BOX, STACK, DOCK, MASONRY]");
  EXPECT_EQ(names(kMainAlignments), "[START, CENTER, END, SPACE_BETWEEN, SPACE_AROUND, SPACE_EVENLY]");
  EXPECT_EQ(names(kCrossAlignments), "[START, CENTER, END, STRETCH]");
  EXPECT_EQ(names(kDockAreas), "[TOP, BOTTOM, LEFT, RIGHT, CENTER]");
  EXPECT_EQ(names(kDimensionModes), "[CONTENT, FIXED, FILL]");
  EXPECT_EQ(core::parseByName(kDockAreas, "RIGHT"), DockArea::RIGHT);
}

TEST(LayoutPane, NullModeFailsAndConfigurationRequestsLayout) {
  testing::FakeRegion region;
  EXPECT_THROW(LayoutPane(std::nullopt, region), core::NullPointerFailure);

  TestPane test(LayoutMode::FLEX);
  // Only the difference is checked, so requests made while the pane was being built do not count.
  // The seven calls that follow must add one request apiece, including clearBreakpoints and
  // flexItem with a null child.
  const int before = test.region.layoutRequests;
  test.pane.configureFlex(false, 1, MainAlignment::START, CrossAlignment::START, false);
  test.pane.configureGrid(2, 1);
  test.pane.configureStack(CrossAlignment::END, CrossAlignment::END);
  test.pane.configureMasonry(100, 1);
  test.pane.breakpoint(10, 2);
  test.pane.clearBreakpoints();
  test.pane.flexItem(nullptr, 1, 1);
  EXPECT_EQ(test.region.layoutRequests - before, 7);
}

// One horizontal flex line: base widths, grow/shrink and limits against the
// widths the pass hands out.
TEST(LayoutPaneFlex, GrowsAndShrinksOneLine) {
  struct Child {
    double base;
    double grow = 0.0;
    double shrink = 1.0;
    double min = 0.0;
    double max = kLargest;
  };
  struct Case {
    const char* name;
    double width;
    double gap;
    std::vector<Child> children;
    std::vector<double> expected;
  };
  // In the first case the bases take 150 and the two gaps 20, leaving 130 for a total weight of 4:
  // 32.5 per unit gives 82.5, 82.5 and 115. In the clamped case an even split would give 100 and
  // 100; the first child stops at 60 and the second takes the other 40, ending at 140. The minimum
  // works the same way in reverse: 50 and 50 becomes 90 and 10.
  const Case cases[] = {
      {"grow by weight", 300, 10, {{50, 1}, {50, 1}, {50, 2}}, {82.5, 82.5, 115}},
      {"shrink by shrink x base", 100, 0, {{100}, {50}}, {100 - 100.0 * 50 / 150, 50 - 50.0 * 50 / 150}},
      {"a clamped child leaves its excess to the next pass", 200, 0, {{50, 1, 1, 0, 60}, {50, 1}}, {60, 140}},
      {"free space within 1e-4 of zero runs no pass", 100.00005, 0, {{50, 1}, {50, 1}}, {50, 50}},
      {"no grow weight leaves the bases", 300, 0, {{50}, {70}}, {50, 70}},
      {"a minimum stops the shrink", 100, 0, {{100, 0, 1, 90}, {100}}, {90, 10}},
  };
  for (const Case& test : cases) {
    TestPane pane(LayoutMode::FLEX, test.width, 40);
    pane.pane.configureFlex(false, test.gap, MainAlignment::START, CrossAlignment::STRETCH, false);
    Row row;
    for (const Child& child : test.children) {
      row.push_back(pane.add(Sizes{.minW = child.min, .prefW = child.base, .maxW = child.max}));
      pane.pane.flexItem(row.back(), child.grow, child.shrink);
    }
    const std::vector<Bounds> bounds = pane.layout(row);
    // Positions are summed from the widths actually handed out, not the expected ones, so a wrong
    // width is reported for its own child and does not make the following x checks fail as well.
    double x = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
      EXPECT_NEAR(bounds[i].w, test.expected[i], 1e-9) << test.name << " #" << i;
      EXPECT_NEAR(bounds[i].x, x, 1e-9) << test.name << " #" << i;
      EXPECT_EQ(bounds[i].h, 40) << test.name;  // stretched over the whole cross extent
      x += bounds[i].w + test.gap;
    }
  }
}

TEST(LayoutPaneFlex, WrapsIntoLines) {
  struct Case {
    std::vector<double> widths;
    std::vector<Bounds> expected;
  };
  // A line may be filled exactly: 50 + 50 fits in 100, and only the further 1 opens a second line,
  // at y 10 because the first line is 10 high and the gap is 0.
  const Case cases[] = {
      {{50, 50, 1}, {{0, 0, 50, 10}, {50, 0, 50, 10}, {0, 10, 1, 10}}},
      {{50, 50}, {{0, 0, 50, 10}, {50, 0, 50, 10}}},
      {{150, 20}, {{0, 0, 150, 10}, {0, 10, 20, 10}}},  // too wide: alone on its line, not shrunk below its minimum
  };
  for (const Case& test : cases) {
    TestPane pane(LayoutMode::FLEX, 100, 100);
    pane.pane.configureFlex(false, 0, MainAlignment::START, CrossAlignment::START, true);
    Row row;
    for (double width : test.widths) {
      row.push_back(pane.add(Sizes{.minW = width, .prefW = width, .prefH = 10}));
      // Zero grow and shrink keep the children at their base widths, so the bounds show line
      // breaking alone.
      pane.pane.flexItem(row.back(), 0, 0);
    }
    EXPECT_EQ(pane.layout(row), test.expected);
  }
}

TEST(LayoutPaneFlex, MainAlignmentSpreadsTheRemainder) {
  struct Case {
    MainAlignment alignment;
    int count;
    std::vector<double> xs;  // children 20 wide in 100, gap 0
  };
  // Two children leave 60 over, three leave 40. SPACE_BETWEEN with three adds 40 / 2 = 20 to each
  // gap, giving 0, 40, 80; with one child there is no gap to widen and it stays at 0. SPACE_AROUND
  // gives each of two children 30, half of it on either side: the first starts at 15, the second
  // at 15 + 20 + 30 = 65.
  const Case cases[] = {
      {MainAlignment::START, 2, {0, 20}},
      {MainAlignment::CENTER, 2, {30, 50}},
      {MainAlignment::END, 2, {60, 80}},
      {MainAlignment::SPACE_BETWEEN, 1, {0}},
      {MainAlignment::SPACE_BETWEEN, 3, {0, 40, 80}},
      {MainAlignment::SPACE_AROUND, 2, {15, 65}},
      {MainAlignment::SPACE_EVENLY, 3, {10, 40, 70}},  // 40 left over: starts at 10, adds 10 to each gap
  };
  for (const Case& test : cases) {
    TestPane pane(LayoutMode::FLEX, 100, 30);
    pane.pane.configureFlex(false, 0, test.alignment, CrossAlignment::START, false);
    Row row;
    for (int i = 0; i < test.count; ++i) row.push_back(pane.add(Sizes{.prefW = 20, .prefH = 10}));
    const std::vector<Bounds> bounds = pane.layout(row);
    for (int i = 0; i < test.count; ++i) EXPECT_DOUBLE_EQ(bounds[i].x, test.xs[i]) << enumName(test.alignment);
  }
}

TEST(LayoutPaneFlex, CrossAlignmentAndVerticalLines) {
  struct Case {
    CrossAlignment alignment;
    Bounds expected;
  };
  // Horizontal, no wrap: the line's cross extent is the whole content height (30).
  for (const Case& test : {Case{CrossAlignment::START, {0, 0, 20, 10}}, Case{CrossAlignment::CENTER, {0, 10, 20, 10}},
                           Case{CrossAlignment::END, {0, 20, 20, 10}}, Case{CrossAlignment::STRETCH, {0, 0, 20, 30}}}) {
    TestPane pane(LayoutMode::FLEX, 100, 30);
    pane.pane.configureFlex(false, 0, MainAlignment::START, test.alignment, false);
    // The maximum of 25 lies between the preferred 10 and the line's 30, so it can only show under
    // STRETCH.
    auto child = pane.add(Sizes{.prefW = 20, .prefH = 10, .maxH = 25});
    pane.pane.layoutChildren();
    Bounds expected = test.expected;
    if (test.alignment == CrossAlignment::STRETCH) expected.h = 25;  // the child's maximum still holds
    EXPECT_EQ(child->bounds, expected) << enumName(test.alignment);
  }

  // Vertical with wrap and insets: columns are as wide as their widest child, gap between them.
  TestPane pane(LayoutMode::FLEX, 110, 60);
  pane.region.left = 5;
  pane.region.top = 7;
  pane.region.bottom = 3;
  pane.pane.configureFlex(true, 4, MainAlignment::START, CrossAlignment::CENTER, true);
  Row column{pane.add(Sizes{.prefW = 30, .prefH = 20}), pane.add(Sizes{.prefW = 10, .prefH = 20}),
             pane.add(Sizes{.prefW = 16, .prefH = 30})};
  // The content height is 60 - 7 - 3 = 50. Two children need 20 + 4 + 20 = 44 and fit; the third
  // would need 78 and opens a column at x 5 + 30 + 4 = 39. Centring works within the column, not
  // the pane: the 10 wide child sits at 5 + (30 - 10) / 2 = 15.
  EXPECT_EQ(pane.layout(column), (std::vector<Bounds>{{5, 7, 30, 20}, {15, 31, 10, 20}, {39, 7, 16, 30}}));
}

TEST(LayoutPaneGrid, PlacesBySpansAndBreakpoints) {
  TestPane pane(LayoutMode::GRID, 320, 500);
  // Two gaps of 10 leave 300 for three columns. A row is as high as its tallest cell, so with the
  // gap the rows start at 0, 20 + 10 = 30 and 30 + 35 + 10 = 75.
  pane.pane.configureGrid(3, 10);
  Row cells{pane.add(Sizes{.prefH = 20}), pane.add(Sizes{.prefH = 35}), pane.add(Sizes{.prefH = 5})};
  pane.pane.gridItem(cells[0], 2);
  pane.pane.gridItem(cells[1], 2);
  pane.pane.gridItem(cells[2], 5);
  // colWidth 100: span 2 is 210 wide; the second span-2 child wraps to row 1; span 5 covers all 3 columns.
  EXPECT_EQ(pane.layout(cells), (std::vector<Bounds>{{0, 0, 210, 20}, {0, 30, 210, 35}, {0, 75, 320, 5}}));

  struct Case {
    double width;
    double expectedCellWidth;
  };
  TestPane responsive(LayoutMode::GRID, 0, 100);
  responsive.pane.configureGrid(4, 0);
  auto child = responsive.add(Sizes{.prefH = 10});
  responsive.pane.breakpoint(900, 2);  // replaced below
  for (auto [minimum, columns] : {std::pair{0.0, 1}, std::pair{600.0, 2}, std::pair{900.0, 3}}) {
    // Recording 900 again must overwrite the earlier 2 columns; had that entry won, the width of
    // 1200 below would give cells of 600 instead of 400.
    responsive.pane.breakpoint(minimum, columns);
  }
  // The largest minimum not above the width decides, and the bound is inclusive: 599.99 still has
  // one column, 600 already has two.
  for (const Case& test : {Case{599.99, 599.99}, Case{600, 300}, Case{1200, 400}}) {
    responsive.region.width_ = test.width;
    responsive.pane.layoutChildren();
    EXPECT_DOUBLE_EQ(child->bounds.w, test.expectedCellWidth) << test.width;
  }
  responsive.pane.clearBreakpoints();
  responsive.pane.breakpoint(2000, 1);  // above the width: `columns` applies
  responsive.region.width_ = 1200;
  responsive.pane.layoutChildren();
  EXPECT_DOUBLE_EQ(child->bounds.w, 300);
}

TEST(LayoutPaneGrid, CellsStretchAcrossAndKeepTheirHeight) {
  TestPane pane(LayoutMode::GRID, 200, 500);
  pane.region.left = 4;
  pane.region.right = 4;
  pane.region.top = 2;
  // The insets of 4 and 4 bring 208 down to 200, so a column is 100 wide.
  pane.region.width_ = 208;
  pane.pane.configureGrid(2, 0);
  Row cells{pane.add(Sizes{.prefW = 10, .prefH = 40}), pane.add(Sizes{.prefW = 10, .maxW = 60, .prefH = 10}),
            pane.add(Sizes{.prefH = 15})};
  // The second cell is stretched only up to its maximum of 60 and stays 10 high in a row of 40.
  // The next row starts at the top inset plus that row, 2 + 40 = 42.
  EXPECT_EQ(pane.layout(cells), (std::vector<Bounds>{{4, 2, 100, 40}, {104, 2, 60, 10}, {4, 42, 100, 15}}));
}

TEST(LayoutPaneMasonry, PacksIntoTheShortestColumn) {
  TestPane pane(LayoutMode::MASONRY, 370, 1000);
  // Two columns and one gap fill the width exactly: 180 + 10 + 180 = 370. After the first two
  // tiles both columns end at 50, so the third goes left and ends at 90; the right one is then
  // shorter and takes the last two, at 60 and at 70 + 10 = 80.
  pane.pane.configureMasonry(180, 10);
  Row tiles{pane.add(Sizes{.prefH = 50}), pane.add(Sizes{.prefH = 50}), pane.add(Sizes{.prefH = 30}),
            pane.add(Sizes{.prefH = 10}), pane.add(Sizes{.prefH = 10})};
  // Two columns of 180; equal heights take the leftmost column.
  EXPECT_EQ(pane.layout(tiles),
            (std::vector<Bounds>{
                {0, 0, 180, 50}, {190, 0, 180, 50}, {0, 60, 180, 30}, {190, 60, 180, 10}, {190, 80, 180, 10}}));

  // Narrower than the minimum column width of 180, yet one column remains. The tiles stack with
  // their gaps: 50, 50, 30 and 10 high plus four gaps of 10 put the last at 180.
  pane.region.width_ = 100;
  pane.pane.layoutChildren();
  EXPECT_EQ(tiles[4]->bounds, (Bounds{0, 180, 100, 10}));  // one column of the whole width
}

TEST(LayoutPaneMasonry, AHugeColumnCountCostsNothing) {
  // floor(1e12 / 1e-9) saturates the column count; only the columns that
  // children can reach are kept.
  TestPane pane(LayoutMode::MASONRY, 1e12, 100);
  pane.pane.configureMasonry(1e-9, 0);
  Row tiles{pane.add(Sizes{.prefH = 10}), pane.add(Sizes{.prefH = 10})};
  const double colWidth = 1e12 / std::numeric_limits<std::int32_t>::max();
  const std::vector<Bounds> bounds = pane.layout(tiles);
  EXPECT_EQ(bounds[0], (Bounds{0, 0, colWidth, 10}));
  EXPECT_EQ(bounds[1], (Bounds{colWidth, 0, colWidth, 10}));
  // Both tiles start a column of their own, so the height is that of one tile, not the sum.
  EXPECT_EQ(pane.pane.computePrefHeight(1e12), 10);

  // 0 / 0 is no column count at all: one column.
  pane.pane.configureMasonry(0, 0);
  // A height of 20 shows the single column: the two tiles are stacked, where two columns would
  // give 10.
  EXPECT_EQ(pane.pane.computePrefHeight(0), 20);
}

TEST(LayoutPaneDock, EdgesThenCentre) {
  TestPane pane(LayoutMode::DOCK, 400, 300);
  Row docked{pane.add(Sizes{.prefH = 40}), pane.add(Sizes{.prefW = 100}), pane.add(Sizes{}),
             pane.add(Sizes{.prefW = 50}), pane.add(Sizes{.prefH = 20})};
  // The third child gets no dockItem call and so ends up in the centre. Top and bottom take the
  // full width, leaving 300 - 40 - 20 = 240 in height for the sides, and the centre keeps 400 -
  // 100 - 50 = 250 in width.
  pane.pane.dockItem(docked[0], DockArea::TOP);
  pane.pane.dockItem(docked[1], DockArea::LEFT);
  pane.pane.dockItem(docked[3], DockArea::RIGHT);
  pane.pane.dockItem(docked[4], DockArea::BOTTOM);
  // The bottom child is served before the left and right ones, whatever the child order.
  EXPECT_EQ(pane.layout(docked),
            (std::vector<Bounds>{
                {0, 0, 400, 40}, {0, 40, 100, 240}, {100, 40, 250, 240}, {350, 40, 50, 240}, {0, 280, 400, 20}}));

  // Without a bottom child the left and centre children reach down to the pane's edge: 300 - 40 =
  // 260.
  TestPane example(LayoutMode::DOCK, 400, 300);
  Row three{example.add(Sizes{.prefH = 40}), example.add(Sizes{.prefW = 100}), example.add(Sizes{})};
  example.pane.dockItem(three[0], DockArea::TOP);
  example.pane.dockItem(three[1], DockArea::LEFT);
  EXPECT_EQ(example.layout(three), (std::vector<Bounds>{{0, 0, 400, 40}, {0, 40, 100, 260}, {100, 40, 300, 260}}));
}

TEST(LayoutPaneBoxAndStack, FillTheContentBox) {
  TestPane box(LayoutMode::BOX, 200, 100);
  box.region.left = 10;
  box.region.right = 10;
  box.region.top = 5;
  auto content = box.add(Sizes{.prefW = 20, .prefH = 20});
  box.pane.layoutChildren();
  // The preferred 20 by 20 plays no part: the child gets the whole content box, 200 - 20 wide and
  // 100 - 5 high.
  EXPECT_EQ(content->bounds, (Bounds{10, 5, 180, 95}));

  struct Case {
    CrossAlignment horizontal;
    CrossAlignment vertical;
    Bounds expected;
  };
  // The two axes are aligned independently. Centring gives (200 - 50) / 2 = 75 and (100 - 20) / 2
  // = 40; STRETCH replaces the preferred size on its own axis only.
  for (const Case& test : {Case{CrossAlignment::CENTER, CrossAlignment::CENTER, {75, 40, 50, 20}},
                           Case{CrossAlignment::END, CrossAlignment::START, {150, 0, 50, 20}},
                           Case{CrossAlignment::STRETCH, CrossAlignment::END, {0, 80, 200, 20}},
                           Case{CrossAlignment::STRETCH, CrossAlignment::STRETCH, {0, 0, 200, 100}}}) {
    TestPane stack(LayoutMode::STACK, 200, 100);
    stack.pane.configureStack(test.horizontal, test.vertical);
    auto child = stack.add(Sizes{.prefW = 50, .prefH = 20});
    stack.pane.layoutChildren();
    EXPECT_EQ(child->bounds, test.expected) << enumName(test.horizontal) << " " << enumName(test.vertical);
  }

  // A child whose minimum exceeds its cell overflows it symmetrically when centred.
  TestPane small(LayoutMode::STACK, 40, 40);
  small.pane.configureStack(CrossAlignment::CENTER, CrossAlignment::CENTER);
  auto big = small.add(Sizes{.minW = 60, .prefW = 60, .minH = 50, .prefH = 50});
  small.pane.layoutChildren();
  // The free space is negative and is halved all the same: (40 - 60) / 2 = -10 and (40 - 50) / 2 =
  // -5.
  EXPECT_EQ(big->bounds, (Bounds{-10, -5, 60, 50}));
}

TEST(LayoutPaneBox, SizeSettingsGoToTheRegion) {
  TestPane box(LayoutMode::BOX);
  // FIXED writes its value to both the minimum and the preferred size and leaves the maximum at
  // -1, whatever limits are passed: the height call below gives 5 and 90, yet 80 is the minimum
  // and 90 does not appear.
  box.pane.configureWidth(DimensionMode::FIXED, 200, 0, kLargest);
  EXPECT_EQ(box.region.minW, 200);
  EXPECT_EQ(box.region.prefW, 200);
  EXPECT_EQ(box.region.maxW, -1);
  box.pane.configureWidth(DimensionMode::CONTENT, 0, 30, kLargest);
  EXPECT_EQ(box.region.minW, 30);
  // The same pane was FIXED before, so switching to CONTENT has to reset the preferred width of
  // 200 to -1.
  EXPECT_EQ(box.region.prefW, -1);
  box.pane.configureHeight(DimensionMode::FIXED, 80, 5, 90);
  EXPECT_EQ(box.region.minH, 80);
  EXPECT_EQ(box.region.prefH, 80);
  EXPECT_EQ(box.region.maxH, -1);
}

TEST(LayoutPane, UnmanagedAndEmptyPanes) {
  // No mode may place an unmanaged child, and in GRID and MASONRY it adds nothing to the computed
  // heights either, so the pane counts as empty.
  for (LayoutMode mode : kLayoutModes) {
    TestPane pane(mode, 100, 100);
    auto hidden = pane.add(Sizes{.prefW = 10, .prefH = 10, .managed = false});
    pane.pane.layoutChildren();
    EXPECT_EQ(hidden->placements, 0) << enumName(mode);
    if (mode == LayoutMode::GRID || mode == LayoutMode::MASONRY) {
      EXPECT_EQ(pane.pane.computePrefHeight(100), 0) << enumName(mode);
      EXPECT_EQ(pane.pane.computeMinHeight(-1), 0) << enumName(mode);
    }
  }
}

TEST(LayoutPane, ChildSettingsFollowChildIdentity) {
  TestPane pane(LayoutMode::FLEX, 100, 10);
  auto a = pane.add(Sizes{.prefW = 10});
  auto b = pane.add(Sizes{.prefW = 10});
  pane.pane.flexItem(a, 1, 1);
  pane.pane.layoutChildren();
  // Only a grows: the preferred widths use 20 of 100, and the remaining 80 goes to a.
  EXPECT_EQ(a->bounds.w, 90);

  // Removed and added again: the defaults, until the setting is recorded again.
  pane.region.setChildren({b});
  pane.region.setChildren({a, b});
  pane.pane.layoutChildren();
  EXPECT_EQ(a->bounds.w, 10);

  // A setting recorded for a child that died before it was added never
  // reaches another child that the allocator put at the same address.
  alignas(FakeChild) unsigned char storage[sizeof(FakeChild)];
  // The buffer is not heap memory, so the deleter runs the destructor and frees nothing.
  const auto destroy = [](LayoutChild* child) { child->~LayoutChild(); };
  std::shared_ptr<LayoutChild> dead(new (storage) FakeChild("dead", Sizes{.prefW = 10}), destroy);
  pane.pane.flexItem(dead, 1, 1);
  // This must drop the last reference, so that the first child is destroyed before the second is
  // built in the same bytes.
  dead.reset();
  auto* reborn = new (storage) FakeChild("reborn", Sizes{.prefW = 10});
  std::shared_ptr<LayoutChild> alive(reborn, destroy);
  pane.region.setChildren({alive});
  pane.pane.layoutChildren();
  // Had the old grow weight of 1 been found through the address, the child would fill the line at
  // 100.
  EXPECT_EQ(reborn->bounds.w, 10);
  // The region outlives the buffer, which was declared after it, so it has to let go of the child
  // while the storage still exists.
  pane.region.setChildren({});
}

}  // namespace
}  // namespace vesk::ui::desktop
