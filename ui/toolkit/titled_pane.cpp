// The titled pane's parts, its expansion and its placement.

#include "ui/toolkit/titled_pane.hpp"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/toolkit/pane_placement.hpp"

namespace vesk::ui::toolkit {

std::shared_ptr<TitledPane> TitledPane::create(const std::string& title, std::shared_ptr<Node> content) {
  return std::shared_ptr<TitledPane>(new TitledPane(title, std::move(content)), UiDeleter());
}

// The pane starts expanded with a share of 1 and no listener has run yet, so the constructor sets
// the pseudo class itself. The click handler and both listeners hold a plain `this`, which the
// destructor has to allow for.
TitledPane::TitledPane(const std::string& title, std::shared_ptr<Node> content)
    : Control("TitledPane", makeWidget<QWidget>(), {"titled-pane"}),
      title_(StackPane::create()),
      text_(Text::create(title)),
      contentArea_(StackPane::create()),
      parts_{title_, contentArea_} {
  title_->getStyleClass().add("title");
  title_->setAlignment(Pos::CENTER_LEFT);
  text_->getStyleClass().add("text");
  title_->getChildren().add(text_);
  contentArea_->getStyleClass().add("content");
  adoptPart(*title_);
  adoptPart(*contentArea_);
  title_->setOnMouseClicked([this](MouseEvent&) { setExpanded(!isExpanded()); });
  expandedListener_ = InvalidationListener::of([this](Observable&) { expandedChanged(); });
  expanded_.addListener(expandedListener_);
  shareListener_ = InvalidationListener::of([this](Observable&) { shareChanged(); });
  share_->addListener(shareListener_);
  pseudoClassStateChanged("expanded", true);
  setContent(std::move(content));
}

TitledPane::~TitledPane() {
  // The title may outlive the pane: its click no longer reaches it.
  title_->setOnMouseClicked(nullptr);
  // The toolkit holds a running timeline and the timeline holds `share_`, so both can outlive the
  // pane. Without this stop and the removal below, a later pulse would call shareChanged() on a
  // destroyed pane.
  if (transition_) transition_->stop();
  share_->removeListener(shareListener_);
  for (const std::shared_ptr<Node>& part : parts_) releasePart(*part);
}

void TitledPane::setText(const std::string& text) {
  text_->setText(text);
  requestLayout();
}

void TitledPane::setContent(std::shared_ptr<Node> content) {
  requireUiThread();
  // Only a repeated non-null node is skipped; null goes on and clears the area.
  if (content == content_ && content) return;
  content_ = std::move(content);
  if (content_) {
    contentArea_->getChildren().setAll({content_});
  } else {
    contentArea_->getChildren().clear();
  }
  requestLayout();
}

void TitledPane::expandedChanged() {
  const bool expanded = isExpanded();
  pseudoClassStateChanged("expanded", expanded);
  const double target = expanded ? 1.0 : 0.0;
  // Stopping leaves the share where the last frame put it, and the steps below start from there. A
  // timeline left running would write to the same share as the new one.
  if (transition_) transition_->stop();
  if (!isAnimated() || getScene() == nullptr) {
    share_->set(target);
    return;
  }
  // From where the share is, so that a toggle during a transition turns it back.
  const double left = std::abs(target - share_->get());
  if (left == 0.0) return;
  // The time shrinks with the distance, so the speed stays the same: a collapse turned back at a
  // share of 0.25 has 0.75 to go and takes 150 ms.
  transition_ = Timeline::create({KeyFrame(kTransition * left, {KeyValue(share_, target)})});
  transition_->play();
}

// Runs for the timeline's writes and for the direct one. Comparing with exact zero works because a
// timeline ends on the key value itself, so a finished collapse hides the area.
void TitledPane::shareChanged() {
  showChildWidget(*contentArea_, share_->get() > 0.0);
  requestLayout();
}

double TitledPane::titleHeight(double width) const {
  return placement::bounded(title_->minHeight(width), title_->prefHeight(width), title_->maxHeight(width));
}

double TitledPane::computeMinWidth(double) const { return title_->minWidth(-1) + horizontalInsets(); }

// Leaves out the content, so the pane can be squeezed down to its title bar.
double TitledPane::computeMinHeight(double width) const {
  const double inner = width >= 0 ? std::max(0.0, width - horizontalInsets()) : -1;
  return titleHeight(inner) + verticalInsets();
}

double TitledPane::computePrefWidth(double) const {
  return std::max(title_->prefWidth(-1), contentArea_->prefWidth(-1)) + horizontalInsets();
}

// With a title of 24, content of 100, a share of 0.25 and no insets this gives 49.
double TitledPane::computePrefHeight(double width) const {
  const double inner = width >= 0 ? std::max(0.0, width - horizontalInsets()) : -1;
  return titleHeight(inner) + contentArea_->prefHeight(inner) * share_->get() + verticalInsets();
}

double TitledPane::computeMaxWidth(double) const { return std::numeric_limits<double>::max(); }
double TitledPane::computeMaxHeight(double width) const { return computePrefHeight(width); }

void TitledPane::layoutChildren() {
  const double x = snappedLeftInset();
  const double y = snappedTopInset();
  const double width = std::max(0.0, getWidth() - horizontalInsets());
  const double height = std::max(0.0, getHeight() - verticalInsets());
  // The title is served first: with a height of 20 and a title of 24, the title gets 20 and the
  // content 0.
  const double title = std::min(height, titleHeight(width));
  title_->resizeRelocate(x, y, width, title);
  contentArea_->resizeRelocate(x, y + title, width, std::max(0.0, height - title));
}

}  // namespace vesk::ui::toolkit
