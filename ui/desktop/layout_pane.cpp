/*
 * Places a region's managed children by one of six modes, fixed at construction. The configure and
 * item methods only record settings and request a layout; layoutChildren later subtracts the
 * insets, collects the managed children and hands them to the mode's routine. Per-child settings
 * are keyed by address with an expiry check, and childrenChanged has to run after the child list
 * changes to drop stale ones. Grid and masonry use one walk both for measuring and for arranging,
 * so the two cannot disagree.
 */
#include "ui/desktop/layout_pane.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::ui::desktop {

using arithmetic::bounded;
using arithmetic::maxOf;
using arithmetic::minOf;

namespace {

// Unlike ==, this finds NaN equal to NaN and keeps 0.0 and -0.0 apart, so a size measured for a
// NaN width can still be matched.
bool sameDouble(double a, double b) noexcept {
  return arithmetic::TotalOrder::key(a) == arithmetic::TotalOrder::key(b);
}

// Called from the initializer list, so a missing mode throws before any member is built from it.
LayoutMode requireMode(std::optional<LayoutMode> mode) {
  if (!mode) throw core::NullPointerFailure();
  return *mode;
}

// `room` is the cell's size less the child's and is negative when the child's minimum exceeds the
// cell: with -10, CENTER gives -5 and the child sticks out equally on both sides. A STRETCH child
// held small by its maximum stays at the start.
double offsetFor(CrossAlignment alignment, double room) noexcept {
  switch (alignment) {
    case CrossAlignment::CENTER: return room / 2;
    case CrossAlignment::END: return room;
    case CrossAlignment::START:
    case CrossAlignment::STRETCH: return 0.0;
  }
  return 0.0;
}

}  // namespace

bool LayoutPane::FlexSizing::operator==(const FlexSizing& other) const noexcept {
  return sameDouble(grow, other.grow) && sameDouble(shrink, other.shrink);
}

std::string LayoutPane::FlexSizing::toString() const {
  return core::RecordText("FlexSizing").field("grow", grow).field("shrink", shrink).str();
}

std::string LayoutPane::GridPlacement::toString() const {
  return core::RecordText("GridPlacement")
      .field("node", node)
      .field("row", row)
      .field("column", column)
      .field("span", span)
      .str();
}

// The key is a bare address and the entry keeps a handle that can expire, so recording a setting
// does not keep the child alive. Replacing matters: a new child at a dead one's address must not
// inherit its value. A null node is ignored.
template <class V>
void LayoutPane::ChildMap<V>::put(const std::shared_ptr<LayoutChild>& node, V value) {
  if (!node) return;
  entries_.insert_or_assign(node.get(), Entry{node, std::move(value)});
}

template <class V>
const V* LayoutPane::ChildMap<V>::find(const LayoutChild& node) const {
  if (entries_.empty()) return nullptr;  // most panes record nothing: spare the hashing
  const auto found = entries_.find(&node);
  // An expired entry belonged to a dead child that happened to live at this address.
  if (found == entries_.end() || found->second.node.expired()) return nullptr;
  return &found->second.value;
}

// Drops the entries of dead children and of those no longer in the list. A child removed and later
// added again therefore starts from the defaults, if this ran in between.
template <class V>
void LayoutPane::ChildMap<V>::retainOnly(const std::vector<std::shared_ptr<LayoutChild>>& children) {
  std::unordered_set<const LayoutChild*> current;
  for (const auto& child : children) current.insert(child.get());
  std::erase_if(entries_,
                [&](const auto& entry) { return entry.second.node.expired() || !current.contains(entry.first); });
}

LayoutPane::LayoutPane(std::optional<LayoutMode> mode, PaneRegion& region)
    : mode_(requireMode(mode)), region_(region) {}

// Stores the values whatever the pane's mode is. gap_ is shared with the grid and masonry
// settings, so the last configure call decides it.
void LayoutPane::configureFlex(bool vertical, double gap, MainAlignment main, CrossAlignment cross, bool wrap) {
  vertical_ = vertical;
  gap_ = gap;
  mainAlignment_ = main;
  crossAlignment_ = cross;
  wrap_ = wrap;
  region_.requestLayout();
}

void LayoutPane::configureGrid(std::int32_t columns, double gap) {
  columns_ = columns;
  gap_ = gap;
  region_.requestLayout();
}

