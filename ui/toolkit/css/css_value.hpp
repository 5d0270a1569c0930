#pragma once
// Declared values of the toolkit's style sheets: a value is a list of terms
// written with blanks between them ("8 14", "6 0 0 6"), each term a colour, a
// number, a length in px or em, a string, a keyword, a looked-up colour name
// or a drop shadow.
//
// Colours are packed as the theme packs them (red in bits 31-24, alpha in
// 7-0). A named colour is kept as the keyword it was written as, because the
// same word can be a plain keyword of a property ("gray" font smoothing);
// colorOf gives its colour where a colour is meant.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vesk::ui::toolkit::css {

struct ColorValue {
  std::int32_t rgba = 0;
  bool operator==(const ColorValue&) const = default;
};

struct NumberValue {
  double value = 0.0;
  bool operator==(const NumberValue&) const = default;
};

enum class LengthUnit { Px, Em };

struct LengthValue {
  double value = 0.0;
  LengthUnit unit = LengthUnit::Px;
  bool operator==(const LengthValue&) const = default;
};

struct StringValue {
  std::string text;
  bool operator==(const StringValue&) const = default;
};

// An identifier that names no variable, lower case: "center-left", "bold",
// "transparent", "red".
struct KeywordValue {
  std::string name;
  bool operator==(const KeywordValue&) const = default;
};

// A reference to a looked-up colour: an identifier that begins with "-vesk-"
// or "-fx-", lower case.
struct LookupValue {
  std::string name;
  bool operator==(const LookupValue&) const = default;
};

// dropshadow(blur-type, colour, radius, spread, offset-x, offset-y). The
// colour is a literal colour or, until resolved, a looked-up colour.
struct DropShadowValue {
  std::string blurType;
  std::variant<ColorValue, LookupValue> color;
  double radius = 0.0;
  double spread = 0.0;
  double offsetX = 0.0;
  double offsetY = 0.0;
  bool operator==(const DropShadowValue&) const = default;
};

using Term =
    std::variant<ColorValue, NumberValue, LengthValue, StringValue, KeywordValue, LookupValue, DropShadowValue>;
using Value = std::vector<Term>;

// The keyword a value of one term is; null for none or any other value.
const std::string* keywordOf(const Value* value);

// What the keyword of a one-keyword value names in `names`; nothing for none,
// any other value, or a keyword not listed.
template <class T, std::size_t N>
std::optional<T> keywordIn(const Value* value, const std::array<std::pair<std::string_view, T>, N>& names) {
  const std::string* keyword = keywordOf(value);
  if (keyword == nullptr) return std::nullopt;
  for (const auto& [name, meaning] : names) {
    if (*keyword == name) return meaning;
  }
  return std::nullopt;
}

// The colour of a named colour keyword ("transparent" included), any ASCII case.
std::optional<std::int32_t> namedColor(std::string_view name);

// The colour a term stands for: a literal colour or a named colour keyword.
std::optional<std::int32_t> colorOf(const Term& term);

// The length a term stands for in px: a number, or a length whose em counts `emSize`.
std::optional<double> lengthOf(const Term& term, double emSize);

// True when the property name is one a looked-up colour can have.
bool isLookupName(std::string_view name);

}  // namespace vesk::ui::toolkit::css
