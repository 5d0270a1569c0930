/*
 * Holds the look of the kit's components as a checked record and turns it into CSS. The
 * constructor does the validation, so the two CSS writers format the fields without testing them
 * again. stylesheet() uses density, font size and radius for control sizes, while toCss() writes
 * the font family and size; motion and locale appear in neither. Host calls enter through
 * ComponentConfigCalls::create, which resolves the name and the density constant before
 * constructing.
 */
#include "ui/desktop/kit/component/component_config.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <functional>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/text_form.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/host_classes.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using core::javaDoubleText;

const char* densityName(Density density) {
  switch (density) {
    case Density::Compact: return "COMPACT";
    case Density::Standard: return "STANDARD";
    case Density::Spacious: return "SPACIOUS";
  }
  return "STANDARD";
}

// Code points below 32 and from 127 to 159, read from UTF-8 (a lead byte
// 0xC2 followed by 0x80..0x9F is U+0080..U+009F).
bool hasControlCharacter(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Without the cast, a signed char would make bytes from 0x80 up negative, and the test for
    // values below 32 would catch every non-ASCII name.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 32 || byte == 127) return true;
    // The second byte decides: C2 85 (U+0085) is a control character, C2 A9 (U+00A9) is not.
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

// Blank: empty or white space only (the ASCII blanks and the Unicode
// spaces the host counts as white space).
bool isBlank(const std::string& text) {
  // Each turn consumes one whole white-space character, and the first other character ends the
  // search. The no-break spaces U+00A0, U+2007 and U+202F are not in the set, so text made of them
  // is not blank. Empty text never enters the loop and counts as blank.
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == ' ' || (byte >= 9 && byte <= 13) || (byte >= 28 && byte <= 31)) {
      ++i;
      continue;
    }
    // U+1680, U+2000..U+2006, U+2008..U+200A, U+2028, U+2029, U+205F, U+3000.
    if (byte == 0xE1 && text.compare(i, 3, "\xE1\x9A\x80") == 0) {
      i += 3;
      continue;
    }
    // The bytes are read by index here, so the length is tested first; the compare() calls around
    // this branch stop at the end of the text by themselves.
    if (byte == 0xE2 && i + 2 < text.size()) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      const auto third = static_cast<unsigned char>(text[i + 2]);
      if (second == 0x80 &&
          ((third >= 0x80 && third <= 0x86) || (third >= 0x88 && third <= 0x8A) || third == 0xA8 || third == 0xA9)) {
        i += 3;
        continue;
      }
      if (second == 0x81 && third == 0x9F) {
        i += 3;
        continue;
      }
    }
    if (byte == 0xE3 && text.compare(i, 3, "\xE3\x80\x80") == 0) {
      i += 3;
      continue;
    }
    return false;
  }
  return true;
}

std::string px(double value) { return javaDoubleText(value) + "px"; }

}  // namespace

double densityScale(Density density) noexcept {
  switch (density) {
    case Density::Compact: return 0.85;
    case Density::Standard: return 1.0;
    case Density::Spacious: return 1.15;
  }
  return 1.0;
}

const core::execution::HostClassPtr& DensityEnum::javaClass() { return KitHostClasses::get().componentConfigDensity; }

// The numeric value of a Density doubles as the ordinal of the host constant, here and in
// valueOf(). The two enums must therefore keep the same order.
core::execution::HostValue DensityEnum::constant(Density value) {
  return ui::toolkit::enumConstantAt(*javaClass(), static_cast<std::size_t>(value));
}

Density DensityEnum::valueOf(const core::execution::HostValue& constant) {
  return static_cast<Density>(ui::toolkit::enumOrdinal(constant, *javaClass()));
}

// toCss() depends on the control character test: it escapes backslashes and quotes only, and a raw
// line feed would break off the quoted CSS string.
void requireFontFamily(const std::string& family) {
  if (isBlank(family) || hasControlCharacter(family)) {
    throw core::InvalidArgumentFailure("Font family must be a nonempty CSS string");
  }
}

void requireFontSize(double size) {
  // NaN and the infinities fail the first test, zero and negative sizes the second.
  if (!std::isfinite(size) || !(size > 0.0))
    throw core::InvalidArgumentFailure("Font size must be positive and finite");
}

const core::execution::HostClassPtr& ComponentConfig::javaClass() { return KitHostClasses::get().componentConfig; }

ComponentConfig::ComponentConfig(std::string fontFamily, double fontSize, Density density, double radius,
                                 bool motionEnabled, std::shared_ptr<core::execution::HostLocale> locale)
    : fontFamily_(std::move(fontFamily)),
      fontSize_(fontSize),
      density_(density),
      radius_(radius),
      motionEnabled_(motionEnabled),
      locale_(std::move(locale)) {
  // The checks read the members because the parameters have been moved from. Their order decides
  // which failure is seen: a null locale is reported even when the font family is bad too.
  if (!locale_) throw core::NullPointerFailure();
  requireFontFamily(fontFamily_);
  requireFontSize(fontSize_);
  // Zero is allowed and gives the basic controls square corners, whereas a font size of zero is
  // refused.
  if (!std::isfinite(radius_) || radius_ < 0.0)
    throw core::InvalidArgumentFailure("Radius must be nonnegative and finite");
}

std::shared_ptr<ComponentConfig> ComponentConfig::defaults() {
  auto locale = core::execution::HostLocale::defaults();
  return std::make_shared<ComponentConfig>("System", 14.0, Density::Standard, 6.0, true,
                                           std::make_shared<core::execution::HostLocale>(*locale));
}