void LayoutPane::configureStack(CrossAlignment horizontal, CrossAlignment vertical) {
  stackHorizontal_ = horizontal;
  stackVertical_ = vertical;
  region_.requestLayout();
}

void LayoutPane::configureMasonry(double minimumColumnWidth, double gap) {
  minimumColumnWidth_ = minimumColumnWidth;
  gap_ = gap;
  region_.requestLayout();
}

// FIXED passes `size` as both the minimum and the preferred width and ignores `min`. The bound
// `max` is kept in maxWidthBound_ and not given to the region, whose maximum is set to -1.0 in all
// modes.
void LayoutPane::configureWidth(DimensionMode mode, double size, double min, double max) {
  region_.setMinWidth(mode == DimensionMode::FIXED ? size : min);
  region_.setPrefWidth(mode == DimensionMode::FIXED ? size : -1.0);
  widthMode_ = mode;
  maxWidthBound_ = max;
  region_.setMaxWidth(-1.0);
  region_.requestLayout();
}

void LayoutPane::configureHeight(DimensionMode mode, double size, double min, double max) {
  region_.setMinHeight(mode == DimensionMode::FIXED ? size : min);
  region_.setPrefHeight(mode == DimensionMode::FIXED ? size : -1.0);
  heightMode_ = mode;
  maxHeightBound_ = max;
  region_.setMaxHeight(-1.0);
  region_.requestLayout();
}

void LayoutPane::flexItem(const std::shared_ptr<LayoutChild>& node, double grow, double shrink) {
  flexItems_.put(node, FlexSizing{grow, shrink});
  region_.requestLayout();
}

// The span is stored as given; grid() cuts it to the column count, which may change with the
// width.
void LayoutPane::gridItem(const std::shared_ptr<LayoutChild>& node, std::int32_t span) {
  gridSpans_.put(node, span);
  region_.requestLayout();
}

void LayoutPane::dockItem(const std::shared_ptr<LayoutChild>& node, DockArea area) {
  dockAreas_.put(node, area);
  region_.requestLayout();
}

// Breakpoints are keyed by width, so a second call for the same width replaces the column count.
void LayoutPane::breakpoint(double minimumWidth, std::int32_t columns) {
  breakpoints_.insert_or_assign(minimumWidth, columns);
  region_.requestLayout();
}

void LayoutPane::clearBreakpoints() {
  breakpoints_.clear();
  region_.requestLayout();
}

void LayoutPane::childrenChanged() {
  const auto& children = region_.children();
  flexItems_.retainOnly(children);
  gridSpans_.retainOnly(children);
  dockAreas_.retainOnly(children);
}

// Skips null and unmanaged children. The list is filled without being cleared, so it relies on
// borrow handing over an empty one. It holds bare pointers, valid while the region keeps its
// children and the lease lives.
LayoutPane::Spares<LayoutChild*>::Lease LayoutPane::managedChildren() const {
  Spares<LayoutChild*>::Lease managed = childLists_.borrow();
  const auto& children = region_.children();
  managed->reserve(children.size());
  for (const auto& child : children) {
    if (child && child->isManaged()) managed->push_back(child.get());
  }
  return managed;
}

LayoutPane::Insets LayoutPane::insets() const {
  return Insets{region_.snappedTopInset(), region_.snappedRightInset(), region_.snappedBottomInset(),
                region_.snappedLeftInset()};
}

LayoutPane::FlexSizing LayoutPane::sizingOf(const LayoutChild& child) const {
  const FlexSizing* sizing = flexItems_.find(child);
  return sizing ? *sizing : FlexSizing{};
}

std::int32_t LayoutPane::spanOf(const LayoutChild& child) const {
  const std::int32_t* span = gridSpans_.find(child);
  return span ? *span : 1;
}

DockArea LayoutPane::areaOf(const LayoutChild& child) const {
  const DockArea* area = dockAreas_.find(child);
  return area ? *area : DockArea::CENTER;
}

