/*
 * Integer text and floating-point text take separate paths. Integer text goes straight through one
 * template that checks the range while it accumulates. Floating-point text is trimmed, checked
 * against the grammar and rewritten as plain ASCII, and the C library then does the conversion and
 * rounding. That rewritten form links the two halves: an empty one stands for NaN, and malformed
 * text has already raised a failure before the library is called.
 */
#include "runtime/values/text/number_parsing.hpp"

#include <unicode/uchar.h>

#include <locale.h>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::values {

namespace {

[[noreturn]] void forInputString(std::u16string_view text) {
  core::NumberFormatFailure("For input string: \"" + core::toUtf8(text) + "\"").raise();
}

// The decimal value of one code unit, or -1.
int decimalDigit(char16_t unit) noexcept {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  // Surrogates answer -1, so a decimal digit that needs two units is not accepted. Digits of other
  // scripts that fit in one unit are: U+0663 gives 3.
  if (unit < 0x80 || core::isSurrogate(unit)) return -1;
  if (u_charType(unit) != U_DECIMAL_DIGIT_NUMBER) return -1;
  return u_charDigitValue(unit);
}

// Accumulates negatively so that the smallest value is reachable.
template <class Int>
Int parseInteger(std::u16string_view text) {
  if (text.empty()) forInputString(text);
  bool negative = false;
  std::size_t i = 0;
  // One short of the minimum in magnitude, so negating the result at the end cannot overflow.
  Int limit = -std::numeric_limits<Int>::max();
  if (text[0] < u'0') {
    if (text[0] == u'-') {
      negative = true;
      limit = std::numeric_limits<Int>::min();
    } else if (text[0] != u'+') {
      forInputString(text);
    }
    if (text.size() == 1) forInputString(text);
    i = 1;
  }
  const Int multmin = limit / 10;
  Int result = 0;
  for (; i < text.size(); ++i) {
    const int digit = decimalDigit(text[i]);
    // This test keeps the multiplication in range, and the one after it does the same for the
    // subtraction. For a 32-bit "2147483648", nine digits give -214748364, which passes; times ten
    // is -2147483640, below -2147483647 + 8, so it fails. After a '-' the limit is one lower and
    // the same digits fit.
    if (digit < 0 || result < multmin) forInputString(text);
    result *= 10;
    if (result < limit + digit) forInputString(text);
    result -= digit;
  }
  return negative ? result : -result;
}

bool isAsciiDigit(char16_t unit) noexcept { return unit >= u'0' && unit <= u'9'; }
bool isHexDigit(char16_t unit) noexcept {
  return isAsciiDigit(unit) || (unit >= u'a' && unit <= u'f') || (unit >= u'A' && unit <= u'F');
}

// Checks the host's floating-point grammar on the trimmed text and answers
// the ASCII form that the C library reads (sign and body, no type suffix),
// or an empty string for NaN.
std::string floatingForm(std::u16string_view in) {
  const std::size_t n = in.size();
  std::size_t i = 0;
  std::string out;
  // Reads the first unit unchecked, so the text must not be empty; checkedFloatingForm sees to
  // that.
  if (in[i] == u'+' || in[i] == u'-') {
    if (in[i] == u'-') out += '-';
    ++i;
  }
  const std::u16string_view rest = in.substr(i);
  if (rest == u"NaN") return std::string();
  if (rest == u"Infinity") return out + "inf";

  const auto end = [&](std::size_t at) {
    // One type suffix may close the number.
    if (at == n) return true;
    const char16_t c = in[at];
    return at + 1 == n && (c == u'f' || c == u'F' || c == u'd' || c == u'D');
  };
  const auto digitsFrom = [&](std::size_t at, bool (*digit)(char16_t) noexcept) {
    // Copies the digits to `out` while scanning, so the calls must follow the order of the text.
    std::size_t j = at;
    while (j < n && digit(in[j])) out += static_cast<char>(in[j++]);
    return j;
  };

  if (i + 1 < n && in[i] == u'0' && (in[i + 1] == u'x' || in[i + 1] == u'X')) {
    out += "0x";
    std::size_t j = digitsFrom(i + 2, isHexDigit);
    std::size_t digits = j - (i + 2);
    if (j < n && in[j] == u'.') {
      out += '.';
      const std::size_t k = digitsFrom(j + 1, isHexDigit);
      digits += k - (j + 1);
      j = k;
    }
    // The exponent is required. As f and d are hexadecimal digits too, a suffix can be told apart
    // only after the decimal exponent: "0x1.8p1f" passes, "0x1f" fails.
    if (digits == 0 || j >= n || (in[j] != u'p' && in[j] != u'P')) forInputString(in);
    out += 'p';
    ++j;
    if (j < n && (in[j] == u'+' || in[j] == u'-')) out += static_cast<char>(in[j++]);
    const std::size_t k = digitsFrom(j, isAsciiDigit);
    if (k == j || !end(k)) forInputString(in);
    return out;
  }

  std::size_t j = digitsFrom(i, isAsciiDigit);
  std::size_t digits = j - i;
  if (j < n && in[j] == u'.') {
    out += '.';
    const std::size_t k = digitsFrom(j + 1, isAsciiDigit);
    digits += k - (j + 1);
    j = k;
  }
  // Digits on one side of the point are enough: "1." and ".5" pass, "." fails.
  if (digits == 0) forInputString(in);
  if (j < n && (in[j] == u'e' || in[j] == u'E')) {
    out += 'e';
    ++j;
    if (j < n && (in[j] == u'+' || in[j] == u'-')) out += static_cast<char>(in[j++]);
    const std::size_t k = digitsFrom(j, isAsciiDigit);
    if (k == j) forInputString(in);
    j = k;
  }
  if (!end(j)) forInputString(in);
  return out;
}

std::u16string_view trimControls(std::u16string_view text) noexcept {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] <= u' ') ++begin;
  while (end > begin && text[end - 1] <= u' ') --end;
  return text.substr(begin, end - begin);
}

// The "C" locale, so that a process locale with a decimal comma changes nothing.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

std::string checkedFloatingForm(std::u16string_view text) {
  const std::u16string_view in = trimControls(text);
  if (in.empty()) core::NumberFormatFailure("empty String").raise();
  return floatingForm(in);
}

}  // namespace

std::int32_t NumberParsing::parseInt(std::u16string_view text) { return parseInteger<std::int32_t>(text); }

std::int64_t NumberParsing::parseLong(std::u16string_view text) { return parseInteger<std::int64_t>(text); }

double NumberParsing::parseDouble(std::u16string_view text) {
  const std::string form = checkedFloatingForm(text);
  if (form.empty()) return std::numeric_limits<double>::quiet_NaN();
  // The grammar check has covered the whole form, so no end pointer is needed. A value too large
  // becomes infinity, as "1e999" does, not a failure.
  return strtod_l(form.c_str(), nullptr, cLocale());
}

float NumberParsing::parseFloat(std::u16string_view text) {
  const std::string form = checkedFloatingForm(text);
  if (form.empty()) return std::numeric_limits<float>::quiet_NaN();
  // Converts straight to float, since going through double would round twice.
  return strtof_l(form.c_str(), nullptr, cLocale());
}

}  // namespace vesk::values
