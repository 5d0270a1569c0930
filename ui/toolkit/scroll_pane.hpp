#pragma once
// A scroll pane: a control over a QScrollArea that shows one content node
// through its viewport. The content is sized by the scroll pane's layout
// pass: to its preferred size within its limits, or, with fit-to-width
// (fit-to-height), to the viewport's width (height) within its limits. Each
// scroll bar follows its policy; one AS_NEEDED appears when the content does
// not fit, and the viewport shrinks by its extent.
//
// The vertical value places the content: 0 shows its top, 1 its bottom, and
// a value between moves it by that share of what does not fit (the content's
// height less the viewport's); a value outside 0 to 1 shows the nearer end.
// It is a property that animations can drive; the user's scrolling writes
// it, and a content that grows or shrinks keeps it. The viewport bounds are
// the part of the content shown: their origin is the content's offset
// (negative, or 0 at the top), their size the viewport's, as the last
// layout pass left it.
//
// The content belongs to the scroll pane as a pane's child does: setting it
// takes it from its old parent, and it goes back to having none when it is
// replaced or the scroll pane goes. UI thread only.

#include <memory>
#include <optional>
#include <span>

#include "ui/toolkit/node.hpp"
#include "ui/toolkit/region.hpp"

class QScrollArea;

namespace vesk::ui::toolkit {

class ScrollPane : public Control {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().scrollPane; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  enum class ScrollBarPolicy { ALWAYS, AS_NEEDED, NEVER };

  static std::shared_ptr<ScrollPane> create();
  ~ScrollPane() override;

  const std::shared_ptr<Node>& getContent() const noexcept { return content_[0]; }
  // Null clears the content. Fails when `content` is the scroll pane or holds it.
  void setContent(std::shared_ptr<Node> content);
  bool isFitToWidth() const noexcept { return fitToWidth_; }
  void setFitToWidth(bool fit);
  bool isFitToHeight() const noexcept { return fitToHeight_; }
  void setFitToHeight(bool fit);
  ScrollBarPolicy getHbarPolicy() const noexcept { return hbarPolicy_; }
  void setHbarPolicy(ScrollBarPolicy policy);
  ScrollBarPolicy getVbarPolicy() const noexcept { return vbarPolicy_; }
  void setVbarPolicy(ScrollBarPolicy policy);

  double getVvalue() const noexcept { return vvalue_.get(); }
  void setVvalue(double value) { vvalue_.set(value); }
  double getVmin() const noexcept { return 0.0; }
  double getVmax() const noexcept { return 1.0; }
  // Sharing the scroll pane's ownership, as an animation's target holds it.
  std::shared_ptr<Property<double>> vvalueProperty();
  const Bounds& getViewportBounds() const noexcept { return viewportBounds_.get(); }
  std::shared_ptr<Property<Bounds>> viewportBoundsProperty();

  std::span<const std::shared_ptr<Node>> childNodes() const override;
  std::optional<Orientation> getContentBias() const override { return std::nullopt; }

 protected:
  // For a scroll pane of a control's own, made through its own create.
  ScrollPane();
  double computeMinWidth(double height) const override;
  double computeMinHeight(double width) const override;
  double computePrefWidth(double height) const override;
  double computePrefHeight(double width) const override;
  double computeMaxWidth(double height) const override;
  double computeMaxHeight(double width) const override;
  void layoutChildren() override;
  // The scroll area keeps the content where the scroll bars say: only its size is ours.
  void placeChildWidget(Node& child, QWidget& widget) override;

 private:
  void releaseChild(const std::shared_ptr<Node>& child) override;
  QScrollArea& area() const;
  double barExtent() const;
  double frameExtent() const;
  // The content's size for a viewport of the given size.
  std::pair<double, double> contentSize(double viewportWidth, double viewportHeight) const;
  // The bar follows the vertical value, and the viewport bounds both.
  void showVvalue();
  void barMoved(int value);
  void updateViewportBounds();

  std::shared_ptr<Node> content_[1];
  bool fitToWidth_ = false;
  bool fitToHeight_ = false;
  ScrollBarPolicy hbarPolicy_ = ScrollBarPolicy::AS_NEEDED;
  ScrollBarPolicy vbarPolicy_ = ScrollBarPolicy::AS_NEEDED;
  Property<double> vvalue_{0.0};
  Property<Bounds> viewportBounds_;
  double viewportWidth_ = 0.0;
  double viewportHeight_ = 0.0;
  bool showingVvalue_ = false;  // the bar moves because the value did
  SignalReceiver receiver_{*this};
};

}  // namespace vesk::ui::toolkit
