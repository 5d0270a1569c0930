#include "ui/toolkit/indicators.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace vesk::ui::toolkit {

// ---- Separator.

std::shared_ptr<Separator> Separator::create(Orientation orientation) {
  return std::shared_ptr<Separator>(new Separator(orientation), UiDeleter());
}

Separator::Separator(Orientation orientation)
    : Control("Separator", makeWidget<QFrame>(), {"separator"}), orientation_(orientation) {
  line()->setFrameShadow(QFrame::Sunken);
  showOrientation();
}

void Separator::setOrientation(Orientation orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  showOrientation();
  requestLayout();
}

void Separator::showOrientation() {
  const bool horizontal = orientation_ == Orientation::HORIZONTAL;
  if (QFrame* shown = line(); shown != nullptr) shown->setFrameShape(horizontal ? QFrame::HLine : QFrame::VLine);
  pseudoClassStateChanged("horizontal", horizontal);
  pseudoClassStateChanged("vertical", !horizontal);
}

double Separator::computeMaxWidth(double height) const {
  return orientation_ == Orientation::HORIZONTAL ? std::numeric_limits<double>::max() : prefWidth(height);
}

double Separator::computeMaxHeight(double width) const {
  return orientation_ == Orientation::VERTICAL ? std::numeric_limits<double>::max() : prefHeight(width);
}

// ---- ProgressIndicator.

namespace {
constexpr int kSteps = 1000;
}

std::shared_ptr<ProgressIndicator> ProgressIndicator::create(double progress) {
  return std::shared_ptr<ProgressIndicator>(new ProgressIndicator(progress), UiDeleter());
}

ProgressIndicator::ProgressIndicator(double progress)
    : Control("ProgressIndicator", makeWidget<QProgressBar>(), {"progress-indicator"}) {
  bar()->setTextVisible(false);
  progress_.addListener(InvalidationListener::of([this](Observable&) { showProgress(); }));
  showProgress();
  setProgress(progress);
}

void ProgressIndicator::setProgress(double progress) {
  progress_.set(std::isnan(progress) ? INDETERMINATE_PROGRESS : progress);
}

void ProgressIndicator::showProgress() {
  QProgressBar* shown = bar();
  if (shown == nullptr) return;
  const bool indeterminate = isIndeterminate();
  if (indeterminate) {
    // An empty range is Qt's busy bar.
    shown->setRange(0, 0);
  } else {
    shown->setRange(0, kSteps);
    shown->setValue(static_cast<int>(std::lround(std::min(progress_.get(), 1.0) * kSteps)));
  }
  pseudoClassStateChanged("indeterminate", indeterminate);
  pseudoClassStateChanged("determinate", !indeterminate);
}

// ---- FontIcon.

std::shared_ptr<FontIcon> FontIcon::create(const std::string& literal) {
  return std::shared_ptr<FontIcon>(new FontIcon(literal), UiDeleter());
}

FontIcon::FontIcon(const std::string& literal)
    : Control("FontIcon", makeWidget<QWidget>(), {"font-icon"}), literal_(literal) {}

void FontIcon::setIconLiteral(std::string literal) { literal_ = std::move(literal); }

void FontIcon::setIconSize(int size) {
  size = std::max(size, 0);
  if (size == size_) return;
  size_ = size;
  requestLayout();
}

double FontIcon::computeMinWidth(double height) const { return computePrefWidth(height); }
double FontIcon::computeMinHeight(double width) const { return computePrefHeight(width); }
double FontIcon::computePrefWidth(double) const { return size_ + horizontalInsets(); }
double FontIcon::computePrefHeight(double) const { return size_ + verticalInsets(); }

}  // namespace vesk::ui::toolkit
