#pragma once
// Regions: nodes with explicit sizes and insets, the base of panes and
// controls.
//
// Each of a region's six explicit sizes is USE_COMPUTED_SIZE (-1, the
// default; any negative value counts as it) or a size that wins over the
// computed one. Code sets them, and so does the region's style
// ("-fx-pref-width" and the others, style_layout.hpp), whose sizes win over
// code's while it sets them. The insets are the padding plus the border
// widths, which the style of the region sets; layouts use them snapped to
// whole pixels. A change of any of these asks for a layout pass.
//
// The computed sizes of a plain region are its insets (minimum and
// preferred) and the largest double (maximum). A control answers from its
// widget's size hints plus its insets, and its maximum size is its preferred
// size, so that a box does not stretch it beyond what it needs. A shown
// widget whose hints change tells its parent widget, which asks for a layout;
// Qt says nothing while the parent is hidden, so a control that changes its
// widget's content asks for a layout itself.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/style_layout.hpp"
#include "ui/toolkit/stylesheet_loader.hpp"

namespace vesk::ui::toolkit {

// A node with children of its own: the regions and everything under them.
class Parent : public Node {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().parent; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The addresses of the sheets that style this parent and everything under
  // it (stylesheet_loader.hpp reads them), above the scene's sheets; a nearer
  // parent's sheets come above a farther one's. A change restyles the subtree.
  ObservableList<std::string>& getStylesheets();
  const std::vector<std::shared_ptr<const css::Stylesheet>>& stylesheets() const override;

 protected:
  using Node::Node;

 private:
  std::unique_ptr<StylesheetList> stylesheets_;  // made when first asked for
};

class Region : public Parent {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().region; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static constexpr double USE_COMPUTED_SIZE = -1.0;

  double getMinWidth() const noexcept { return minWidth_.get(); }
  double getPrefWidth() const noexcept { return prefWidth_.get(); }
  double getMaxWidth() const noexcept { return maxWidth_.get(); }
  double getMinHeight() const noexcept { return minHeight_.get(); }
  double getPrefHeight() const noexcept { return prefHeight_.get(); }
  double getMaxHeight() const noexcept { return maxHeight_.get(); }
  void setMinWidth(double value);
  void setPrefWidth(double value);
  void setMaxWidth(double value);
  void setMinHeight(double value);
  void setPrefHeight(double value);
  void setMaxHeight(double value);
  void setMinSize(double width, double height);
  void setPrefSize(double width, double height);
  void setMaxSize(double width, double height);

  const Insets& getPadding() const noexcept { return padding_; }
  void setPadding(const Insets& padding);
  // The widths of the region's border, set from its style.
  const Insets& getBorderInsets() const noexcept { return border_; }
  void setBorderInsets(const Insets& border);
  // Padding plus border.
  Insets getInsets() const { return padding_ + border_; }
  double snappedTopInset() const noexcept { return snapped_.top; }
  double snappedRightInset() const noexcept { return snapped_.right; }
  double snappedBottomInset() const noexcept { return snapped_.bottom; }
  double snappedLeftInset() const noexcept { return snapped_.left; }

  // A region paints its own box: its style's border widths are its border
  // insets, and padding its style declares wins over padding set by code,
  // as its sizes do.
  void applyStyle(const css::ComputedStyle& style) override;

  // The explicit size where one is set, else the computed one.
  double minWidth(double height) const override;
  double minHeight(double width) const override;
  double prefWidth(double height) const override;
  double prefHeight(double width) const override;
  double maxWidth(double height) const override;
  double maxHeight(double width) const override;

 protected:
  Region(std::string type, std::unique_ptr<QWidget> widget, std::vector<std::string> styleClasses = {});

  virtual double computeMinWidth(double height) const;
  virtual double computeMinHeight(double width) const;
  virtual double computePrefWidth(double height) const;
  virtual double computePrefHeight(double width) const;
  virtual double computeMaxWidth(double height) const;
  virtual double computeMaxHeight(double width) const;

  // Takes the six sizes the style sets (and drops those it no longer sets).
  void applyStyleSizes(const css::ComputedStyle& style);

  // Snapped left + right and top + bottom insets.
  double horizontalInsets() const noexcept { return snapped_.left + snapped_.right; }
  double verticalInsets() const noexcept { return snapped_.top + snapped_.bottom; }

 private:
  void setSize(StyledValue<double>& field, double value);
  void updatePadding();
  void insetsChanged();

  StyledValue<double> minWidth_{USE_COMPUTED_SIZE};
  StyledValue<double> prefWidth_{USE_COMPUTED_SIZE};
  StyledValue<double> maxWidth_{USE_COMPUTED_SIZE};
  StyledValue<double> minHeight_{USE_COMPUTED_SIZE};
  StyledValue<double> prefHeight_{USE_COMPUTED_SIZE};
  StyledValue<double> maxHeight_{USE_COMPUTED_SIZE};
  Insets padding_;                      // in force
  Insets codePadding_;                  // as setPadding left it
  std::optional<Insets> stylePadding_;  // as the style declares it
  Insets border_;
  Insets snapped_;  // the insets, each snapped to whole pixels
};

class Tooltip;

// A leaf region over a Qt widget that shows or edits something.
// Its content bias is HORIZONTAL when the widget's height depends on its
// width (wrapping text). A control may have a tool tip (tooltip.hpp), whose
// text the widget shows while the pointer rests on it.
class Control : public Region {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().control; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  ~Control() override;

  // Null takes the tool tip away.
  void setTooltip(std::shared_ptr<Tooltip> tooltip);
  const std::shared_ptr<Tooltip>& getTooltip() const noexcept { return tooltip_; }
  // The stock widget takes its style's padding and border widths as contents
  // margins, which its size hints include; they are not insets too. The
  // style's sizes hold as a region's do.
  void applyStyle(const css::ComputedStyle& style) override { applyStyleSizes(style); }

 protected:
  Control(std::string type, std::unique_ptr<QWidget> widget, std::vector<std::string> styleClasses = {});

  // The widget's minimum size hint plus the insets.
  double computeMinWidth(double height) const override;
  double computeMinHeight(double width) const override;
  // The widget's size hint (its height for the width, where it has one) plus the insets.
  double computePrefWidth(double height) const override;
  double computePrefHeight(double width) const override;
  // The preferred size.
  double computeMaxWidth(double height) const override;
  double computeMaxHeight(double width) const override;

 private:
  std::shared_ptr<Tooltip> tooltip_;
  std::shared_ptr<InvalidationListener> tooltipText_;  // on tooltip_'s text
};

}  // namespace vesk::ui::toolkit
