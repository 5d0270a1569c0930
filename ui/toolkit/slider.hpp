#pragma once
// A horizontal slider over a QSlider: type selector "Slider", style class
// "slider". Its value, minimum and maximum are real numbers (0, 100 and 0 by
// default; NaN is refused wherever it is given). The value stays within the
// bounds, so moving a bound past it moves the value too, and the maximum
// never falls below the minimum: a minimum set above it raises it, and a
// maximum set below the minimum is held there. The
// value property tells its listeners once per real change, whether the user
// dragged the thumb or a program wrote it. UI thread only.

#include <memory>

#include <QObject>
#include <QSlider>

#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/region.hpp"

namespace vesk::ui::toolkit {

class Slider : public Control {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().slider; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<Slider> create(double min = 0.0, double max = 100.0, double value = 0.0);
  Slider(double min, double max, double value);

  double getMin() const noexcept { return min_; }
  void setMin(double min);
  double getMax() const noexcept { return max_; }
  void setMax(double max);
  double getValue() const noexcept { return value_.get(); }
  // Clamped to the bounds.
  void setValue(double value);
  Property<double>& valueProperty() noexcept { return value_; }

 private:
  QSlider* slider() const { return static_cast<QSlider*>(widget()); }
  void showValue();
  void moved(int position);

  double min_ = 0.0;
  double max_ = 100.0;
  Property<double> value_{0.0};
  SignalReceiver receiver_{*this};
  bool showing_ = false;  // the slider is being moved to the value: its echo is not an edit
};

}  // namespace vesk::ui::toolkit
