/*
 * Parses, calculates with, compares and prints exact decimals, each held as a big unscaled integer
 * and a 32-bit scale. Parsing reduces a text to those two parts. Sums, differences and the last
 * step of a comparison bring both operands to the larger scale first, while a product adds the
 * scales. Scale arithmetic runs in 64 bits, so a result too large for 32 bits can be detected
 * instead of wrapping. Conversion to double goes through the text form.
 */
#include "runtime/core/execution/host_big_decimal.hpp"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/execution/host_collections.hpp"

namespace vesk::core::execution {

namespace {

using Unscaled = HostBigDecimal::Unscaled;

// Square-and-multiply over the bits of the exponent: for 5 (binary 101) the power takes 10, skips
// 100, then takes 10^4, giving 10^5. A zero or negative exponent gives 1, so callers pass the
// larger scale minus the smaller.
Unscaled powerOfTen(std::int64_t exponent) {
  Unscaled power = 1;
  Unscaled base = 10;
  while (exponent > 0) {
    if (exponent & 1) power *= base;
    base *= base;
    exponent >>= 1;
  }
  return power;
}

std::int32_t checkedScale(std::int64_t scale) {
  if (scale > std::numeric_limits<std::int32_t>::max() || scale < std::numeric_limits<std::int32_t>::min()) {
    throw NumberFormatFailure("Scale out of range.");
  }
  return static_cast<std::int32_t>(scale);
}

// The digits of the magnitude.
std::string digitsOf(const Unscaled& unscaled) {
  // Zero yields "0", so the result has at least one character; toString relies on that when it
  // takes the front digit.
  std::string digits = unscaled.str();
  if (!digits.empty() && digits.front() == '-') digits.erase(0, 1);
  return digits;
}

// Both values as unscaled integers of the larger scale.
std::pair<Unscaled, Unscaled> aligned(const HostBigDecimal& a, const HostBigDecimal& b) {
  // For 2.5 (25, scale 1) and 2.50 (250, scale 2) the first becomes 25 * 10^1 = 250 and the second
  // stays as it is.
  if (a.scale() == b.scale()) return {a.unscaled(), b.unscaled()};
  if (a.scale() < b.scale()) {
    return {a.unscaled() * powerOfTen(std::int64_t{b.scale()} - a.scale()), b.unscaled()};
  }
  return {a.unscaled(), b.unscaled() * powerOfTen(std::int64_t{a.scale()} - b.scale())};
}

}  // namespace

const HostClassPtr& HostBigDecimal::javaClass() {
  static const auto made = HostClass::declare("java.math.BigDecimal", HostClass::Kind::Class, host_classes::number(),
                                              {host_classes::comparable()});
  return made;
}

HostBigDecimal::HostBigDecimal(const std::string* text) {
  if (text == nullptr) throw NullPointerFailure();
  const std::string& in = *text;
  const auto refuse = [&in]() -> NumberFormatFailure {
    return NumberFormatFailure("Character array is not a valid decimal number: " + in);
  };
  std::size_t at = 0;
  bool negative = false;
  if (at < in.size() && (in[at] == '-' || in[at] == '+')) negative = in[at++] == '-';
  std::string digits;
  std::int64_t fraction = 0;
  bool point = false;
  for (; at < in.size(); ++at) {
    const char c = in[at];
    if (c >= '0' && c <= '9') {
      digits += c;
      if (point) ++fraction;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A lone sign, a lone point and an empty text end up here, as does an exponent without digits
  // before it.
  if (digits.empty()) throw refuse();
  std::int64_t exponent = 0;
  if (at < in.size() && (in[at] == 'e' || in[at] == 'E')) {
    ++at;
    bool negativeExponent = false;
    if (at < in.size() && (in[at] == '-' || in[at] == '+')) negativeExponent = in[at++] == '-';
    const std::size_t first = at;
    for (; at < in.size() && in[at] >= '0' && in[at] <= '9'; ++at) {
      // Testing before the multiplication keeps the exponent far inside 64 bits however many
      // digits follow. The last digit may still pass 32 bits: "1E9999999999" gets through the loop
      // and is refused by checkedScale.
      if (exponent > std::numeric_limits<std::int32_t>::max()) throw refuse();
      exponent = exponent * 10 + (in[at] - '0');
    }
    if (at == first) throw refuse();
    if (negativeExponent) exponent = -exponent;
  }
  if (at != in.size()) throw refuse();
  // Leading zeros would read as octal.
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
  unscaled_ = Unscaled(digits.substr(first));
  if (negative) unscaled_ = -unscaled_;
  // "1.5E3" has the digits 15, one fraction digit and exponent 3, so the scale is 1 - 3 = -2 and
  // the value 15 * 10^2.
  scale_ = checkedScale(fraction - exponent);
}

std::shared_ptr<HostBigDecimal> HostBigDecimal::ofDouble(double value) {
  if (!std::isfinite(value)) throw NumberFormatFailure("Infinite or NaN");
  return std::make_shared<HostBigDecimal>(javaDoubleText(value));
}

// Trailing zeros survive: 1.50 + 0.5 is 150 + 50 = 200 at scale 2, which prints as "2.00".
HostBigDecimal HostBigDecimal::add(const HostBigDecimal& other) const {
  auto [a, b] = aligned(*this, other);
  return {a + b, std::max(scale_, other.scale_)};
}

HostBigDecimal HostBigDecimal::subtract(const HostBigDecimal& other) const {
  auto [a, b] = aligned(*this, other);
  return {a - b, std::max(scale_, other.scale_)};
}

HostBigDecimal HostBigDecimal::multiply(const HostBigDecimal& other) const {
  // 2.5 * 0.20 is 25 * 20 = 500 at scale 1 + 2, so "0.500". A scale sum outside 32 bits fails with
  // NumberFormatFailure.
  return {unscaled_ * other.unscaled_, checkedScale(std::int64_t{scale_} + other.scale_)};
}

HostBigDecimal HostBigDecimal::rounded(std::int32_t scale) const {
  if (scale == scale_) return *this;
  if (scale > scale_) return {unscaled_ * powerOfTen(std::int64_t{scale} - scale_), scale};
  const Unscaled divisor = powerOfTen(std::int64_t{scale_} - scale);
  Unscaled quotient = unscaled_ / divisor;  // towards zero
  const Unscaled remainder = unscaled_ % divisor;
  // Dropping a place of -2.45 gives quotient -24 and remainder -5; twice 5 reaches the divisor 10,
  // so the result is -25, or -2.5. The step takes its sign from the unscaled value because the
  // quotient may be zero, as when 0.5 is rounded to 0 places.
  if (Unscaled(abs(remainder)) * 2 >= divisor) quotient += unscaled_.sign();
  return {quotient, scale};
}

std::strong_ordering HostBigDecimal::compare(const HostBigDecimal& other) const {
  const int sign = signum();
  const int otherSign = other.signum();
  if (sign != otherSign) return sign <=> otherSign;
  // Zeros leave here because their digit count says nothing of their size: 0E+5 would otherwise
  // count as larger than 1.
  if (sign == 0) return std::strong_ordering::equal;
  // Different orders of magnitude decide without aligning the scales.
  const std::int64_t magnitude = static_cast<std::int64_t>(digitsOf(unscaled_).size()) - scale_;
  const std::int64_t otherMagnitude = static_cast<std::int64_t>(digitsOf(other.unscaled_).size()) - other.scale_;
  if (magnitude != otherMagnitude) return sign > 0 ? magnitude <=> otherMagnitude : otherMagnitude <=> magnitude;
  auto [a, b] = aligned(*this, other);
  const int order = a.compare(b);
  return order < 0   ? std::strong_ordering::less
         : order > 0 ? std::strong_ordering::greater
                     : std::strong_ordering::equal;
}

std::int32_t HostBigDecimal::compareTo(const HostBigDecimal& other) const {
  const auto order = compare(other);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

double HostBigDecimal::toDouble() const {
  const std::string text = toString();
  return std::strtod(text.c_str(), nullptr);
}

std::string HostBigDecimal::toPlainString() const {
  std::string digits = digitsOf(unscaled_);
  const std::string sign = unscaled_.sign() < 0 ? "-" : "";
  if (scale_ <= 0) {
    // Without this, 0E+3 would print as "0000".
    if (unscaled_.is_zero()) return "0";
    return sign + digits + std::string(static_cast<std::size_t>(-std::int64_t{scale_}), '0');
  }
  const auto places = static_cast<std::size_t>(scale_);
  // Pads so that one digit stays before the point: 5 at scale 3 becomes "0005" and prints as
  // "0.005".
  if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
  return sign + digits.substr(0, digits.size() - places) + "." + digits.substr(digits.size() - places);
}

std::string HostBigDecimal::toString() const {
  const std::string digits = digitsOf(unscaled_);
  // The exponent of the first digit in scientific form: 123 at scale 8 gives 3 - 1 - 8 = -6 and
  // stays plain, while 1 at scale 7 gives -7 and prints as "1E-7".
  const std::int64_t adjusted = static_cast<std::int64_t>(digits.size()) - 1 - scale_;
  if (scale_ >= 0 && adjusted >= -6) return toPlainString();
  std::string out = unscaled_.sign() < 0 ? "-" : "";
  out += digits.front();
  if (digits.size() > 1) out += "." + digits.substr(1);
  if (adjusted != 0) out += "E" + std::string(adjusted > 0 ? "+" : "") + std::to_string(adjusted);
  return out;
}

bool HostBigDecimal::equals(const HostObject& other) const noexcept {
  const auto* decimal = dynamic_cast<const HostBigDecimal*>(&other);
  return decimal != nullptr && decimal->scale_ == scale_ && decimal->unscaled_ == unscaled_;
}

std::size_t HostBigDecimal::hashCode() const noexcept {
  try {
    // Hashes the same two parts that equals compares, so the two must change together.
    return hashAll(unscaled_.str(), scale_);
  } catch (...) {
    // Building the digits can throw, which a noexcept function must not let out, so the scale
    // alone serves as the hash.
    return static_cast<std::size_t>(scale_);
  }
}

std::int32_t BigDecimalCalls::compareTo(HostBigDecimal& self, const std::shared_ptr<HostBigDecimal>& other) {
  if (!other) throw NullPointerFailure();
  return self.compareTo(*other);
}

}  // namespace vesk::core::execution