std::string ComponentConfig::stylesheet() const {
  // At Standard density and size 14 this gives u = 8, h = 32 and paddings of 4, 14, 10 and 24.
  // Compact gives u = 6.8 and h = 27.2.
  const double s = densityScale(density_);
  const double u = s * 8.0;
  // Height grows with density and font size together, so size 28 at Standard gives 64. The
  // paddings follow density alone.
  const double h = ((s * 32.0) * fontSize_) / 14.0;
  const double r = radius_;
  // Cards, popovers and messages are rounded 2 px more than the controls: 8 for a radius of 6.
  const double r2 = radius_ + 2.0;
  const double p1 = u / 2.0;
  const double p2 = u * 1.75;
  const double p3 = u * 1.25;
  const double p4 = u * 3.0;
  std::string sheet;
  // Most pieces below start with the "px" that belongs to the number appended before them, so
  // moving or dropping a single line leaves a number without its unit.
  sheet +=
      ".button, .toggle-button, .menu-button, .choice-box, .text-field, .combo-box-base, .spinner "
      "{-fx-background-radius: " +
      javaDoubleText(r);
  sheet += "px; -fx-border-radius: " + javaDoubleText(r);
  // Minimum, preferred and maximum height get the same number, which pins the controls to one
  // height.
  sheet += "px;-fx-min-height: " + javaDoubleText(h);
  sheet += "px; -fx-pref-height: " + javaDoubleText(h);
  sheet += "px; -fx-max-height: " + javaDoubleText(h);
  sheet += "px; }.button, .toggle-button, .menu-button { -fx-padding: " + javaDoubleText(p1);
  sheet += "px " + javaDoubleText(p2);
  sheet += "px; }.text-field { -fx-padding: " + javaDoubleText(p1);
  sheet += "px " + javaDoubleText(p3);
  sheet += "px; }.text-area, .text-area .content { -fx-background-radius: " + javaDoubleText(r);
  sheet += "px; -fx-border-radius: " + javaDoubleText(r);
  sheet += "px; }.vesk-card, .vesk-popover, .vesk-message { -fx-background-radius: " + javaDoubleText(r2);
  sheet += "px; -fx-border-radius: " + javaDoubleText(r2);
  sheet += "px; -fx-padding: " + px(p4) + "; }";
  return sheet;
}

std::string ComponentConfig::toCss() const {
  // Backslashes are doubled before quotes are escaped. In the reverse order, the backslash put
  // before a quote would itself be doubled and the quote would end the string early.
  std::string escaped;
  for (char c : fontFamily_) {
    if (c == '\\') {
      escaped += "\\\\";
    } else {
      escaped += c;
    }
  }
  std::string quoted;
  for (char c : escaped) {
    if (c == '"') quoted += '\\';
    quoted += c;
  }
  return "-fx-font-family: \"" + quoted + "\";-fx-font-size: " + px(fontSize_) + ";";
}

bool ComponentConfig::equals(const core::execution::HostObject& other) const noexcept {
  const auto* config = dynamic_cast<const ComponentConfig*>(&other);
  // Sizes and radii are compared by bit pattern, so radius 0.0 and -0.0, both accepted by the
  // constructor, make unequal configs. The locale can be dereferenced because the constructor
  // refuses null.
  return config != nullptr && fontFamily_ == config->fontFamily_ &&
         std::bit_cast<std::uint64_t>(fontSize_) == std::bit_cast<std::uint64_t>(config->fontSize_) &&
         density_ == config->density_ &&
         std::bit_cast<std::uint64_t>(radius_) == std::bit_cast<std::uint64_t>(config->radius_) &&
         motionEnabled_ == config->motionEnabled_ && locale_->equals(*config->locale_);
}

std::size_t ComponentConfig::hashCode() const noexcept {
  // Folds in the same six fields that equals() compares, in a fixed order. std::hash promises the
  // same result only within one run of the program, so the code is not fit for storing.
  std::size_t code = std::hash<std::string>()(fontFamily_);
  for (std::size_t part :
       {std::hash<double>()(fontSize_), static_cast<std::size_t>(density_), std::hash<double>()(radius_),
        static_cast<std::size_t>(motionEnabled_), locale_->hashCode()}) {
    code = code * 31 + part;
  }
  return code;
}

std::string ComponentConfig::toString() const {
  return "ComponentConfig[fontFamily=" + fontFamily_ + ", fontSize=" + javaDoubleText(fontSize_) +
         ", density=" + densityName(density_) + ", radius=" + javaDoubleText(radius_) +
         ", motionEnabled=" + (motionEnabled_ ? "true" : "false") + ", locale=" + locale_->toString() + "]";
}

std::shared_ptr<ComponentConfig> ComponentConfigCalls::create(const std::string* fontFamily, double fontSize,
                                                              const core::execution::HostValue& density, double radius,
                                                              bool motionEnabled,
                                                              std::shared_ptr<core::execution::HostLocale> locale) {
  // A null name fails before the density is resolved, and both come before the constructor's
  // checks of the locale, the sizes and the name's content.
  if (fontFamily == nullptr) throw core::NullPointerFailure();
  const Density scale = DensityEnum::valueOf(density);
  return std::make_shared<ComponentConfig>(*fontFamily, fontSize, scale, radius, motionEnabled, std::move(locale));
}

}  // namespace vesk::ui::desktop::kit
