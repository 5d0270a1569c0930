#pragma once
// The bytes of the embedding tests' binary fixture. Its size is no multiple
// of the section alignment, so a size taken from the padding would show.
#include <cstddef>
#include <cstdint>

namespace vesk::compiler::modules::testing {

inline constexpr std::size_t kByteFixtureSize = 5003;

constexpr std::uint8_t byteFixtureAt(std::size_t index) { return static_cast<std::uint8_t>(7 * index + 3); }

}  // namespace vesk::compiler::modules::testing