// Settles the width first, then the height for that width, since a child's height may depend on
// it. In a 100 wide cell, a centred child preferring 140 with a maximum of 80 is cut to 100, then
// to 80, and moves right by (100 - 80) / 2 = 10. The child's minimum wins over the cell, so it can
// overflow.
void LayoutPane::place(LayoutChild& child, double x, double y, double w, double h, CrossAlignment horizontal,
                       CrossAlignment vertical, const Heights* known) const {
  const double w0 = horizontal == CrossAlignment::STRETCH ? w : minOf(child.prefWidth(h), w);
  const double cw = bounded(child.minWidth(h), w0, child.maxWidth(h));
  // Heights measured earlier hold only for the width they were measured at; a child whose limits
  // give it another width is measured again.
  const bool reuse = known != nullptr && sameDouble(known->forWidth, cw);
  const double h0 = vertical == CrossAlignment::STRETCH ? h : minOf(reuse ? known->pref : child.prefHeight(cw), h);
  const double ch = bounded(reuse ? known->min : child.minHeight(cw), h0, reuse ? known->max : child.maxHeight(cw));
  child.resizeRelocate(x + offsetFor(horizontal, w - cw), y + offsetFor(vertical, h - ch), cw, ch);
}

void LayoutPane::layoutChildren() {
  const Insets in = insets();
  // Insets larger than the pane leave 0, not a negative size, while a NaN width still comes
  // through.
  const double cw = maxOf(0.0, region_.width() - in.left - in.right);
  const double ch = maxOf(0.0, region_.height() - in.top - in.bottom);
  // The lease must stay in scope until the children are placed, because `children` refers into it.
  const auto managed = managedChildren();
  const Children& children = *managed;
  switch (mode_) {
    case LayoutMode::FLEX: flex(children, cw, ch); return;
    // Grid and masonry get no height: their rows follow from the width and may run past the
    // bottom.
    case LayoutMode::GRID: grid(children, cw, true, false); return;
    case LayoutMode::MASONRY: masonry(children, cw, true, false); return;
    case LayoutMode::DOCK: dock(children, cw, ch); return;
    case LayoutMode::BOX:
      for (const auto& child : children) {
        place(*child, in.left, in.top, cw, ch, CrossAlignment::STRETCH, CrossAlignment::STRETCH);
      }
      return;
    case LayoutMode::STACK:
      for (const auto& child : children) place(*child, in.left, in.top, cw, ch, stackHorizontal_, stackVertical_);
      return;
  }
}

// Flex ----------------------------------------------------------------------

double LayoutPane::base(const LayoutChild& child, double cross) const {
  // The starting size along the main axis is the preferred one held within the child's limits,
  // asked for at the given cross size.
  if (vertical_) return bounded(child.minHeight(cross), child.prefHeight(cross), child.maxHeight(cross));
  return bounded(child.minWidth(cross), child.prefWidth(cross), child.maxWidth(cross));
}

double LayoutPane::crossSize(const LayoutChild& child, double main) const {
  return vertical_ ? child.prefWidth(main) : child.prefHeight(main);
}

double LayoutPane::minMain(const LayoutChild& child, double cross) const {
  return vertical_ ? child.minHeight(cross) : child.minWidth(cross);
}

double LayoutPane::maxMain(const LayoutChild& child, double cross) const {
  return vertical_ ? child.maxHeight(cross) : child.maxWidth(cross);
}

// Breaks lines by the base sizes, before any growing or shrinking. With 100 available, a gap of 10
// and three children of 40, two take 90 and the third would need 140, so it starts a new line. A
// child wider than the line gets one of its own, as an empty line is never broken.
std::vector<LayoutPane::Children> LayoutPane::lines(const Children& children, double available, double cross) const {
  std::vector<Children> result;
  Children current;
  double used = 0.0;
  for (const auto& child : children) {
    const double size = base(*child, cross);
    if (wrap_ && !current.empty() && used + gap_ + size > available) {
      result.push_back(std::move(current));
      current.clear();
      used = 0.0;
    }
    used += current.empty() ? size : size + gap_;
    current.push_back(child);
  }
  if (!current.empty()) result.push_back(std::move(current));
  return result;
}

