#pragma once
// A titled pane: a title bar above a content area that it shows or hides.
// Type selector "TitledPane", style class "titled-pane", pseudo class
// ":expanded" while expanded. Its parts are nodes of their own, which the
// style reaches by their style classes: "title", a bar holding the title's
// "text" (a Text shape, filled by "-fx-fill"), and "content", which holds
// the content node. A click on the title bar toggles the expanded state.
//
// Expanding or collapsing while `animated` (and while the pane is in a
// scene) moves the content area's share of its height from where it is to
// all or nothing over 200 ms of the animation clock; otherwise at once. The
// content area is hidden while collapsed, and the pane's preferred height is
// the title's plus that share of the content's. UI thread only.

#include <memory>
#include <span>
#include <string>

#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/region.hpp"
#include "ui/toolkit/text.hpp"
#include "ui/toolkit/timeline.hpp"

namespace vesk::ui::toolkit {

class TitledPane : public Control {
 public:
  static constexpr Duration kTransition{200.0};

  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().titledPane; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<TitledPane> create(const std::string& title = {}, std::shared_ptr<Node> content = nullptr);
  ~TitledPane() override;

  const std::string& getText() const noexcept { return text_->getText(); }
  void setText(const std::string& text);
  const std::shared_ptr<Node>& getContent() const noexcept { return content_; }
  // Null leaves the content area empty.
  void setContent(std::shared_ptr<Node> content);

  bool isExpanded() const noexcept { return expanded_.get(); }
  void setExpanded(bool expanded) { expanded_.set(expanded); }
  BooleanProperty& expandedProperty() noexcept { return expanded_; }
  std::shared_ptr<BooleanProperty> expandedPropertyHandle() { return sharedObservable(shared_from_this(), expanded_); }
  bool isAnimated() const noexcept { return animated_.get(); }
  void setAnimated(bool animated) { animated_.set(animated); }
  BooleanProperty& animatedProperty() noexcept { return animated_; }

  // The parts, for tests and for code that looks into the pane.
  const std::shared_ptr<StackPane>& titleRegion() const noexcept { return title_; }
  const std::shared_ptr<Text>& titleText() const noexcept { return text_; }
  const std::shared_ptr<StackPane>& contentArea() const noexcept { return contentArea_; }
  // The content area's share of its height: 0 collapsed, 1 expanded.
  double contentShare() const noexcept { return share_->get(); }

  std::span<const std::shared_ptr<Node>> childNodes() const override { return parts_; }

 protected:
  TitledPane(const std::string& title, std::shared_ptr<Node> content);
  double computeMinWidth(double height) const override;
  double computeMinHeight(double width) const override;
  double computePrefWidth(double height) const override;
  double computePrefHeight(double width) const override;
  double computeMaxWidth(double height) const override;
  double computeMaxHeight(double width) const override;
  void layoutChildren() override;

 private:
  void expandedChanged();
  void shareChanged();
  double titleHeight(double width) const;

  std::shared_ptr<StackPane> title_;
  std::shared_ptr<Text> text_;
  std::shared_ptr<StackPane> contentArea_;
  std::vector<std::shared_ptr<Node>> parts_;
  std::shared_ptr<Node> content_;
  BooleanProperty expanded_{true};
  BooleanProperty animated_{true};
  std::shared_ptr<Property<double>> share_ = std::make_shared<Property<double>>(1.0);
  std::shared_ptr<Timeline> transition_;
  std::shared_ptr<InvalidationListener> expandedListener_;
  std::shared_ptr<InvalidationListener> shareListener_;
};

}  // namespace vesk::ui::toolkit
