/*
 * Checks the minimum, preferred and maximum sizes and the content bias that LayoutPane computes in
 * its layout modes. The tests configure a TestPane, add fake children with known sizes and query
 * the pane directly, with -1 for an unconstrained dimension. No layout pass is run, so the answers
 * come from the size queries alone. Most expected values are written as sums of child sizes, gaps
 * and insets, to show where they come from.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/desktop/layout_pane.hpp"
#include "ui/desktop/tests/layout_fakes.hpp"

namespace vesk::ui::desktop {
namespace {

using testing::kLargest;
using testing::Sizes;
using testing::TestPane;

TEST(LayoutPaneSizes, FlexPreferredSizes) {
  for (bool wrap : {false, true}) {
    TestPane row(LayoutMode::FLEX);
    row.pane.configureFlex(false, 10, MainAlignment::START, CrossAlignment::START, wrap);
    for (int i = 0; i < 3; ++i) row.add(Sizes{.minW = 15, .prefW = 50});
    EXPECT_EQ(row.pane.computePrefWidth(-1), 170) << wrap;  // one unwrapped line
    // A wrapping row can shrink until one child fills a line, so its minimum is the largest child
    // minimum, 15. Without wrapping the minima and gaps add up: 3 * 15 + 2 * 10 = 65.
    EXPECT_EQ(row.pane.computeMinWidth(-1), wrap ? 15 : 65) << wrap;
    row.region.left = 8;
    row.region.right = 8;
    // The side insets of 8 + 8 come on top of the 170.
    EXPECT_EQ(row.pane.computePrefWidth(-1), 186) << wrap;

    TestPane column(LayoutMode::FLEX);
    column.pane.configureFlex(true, 5, MainAlignment::START, CrossAlignment::START, wrap);
    column.add(Sizes{.prefH = 20});
    column.add(Sizes{.prefH = 30});
    EXPECT_EQ(column.pane.computePrefHeight(-1), 55) << wrap;
  }
}

TEST(LayoutPaneSizes, FlexHeightFollowsTheLinesAtTheGivenWidth) {
  // Two children need 60 + 10 + 60 = 130, more than 100, so wrapping gives three lines: 3 * 20 + 2
  // * 10 = 80. Without wrapping there is one line, 20 high.
  for (auto [wrap, expected] : {std::pair{true, 80.0}, std::pair{false, 20.0}}) {
    TestPane row(LayoutMode::FLEX);
    row.pane.configureFlex(false, 10, MainAlignment::START, CrossAlignment::START, wrap);
    for (int i = 0; i < 3; ++i) row.add(Sizes{.prefW = 60, .prefH = 20});
    EXPECT_EQ(row.pane.computePrefHeight(100), expected) << wrap;
  }

  // Heights that depend on width are asked at the flexed sizes: one line
  // shrinks three 60-wide children into 100 (about 33.33 each).
  TestPane row(LayoutMode::FLEX);
  row.pane.configureFlex(false, 0, MainAlignment::START, CrossAlignment::START, false);
  // An unconstrained query answers 1, far from the expected 24 = 800 / 33.33, so asking at the
  // wrong width would show.
  for (int i = 0; i < 3; ++i) row.add(Sizes{.prefW = 60, .prefHFor = [](double w) { return w < 0 ? 1 : 800 / w; }});
  // Thirds of 100 are not exact in binary, hence the tolerance.
  EXPECT_NEAR(row.pane.computePrefHeight(100), 24, 1e-9);
}

TEST(LayoutPaneSizes, VerticalFlexWidthAndMinimumHeight) {
  TestPane column(LayoutMode::FLEX);
  column.pane.configureFlex(true, 4, MainAlignment::START, CrossAlignment::START, true);
  auto a = column.add(Sizes{.minW = 5, .prefW = 30, .minH = 3, .prefH = 20});
  auto b = column.add(Sizes{.prefW = 10, .minH = 4, .prefH = 20});
  auto c = column.add(Sizes{.prefW = 16, .minH = 6, .prefH = 30});
  EXPECT_EQ(column.pane.computePrefWidth(-1), 30);  // unconstrained: the widest child
  column.region.top = 6;
  column.region.bottom = 4;
  // The insets leave 60 - 6 - 4 = 50 of height. The first two children take 20 + 4 + 20 = 44, and
  // the third would need 34 more, so it starts a second column of width 16.
  EXPECT_EQ(column.pane.computePrefWidth(60), 30 + 4 + 16);  // wrapped at 50 into two columns
  EXPECT_EQ(column.pane.computeMinWidth(-1), 5);
  EXPECT_EQ(column.pane.computeMinHeight(-1), 6 + 6 + 4);  // wrapping: the largest minimum
  EXPECT_EQ(a->minHeightWidths.back(), 30);                // at the inner preferred width

  column.pane.configureFlex(true, 4, MainAlignment::START, CrossAlignment::START, false);
  EXPECT_EQ(column.pane.computePrefWidth(60), 30);  // one line: the widest child
  // Top inset, the three minima with a gap of 4 between them, then the bottom inset: 31 in all.
  EXPECT_EQ(column.pane.computeMinHeight(-1), 6 + 3 + 4 + 6 + 4 + 4 + 4);
  EXPECT_EQ(b->minHeightWidths.back(), -1);  // no width given: unconstrained
  // The sum is the same, but the given width now reaches the children unchanged, as there are no
  // side insets.
  EXPECT_EQ(column.pane.computeMinHeight(50), 6 + 3 + 4 + 6 + 4 + 4 + 4);
  EXPECT_EQ(c->minHeightWidths.back(), 50);
}

TEST(LayoutPaneSizes, GridSizes) {
  TestPane grid(LayoutMode::GRID);
  grid.pane.configureGrid(2, 10);
  grid.pane.breakpoint(900, 4);
  auto narrow = grid.add(Sizes{.minW = 30, .prefW = 100, .minH = 4, .prefHFor = [](double w) { return 2000 / w; }});
  auto wide = grid.add(Sizes{.minW = 80, .prefW = 120, .minH = 7, .prefH = 10});
  // Spanning both columns, this child cannot share a row with the narrow one while there are two
  // columns.
  grid.pane.gridItem(wide, 2);
  // The narrow child sets the column width of 100; the wide one asks for just 120 / 2 = 60 per
  // column.
  EXPECT_EQ(grid.pane.computePrefWidth(-1), 2 * 100 + 10);  // `columns`, whatever the breakpoints say
  // Here the wide child decides: its minimum of 80 over two columns gives 40 each, above the
  // narrow child's 30.
  EXPECT_EQ(grid.pane.computeMinWidth(-1), 2 * 40 + 10);
  // At width 210 each column is 100: rows of 20 and 10, one gap.
  EXPECT_EQ(grid.pane.computePrefHeight(210), 20 + 10 + 10);
  EXPECT_EQ(grid.pane.computePrefHeight(-1), 20 + 10 + 10);  // at its own preferred width
  EXPECT_EQ(grid.pane.computeMinHeight(210), 4 + 10 + 7);
  // At 1000 the breakpoint gives 4 columns of 242.5: both share one row of 10.
  EXPECT_EQ(grid.pane.computePrefHeight(1000), 10);
}

TEST(LayoutPaneSizes, MasonryAndDockSizes) {
  TestPane masonry(LayoutMode::MASONRY);
  // The preferred width is that of one column, even without children, and stays so below although
  // a child prefers 500.
  EXPECT_EQ(masonry.pane.computePrefWidth(-1), 180);
  masonry.add(Sizes{.minW = 300, .prefW = 500, .minH = 5, .prefH = 40});
  masonry.add(Sizes{.minW = 10, .prefW = 50, .minH = 6, .prefH = 30});
  masonry.add(Sizes{.prefH = 10});
  EXPECT_EQ(masonry.pane.computePrefWidth(-1), 180);
  // The widest child minimum wins, even above the preferred width of 180.
  EXPECT_EQ(masonry.pane.computeMinWidth(-1), 300);
  masonry.pane.configureMasonry(180, 10);
  // 370 holds two columns of 180 and a gap of 10. The third child goes under the second, whose
  // column is the shorter one: 30 against 40.
  EXPECT_EQ(masonry.pane.computePrefHeight(370), 30 + 10 + 10);           // columns of 40 and 30 + 10
  // The columns are filled by minimum heights this time, so the third child lands under the first:
  // 5 is less than 6.
  EXPECT_EQ(masonry.pane.computeMinHeight(370), 5 + 10 + 0);              // minima 5 + 0 and 6
  EXPECT_EQ(masonry.pane.computePrefHeight(-1), 40 + 10 + 30 + 10 + 10);  // one column at 180

  TestPane dock(LayoutMode::DOCK);
  auto top = dock.add(Sizes{.minW = 50, .prefW = 300, .minH = 10, .prefH = 40});
  auto left = dock.add(Sizes{.minW = 20, .prefW = 100, .minH = 30, .prefH = 200});
  // Given no dock area, this child takes the space beside the left one, as the sums below show.
  dock.add(Sizes{.minW = 40, .prefW = 150, .minH = 25, .prefH = 100});
  dock.pane.dockItem(top, DockArea::TOP);
  dock.pane.dockItem(left, DockArea::LEFT);
  EXPECT_EQ(dock.pane.computePrefWidth(-1), 300);  // max(100 + 150, 300)
  // The top child's 40 plus the taller of the two below it, 200.
  EXPECT_EQ(dock.pane.computePrefHeight(-1), 240);
  // The left and middle minima, 20 + 40, exceed the top child's 50.
  EXPECT_EQ(dock.pane.computeMinWidth(-1), 60);
  // The top minimum of 10 plus the larger of 30 and 25.
  EXPECT_EQ(dock.pane.computeMinHeight(-1), 40);
}

TEST(LayoutPaneSizes, BoxAndStackSizes) {
  // Both modes lay the children over the same area, so the largest child counts in each dimension
  // and nothing is summed. The insets add 3 to the heights: 25 + 3 = 28 and 5 + 3 = 8.
  for (LayoutMode mode : {LayoutMode::BOX, LayoutMode::STACK}) {
    TestPane pane(mode);
    pane.region.top = 1;
    pane.region.bottom = 2;
    pane.add(Sizes{.minW = 10, .prefW = 40, .minH = 3, .prefH = 25});
    pane.add(Sizes{.minW = 20, .prefW = 30, .minH = 5, .prefH = 15});
    EXPECT_EQ(pane.pane.computePrefWidth(-1), 40) << enumName(mode);
    EXPECT_EQ(pane.pane.computeMinWidth(-1), 20) << enumName(mode);
    EXPECT_EQ(pane.pane.computePrefHeight(-1), 28) << enumName(mode);
    EXPECT_EQ(pane.pane.computeMinHeight(-1), 8) << enumName(mode);
  }
}

TEST(LayoutPaneSizes, MaximumSizes) {
  struct Case {
    DimensionMode mode;
    double bound;
    double expected;
  };
  // The box's one child prefers 70 x 30.
  const Case cases[] = {
      {DimensionMode::FIXED, kLargest, 200},  {DimensionMode::FIXED, 150, 150},
      {DimensionMode::CONTENT, kLargest, 70}, {DimensionMode::FILL, kLargest, kLargest},
      {DimensionMode::FILL, 500, 500},
  };
  for (const Case& test : cases) {
    TestPane box(LayoutMode::BOX);
    box.add(Sizes{.prefW = 70, .prefH = 30});
    // A fixed size of 200 is capped by its bound, so 150 wins in the second case. Content follows
    // the child, and fill answers the bound itself.
    box.pane.configureWidth(test.mode, 200, 0, test.bound);
    EXPECT_EQ(box.pane.computeMaxWidth(-1), test.expected) << enumName(test.mode) << " " << test.bound;
    box.pane.configureHeight(test.mode, 200, 0, test.bound);
    // The table holds widths; 70 marks the content case, where the child's height of 30 is
    // expected instead.
    EXPECT_EQ(box.pane.computeMaxHeight(-1), test.expected == 70 ? 30 : test.expected) << enumName(test.mode);
  }
  for (LayoutMode mode : kLayoutModes) {
    if (mode == LayoutMode::BOX) continue;
    TestPane pane(mode);
    // The finite maxima of 80 and 40 show that these modes do not pass a child's limit on to the
    // pane.
    pane.add(Sizes{.prefW = 70, .maxW = 80, .prefH = 30, .maxH = 40});
    EXPECT_EQ(pane.pane.computeMaxWidth(-1), kLargest) << enumName(mode);
    EXPECT_EQ(pane.pane.computeMaxHeight(-1), kLargest) << enumName(mode);
  }
}

TEST(LayoutPaneSizes, ContentBias) {
  for (LayoutMode mode : kLayoutModes) {
    for (bool vertical : {false, true}) {
      TestPane pane(mode);
      // Configured in all modes on purpose: the vertical flag must change the bias in FLEX and
      // leave the others horizontal.
      pane.pane.configureFlex(vertical, 0, MainAlignment::START, CrossAlignment::START, false);
      const Orientation expected =
          mode == LayoutMode::FLEX && vertical ? Orientation::VERTICAL : Orientation::HORIZONTAL;
      EXPECT_EQ(pane.pane.getContentBias(), expected) << enumName(mode) << " " << vertical;
    }
  }
}

}  // namespace
}  // namespace vesk::ui::desktop
