#include "ui/toolkit/style_layout.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <variant>

#include "ui/toolkit/css/css_value.hpp"

namespace vesk::ui::toolkit {

std::optional<double> styleLength(const css::ComputedStyle& style, std::string_view property, double fontSize) {
  const css::Value* value = style.value(property);
  if (value == nullptr || value->size() != 1) return std::nullopt;
  const std::optional<double> length = css::lengthOf(value->front(), fontSize);
  if (!length || !std::isfinite(*length)) return std::nullopt;
  return length;
}

std::optional<Pos> styleAlignment(const css::ComputedStyle& style) {
  static constexpr std::array<std::pair<std::string_view, Pos>, 9> kNames{{
      {"top-left", Pos::TOP_LEFT},
      {"top-center", Pos::TOP_CENTER},
      {"top-right", Pos::TOP_RIGHT},
      {"center-left", Pos::CENTER_LEFT},
      {"center", Pos::CENTER},
      {"center-right", Pos::CENTER_RIGHT},
      {"bottom-left", Pos::BOTTOM_LEFT},
      {"bottom-center", Pos::BOTTOM_CENTER},
      {"bottom-right", Pos::BOTTOM_RIGHT},
  }};
  return css::keywordIn(style.value("-fx-alignment"), kNames);
}

}  // namespace vesk::ui::toolkit
