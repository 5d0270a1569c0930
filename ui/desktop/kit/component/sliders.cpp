/*
 * Builds a styled slider and a pair of such sliders that bound each other. A pair is checked
 * first, then both sliders become children, and last come the listeners that stop one thumb at the
 * other. Those listeners share a flag with the method that moves both thumbs at once, which holds
 * them off for the length of the move.
 */
#include "ui/desktop/kit/component/sliders.hpp"

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"

namespace vesk::ui::desktop::kit {

namespace toolkit = ui::toolkit;

namespace {

// Comparisons with NaN are false, so a NaN anywhere makes the range invalid.
void requireRange(double minimum, double maximum, double start, double end) {
  if (!(minimum <= start && start <= end && end <= maximum)) throw core::InvalidArgumentFailure("Invalid range");
}

}  // namespace

const core::execution::HostClassPtr& Slider::javaClass() { return KitHostClasses::get().slider; }

std::shared_ptr<Slider> Slider::create(double minimum, double maximum, double value) {
  return std::shared_ptr<Slider>(new Slider(minimum, maximum, value), toolkit::UiDeleter());
}

Slider::Slider(double minimum, double maximum, double value) : toolkit::Slider(minimum, maximum, value) {
  getStyleClass().add("vesk-slider");
}

const core::execution::HostClassPtr& SliderRange::javaClass() { return KitHostClasses::get().sliderRange; }

std::shared_ptr<SliderRange> SliderRange::create(double minimum, double maximum, double start, double end) {
  requireRange(minimum, maximum, start, end);
  std::shared_ptr<SliderRange> made(new SliderRange(minimum, maximum, start, end), toolkit::UiDeleter());
  made->getChildren().add(made->start_);
  made->getChildren().add(made->end_);
  // Runs after construction because guard() calls shared_from_this(), which needs a shared pointer
  // that already owns the object.
  made->guard();
  return made;
}

SliderRange::SliderRange(double minimum, double maximum, double start, double end)
    : start_(Slider::create(minimum, maximum, start)), end_(Slider::create(minimum, maximum, end)) {
  start_->setAccessibleText(std::string("Range start"));
  end_->setAccessibleText(std::string("Range end"));
  setSpacing(8.0);
  getStyleClass().add("vesk-range-slider");
}

void SliderRange::guard() {
  // The range owns its sliders, so listeners holding it strongly would form a cycle and keep it
  // alive.
  const std::weak_ptr<SliderRange> weak = std::static_pointer_cast<SliderRange>(shared_from_this());
  start_->valueProperty().addListener(toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    auto range = weak.lock();
    if (!range || range->adjusting_) return;
    // With the end at 60, a start moved to 75 is set back to 60; a further call then finds 60 > 60
    // false and stops.
    if (range->start_->getValue() > range->end_->getValue()) range->start_->setValue(range->end_->getValue());
  }));
  end_->valueProperty().addListener(toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    auto range = weak.lock();
    if (!range || range->adjusting_) return;
    if (range->start_->getValue() > range->end_->getValue()) range->end_->setValue(range->start_->getValue());
  }));
}

void SliderRange::setRange(double start, double end) {
  requireRange(start_->getMin(), start_->getMax(), start, end);
  // With the guards on, going from 10..20 to 50..80 would stop the start at the old end and give
  // 20..80.
  adjusting_ = true;
  start_->setValue(start);
  end_->setValue(end);
  adjusting_ = false;
}

}  // namespace vesk::ui::desktop::kit
