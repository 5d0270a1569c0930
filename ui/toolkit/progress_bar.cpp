/*
 * Lays a bar over a track and, while the progress is indeterminate, drives the bar with an endless
 * timeline. The timeline writes only `sweep_`; a listener on it asks for layout, and
 * `layoutChildren` turns the value into a position. Changes of progress or scene go through
 * `updateSweep`, which starts or stops the timeline. A bar has to be made by a creator that calls
 * `wire`, or it would never sweep.
 */
#include "ui/toolkit/progress_bar.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/scene.hpp"

namespace vesk::ui::toolkit {

namespace {
constexpr double kSweepWidth = 0.25;  // of the track
const Interpolator kEaseBoth = Interpolator::SPLINE(0.42, 0.0, 0.58, 1.0);
}  // namespace

std::shared_ptr<ProgressBar> ProgressBar::create(double progress) {
  std::shared_ptr<ProgressBar> made(new ProgressBar(progress), UiDeleter());
  wire(made);
  return made;
}

void ProgressBar::wire(const std::shared_ptr<ProgressBar>& made) {
  // Weak, so that the listeners do not keep the bar alive. This is also why wiring is not done in
  // the constructor, where no shared pointer owns the bar yet.
  const std::weak_ptr<ProgressBar> weak = made;
  const auto follow = InvalidationListener::of([weak](Observable&) {
    if (const auto bar = weak.lock()) bar->updateSweep();
  });
  made->progressProperty().addListener(follow);
  made->sceneProperty()->addListener(follow);
  made->sweep_->addListener(InvalidationListener::of([weak](Observable&) {
    if (const auto bar = weak.lock()) bar->requestLayout();
  }));
  // The listeners hear later changes only, so the starting state is applied by hand.
  made->updateSweep();
}

// `parts_` copies the two pointers and must stay declared after them, as members are initialised
// in order of declaration.
ProgressBar::ProgressBar(double progress)
    : ProgressIndicator("ProgressBar", makeWidget<QWidget>(), {"progress-bar"}, progress),
      track_(StackPane::create()),
      bar_(StackPane::create()),
      parts_{track_, bar_} {
  track_->getStyleClass().add("track");
  bar_->getStyleClass().add("bar");
  adoptPart(*track_);
  adoptPart(*bar_);
  progressProperty().addListener(InvalidationListener::of([this](Observable&) { requestLayout(); }));
}

ProgressBar::~ProgressBar() {
  // A running sweep is held by the animations; it must not write on.
  if (sweeper_ && sweeper_->getStatus() == Timeline::Status::RUNNING) {
    (void)core::failureOf([this] { sweeper_->stop(); });
  }
  releasePart(*bar_);
  releasePart(*track_);
}

bool ProgressBar::isSweeping() const { return sweeper_ && sweeper_->getStatus() == Timeline::Status::RUNNING; }

void ProgressBar::updateSweep() {
  if (isIndeterminate() && getScene() != nullptr) {
    // Made on first need and then reused. `sweep_` goes from 0 to 1 in the first half of SWEEP and
    // back to 0 in the second.
    if (!sweeper_) {
      sweeper_ = Timeline::create({KeyFrame(Duration{0}, {KeyValue(sweep_, 0.0)}),
                                   KeyFrame(SWEEP / 2, {KeyValue(sweep_, 1.0, kEaseBoth)}),
                                   KeyFrame(SWEEP, {KeyValue(sweep_, 0.0, kEaseBoth)})});
      sweeper_->setCycleCount(Timeline::INDEFINITE);
    }
    sweeper_->play();
  } else if (sweeper_) {
    sweeper_->stop();
    // Back to the leading edge, where the next sweep begins.
    sweep_->set(0.0);
  }
}

// The bar draws its own box, as a plain region does.
void ProgressBar::applyStyle(const css::ComputedStyle& style) { Region::applyStyle(style); }

double ProgressBar::computeMinWidth(double) const { return horizontalInsets(); }
double ProgressBar::computeMinHeight(double width) const { return computePrefHeight(width); }
double ProgressBar::computePrefWidth(double) const { return DEFAULT_WIDTH + horizontalInsets(); }

double ProgressBar::computePrefHeight(double) const {
  // The taller of the default and the two parts wins: parts of 6 and 12 give 12, plus the insets.
  return std::max({DEFAULT_HEIGHT, track_->prefHeight(-1), bar_->prefHeight(-1)}) + verticalInsets();
}

double ProgressBar::computeMaxWidth(double) const { return std::numeric_limits<double>::max(); }
double ProgressBar::computeMaxHeight(double width) const { return prefHeight(width); }

void ProgressBar::layoutChildren() {
  const double x = snappedLeftInset();
  const double y = snappedTopInset();
  // Insets larger than the bar give 0 rather than a negative size.
  const double width = std::max(0.0, getWidth() - horizontalInsets());
  const double height = std::max(0.0, getHeight() - verticalInsets());
  track_->resizeRelocate(x, y, width, height);
  if (isIndeterminate()) {
    const double length = width * kSweepWidth;
    // The bar travels over what its own length leaves free: on a track of 200 it is 50 long, so a
    // sweep of 0.5 puts it 75 along, and 1 makes it end flush with the track.
    bar_->resizeRelocate(x + (width - length) * std::clamp(sweep_->get(), 0.0, 1.0), y, length, height);
  } else {
    bar_->resizeRelocate(x, y, width * std::clamp(getProgress(), 0.0, 1.0), height);
  }
}

}  // namespace vesk::ui::toolkit
