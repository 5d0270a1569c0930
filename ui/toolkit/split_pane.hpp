#pragma once
// A split pane over a QSplitter: its items side by side (HORIZONTAL, the
// default) or stacked (VERTICAL), with a divider between each two that the
// user drags. Type selector "SplitPane", style class "split-pane".
//
// The items belong to the split pane as a pane's children do: adding one
// takes it from its old parent. The splitter places the items' widgets; the
// layout pass reads their bounds back. A divider's position is a fraction
// of the split pane's extent, from 0 at the start to 1 at the end; positions
// set before the split pane has a size are applied once it has one. The
// split pane fills whatever room its parent gives it.
//
// Each divider is a part of the split pane with style class
// "split-pane-divider" (":hover" while the pointer is on it), which draws
// the divider from its style: its background, and its padding along the
// split as the divider's thickness. The split pane has ":horizontal" or
// ":vertical" with its orientation. UI thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QObject>
#include <QSplitter>

#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/region.hpp"

namespace vesk::ui::toolkit {

class SplitPane : public Control {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().splitPane; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<SplitPane> create();
  ~SplitPane() override;

  ObservableList<std::shared_ptr<Node>>& getItems() noexcept { return items_; }
  Orientation getOrientation() const noexcept { return orientation_; }
  void setOrientation(Orientation orientation);

  // One position per divider (one fewer than the items).
  std::vector<double> getDividerPositions() const;
  // Extra positions are ignored; each is clamped to 0..1 and to the ones before it.
  void setDividerPositions(std::vector<double> positions);
  void setDividerPosition(std::size_t divider, double position);

  // The items, then the dividers.
  std::span<const std::shared_ptr<Node>> childNodes() const override { return children_; }
  // One divider between each two items.
  std::span<const std::shared_ptr<StackPane>> getDividers() const noexcept { return dividers_; }
  std::optional<Orientation> getContentBias() const override { return std::nullopt; }

 protected:
  SplitPane();
  double computeMinWidth(double height) const override;
  double computeMinHeight(double width) const override;
  double computePrefWidth(double height) const override;
  double computePrefHeight(double width) const override;
  double computeMaxWidth(double height) const override;
  double computeMaxHeight(double width) const override;
  void layoutChildren() override;
  // The splitter keeps the items where the dividers say.
  void placeChildWidget(Node&, QWidget&) override {}

 private:
  ObservableList<std::shared_ptr<Node>>::Rules rules();
  void releaseChild(const std::shared_ptr<Node>& child) override;
  class Splitter;
  class Handle;
  class Divider;
  QSplitter* splitter() const { return static_cast<QSplitter*>(widget()); }
  // As many dividers as gaps between the items.
  void syncDividers();
  // The dividers' style reached the splitter's handles.
  void showDividers();
  // Sums the items along the split, with the dividers, or takes the largest across it.
  double measure(bool alongSplit, double (Node::*size)(double) const) const;
  void applyPositions();

  ObservableList<std::shared_ptr<Node>> items_;
  std::vector<std::shared_ptr<StackPane>> dividers_;
  std::vector<std::shared_ptr<Node>> children_;
  Orientation orientation_ = Orientation::HORIZONTAL;
  std::vector<double> pending_;  // positions waiting for a size to apply to
  SignalReceiver receiver_{*this};
};

}  // namespace vesk::ui::toolkit
