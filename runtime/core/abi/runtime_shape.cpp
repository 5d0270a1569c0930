/*
 * Maps between the host representations of builtin values and their constant names through one
 * table indexed by ordinal. Name lookup returns an empty optional on a miss, and the throwing
 * variant builds on it and turns that miss into a failure.
 */
#include "runtime/core/abi/runtime_shape.hpp"

#include <string>

#include "runtime/core/base/failure.hpp"

namespace vesk::core::abi {
namespace {

// Each name must sit at its enumerator's ordinal, for example "STRING" at index 8.
constexpr std::array<std::string_view, kRuntimeShapeCount> kShapeNames = {
    "ANY",
    "INTEGER",
    "LONG",
    "FLOAT",
    "DOUBLE",
    "NUMBER",
    "CODE_POINT",
    "BOOL",
    "STRING",
    "VOID",
    "CLASS",
    "FIELD",
    "CONSTRUCTOR",
    "FUNCTION",
    "PARAMETER",
    "FUNCTION_CONTEXT",
    "PARAMETER_CONTEXT",
    "FIELD_CONTEXT",
    "FUNCTION_INVOCATION",
    "FUNCTION_COMPLETION",
    "ARRAY",
    "LIST",
    "MAP",
    "SET",
    "STACK",
    "QUEUE",
    "DEQUE",
    "PAIR",
    "RANGE",
    "STRING_BUILDER",
    "NATIVE_ITERATOR",
    "OPAQUE_VALUE",
    "OPAQUE_RESOURCE",
};

// Stops the build when a shape is appended without raising the count.
static_assert(static_cast<std::size_t>(RuntimeShape::OPAQUE_RESOURCE) + 1 == kRuntimeShapeCount);

}  // namespace

std::string_view enumName(RuntimeShape shape) noexcept {
  const auto index = static_cast<std::size_t>(shape);
  // A value cast from outside 0 to 32 gets an empty name instead of an out-of-range read.
  return index < kRuntimeShapeCount ? kShapeNames[index] : std::string_view{};
}

std::optional<RuntimeShape> parseRuntimeShape(std::string_view name) noexcept {
  // Few enough constants for a linear scan.
  for (std::size_t i = 0; i < kRuntimeShapeCount; ++i) {
    if (kShapeNames[i] == name) return static_cast<RuntimeShape>(i);
  }
  return std::nullopt;
}

RuntimeShape runtimeShapeByName(std::string_view name) {
  if (auto shape = parseRuntimeShape(name)) return *shape;
  throw InvalidArgumentFailure("No enum constant RuntimeShape." + std::string(name));
}

}  // namespace vesk::core::abi
