#pragma once
// java.math.BigDecimal as a host object: an exact decimal, an unscaled
// integer of any size and a 32-bit scale, standing for unscaled × 10^-scale.
// Sums and products are exact; comparison is by value (2.5 and 2.50 compare
// equal), while equality and the hash take the scale too (2.5 and 2.50 are
// not equal), as the host's decimals do. Immutable; any thread.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/multiprecision/cpp_int.hpp>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::core::execution {

class HostBigDecimal final : public HostObject {
 public:
  using Unscaled = boost::multiprecision::cpp_int;

  static const HostClassPtr& javaClass();
  HostClassPtr hostClass() const override { return javaClass(); }

  HostBigDecimal(Unscaled unscaled, std::int32_t scale) : unscaled_(std::move(unscaled)), scale_(scale) {}
  // The decimal of a text as the host reads one: an optional sign, digits
  // with at most one point (at least one digit), and an optional exponent
  // ("e" or "E", an optional sign, digits): "-1E+100", "1.50", ".5", "1.".
  // A null text fails with a message-less NullPointerFailure, any other text
  // or a scale beyond 32 bits with a NumberFormatFailure.
  explicit HostBigDecimal(const std::string* text);
  explicit HostBigDecimal(const std::string& text) : HostBigDecimal(&text) {}
  // The decimal of the host's shortest text of a double (0.1 is 0.1, 100.0
  // is 100.0); a non-finite double fails with a NumberFormatFailure.
  static std::shared_ptr<HostBigDecimal> ofDouble(double value);

  const Unscaled& unscaled() const noexcept { return unscaled_; }
  std::int32_t scale() const noexcept { return scale_; }
  int signum() const noexcept { return unscaled_.sign(); }

  HostBigDecimal add(const HostBigDecimal& other) const;
  HostBigDecimal subtract(const HostBigDecimal& other) const;
  HostBigDecimal multiply(const HostBigDecimal& other) const;
  // The value with `scale` places, rounded half away from zero when places
  // are dropped.
  HostBigDecimal rounded(std::int32_t scale) const;
  // By value, ignoring the scale.
  std::strong_ordering compare(const HostBigDecimal& other) const;
  std::int32_t compareTo(const HostBigDecimal& other) const;
  // The nearest double.
  double toDouble() const;

  // The text without an exponent: 1E+2 is "100", 1.50 is "1.50".
  std::string toPlainString() const;
  // The host's canonical text: plain, or with an exponent when the scale is
  // negative or the value very small ("1E+100", "1E-7").
  std::string toString() const override;

  bool equals(const HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;

 private:
  Unscaled unscaled_;
  std::int32_t scale_ = 0;
};

// The guest's calls.
struct BigDecimalCalls {
  static std::shared_ptr<HostBigDecimal> create(const std::string* text) {
    return std::make_shared<HostBigDecimal>(text);
  }
  static std::optional<std::string> toPlainString(HostBigDecimal& self) { return self.toPlainString(); }
  // A null decimal fails with a message-less NullPointerFailure.
  static std::int32_t compareTo(HostBigDecimal& self, const std::shared_ptr<HostBigDecimal>& other);
};

}  // namespace vesk::core::execution
