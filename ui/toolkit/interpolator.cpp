#include "ui/toolkit/interpolator.hpp"

#include <cmath>
#include <string>

#include "runtime/core/base/failure.hpp"

namespace vesk::ui::toolkit {
namespace {

// One coordinate of the Bezier curve from 0 to 1 with the control values p1
// and p2, at the parameter t, in Horner's form: 3(1-t)^2 t p1 + 3(1-t) t^2 p2 + t^3.
double bezier(double p1, double p2, double t) {
  const double c = 3.0 * p1;
  const double b = 3.0 * (p2 - p1) - c;
  const double a = 1.0 - c - b;
  return ((a * t + b) * t + c) * t;
}

double bezierSlope(double p1, double p2, double t) {
  const double c = 3.0 * p1;
  const double b = 3.0 * (p2 - p1) - c;
  const double a = 1.0 - c - b;
  return (3.0 * a * t + 2.0 * b) * t + c;
}

}  // namespace

const Interpolator Interpolator::LINEAR{};

Interpolator Interpolator::SPLINE(double x1, double y1, double x2, double y2) {
  const auto inUnit = [](double x) { return x >= 0.0 && x <= 1.0; };
  if (!inUnit(x1) || !inUnit(x2)) {
    throw core::InvalidArgumentFailure("Control point x coordinates must lie in 0..1");
  }
  if (!std::isfinite(y1) || !std::isfinite(y2)) {
    throw core::InvalidArgumentFailure("Control point y coordinates must be finite");
  }
  return Interpolator(x1, y1, x2, y2);
}

double Interpolator::solveForX(double x) const {
  // Newton's method converges in a few steps where the slope is not flat;
  // bisection (x grows with the parameter for x controls in 0..1) finishes
  // what it leaves.
  constexpr double kEpsilon = 1e-15;
  double t = x;
  for (int i = 0; i < 8; ++i) {
    const double error = bezier(x1_, x2_, t) - x;
    if (std::abs(error) < kEpsilon) return t;
    const double slope = bezierSlope(x1_, x2_, t);
    if (std::abs(slope) < 1e-9) break;
    t -= error / slope;
    if (t < 0.0 || t > 1.0) break;
  }
  double low = 0.0;
  double high = 1.0;
  t = x;
  for (int i = 0; i < 100 && high - low > 0.0; ++i) {
    const double at = bezier(x1_, x2_, t);
    if (std::abs(at - x) < kEpsilon) return t;
    if (at < x) {
      low = t;
    } else {
      high = t;
    }
    const double middle = low + (high - low) / 2.0;
    if (middle == t) break;
    t = middle;
  }
  return t;
}

double Interpolator::curve(double fraction) const {
  if (!(fraction > 0.0)) return 0.0;  // NaN too
  if (fraction >= 1.0) return 1.0;
  if (!spline_) return fraction;
  return bezier(y1_, y2_, solveForX(fraction));
}

double Interpolator::interpolate(double start, double end, double fraction) const {
  if (fraction >= 1.0) return end;
  return start + (end - start) * curve(fraction);
}

}  // namespace vesk::ui::toolkit
