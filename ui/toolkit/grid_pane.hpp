#pragma once
// A grid pane: children in cells of columns and rows, each added at a
// column and a row (0 up). A column's width is its constraint's percentage
// of the content width less the gaps where it has one, else the widest
// preferred width of its children; a row's height is the tallest preferred
// height of its children at their columns' widths. `hgap` and `vgap` lie
// between columns and rows ("-fx-hgap", "-fx-vgap" in the style win over
// code's); the grid as a whole is placed in the content area by the
// alignment ("-fx-alignment", TOP_LEFT). A child fills its cell within its
// own limits and is aligned in it by its cell's horizontal alignment (LEFT)
// and vertical alignment (CENTER). A child that leaves the pane forgets its
// cell. UI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ui/toolkit/pane.hpp"

namespace vesk::ui::toolkit {

class ColumnConstraints final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().columnConstraints; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<ColumnConstraints> create() { return std::make_shared<ColumnConstraints>(); }

  // Negative: no percentage (the column takes its children's width).
  double getPercentWidth() const noexcept { return percentWidth_; }
  void setPercentWidth(double percent) { percentWidth_ = percent; }

 private:
  double percentWidth_ = -1;
};

class GridPane : public Pane {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().gridPane; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<GridPane> create();
  GridPane() : GridPane("GridPane") {}

  // Adds `child` (taking it from its old parent) in that cell; a negative
  // column or row fails.
  void add(const std::shared_ptr<Node>& child, std::int32_t column, std::int32_t row);
  // The cell of a child of this pane, if any.
  std::optional<std::pair<std::int32_t, std::int32_t>> cellOf(const Node& child) const;

  double getHgap() const noexcept { return hgap_.get(); }
  double getVgap() const noexcept { return vgap_.get(); }
  void setHgap(double gap);
  void setVgap(double gap);
  Pos getAlignment() const noexcept { return alignment_.get(); }
  void setAlignment(Pos alignment);
  // A cell's alignments (they go with the child while it is in this pane);
  // null goes back to the default.
  void setHalignment(const std::shared_ptr<Node>& child, std::optional<HPos> pos);
  void setValignment(const std::shared_ptr<Node>& child, std::optional<VPos> pos);

  // The column constraints in column order; a column past them, or with a
  // null one, has none.
  const std::vector<std::shared_ptr<ColumnConstraints>>& getColumnConstraints() const noexcept { return columns_; }
  void setColumnConstraints(std::vector<std::shared_ptr<ColumnConstraints>> columns);

  std::optional<Orientation> getContentBias() const override { return std::nullopt; }
  void applyStyle(const css::ComputedStyle& style) override;

 protected:
  explicit GridPane(std::string type, std::vector<std::string> styleClasses = {});

  double computeMinWidth(double height) const override;
  double computeMinHeight(double width) const override;
  double computePrefWidth(double height) const override;
  double computePrefHeight(double width) const override;
  void layoutChildren() override;

 private:
  struct Cell {
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::optional<HPos> halignment;
    std::optional<VPos> valignment;
  };
  struct Tracks {
    std::vector<double> columns;
    std::vector<double> rows;
    double width = 0;
    double height = 0;
  };

  // The column widths and row heights for a content width (-1: each at its
  // preferred size, the percentage columns included).
  Tracks tracks(double contentWidth) const;
  Cell* cellFor(const Node& child);
  const Cell* cellFor(const Node& child) const;

  std::map<const Node*, Cell> cells_;
  std::vector<std::shared_ptr<ColumnConstraints>> columns_;
  StyledValue<double> hgap_{0.0};
  StyledValue<double> vgap_{0.0};
  StyledValue<Pos> alignment_{Pos::TOP_LEFT};
};

}  // namespace vesk::ui::toolkit
