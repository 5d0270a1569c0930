#pragma once
// The JSON and YAML engine: reads a guest value from one document token by
// token, guided by the requested type's serialization shape, and writes one
// the same way; no document tree is built. The two instances differ only in
// their token reader and writer, their format name ("JSON", "YAML"), their
// code prefix ("VESK-JSON-", "VESK-YAML-") and their guest exception.
//
// Limits, besides the token layer's: a value at depth 129 or more; more than
// 1000000 elements, entries or members in one container; a string value over
// 1048576 UTF-16 units. Each failure is the format's guest exception with a
// code, a message, the structural path ("$.items[2].name") and a location:
// the token layer's for its own failures (syntax, stream limits), else the
// start (offset 0, line 1, column 1). Nothing is returned in part and
// nothing nests deeper on the machine stack than the depth limit.

#include <string>
#include <string_view>

#include "runtime/formats/format_token.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/serialization/serialization_shapes.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter::serialization {

class TokenDataRuntime {
 public:
  enum class Format { JSON, YAML };

  static const TokenDataRuntime& json();
  static const TokenDataRuntime& yaml();

  Format format() const noexcept { return format_; }
  // "JSON" or "YAML".
  const std::string& name() const noexcept { return name_; }

  // The value of the shape's type that `source` holds; throws the format's
  // guest exception.
  Value decode(const values::GuestString& source, const ShapePtr& shape, const ExecutionState& state,
               const RuntimeLocation* node) const;
  // The text of `value` as a guest String; throws the format's guest exception.
  Value encode(const Value& value, const ShapePtr& shape, const ExecutionState& state,
               const RuntimeLocation* node) const;

  // The value of the shape's type that `tokens` stands on, read as the
  // member `name` of an object that the caller walks itself: its path is
  // "$." and the name, its depth 1. Throws formats::FormatFailure, which the
  // caller turns into the guest exception with failure().
  Value readMember(formats::TokenReader& tokens, std::string_view name, const ShapePtr& shape,
                   const ExecutionState& state) const;

  // The guest exception of a token-layer or engine failure.
  VeskThrownException failure(const formats::FormatFailure& failure, const ExecutionState& state,
                              const RuntimeLocation* node) const;
  // The guest exception of a shape failure: its code under this format's
  // prefix, its message and path, the start location.
  VeskThrownException shapeFailure(const ShapeException& failure, const ExecutionState& state,
                                   const RuntimeLocation* node) const;

 private:
  explicit TokenDataRuntime(Format format);

  Format format_;
  std::string name_;
  std::string prefix_;
};

}  // namespace vesk::interpreter::serialization
