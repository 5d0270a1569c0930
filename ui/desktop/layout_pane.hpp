#pragma once
// The layout pane: a toolkit container that places its managed children by
// one of six rules (flex, grid, box, stack, dock, masonry) and answers the
// toolkit's size queries for them. The toolkit's side (children, insets,
// explicit sizes, layout requests) is reached only through PaneRegion and
// LayoutChild, so the arithmetic runs without a toolkit.
//
// Configuration operations end with a layout request. Nothing is validated:
// gap, grow, shrink and sizes are finite and not negative, column counts and
// spans at least 1 and the masonry column width positive, as the layout
// descriptors ensure before any value reaches the pane. All arithmetic is
// plain double arithmetic; the only snapping is that of the region's insets.
//
// Per-child settings are keyed by child identity. The toolkit calls
// childrenChanged after every change of the child list; the pane then forgets
// the settings of children that left it. An entry whose child has died is
// never applied to a new child at the same address.
//
// UI thread only; the pane takes no locks and caches nothing between calls.
// Its passes and queries keep their working lists in spare buffers of the
// pane's, lent for one call and handed back empty, so that a pass allocates
// nothing once the buffers have grown; a query nested in another (the
// preferred width a height query asks for) borrows buffers of its own.

#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/desktop/layout_arithmetic.hpp"
#include "ui/desktop/layout_enums.hpp"
#include "ui/desktop/layout_region.hpp"

namespace vesk::ui::desktop {

class LayoutPane {
 public:
  // A child's flex grow and shrink; a child without one uses grow 0.0, shrink 1.0.
  struct FlexSizing {
    double grow = 0.0;
    double shrink = 1.0;

    // Record equality: doubles compare by their host identity (NaN equals NaN, -0.0 differs from 0.0).
    bool operator==(const FlexSizing& other) const noexcept;
    // "FlexSizing[grow=1.0, shrink=1.0]"
    std::string toString() const;
  };

  // Where one child went in a grid pass; made afresh in every pass.
  struct GridPlacement {
    std::shared_ptr<LayoutChild> node;
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::int32_t span = 1;

    // Record equality; the node compares by identity.
    bool operator==(const GridPlacement& other) const noexcept = default;
    // "GridPlacement[node=<node text>, row=0, column=0, span=1]"
    std::string toString() const;
  };

  // Fails with a null-reference failure when `mode` is absent. `region` outlives the pane.
  LayoutPane(std::optional<LayoutMode> mode, PaneRegion& region);
  LayoutPane(const LayoutPane&) = delete;
  LayoutPane& operator=(const LayoutPane&) = delete;

  LayoutMode mode() const noexcept { return mode_; }

  void configureFlex(bool vertical, double gap, MainAlignment main, CrossAlignment cross, bool wrap);
  void configureGrid(std::int32_t columns, double gap);
  void configureStack(CrossAlignment horizontal, CrossAlignment vertical);
  void configureMasonry(double minimumColumnWidth, double gap);
  // Box width: the region's minimum becomes `size` (FIXED) or `min`, its
  // preferred width `size` (FIXED) or computed, its maximum computed by the
  // pane under the bound `max`.
  void configureWidth(DimensionMode mode, double size, double min, double max);
  void configureHeight(DimensionMode mode, double size, double min, double max);

  // Per-child settings, replacing any earlier entry for the same child. A null node records nothing.
  void flexItem(const std::shared_ptr<LayoutChild>& node, double grow, double shrink);
  void gridItem(const std::shared_ptr<LayoutChild>& node, std::int32_t span);
  void dockItem(const std::shared_ptr<LayoutChild>& node, DockArea area);

  // Grid breakpoints: from `minimumWidth` on, the grid has `columns` columns.
  void breakpoint(double minimumWidth, std::int32_t columns);
  void clearBreakpoints();

  // The child list's listener: keeps only the settings of current children.
  void childrenChanged();

  // The layout pass: sizes and positions every managed child.
  void layoutChildren();

  // Size queries; an argument of -1 means the other dimension is not constrained.
  double computeMinWidth(double height) const;
  double computeMinHeight(double width) const;
  double computePrefWidth(double height) const;
  double computePrefHeight(double width) const;
  double computeMaxWidth(double height) const;
  double computeMaxHeight(double width) const;
  Orientation getContentBias() const noexcept;

 private:
  // The managed children of one call. The region keeps them alive while the
  // pane lays them out or measures them.
  using Children = std::vector<LayoutChild*>;

