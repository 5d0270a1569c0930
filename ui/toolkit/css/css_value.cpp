/*
 * Interprets single terms of a parsed value as a keyword, a packed colour or a length in px. Named
 * colours are looked up in a sorted table fixed at compile time, and colorOf goes through that
 * lookup whenever a term is a keyword rather than a literal colour. The functions keep no state
 * and report a term of the wrong type as an empty optional or a null pointer, so callers can try a
 * reading and fall back to a default.
 */
#include "ui/toolkit/css/css_value.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace vesk::ui::toolkit::css {
namespace {

// The colour is 0xRRGGBB with no alpha; namedColor shifts it into the packed form and adds the
// alpha.
struct NamedColor {
  std::string_view name;
  std::uint32_t rgb;
};

// The CSS colour keywords, sorted by name for a binary search.
constexpr std::array kNamedColors = {
    NamedColor{"aliceblue", 0xF0F8FF},
    NamedColor{"antiquewhite", 0xFAEBD7},
    NamedColor{"aqua", 0x00FFFF},
    NamedColor{"aquamarine", 0x7FFFD4},
    NamedColor{"azure", 0xF0FFFF},
    NamedColor{"beige", 0xF5F5DC},
    NamedColor{"bisque", 0xFFE4C4},
    NamedColor{"black", 0x000000},
    NamedColor{"blanchedalmond", 0xFFEBCD},
    NamedColor{"blue", 0x0000FF},
    NamedColor{"blueviolet", 0x8A2BE2},
    NamedColor{"brown", 0xA52A2A},
    NamedColor{"burlywood", 0xDEB887},
    NamedColor{"cadetblue", 0x5F9EA0},
    NamedColor{"chartreuse", 0x7FFF00},
    NamedColor{"chocolate", 0xD2691E},
    NamedColor{"coral", 0xFF7F50},
    NamedColor{"cornflowerblue", 0x6495ED},
    NamedColor{"cornsilk", 0xFFF8DC},
    NamedColor{"crimson", 0xDC143C},
    NamedColor{"cyan", 0x00FFFF},
    NamedColor{"darkblue", 0x00008B},
    NamedColor{"darkcyan", 0x008B8B},
    NamedColor{"darkgoldenrod", 0xB8860B},
    NamedColor{"darkgray", 0xA9A9A9},
    NamedColor{"darkgreen", 0x006400},
    NamedColor{"darkgrey", 0xA9A9A9},
    NamedColor{"darkkhaki", 0xBDB76B},
    NamedColor{"darkmagenta", 0x8B008B},
    NamedColor{"darkolivegreen", 0x556B2F},
    NamedColor{"darkorange", 0xFF8C00},
    NamedColor{"darkorchid", 0x9932CC},
    NamedColor{"darkred", 0x8B0000},
    NamedColor{"darksalmon", 0xE9967A},
    NamedColor{"darkseagreen", 0x8FBC8F},
    NamedColor{"darkslateblue", 0x483D8B},
    NamedColor{"darkslategray", 0x2F4F4F},
    NamedColor{"darkslategrey", 0x2F4F4F},
    NamedColor{"darkturquoise", 0x00CED1},
    NamedColor{"darkviolet", 0x9400D3},
    NamedColor{"deeppink", 0xFF1493},
    NamedColor{"deepskyblue", 0x00BFFF},
    NamedColor{"dimgray", 0x696969},
    NamedColor{"dimgrey", 0x696969},
    NamedColor{"dodgerblue", 0x1E90FF},
    NamedColor{"firebrick", 0xB22222},
    NamedColor{"floralwhite", 0xFFFAF0},
    NamedColor{"forestgreen", 0x228B22},
    NamedColor{"fuchsia", 0xFF00FF},
    NamedColor{"gainsboro", 0xDCDCDC},
    NamedColor{"ghostwhite", 0xF8F8FF},
    NamedColor{"gold", 0xFFD700},
    NamedColor{"goldenrod", 0xDAA520},
    NamedColor{"gray", 0x808080},
    NamedColor{"green", 0x008000},
    NamedColor{"greenyellow", 0xADFF2F},
    NamedColor{"grey", 0x808080},
    NamedColor{"honeydew", 0xF0FFF0},
    NamedColor{"hotpink", 0xFF69B4},
    NamedColor{"indianred", 0xCD5C5C},
    NamedColor{"indigo", 0x4B0082},
    NamedColor{"ivory", 0xFFFFF0},
    NamedColor{"khaki", 0xF0E68C},
    NamedColor{"lavender", 0xE6E6FA},
    NamedColor{"lavenderblush", 0xFFF0F5},
    NamedColor{"lawngreen", 0x7CFC00},
    NamedColor{"lemonchiffon", 0xFFFACD},
    NamedColor{"lightblue", 0xADD8E6},
    NamedColor{"lightcoral", 0xF08080},
    NamedColor{"lightcyan", 0xE0FFFF},
    NamedColor{"lightgoldenrodyellow", 0xFAFAD2},
    NamedColor{"lightgray", 0xD3D3D3},
    NamedColor{"lightgreen", 0x90EE90},
    NamedColor{"lightgrey", 0xD3D3D3},
    NamedColor{"lightpink", 0xFFB6C1},
    NamedColor{"lightsalmon", 0xFFA07A},
    NamedColor{"lightseagreen", 0x20B2AA},
    NamedColor{"lightskyblue", 0x87CEFA},
    NamedColor{"lightslategray", 0x778899},
    NamedColor{"lightslategrey", 0x778899},
    NamedColor{"lightsteelblue", 0xB0C4DE},
    NamedColor{"lightyellow", 0xFFFFE0},
    NamedColor{"lime", 0x00FF00},
    NamedColor{"limegreen", 0x32CD32},
    NamedColor{"linen", 0xFAF0E6},
    NamedColor{"magenta", 0xFF00FF},
    NamedColor{"maroon", 0x800000},
    NamedColor{"mediumaquamarine", 0x66CDAA},
    NamedColor{"mediumblue", 0x0000CD},
    NamedColor{"mediumorchid", 0xBA55D3},
    NamedColor{"mediumpurple", 0x9370DB},
    NamedColor{"mediumseagreen", 0x3CB371},
    NamedColor{"mediumslateblue", 0x7B68EE},
    NamedColor{"mediumspringgreen", 0x00FA9A},
    NamedColor{"mediumturquoise", 0x48D1CC},
    NamedColor{"mediumvioletred", 0xC71585},
    NamedColor{"midnightblue", 0x191970},
    NamedColor{"mintcream", 0xF5FFFA},
    NamedColor{"mistyrose", 0xFFE4E1},
    NamedColor{"moccasin", 0xFFE4B5},
    NamedColor{"navajowhite", 0xFFDEAD},
    NamedColor{"navy", 0x000080},
    NamedColor{"oldlace", 0xFDF5E6},
    NamedColor{"olive", 0x808000},
    NamedColor{"olivedrab", 0x6B8E23},
    NamedColor{"orange", 0xFFA500},
    NamedColor{"orangered", 0xFF4500},
    NamedColor{"orchid", 0xDA70D6},
    NamedColor{"palegoldenrod", 0xEEE8AA},
    NamedColor{"palegreen", 0x98FB98},
    NamedColor{"paleturquoise", 0xAFEEEE},
    NamedColor{"palevioletred", 0xDB7093},
    NamedColor{"papayawhip", 0xFFEFD5},
    NamedColor{"peachpuff", 0xFFDAB9},
    NamedColor{"peru", 0xCD853F},
    NamedColor{"pink", 0xFFC0CB},
    NamedColor{"plum", 0xDDA0DD},
    NamedColor{"powderblue", 0xB0E0E6},
    NamedColor{"purple", 0x800080},
    NamedColor{"rebeccapurple", 0x663399},
    NamedColor{"red", 0xFF0000},
    NamedColor{"rosybrown", 0xBC8F8F},
    NamedColor{"royalblue", 0x4169E1},
    NamedColor{"saddlebrown", 0x8B4513},
    NamedColor{"salmon", 0xFA8072},
    NamedColor{"sandybrown", 0xF4A460},
    NamedColor{"seagreen", 0x2E8B57},
    NamedColor{"seashell", 0xFFF5EE},
    NamedColor{"sienna", 0xA0522D},
    NamedColor{"silver", 0xC0C0C0},
    NamedColor{"skyblue", 0x87CEEB},
    NamedColor{"slateblue", 0x6A5ACD},
    NamedColor{"slategray", 0x708090},
    NamedColor{"slategrey", 0x708090},
    NamedColor{"snow", 0xFFFAFA},
    NamedColor{"springgreen", 0x00FF7F},
    NamedColor{"steelblue", 0x4682B4},
    NamedColor{"tan", 0xD2B48C},
    NamedColor{"teal", 0x008080},
    NamedColor{"thistle", 0xD8BFD8},
    NamedColor{"tomato", 0xFF6347},
    NamedColor{"turquoise", 0x40E0D0},
    NamedColor{"violet", 0xEE82EE},
    NamedColor{"wheat", 0xF5DEB3},
    NamedColor{"white", 0xFFFFFF},
    NamedColor{"whitesmoke", 0xF5F5F5},
    NamedColor{"yellow", 0xFFFF00},
    NamedColor{"yellowgreen", 0x9ACD32},
};

// The order of the table and of its search. Both must use this same comparison, or the binary
// search could miss names that are present.
constexpr bool byName(const NamedColor& a, const NamedColor& b) { return a.name < b.name; }
// A new colour put in the wrong place stops the build here instead of making lookups fail at run
// time.
static_assert(std::is_sorted(kNamedColors.begin(), kNamedColors.end(), byName));

// Sizes the buffer in namedColor and bounds its input. Adding a longer colour name means raising
// this as well, or that name would be turned away before the search.
constexpr std::size_t kLongestName = 20;  // "lightgoldenrodyellow"

}  // namespace

