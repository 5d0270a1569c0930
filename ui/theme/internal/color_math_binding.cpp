/*
 * Hands each host call to the ColorMath function of the same name, so argument checks and failure
 * messages stay there. Only the text operations adapt types: parse turns a pointer into an
 * optional view, and format wraps its string in an optional.
 */
#include "ui/theme/internal/color_math_binding.hpp"

#include <string_view>

#include "ui/theme/color_math.hpp"

namespace vesk::ui::theme::internal {

const core::execution::HostClassPtr& ColorMathClass::javaClass() {
  // The local static is declared once, on first use, even with concurrent callers; later calls
  // return the same pointer.
  static const auto made =
      core::execution::HostClass::declare("dev.vesklanguage.theme.ColorMath", core::execution::HostClass::Kind::Class,
                                          core::execution::host_classes::object());
  return made;
}

std::int32_t ColorMathClass::parse(const std::string* text) {
  // A null pointer becomes an absent text, so it is never dereferenced. Otherwise the view borrows
  // the caller's string for the length of this call, without a copy.
  return ColorMath::parse(text ? std::optional<std::string_view>(*text) : std::nullopt);
}

std::optional<std::string> ColorMathClass::format(std::int32_t rgba) { return ColorMath::format(rgba); }

double ColorMathClass::alpha(std::int32_t rgba) { return ColorMath::alpha(rgba); }

std::int32_t ColorMathClass::opacity(std::int32_t rgba, double alpha) { return ColorMath::opacity(rgba, alpha); }

std::int32_t ColorMathClass::mix(std::int32_t a, std::int32_t b, double amount) { return ColorMath::mix(a, b, amount); }

double ColorMathClass::contrast(std::int32_t a, std::int32_t b) { return ColorMath::contrast(a, b); }

std::int32_t ColorMathClass::tone(std::int32_t rgba, double lightness, double chromaScale) {
  return ColorMath::tone(rgba, lightness, chromaScale);
}

}  // namespace vesk::ui::theme::internal