// Shares the line's free space by weight, within each child's limits. For 200 of base sizes in 300
// with no gap and equal grow, two children of 100 aim at 150 each; if the first has a maximum of
// 120 it freezes there, 70 is used up, and the next pass gives the remaining 30 to the second,
// ending at 120 and 180.
std::vector<double> LayoutPane::flexSizes(const Children& line, double main, double cross) const {
  const std::size_t n = line.size();
  std::vector<double> bases(n);
  std::vector<FlexSizing> sizings(n);
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    bases[i] = base(*line[i], cross);
    sizings[i] = sizingOf(*line[i]);
    sum += bases[i];
  }
  std::vector<double> sizes = bases;
  const double available = main - gap_ * static_cast<double>(n > 0 ? n - 1 : 0);
  const double initial = available - sum;
  // The direction is decided once from the initial free space, so all passes use the same kind of
  // weight.
  const bool growing = initial > 0;
  double free = initial;
  std::vector<bool> frozen(n, false);
  // Shrinking is weighted by base size, so large children give up more: bases 200 and 100 with
  // shrink 1 that are 30 too long lose 20 and 10.
  const auto weightOf = [&](std::size_t i) { return growing ? sizings[i].grow : sizings[i].shrink * bases[i]; };

  // Each pass hands out what is still free; a child clamped in one pass leaves
  // its excess to the unfrozen children of the next. A NaN free ends the loop.
  for (std::size_t pass = 0; pass < n && std::abs(free) > 0.0001; ++pass) {
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!frozen[i]) total += weightOf(i);
    }
    // No unfrozen child can take anything. Stopping avoids dividing by zero and leaves the space
    // to the main alignment.
    if (total == 0.0) break;
    double applied = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      if (frozen[i]) continue;
      const double weight = weightOf(i);
      const double target = sizes[i] + weight * free / total;
      const double clamped = bounded(minMain(*line[i], cross), target, maxMain(*line[i], cross));
      applied += clamped - sizes[i];
      sizes[i] = clamped;
      // The negated comparison also freezes a child whose target is NaN. A child of weight 0 would
      // not move in later passes either.
      if (!(clamped == target) || weight == 0.0) frozen[i] = true;
    }
    free = free - applied;
  }
  return sizes;
}

void LayoutPane::flex(const Children& children, double cw, double ch) const {
  const Insets in = insets();
  const double main = vertical_ ? ch : cw;
  const double cross = vertical_ ? cw : ch;
  double crossPosition = vertical_ ? in.left : in.top;
  // Without wrapping there is at most one line, and with no children none.
  for (const Children& line : lines(children, main, cross)) {
    const std::vector<double> sizes = flexSizes(line, main, cross);
    const std::size_t n = line.size();
    const double count = static_cast<double>(n);
    double sum = 0.0;
    for (double size : sizes) sum += size;
    // Counted again from the final sizes, as limits may have left space over. An overfull line
    // gives 0, so it begins at the start edge and overflows at the end.
    const double remaining = maxOf(0.0, main - gap_ * static_cast<double>(n > 0 ? n - 1 : 0) - sum);

    double start = 0.0;
    double extra = 0.0;
    // With three children and 60 left over, SPACE_BETWEEN puts 30 between them, SPACE_AROUND
    // starts at 10 with 20 between, and SPACE_EVENLY uses 15 everywhere. The gap is added on top
    // of these.
    switch (mainAlignment_) {
      case MainAlignment::START: break;
      case MainAlignment::CENTER: start = remaining / 2; break;
      case MainAlignment::END: start = remaining; break;
      // A single child has no space between to widen, and count - 1 would be 0.
      case MainAlignment::SPACE_BETWEEN: extra = n < 2 ? 0.0 : remaining / (count - 1); break;
      case MainAlignment::SPACE_AROUND:
        start = n == 0 ? 0.0 : remaining / (2 * count);
        extra = n == 0 ? 0.0 : remaining / count;
        break;
      case MainAlignment::SPACE_EVENLY:
        start = remaining / (count + 1);
        extra = remaining / (count + 1);
        break;
    }
    const double step = gap_ + extra;

    double lineCross = cross;
    // A wrapping line is as thick as its thickest child at its final main size, so this must
    // follow flexSizes; an unwrapped line takes the pane's whole cross size.
    if (wrap_) {
      lineCross = 0.0;
      for (std::size_t i = 0; i < n; ++i) lineCross = maxOf(lineCross, crossSize(*line[i], sizes[i]));
    }

    double position = (vertical_ ? in.top : in.left) + start;
    for (std::size_t i = 0; i < n; ++i) {
      LayoutChild& child = *line[i];
      double ce = crossAlignment_ == CrossAlignment::STRETCH ? lineCross : minOf(crossSize(child, sizes[i]), lineCross);
      // The child's own limits come last, so a minimum can exceed the line's thickness and a
      // maximum can stop a stretch.
      ce = vertical_ ? bounded(child.minWidth(sizes[i]), ce, child.maxWidth(sizes[i]))
                     : bounded(child.minHeight(sizes[i]), ce, child.maxHeight(sizes[i]));
      const double offset = offsetFor(crossAlignment_, lineCross - ce);
      if (vertical_) {
        child.resizeRelocate(crossPosition + offset, position, ce, sizes[i]);
      } else {
        child.resizeRelocate(position, crossPosition + offset, sizes[i], ce);
      }
      position += sizes[i] + step;
    }
    crossPosition += lineCross + gap_;
  }
}