// Lower-cases the name into a fixed buffer on the stack, then searches the table, so a lookup
// allocates nothing. The length check has to come first, because it keeps the copy loop inside the
// buffer. An empty name passes it but equals no entry and gives nothing.
std::optional<std::int32_t> namedColor(std::string_view name) {
  if (name.size() > kLongestName) return std::nullopt;
  std::array<char, kLongestName> buffer{};
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    buffer[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view lower(buffer.data(), name.size());
  // Handled apart from the table because table colours come out opaque, while this one needs alpha
  // 0.
  if (lower == "transparent") return 0;
  const auto found = std::lower_bound(kNamedColors.begin(), kNamedColors.end(), NamedColor{lower, 0}, byName);
  // lower_bound gives the first entry not less than the name, which may be a different one: "redd"
  // lands on "rosybrown". Only an exact match counts.
  if (found == kNamedColors.end() || found->name != lower) return std::nullopt;
  // Moves red, green and blue up one byte and sets alpha to 255: "red" goes from 0xFF0000 to
  // 0xFF0000FF. With red in the top byte the signed result can be negative, here -16776961, so it
  // should be compared as bits and not by size.
  return static_cast<std::int32_t>((found->rgb << 8) | 0xFFu);
}

// The pointer refers into the value itself, so it is good only while that value lives unchanged. A
// value of two keywords gives null rather than the first of them.
const std::string* keywordOf(const Value* value) {
  if (value == nullptr || value->size() != 1) return nullptr;
  const auto* keyword = std::get_if<KeywordValue>(&value->front());
  return keyword != nullptr ? &keyword->name : nullptr;
}

// A looked-up colour that has not been resolved gives nothing here, as does a keyword that names
// no colour, such as "bold".
std::optional<std::int32_t> colorOf(const Term& term) {
  if (const auto* color = std::get_if<ColorValue>(&term)) return color->rgba;
  if (const auto* keyword = std::get_if<KeywordValue>(&term)) return namedColor(keyword->name);
  return std::nullopt;
}

// With an emSize of 14, "2em" gives 28, while "8px" and a bare "8" both give 8. The sign is not
// checked, so callers that need a length of zero or more must test for it.
std::optional<double> lengthOf(const Term& term, double emSize) {
  if (const auto* number = std::get_if<NumberValue>(&term)) return number->value;
  if (const auto* length = std::get_if<LengthValue>(&term)) {
    return length->unit == LengthUnit::Em ? length->value * emSize : length->value;
  }
  return std::nullopt;
}

// The prefix alone decides, so an ordinary property such as "-fx-padding" passes too. The
// comparison is case-sensitive and expects a name already in lower case.
bool isLookupName(std::string_view name) { return name.starts_with("-vesk-") || name.starts_with("-fx-"); }

}  // namespace vesk::ui::toolkit::css
