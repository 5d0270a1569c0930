#pragma once
// What the layout pane needs of the toolkit: its children and its own region.
// The toolkit implements both; the pane never reaches the toolkit otherwise.
//
// Size queries follow the toolkit's protocol: an argument of -1 means that the
// other dimension is not constrained.

#include <memory>
#include <string>
#include <vector>

namespace vesk::ui::desktop {

// One child node of a pane, as the toolkit sees it.
class LayoutChild {
 public:
  virtual ~LayoutChild() = default;

  // Children that are not managed take no part in layout or measurement.
  virtual bool isManaged() const = 0;

  virtual double minWidth(double height) const = 0;
  virtual double prefWidth(double height) const = 0;
  virtual double maxWidth(double height) const = 0;
  virtual double minHeight(double width) const = 0;
  virtual double prefHeight(double width) const = 0;
  virtual double maxHeight(double width) const = 0;

  // Sizes the child to width x height and moves it to (x, y), in the pane's coordinates.
  virtual void resizeRelocate(double x, double y, double width, double height) = 0;

  // The node's text form, as the toolkit writes it.
  virtual std::string toString() const = 0;
};

// The toolkit region that carries a pane: its child list, its current size,
// its snapped insets, its explicit size settings and its layout requests.
class PaneRegion {
 public:
  virtual ~PaneRegion() = default;

  // The children in child order, managed or not. The toolkit calls
  // LayoutPane::childrenChanged after every change of this list. The pane
  // reads the list once per pass or size query and holds plain pointers to
  // its children until the call returns: a child that leaves the list during
  // the call stays alive until then.
  virtual const std::vector<std::shared_ptr<LayoutChild>>& children() const = 0;

  virtual double width() const = 0;
  virtual double height() const = 0;

  virtual double snappedTopInset() const = 0;
  virtual double snappedRightInset() const = 0;
  virtual double snappedBottomInset() const = 0;
  virtual double snappedLeftInset() const = 0;

  // The region's own preferred size for the other dimension, as the toolkit
  // answers it: the explicit preferred size when one is set, else the pane's
  // computed one.
  virtual double prefWidth(double height) const = 0;
  virtual double prefHeight(double width) const = 0;

  // Explicit size settings; -1 asks for the computed size.
  virtual void setMinWidth(double value) = 0;
  virtual void setPrefWidth(double value) = 0;
  virtual void setMaxWidth(double value) = 0;
  virtual void setMinHeight(double value) = 0;
  virtual void setPrefHeight(double value) = 0;
  virtual void setMaxHeight(double value) = 0;

  // Asks the toolkit for a layout pass before the next frame.
  virtual void requestLayout() = 0;
};

}  // namespace vesk::ui::desktop
