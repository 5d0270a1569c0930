#pragma once
// The layout values a node's style sets, read from its computed style:
// - "-fx-min-width", "-fx-pref-width", "-fx-max-width" and the three heights
//   of a region: one length (px, or em of the node's own font size); a
//   negative one stands for the computed size (Region::USE_COMPUTED_SIZE);
// - "-fx-spacing" of a box: one length, not below 0;
// - "-fx-alignment" of a box or a stack: "top-left", "top-center",
//   "top-right", "center-left", "center", "center-right", "bottom-left",
//   "bottom-center" or "bottom-right".
// A value of another shape counts as not set.
//
// Such a value, where the style sets it, wins over the one code set, as a
// region's padding does; once the style no longer sets it, code's value is in
// force again (StyledValue).

#include <optional>
#include <string_view>
#include <utility>

#include "ui/toolkit/css/computed_style.hpp"
#include "ui/toolkit/geometry.hpp"

namespace vesk::ui::toolkit {

// One length of the style; nothing when the property is not set, or is not one finite length.
std::optional<double> styleLength(const css::ComputedStyle& style, std::string_view property, double fontSize);
std::optional<Pos> styleAlignment(const css::ComputedStyle& style);

// A value that code sets and a style may override.
template <class T>
class StyledValue {
 public:
  explicit StyledValue(T value) : code_(std::move(value)) {}

  // The value in force: the style's while it sets one, else code's.
  const T& get() const noexcept { return style_ ? *style_ : code_; }
  // Each answers whether the value in force changed.
  bool setCode(T value) {
    return change([&] { code_ = std::move(value); });
  }
  bool setStyle(std::optional<T> value) {
    return change([&] { style_ = std::move(value); });
  }

 private:
  template <class F>
  bool change(F&& set) {
    const T before = get();
    set();
    return !(get() == before);
  }

  T code_;
  std::optional<T> style_;
};

}  // namespace vesk::ui::toolkit
