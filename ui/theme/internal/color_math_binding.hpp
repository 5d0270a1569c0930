#pragma once
// The host class dev.vesklanguage.theme.ColorMath as the generated host-call
// stubs see it (color_math.bindings): seven static operations forwarding to
// ui/theme/color_math.hpp. A refused argument fails with ColorMath's own
// invalid-argument failure, which reaches the guest as a thrown Exception of
// the same message.

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::ui::theme::internal {

class ColorMathClass final : public core::execution::HostObject {
 public:
  // "dev.vesklanguage.theme.ColorMath".
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The host null fails as a malformed text does.
  static std::int32_t parse(const std::string* text);
  static std::optional<std::string> format(std::int32_t rgba);
  static double alpha(std::int32_t rgba);
  static std::int32_t opacity(std::int32_t rgba, double alpha);
  static std::int32_t mix(std::int32_t a, std::int32_t b, double amount);
  static double contrast(std::int32_t a, std::int32_t b);
  static std::int32_t tone(std::int32_t rgba, double lightness, double chromaScale);
};

}  // namespace vesk::ui::theme::internal
