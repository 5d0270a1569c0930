// The grid pane's cells, tracks and placement.

#include "ui/toolkit/grid_pane.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/pane_placement.hpp"
#include "ui/toolkit/style_layout.hpp"

namespace vesk::ui::toolkit {

std::shared_ptr<GridPane> GridPane::create() { return std::shared_ptr<GridPane>(new GridPane(), UiDeleter()); }

GridPane::GridPane(std::string type, std::vector<std::string> styleClasses)
    : Pane(std::move(type), std::move(styleClasses)) {
  getChildren().addChangeListener([this](const ObservableList<std::shared_ptr<Node>>::Change&) {
    std::erase_if(cells_, [this](const auto& entry) {
      const auto& items = getChildren().items();
      return std::none_of(items.begin(), items.end(),
                          [&](const std::shared_ptr<Node>& child) { return child.get() == entry.first; });
    });
  });
}

void GridPane::add(const std::shared_ptr<Node>& child, std::int32_t column, std::int32_t row) {
  requireUiThread();
  if (!child) throw core::NullPointerFailure();
  if (column < 0 || row < 0) throw core::InvalidArgumentFailure("GridPane: a cell index is negative");
  if (getChildren().contains(child)) getChildren().remove(child);
  getChildren().add(child);
  cells_[child.get()] = Cell{column, row, std::nullopt, std::nullopt};
  requestLayout();
}

std::optional<std::pair<std::int32_t, std::int32_t>> GridPane::cellOf(const Node& child) const {
  const Cell* cell = cellFor(child);
  if (cell == nullptr) return std::nullopt;
  return std::pair{cell->column, cell->row};
}

GridPane::Cell* GridPane::cellFor(const Node& child) {
  const auto found = cells_.find(&child);
  return found == cells_.end() ? nullptr : &found->second;
}

const GridPane::Cell* GridPane::cellFor(const Node& child) const {
  const auto found = cells_.find(&child);
  return found == cells_.end() ? nullptr : &found->second;
}

void GridPane::setHgap(double gap) {
  if (hgap_.setCode(std::max(0.0, gap))) requestLayout();
}

void GridPane::setVgap(double gap) {
  if (vgap_.setCode(std::max(0.0, gap))) requestLayout();
}

void GridPane::setAlignment(Pos alignment) {
  if (alignment_.setCode(alignment)) requestLayout();
}

void GridPane::setHalignment(const std::shared_ptr<Node>& child, std::optional<HPos> pos) {
  if (!child) throw core::NullPointerFailure();
  if (Cell* cell = cellFor(*child)) {
    cell->halignment = pos;
    requestLayout();
  }
}

void GridPane::setValignment(const std::shared_ptr<Node>& child, std::optional<VPos> pos) {
  if (!child) throw core::NullPointerFailure();
  if (Cell* cell = cellFor(*child)) {
    cell->valignment = pos;
    requestLayout();
  }
}

void GridPane::setColumnConstraints(std::vector<std::shared_ptr<ColumnConstraints>> columns) {
  columns_ = std::move(columns);
  requestLayout();
}

void GridPane::applyStyle(const css::ComputedStyle& style) {
  Pane::applyStyle(style);
  const double fontSize = paintedStyle().font.size;
  const auto gap = [&](const char* property) {
    std::optional<double> value = styleLength(style, property, fontSize);
    if (value && *value < 0) value.reset();
    return value;
  };
  bool changed = hgap_.setStyle(gap("-fx-hgap"));
  changed = vgap_.setStyle(gap("-fx-vgap")) || changed;
  changed = alignment_.setStyle(styleAlignment(style)) || changed;
  if (changed) requestLayout();
}

GridPane::Tracks GridPane::tracks(double contentWidth) const {
  Tracks tracks;
  const std::vector<Node*> children = managedChildren();
  std::size_t columnCount = 0;
  std::size_t rowCount = 0;
  for (const Node* child : children) {
    if (const Cell* cell = cellFor(*child)) {
      columnCount = std::max(columnCount, static_cast<std::size_t>(cell->column) + 1);
      rowCount = std::max(rowCount, static_cast<std::size_t>(cell->row) + 1);
    }
  }
  tracks.columns.assign(columnCount, 0.0);
  tracks.rows.assign(rowCount, 0.0);
  for (const Node* child : children) {
    const Cell* cell = cellFor(*child);
    if (cell == nullptr) continue;
    double& width = tracks.columns[static_cast<std::size_t>(cell->column)];
    width = std::max(width, placement::autosize(*child).first);
  }
  const double hgaps = columnCount > 1 ? getHgap() * static_cast<double>(columnCount - 1) : 0.0;
  if (contentWidth >= 0) {
    const double share = std::max(0.0, contentWidth - hgaps);
    for (std::size_t c = 0; c < columnCount && c < columns_.size(); ++c) {
      const double percent = columns_[c] ? columns_[c]->getPercentWidth() : -1;
      if (percent >= 0) tracks.columns[c] = share * percent / 100.0;
    }
  }
  for (const Node* child : children) {
    const Cell* cell = cellFor(*child);
    if (cell == nullptr) continue;
    const double width = tracks.columns[static_cast<std::size_t>(cell->column)];
    const double forWidth = child->getContentBias() == Orientation::HORIZONTAL ? width : -1;
    const double height =
        placement::bounded(child->minHeight(forWidth), child->prefHeight(forWidth), child->maxHeight(forWidth));
    double& row = tracks.rows[static_cast<std::size_t>(cell->row)];
    row = std::max(row, height);
  }
  tracks.width = std::accumulate(tracks.columns.begin(), tracks.columns.end(), 0.0) + hgaps;
  const std::size_t rows = tracks.rows.size();
  tracks.height = std::accumulate(tracks.rows.begin(), tracks.rows.end(), 0.0) +
                  (rows > 1 ? getVgap() * static_cast<double>(rows - 1) : 0.0);
  return tracks;
}

double GridPane::computeMinWidth(double height) const { return computePrefWidth(height); }
double GridPane::computeMinHeight(double width) const { return computePrefHeight(width); }

double GridPane::computePrefWidth(double) const { return horizontalInsets() + tracks(-1).width; }

double GridPane::computePrefHeight(double width) const {
  return verticalInsets() + tracks(width >= 0 ? std::max(0.0, width - horizontalInsets()) : -1).height;
}

void GridPane::layoutChildren() {
  const double width = std::max(0.0, getWidth() - horizontalInsets());
  const double height = std::max(0.0, getHeight() - verticalInsets());
  const Tracks tracks = this->tracks(width);
  std::vector<double> xs(tracks.columns.size());
  std::vector<double> ys(tracks.rows.size());
  const Pos alignment = getAlignment();
  double x = snappedLeftInset() + placement::offset(width, tracks.width, hposOf(alignment));
  for (std::size_t c = 0; c < xs.size(); ++c) {
    xs[c] = x;
    x += tracks.columns[c] + getHgap();
  }
  double y = snappedTopInset() + placement::offset(height, tracks.height, vposOf(alignment));
  for (std::size_t r = 0; r < ys.size(); ++r) {
    ys[r] = y;
    y += tracks.rows[r] + getVgap();
  }
  for (Node* child : managedChildren()) {
    const Cell* cell = cellFor(*child);
    if (cell == nullptr) continue;
    const auto c = static_cast<std::size_t>(cell->column);
    const auto r = static_cast<std::size_t>(cell->row);
    placement::layoutInArea(*child, xs[c], ys[r], tracks.columns[c], tracks.rows[r],
                            cell->halignment.value_or(HPos::LEFT), cell->valignment.value_or(VPos::CENTER), true, true);
  }
}

}  // namespace vesk::ui::toolkit