// Grid and masonry ----------------------------------------------------------

std::int32_t LayoutPane::columnCount(double width) const {
  // Takes the breakpoint with the largest width not above the pane's. With 600 giving 2 columns
  // and 900 giving 3, both 600 and 750 yield 2, and 500 falls back to columns_.
  auto above = breakpoints_.upper_bound(width);
  if (above == breakpoints_.begin()) return columns_;
  return std::prev(above)->second;
}

double LayoutPane::grid(const Children& children, double width, bool arrange, bool minimum) const {
  // `arrange` also places the children, `minimum` measures by minimum heights alone. The result is
  // the content's height without the insets.
  if (children.empty()) return 0.0;
  const std::int32_t cols = columnCount(width);
  const double gaps = gap_ * (static_cast<double>(cols) - 1);
  // A width of 320 with 3 columns and a gap of 10 leaves 100 per column; a span of 2 then covers
  // 210, as it includes the gap it crosses.
  const double colWidth = maxOf(0.0, (width - gaps) / cols);
  const auto cellWidth = [&](std::int32_t span) { return span * colWidth + (span - 1.0) * gap_; };

  // Placement and measurement in one walk: the rows fill in order, so a row's
  // height is final once the walk has left it.
  auto cellLease = gridCells_.borrow();
  auto rowLease = gridRows_.borrow();
  std::vector<GridCell>& cells = *cellLease;
  std::vector<GridRow>& rows = *rowLease;
  cells.reserve(arrange ? children.size() : 0);
  std::int32_t row = 0;
  std::int32_t column = 0;
  rows.push_back(GridRow{0.0, 0.0});
  const auto nextRow = [&] {
    ++row;
    column = 0;
  };
  for (LayoutChild* child : children) {
    const std::int32_t span = std::min(spanOf(*child), cols);
    // A child that does not fit in the rest of the row moves on and leaves those cells empty. The
    // sum is widened to 64 bits so that large spans cannot overflow it.
    if (static_cast<std::int64_t>(column) + span > cols) nextRow();
    // A row is added only when a child lands in it, so a last row filled exactly leaves no empty
    // row and no extra gap behind.
    if (static_cast<std::size_t>(row) == rows.size()) rows.push_back(GridRow{0.0, 0.0});
    const double cell = cellWidth(span);
    double height = 0.0;
    GridCell placed{child, row, column, span, Heights{cell, 0.0, 0.0, 0.0}};
    if (minimum) {
      height = child->minHeight(cell);
    } else {
      Heights& heights = placed.heights;
      heights.min = child->minHeight(cell);
      heights.pref = child->prefHeight(cell);
      heights.max = child->maxHeight(cell);
      height = bounded(heights.min, heights.pref, heights.max);
    }
    if (arrange) cells.push_back(placed);
    double& rowHeight = rows.back().height;
    rowHeight = maxOf(rowHeight, height);
    column += span;
    if (column == cols) nextRow();
  }

  double total = 0.0;
  // Tops are known only after the walk, since each depends on all the heights above it. The gap
  // added after the last row is taken off again in the result.
  for (GridRow& r : rows) {
    r.top = total;
    total += r.height + gap_;
  }
  if (arrange) {
    const Insets in = insets();
    for (const GridCell& placed : cells) {
      const GridRow& r = rows[static_cast<std::size_t>(placed.row)];
      // START keeps each child at its own height within the row. The measured heights are passed
      // on to spare a second measuring, except after a minimum walk, which did not fill them.
      place(*placed.node, in.left + placed.column * (colWidth + gap_), in.top + r.top, cellWidth(placed.span), r.height,
            CrossAlignment::STRETCH, CrossAlignment::START, minimum ? nullptr : &placed.heights);
    }
  }
  return maxOf(0.0, total - gap_);
}

