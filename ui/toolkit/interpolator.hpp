#pragma once
// How an animated value moves between two key values: a curve over the
// fraction of the segment's time that has passed (0 to 1), giving the
// fraction of the way to the end value. LINEAR is the identity; SPLINE is the
// cubic Bezier easing from (0, 0) to (1, 1) with the control points (x1, y1)
// and (x2, y2), the curve that CSS writes as cubic-bezier(x1, y1, x2, y2): it
// is solved for x exactly (to the precision of a double), so it answers y at
// the given x, not at the curve's parameter. Values; any thread.

namespace vesk::ui::toolkit {

class Interpolator {
 public:
  static const Interpolator LINEAR;
  // The x coordinates must lie in 0..1 (so that the curve is a function of
  // x) and the y coordinates be finite, or it fails with an invalid argument.
  static Interpolator SPLINE(double x1, double y1, double x2, double y2);

  // The curve at `fraction`, clamped to 0..1; exactly 0 and 1 at the ends.
  double curve(double fraction) const;
  // `start` moved towards `end` by the curve at `fraction`; exactly `end`
  // from a fraction of 1 on.
  double interpolate(double start, double end, double fraction) const;

  bool operator==(const Interpolator&) const = default;

 private:
  constexpr Interpolator() = default;
  constexpr Interpolator(double x1, double y1, double x2, double y2)
      : spline_(true), x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}

  // The curve's parameter whose x is `x`.
  double solveForX(double x) const;

  bool spline_ = false;
  double x1_ = 0.0;
  double y1_ = 0.0;
  double x2_ = 1.0;
  double y2_ = 1.0;
};

}  // namespace vesk::ui::toolkit
