#include "ui/toolkit/slider.hpp"

#include <QObject>

#include <algorithm>
#include <cmath>

#include "ui/toolkit/labeled.hpp"

namespace vesk::ui::toolkit {
namespace {

// The thumb's positions: the range is cut into this many steps.
constexpr int kSliderSteps = 10000;

}  // namespace

std::shared_ptr<Slider> Slider::create(double min, double max, double value) {
  return std::shared_ptr<Slider>(new Slider(min, max, value), UiDeleter());
}

Slider::Slider(double min, double max, double value)
    : Control("Slider", makeWidget<QSlider>(), {"slider"}),
      min_(std::isnan(min) ? 0.0 : min),
      max_(std::max(std::isnan(max) ? 100.0 : max, min_)) {
  slider()->setOrientation(Qt::Horizontal);
  slider()->setRange(0, kSliderSteps);
  slider()->setSingleStep(kSliderSteps / 100);
  slider()->setPageStep(kSliderSteps / 10);
  value_.addListener(InvalidationListener::of([this](Observable&) { showValue(); }));
  QObject::connect(slider(), &QSlider::valueChanged, receiver_.get(), [this](int position) { moved(position); });
  setValue(value);
  showValue();
}

void Slider::setMin(double min) {
  if (std::isnan(min) || min == min_) return;
  min_ = min;
  if (max_ < min_) max_ = min_;
  setValue(value_.get());
  showValue();
}

void Slider::setMax(double max) {
  if (std::isnan(max) || max == max_) return;
  max_ = std::max(max, min_);
  setValue(value_.get());
  showValue();
}

void Slider::setValue(double value) {
  if (std::isnan(value)) return;
  value_.set(std::clamp(value, min_, max_));
}

void Slider::showValue() {
  QSlider* shown = slider();
  if (shown == nullptr) return;
  const double span = max_ - min_;
  const double fraction = span > 0.0 ? (value_.get() - min_) / span : 0.0;
  showing_ = true;
  shown->setValue(static_cast<int>(std::lround(fraction * kSliderSteps)));
  showing_ = false;
}

void Slider::moved(int position) {
  if (showing_) return;
  const double value = min_ + (max_ - min_) * static_cast<double>(position) / kSliderSteps;
  if (core::FailurePtr failure = core::failureOf([&] { setValue(value); })) {
    reportCallbackFailure("slider listener failed", failure);
  }
}

}  // namespace vesk::ui::toolkit
