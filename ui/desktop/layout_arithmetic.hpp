#pragma once
// The plain double arithmetic of the layout pane. min and max follow the
// host's rules (a NaN operand gives NaN, -0.0 is below 0.0), so non-finite
// sizes reported by children propagate instead of being dropped; conversions
// to int never overflow.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vesk::ui::desktop::arithmetic {

inline double minOf(double a, double b) noexcept {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  if (a == 0.0 && b == 0.0) return std::signbit(a) ? a : b;
  return a <= b ? a : b;
}

inline double maxOf(double a, double b) noexcept {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  if (a == 0.0 && b == 0.0) return std::signbit(a) ? b : a;
  return a >= b ? a : b;
}

// max(min, min(pref, max)): when min exceeds max, min wins.
inline double bounded(double min, double pref, double max) noexcept { return maxOf(min, minOf(pref, max)); }

// floor(value) as an int: NaN gives 0, values beyond the int range saturate.
inline std::int32_t floorToInt(double value) noexcept {
  if (std::isnan(value)) return 0;
  const double floored = std::floor(value);
  if (floored <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (floored >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(floored);
}

// A total order on doubles (-0.0 before 0.0, every NaN equal and after
// everything else), so that any key keeps an ordered map well defined.
struct TotalOrder {
  static std::int64_t key(double value) noexcept {
    return std::isnan(value) ? std::int64_t{0x7ff8000000000000} : std::bit_cast<std::int64_t>(value);
  }
  bool operator()(double a, double b) const noexcept {
    if (a < b) return true;
    if (a > b) return false;
    return key(a) < key(b);
  }
};

}  // namespace vesk::ui::desktop::arithmetic
