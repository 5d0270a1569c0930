#pragma once
// Helpers shared by the enumerations and closed families of the model.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/base/failure.hpp"

namespace vesk::core {

// The constant whose name (enumName, found by argument-dependent lookup) is
// `name`, or nothing.
template <class E, std::size_t N>
std::optional<E> parseByName(const std::array<E, N>& constants, std::string_view name) noexcept {
  for (E constant : constants) {
    if (enumName(constant) == name) return constant;
  }
  return std::nullopt;
}

// A switch over a closed family met a case it does not know: an internal error.
[[noreturn]] inline void unknownCase(std::string_view family) {
  throw NoMatchingCaseFailure("unknown " + std::string(family) + " case");
}

}  // namespace vesk::core
