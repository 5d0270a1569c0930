// Shortest round-trip decimal texts laid out the way the host prints doubles
// and floats: plain notation for magnitudes in [1e-3, 1e7), otherwise
// "d.dddE±n"; always at least one digit after the point; and when the shortest
// form has a single digit, the closest two-digit form that still reads back
// ("4.9E-324" rather than "5.0E-324").

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>

#include "runtime/core/base/number_text.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core {

namespace {

// Room for the digits of any double (17) or float (9).
constexpr std::size_t kMaxDigits = 20;

struct Decimal {
  char digits[kMaxDigits];  // without leading or trailing zeros, at least one digit
  std::size_t count = 0;
  int exponent = 0;  // value = d.ddd × 10^exponent
};

// Reads to_chars' scientific text ("d.ddde±xx" or "de±xx").
void parseScientific(const char* begin, const char* end, Decimal& d) {
  d.count = 0;
  const char* p = begin;
  for (; p != end && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9' && d.count < kMaxDigits) d.digits[d.count++] = *p;
  }
  int exponent = 0;
  if (p != end) {
    ++p;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    for (; p != end; ++p) exponent = exponent * 10 + (*p - '0');
    if (negative) exponent = -exponent;
  }
  d.exponent = exponent;
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
}

template <class F>
void shortest(F value, Decimal& d) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  parseScientific(buffer, result.ptr, d);
  // Only a subnormal is coarse enough for a two-digit decimal other than
  // "d.0" to read back: a normal value is within half a unit in its last
  // binary place of its one-digit decimal, far inside d.0 ± 0.05.
  if (d.count == 1 && value < std::numeric_limits<F>::min()) {
    // Among the decimals of one or two digits that read back as `value`, take the closest.
    auto two = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 1);
    F back{};
    std::from_chars(buffer, two.ptr, back, std::chars_format::scientific);
    if (back == value) parseScientific(buffer, two.ptr, d);
  }
}

// A double in [1e-3, 1e7) that is a whole number of sixteenths has an exact
// decimal of at most four places, and no shorter decimal is within half a
// unit in its last place (below 2^-29 there): that decimal is its shortest
// text. Such values (whole numbers, halves, quarters) are common enough to be
// written without the general search.
bool appendSixteenths(std::string& out, double magnitude) {
  const double scaled = magnitude * 16;
  if (scaled != std::floor(scaled)) return false;
  const auto sixteenths = static_cast<std::uint64_t>(scaled);
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, sixteenths >> 4).ptr);
  out += '.';
  unsigned fraction = static_cast<unsigned>(sixteenths & 15) * 625;  // ten-thousandths
  if (fraction == 0) {
    out += '0';
    return true;
  }
  std::size_t places = 4;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --places;
  }
  for (std::size_t i = places; i-- > 0;) {
    text[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  out.append(text, places);
  return true;
}

template <class F>
void layout(std::string& out, F value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "Infinity" : "-Infinity";
    return;
  }
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  if (value < 0) out += '-';
  const F magnitude = std::fabs(value);
  if constexpr (std::is_same_v<F, double>) {
    if (magnitude >= 1e-3 && magnitude < 1e7 && appendSixteenths(out, magnitude)) return;
  }
  Decimal d;
  shortest(magnitude, d);
  const char* digits = d.digits;
  if (magnitude >= F(1e-3) && magnitude < F(1e7)) {
    if (d.exponent >= 0) {
      const std::size_t intDigits = static_cast<std::size_t>(d.exponent) + 1;
      if (d.count <= intDigits) {
        out.append(digits, d.count);
        out.append(intDigits - d.count, '0');
        out += ".0";
      } else {
        out.append(digits, intDigits);
        out += '.';
        out.append(digits + intDigits, d.count - intDigits);
      }
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
      out.append(digits, d.count);
    }
  } else {
    out += digits[0];
    out += '.';
    if (d.count > 1) {
      out.append(digits + 1, d.count - 1);
    } else {
      out += '0';
    }
    out += 'E';
    char exponent[16];
    out.append(exponent, std::to_chars(exponent, exponent + sizeof exponent, d.exponent).ptr);
  }
}

}  // namespace

void appendJavaDoubleText(std::string& out, double value) { layout(out, value); }
void appendJavaFloatText(std::string& out, float value) { layout(out, value); }

std::string javaDoubleText(double value) {
  std::string out;
  layout(out, value);
  return out;
}

std::string javaFloatText(float value) {
  std::string out;
  layout(out, value);
  return out;
}

}  // namespace vesk::core