  // Spare buffers of one element type: `borrow` lends an empty one, which its
  // lease gives back (emptied, keeping its capacity) when it ends.
  template <class T>
  class Spares {
   public:
    class Lease {
     public:
      explicit Lease(const Spares& spares) : spares_(spares) {
        if (!spares_.free_.empty()) {
          items_ = std::move(spares_.free_.back());
          spares_.free_.pop_back();
        }
      }
      Lease(Lease&& other) noexcept
          : spares_(other.spares_), items_(std::move(other.items_)), owned_(std::exchange(other.owned_, false)) {}
      ~Lease() {
        if (!owned_) return;
        items_.clear();
        try {
          spares_.free_.push_back(std::move(items_));
        } catch (const std::bad_alloc&) {
          // Without room to keep it, the buffer just goes.
        }
      }
      Lease(const Lease&) = delete;
      Lease& operator=(const Lease&) = delete;
      std::vector<T>& operator*() noexcept { return items_; }
      const std::vector<T>& operator*() const noexcept { return items_; }
      std::vector<T>* operator->() noexcept { return &items_; }

     private:
      const Spares& spares_;
      std::vector<T> items_;
      bool owned_ = true;
    };
    Lease borrow() const { return Lease(*this); }

   private:
    mutable std::vector<std::vector<T>> free_;
  };

  // A child's heights for one width, as a pass asked for them.
  struct Heights {
    double forWidth;
    double min;
    double pref;
    double max;
  };
  // One child's cell in a grid pass, with its heights for the cell's width.
  struct GridCell {
    LayoutChild* node;
    std::int32_t row;
    std::int32_t column;
    std::int32_t span;
    Heights heights;
  };
  struct GridRow {
    double height;
    double top;
  };

  // A map keyed by child identity that never mistakes a new child for a dead one.
  template <class V>
  class ChildMap {
   public:
    void put(const std::shared_ptr<LayoutChild>& node, V value);
    const V* find(const LayoutChild& node) const;
    void retainOnly(const std::vector<std::shared_ptr<LayoutChild>>& children);

   private:
    struct Entry {
      std::weak_ptr<LayoutChild> node;
      V value;
    };
    std::unordered_map<const LayoutChild*, Entry> entries_;
  };

  struct Insets {
    double top;
    double right;
    double bottom;
    double left;
  };

  Spares<LayoutChild*>::Lease managedChildren() const;
  Insets insets() const;
  FlexSizing sizingOf(const LayoutChild& child) const;
  std::int32_t spanOf(const LayoutChild& child) const;
  DockArea areaOf(const LayoutChild& child) const;

  // `known` holds heights the caller already asked the child for; they are
  // used where the child's width turns out to be the one they are for.
  void place(LayoutChild& child, double x, double y, double w, double h, CrossAlignment horizontal,
             CrossAlignment vertical, const Heights* known = nullptr) const;

  double base(const LayoutChild& child, double cross) const;
  double crossSize(const LayoutChild& child, double main) const;
  double minMain(const LayoutChild& child, double cross) const;
  double maxMain(const LayoutChild& child, double cross) const;
  std::vector<Children> lines(const Children& children, double available, double cross) const;
  std::vector<double> flexSizes(const Children& line, double main, double cross) const;
  void flex(const Children& children, double cw, double ch) const;
  std::int32_t columnCount(double width) const;
  double grid(const Children& children, double width, bool arrange, bool minimum) const;
  double masonry(const Children& children, double width, bool arrange, bool minimum) const;
  void dock(const Children& children, double cw, double ch) const;

  double flexHeight(const Children& children, double width) const;
  double verticalFlexWidth(const Children& children, double height) const;
  double dockPreferredWidth(const Children& children, double height) const;
  double dockPreferredHeight(const Children& children, double width) const;

  LayoutMode mode_;
  PaneRegion& region_;
  bool vertical_ = false;
  MainAlignment mainAlignment_ = MainAlignment::START;
  CrossAlignment crossAlignment_ = CrossAlignment::START;
  CrossAlignment stackHorizontal_ = CrossAlignment::STRETCH;
  CrossAlignment stackVertical_ = CrossAlignment::STRETCH;
  ChildMap<FlexSizing> flexItems_;
  ChildMap<std::int32_t> gridSpans_;
  ChildMap<DockArea> dockAreas_;
  std::map<double, std::int32_t, arithmetic::TotalOrder> breakpoints_;
  DimensionMode widthMode_ = DimensionMode::FILL;
  DimensionMode heightMode_ = DimensionMode::FILL;
  double gap_ = 0.0;
  double minimumColumnWidth_ = 180.0;
  double maxWidthBound_ = 1.7976931348623157E308;
  double maxHeightBound_ = 1.7976931348623157E308;
  std::int32_t columns_ = 1;
  bool wrap_ = false;
  Spares<LayoutChild*> childLists_;
  Spares<GridCell> gridCells_;
  Spares<GridRow> gridRows_;
};

}  // namespace vesk::ui::desktop
