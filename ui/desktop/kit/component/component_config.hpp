#pragma once
// dev.vesklanguage.ui.component.ComponentConfig: the kit's configuration
// value, a record of font family and size, density, corner radius, motion
// and locale. A configuration provider turns it into the density and radius
// stylesheet of the kit's controls (stylesheet()) and an inline font
// declaration (toCss()). Immutable; any thread.

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/host_locale.hpp"
#include "runtime/core/execution/host_platform_types.hpp"

namespace vesk::ui::desktop::kit {

// ComponentConfig$Density, in the host's order: the scale of control heights
// and paddings.
enum class Density : std::uint8_t { Compact, Standard, Spacious };

// 0.85, 1.0 and 1.15.
double densityScale(Density density) noexcept;

// The enumeration's facade: its class and the conversions of its constants.
class DensityEnum {
 public:
  static const core::execution::HostClassPtr& javaClass();
  static core::execution::HostValue constant(Density value);
  // The host null fails with a message-less NullPointerFailure, another
  // class's constant with the cast failure.
  static Density valueOf(const core::execution::HostValue& constant);
};

// The font rules every kit configuration keeps, also for the preferences a
// kit component stamps on its node: a family that is not blank and holds no
// control character (below 32, or 127 to 159), else InvalidArgumentFailure
// "Font family must be a nonempty CSS string"; a finite positive size, else
// InvalidArgumentFailure "Font size must be positive and finite".
void requireFontFamily(const std::string& family);
void requireFontSize(double size);

class ComponentConfig final : public core::execution::HostRecord {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // Validates the font rules above, then the radius (finite and not
  // negative, else InvalidArgumentFailure "Radius must be nonnegative and
  // finite"); a null locale fails first, with a message-less
  // NullPointerFailure.
  ComponentConfig(std::string fontFamily, double fontSize, Density density, double radius, bool motionEnabled,
                  std::shared_ptr<core::execution::HostLocale> locale);

  // "System", 14.0, standard density, radius 6.0, motion on, the default
  // locale now.
  static std::shared_ptr<ComponentConfig> defaults();

  const std::string& fontFamily() const noexcept { return fontFamily_; }
  double fontSize() const noexcept { return fontSize_; }
  Density density() const noexcept { return density_; }
  double radius() const noexcept { return radius_; }
  bool motionEnabled() const noexcept { return motionEnabled_; }
  const std::shared_ptr<core::execution::HostLocale>& locale() const noexcept { return locale_; }

  // The density and radius stylesheet: corner radius and fixed height of the
  // buttons and inputs, their paddings, the text areas' radius, and radius
  // and padding of the kit's cards, popovers and message toasts, every
  // number in the host's text form.
  std::string stylesheet() const;
  // -fx-font-family: "FAMILY";-fx-font-size: SIZEpx; with backslashes
  // doubled, then quotes escaped.
  std::string toCss() const;

  // Equal fields, the reals compared exactly.
  bool equals(const core::execution::HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;
  // "ComponentConfig[fontFamily=..., fontSize=..., density=..., radius=...,
  // motionEnabled=..., locale=...]".
  std::string toString() const override;

 private:
  std::string fontFamily_;
  double fontSize_;
  Density density_;
  double radius_;
  bool motionEnabled_;
  std::shared_ptr<core::execution::HostLocale> locale_;
};

using ComponentConfigPtr = std::shared_ptr<ComponentConfig>;

// The host-call forms of the configuration's constructor and accessors
// (the `via` adapter of its declaration): texts and the density as host
// values. A null family or density fails with a message-less
// NullPointerFailure before the locale is looked at.
struct ComponentConfigCalls {
  static std::shared_ptr<ComponentConfig> create(const std::string* fontFamily, double fontSize,
                                                 const core::execution::HostValue& density, double radius,
                                                 bool motionEnabled,
                                                 std::shared_ptr<core::execution::HostLocale> locale);
  static std::shared_ptr<ComponentConfig> defaults() { return ComponentConfig::defaults(); }
  static std::string fontFamily(ComponentConfig& self) { return self.fontFamily(); }
  static double fontSize(ComponentConfig& self) { return self.fontSize(); }
  static core::execution::HostValue density(ComponentConfig& self) { return DensityEnum::constant(self.density()); }
  static double radius(ComponentConfig& self) { return self.radius(); }
  static bool motionEnabled(ComponentConfig& self) { return self.motionEnabled(); }
  static std::shared_ptr<core::execution::HostLocale> locale(ComponentConfig& self) { return self.locale(); }
};

}  // namespace vesk::ui::desktop::kit
