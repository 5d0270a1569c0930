// Shortest round-trip decimal texts laid out the way the host prints doubles
// and floats: plain notation for magnitudes in [1e-3, 1e7), otherwise
// "d.dddE±n"; always at least one digit after the point; and when the shortest
// form has a single digit, the closest two-digit form that still reads back
// ("4.9E-324" rather than "5.0E-324").

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include "runtime/core/base/text_form.hpp"

namespace vesk::core {

namespace {

struct Decimal {
  std::string digits;  // without leading or trailing zeros, at least one digit
  int exponent = 0;    // value = d.ddd × 10^exponent
};

template <class F>
Decimal parseScientific(const char* begin, const char* end) {
  Decimal d;
  const char* p = begin;
  for (; p != end && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') d.digits += *p;
  }
  if (p != end) {
    ++p;
    d.exponent = std::atoi(std::string(p, end).c_str());
  }
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

template <class F>
Decimal shortest(F value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  Decimal d = parseScientific<F>(buffer, result.ptr);
  if (d.digits.size() == 1) {
    // Among the decimals of one or two digits that read back as `value`, take the closest.
    auto two = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 1);
    F back{};
    std::from_chars(buffer, two.ptr, back, std::chars_format::scientific);
    if (back == value) d = parseScientific<F>(buffer, two.ptr);
  }
  return d;
}

template <class F>
std::string layout(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  std::string out;
  if (value < 0) out += '-';
  const F magnitude = std::fabs(value);
  Decimal d = shortest(magnitude);
  if (magnitude >= F(1e-3) && magnitude < F(1e7)) {
    if (d.exponent >= 0) {
      const std::size_t intDigits = static_cast<std::size_t>(d.exponent) + 1;
      std::string digits = d.digits;
      if (digits.size() < intDigits) digits.append(intDigits - digits.size(), '0');
      out += digits.substr(0, intDigits);
      out += '.';
      std::string fraction = digits.substr(intDigits);
      out += fraction.empty() ? "0" : fraction;
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
      out += d.digits;
    }
  } else {
    out += d.digits[0];
    out += '.';
    out += d.digits.size() > 1 ? d.digits.substr(1) : "0";
    out += 'E';
    out += std::to_string(d.exponent);
  }
  return out;
}

}  // namespace

std::string javaDoubleText(double value) { return layout(value); }
std::string javaFloatText(float value) { return layout(value); }

}  // namespace vesk::core