double LayoutPane::masonry(const Children& children, double width, bool arrange, bool minimum) const {
  if (children.empty()) return 0.0;
  // n columns need n minimum widths and n - 1 gaps, hence the gap added to the width: with 320,
  // gap 10 and minimum 100, 330 / 110 gives 3. NaN floors to 0 and so gives one column.
  const std::int32_t n = std::max(1, arithmetic::floorToInt((width + gap_) / (gap_ + minimumColumnWidth_)));
  const double colWidth = maxOf(0.0, (width - (n - 1) * gap_) / n);
  // Children fill the columns from the left, each taking the lowest-indexed
  // shortest one, so no column beyond the children's count is ever used.
  const std::size_t used = std::min(static_cast<std::size_t>(n), children.size());
  std::vector<double> columnHeights(used, 0.0);
  const Insets in = insets();
  for (const auto& child : children) {
    std::size_t target = 0;
    for (std::size_t i = 1; i < used; ++i) {
      // The strict comparison leaves ties with the column further left.
      if (columnHeights[i] < columnHeights[target]) target = i;
    }
    const double h = minimum
                         ? child->minHeight(colWidth)
                         : bounded(child->minHeight(colWidth), child->prefHeight(colWidth), child->maxHeight(colWidth));
    if (arrange) {
      place(*child, in.left + static_cast<double>(target) * (colWidth + gap_), in.top + columnHeights[target], colWidth,
            h, CrossAlignment::STRETCH, CrossAlignment::START);
    }
    // Each column's height includes a gap after its last child, which the result takes off once.
    columnHeights[target] += h + gap_;
  }
  double tallest = 0.0;
  for (double height : columnHeights) tallest = maxOf(tallest, height);
  return maxOf(0.0, tallest - gap_);
}

// Dock ----------------------------------------------------------------------

void LayoutPane::dock(const Children& children, double cw, double ch) const {
  // Edges are served in the fixed order of the loop, not in child order, so top and bottom
  // children span the full width and side children fit between them. In 400 by 300, a top of 40, a
  // bottom of 20 and a left of 100 leave the centre 300 by 240.
  const Insets in = insets();
  double left = in.left;
  double top = in.top;
  double width = cw;
  double height = ch;
  constexpr auto kStretch = CrossAlignment::STRETCH;
  for (DockArea area : {DockArea::TOP, DockArea::BOTTOM, DockArea::LEFT, DockArea::RIGHT}) {
    for (const auto& child : children) {
      if (areaOf(*child) != area) continue;
      switch (area) {
        case DockArea::TOP: {
          // An edge child gets at most the height still left, so later ones may get 0. The free
          // area shrinks by this amount even if the child's limits make it another size.
          const double t = minOf(child->prefHeight(width), height);
          place(*child, left, top, width, t, kStretch, kStretch);
          top += t;
          height -= t;
          break;
        }
        case DockArea::BOTTOM: {
          const double t = minOf(child->prefHeight(width), height);
          // The position needs the height before it is reduced; a second bottom child then lands
          // above the first.
          place(*child, left, top + height - t, width, t, kStretch, kStretch);
          height -= t;
          break;
        }
        case DockArea::LEFT: {
          const double l = minOf(child->prefWidth(height), width);
          place(*child, left, top, l, height, kStretch, kStretch);
          left += l;
          width -= l;
          break;
        }
        case DockArea::RIGHT: {
          const double l = minOf(child->prefWidth(height), width);
          place(*child, left + width - l, top, l, height, kStretch, kStretch);
          width -= l;
          break;
        }
        case DockArea::CENTER: break;
      }
    }
  }
  // Runs last, when the edges have left their final rectangle. Children with no recorded area
  // count as centre, and several of them share the same rectangle and overlap.
  for (const auto& child : children) {
    if (areaOf(*child) == DockArea::CENTER) place(*child, left, top, width, height, kStretch, kStretch);
  }
}

}  // namespace vesk::ui::desktop
