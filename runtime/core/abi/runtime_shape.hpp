#pragma once
// The host representations that values of builtin types can have; each builtin
// type contract states one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vesk::core::abi {

enum class RuntimeShape : std::uint8_t {
  ANY,                  // 0
  INTEGER,              // 1
  LONG,                 // 2
  FLOAT,                // 3
  DOUBLE,               // 4
  NUMBER,               // 5
  CODE_POINT,           // 6
  BOOL,                 // 7
  STRING,               // 8
  VOID,                 // 9
  CLASS,                // 10
  FIELD,                // 11
  CONSTRUCTOR,          // 12
  FUNCTION,             // 13
  PARAMETER,            // 14
  FUNCTION_CONTEXT,     // 15
  PARAMETER_CONTEXT,    // 16
  FIELD_CONTEXT,        // 17
  FUNCTION_INVOCATION,  // 18
  FUNCTION_COMPLETION,  // 19
  ARRAY,                // 20
  LIST,                 // 21
  MAP,                  // 22
  SET,                  // 23
  STACK,                // 24
  QUEUE,                // 25
  DEQUE,                // 26
  PAIR,                 // 27
  RANGE,                // 28
  STRING_BUILDER,       // 29
  NATIVE_ITERATOR,      // 30
  OPAQUE_VALUE,         // 31
  OPAQUE_RESOURCE,      // 32
};

inline constexpr std::size_t kRuntimeShapeCount = 33;

// Every shape in ordinal order.
inline constexpr std::array<RuntimeShape, kRuntimeShapeCount> kAllRuntimeShapes = [] {
  std::array<RuntimeShape, kRuntimeShapeCount> shapes{};
  for (std::size_t i = 0; i < kRuntimeShapeCount; ++i) shapes[i] = static_cast<RuntimeShape>(i);
  return shapes;
}();

constexpr std::int32_t ordinal(RuntimeShape shape) noexcept { return static_cast<std::int32_t>(shape); }

// The constant's exact name ("OPAQUE_RESOURCE").
std::string_view enumName(RuntimeShape shape) noexcept;

// The shape of an exact constant name, or empty (names are case-sensitive).
std::optional<RuntimeShape> parseRuntimeShape(std::string_view name) noexcept;
// As parseRuntimeShape, but an unknown name fails with an invalid-argument
// failure "No enum constant RuntimeShape.<name>".
RuntimeShape runtimeShapeByName(std::string_view name);

}  // namespace vesk::core::abi
