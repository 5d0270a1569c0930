#pragma once
// Panes: regions with a public child list, and the boxes that place their
// children by a rule.
//
// A pane's children are an observable list: adding a node makes the pane its
// parent (taking it from its old one), a node is in a pane at most once, and
// the list's order is the stacking order (the last child is on top). A change
// of the list asks for a layout pass.
//
// Placement (pane.cpp), in each pane's content area (its size less its
// snapped insets), of the managed children only:
// - Pane: each child at its preferred size, where it is.
// - StackPane: each child in the whole area less its margin, sized to that
//   within its own minimum and maximum, aligned by its own alignment (set
//   with StackPane::setAlignment(child, pos)) or the pane's (CENTER).
// - HBox: the children left to right with `spacing` between them, each at its
//   preferred width; leftover width goes to the children that grow (ALWAYS
//   first, then SOMETIMES), up to their maximum; missing width is taken from
//   every child, down to its minimum. With `fillHeight` (the default) a child
//   takes the area's height within its own limits, else its preferred height.
//   The row and each child are placed by the alignment (TOP_LEFT).
// - VBox: the same, top to bottom, with `fillWidth`.
// The style sets a box's spacing ("-fx-spacing") and the alignment of a box
// or a stack ("-fx-alignment"), over what code set (style_layout.hpp).

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/region.hpp"

namespace vesk::ui::toolkit {

class Pane : public Region {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().pane; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<Pane> create();
  ~Pane() override;

  ObservableList<std::shared_ptr<Node>>& getChildren() noexcept { return children_; }
  std::span<const std::shared_ptr<Node>> childNodes() const override { return children_.items(); }

  // Moves every child, managed or not, by (dx, dy) and its widget with it,
  // as a scrolling view does. When every widget moves by the same whole
  // pixels and the pane is shown, its widget is scrolled (QWidget::scroll): Qt moves the
  // widgets and, in an opaque pane (Node::setOpaque), the pixels already
  // painted, and repaints only the strip uncovered. Otherwise each widget is
  // placed anew. For panes that place their children's widgets by the
  // node's default rule; fails unless both distances are finite.
  void scrollChildren(double dx, double dy);

 protected:
  explicit Pane(std::string type, std::vector<std::string> styleClasses = {});

  // Insets alone.
  double computeMinWidth(double height) const override;
  double computeMinHeight(double width) const override;
  // Insets and the extent of the managed children at their preferred sizes where they are.
  double computePrefWidth(double height) const override;
  double computePrefHeight(double width) const override;
  void layoutChildren() override;

  // The managed children in child order.
  std::vector<Node*> managedChildren() const;

 private:
  ObservableList<std::shared_ptr<Node>>::Rules rules();
  void restack();
  void releaseChild(const std::shared_ptr<Node>& child) override;

  ObservableList<std::shared_ptr<Node>> children_;
};

class StackPane : public Pane {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().stackPane; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<StackPane> create();
  StackPane() : Pane("StackPane") {}

  Pos getAlignment() const noexcept { return alignment_.get(); }
  void setAlignment(Pos alignment);
  // A child's own alignment and margin in whichever stack pane holds it
  // (they go with the node); null clears the alignment.
  static void setAlignment(const std::shared_ptr<Node>& child, std::optional<Pos> alignment);
  static std::optional<Pos> getAlignment(const Node& child) noexcept { return child.stackAlignment_; }
  static void setMargin(const std::shared_ptr<Node>& child, const Insets& margin);
  static const Insets& getMargin(const Node& child) noexcept { return child.stackMargin_; }
  // The bias of the first managed child that has one.
  std::optional<Orientation> getContentBias() const override;
  void applyStyle(const css::ComputedStyle& style) override;

 protected:
  double computeMinWidth(double height) const override;
  double computeMinHeight(double width) const override;
  double computePrefWidth(double height) const override;
  double computePrefHeight(double width) const override;
  void layoutChildren() override;

 private:
  StyledValue<Pos> alignment_{Pos::CENTER};
};

// The row and column boxes share one rule along their axis.
class Box : public Pane {
 public:
  double getSpacing() const noexcept { return spacing_.get(); }
  void setSpacing(double spacing);
  Pos getAlignment() const noexcept { return alignment_.get(); }
  void setAlignment(Pos alignment);
  // The bias of the first managed child that has one.
  std::optional<Orientation> getContentBias() const override;
  void applyStyle(const css::ComputedStyle& style) override;

 protected:
  Box(std::string type, bool vertical) : Pane(std::move(type)), vertical_(vertical) {}

  double computeMinWidth(double height) const override;
  double computeMinHeight(double width) const override;
  double computePrefWidth(double height) const override;
  double computePrefHeight(double width) const override;
  void layoutChildren() override;

  Priority growOf(const Node& child) const;
  void setGrow(const std::shared_ptr<Node>& child, Priority priority);
  bool fill_ = true;

 private:
  // Each child's extent along the axis: its minimum, or its bounded
  // preferred extent grown or shrunk to fit `mainArea` (-1: as it is). A
  // child whose extent depends on the other dimension gets the one it would
  // take of `crossArea` (-1: unconstrained).
  std::vector<double> mainSizes(const std::vector<Node*>& children, double mainArea, double crossArea,
                                bool minimum) const;
  double crossSize(const std::vector<Node*>& children, double mainArea, double crossArea, bool minimum) const;

  bool vertical_;
  StyledValue<double> spacing_{0.0};
  StyledValue<Pos> alignment_{Pos::TOP_LEFT};
  std::map<std::weak_ptr<Node>, Priority, std::owner_less<>> grow_;
};

class HBox : public Box {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().hBox; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<HBox> create();
  HBox() : Box("HBox", false) {}

  bool isFillHeight() const noexcept { return fill_; }
  void setFillHeight(bool fill);
  // How the child takes part in leftover width (NEVER unless set).
  Priority getHgrow(const Node& child) const { return growOf(child); }
  void setHgrow(const std::shared_ptr<Node>& child, Priority priority) { setGrow(child, priority); }
};

class VBox : public Box {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().vBox; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<VBox> create();
  VBox() : Box("VBox", true) {}

  bool isFillWidth() const noexcept { return fill_; }
  void setFillWidth(bool fill);
  Priority getVgrow(const Node& child) const { return growOf(child); }
  void setVgrow(const std::shared_ptr<Node>& child, Priority priority) { setGrow(child, priority); }
};

}  // namespace vesk::ui::toolkit
