#pragma once
// The kit's sliders: dev.vesklanguage.ui.component.Slider, the toolkit's
// slider with the style class "vesk-slider", and Slider.Range, a start and
// an end slider side by side (spacing 8, style class "vesk-range-slider",
// accessible texts "Range start" and "Range end") whose thumbs cannot
// cross: a start moved past the end stops at the end, an end moved below
// the start stops at the start. UI thread only.

#include <memory>

#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/slider.hpp"

namespace vesk::ui::desktop::kit {

class Slider final : public ui::toolkit::Slider {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Slider> create(double minimum = 0.0, double maximum = 100.0, double value = 0.0);

 private:
  Slider(double minimum, double maximum, double value);
};

class SliderRange final : public ui::toolkit::HBox {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // Fails "Invalid range" unless minimum ≤ start ≤ end ≤ maximum (NaN
  // compares false).
  static std::shared_ptr<SliderRange> create(double minimum, double maximum, double start, double end);

  const std::shared_ptr<Slider>& getStartSlider() const noexcept { return start_; }
  const std::shared_ptr<Slider>& getEndSlider() const noexcept { return end_; }
  double getStart() const noexcept { return start_->getValue(); }
  double getEnd() const noexcept { return end_->getValue(); }
  // Moves both thumbs at once, the crossing guards off; fails "Invalid
  // range" and changes nothing unless the start slider's minimum ≤ start ≤
  // end ≤ its maximum.
  void setRange(double start, double end);

 private:
  SliderRange(double minimum, double maximum, double start, double end);
  void guard();

  std::shared_ptr<Slider> start_;
  std::shared_ptr<Slider> end_;
  bool adjusting_ = false;
};

}  // namespace vesk::ui::desktop::kit
