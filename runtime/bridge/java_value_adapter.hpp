#pragma once
// The conversion of values between guest code and host calls, in four
// directions:
//
//   jarArgument      a guest value handed to a host call (or returned by a
//                    guest callback to host code) as a host value;
//   jarBindingValue  a host call's result as the guest value of its declared
//                    type;
//   scalarValue      a host scalar as the guest scalar of a declared builtin;
//   mappedGuest      the guest value behind a host object that stands for one.
//
// The functions keep nothing: the guest values they make belong to the value
// model, the resources they register to the run's resource scope. They run
// on the thread that holds the run's execution lock. A refusal is an
// illegal-state failure with the message its function names; it makes and
// registers nothing.

#include <memory>
#include <optional>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/jar_binding_result.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/value.hpp"

namespace vesk::bridge {

// A guest value that host code holds without a host form of its own (a guest
// object without a host counterpart, a collection): handed back to the guest
// it is the same guest value again. Host equality is guest identity.
class GuestValueHost final : public core::execution::HostObject {
 public:
  explicit GuestValueHost(values::Value value) : value_(std::move(value)) {}
  const values::Value& value() const noexcept { return value_; }

  core::execution::HostClassPtr hostClass() const override;
  bool equals(const core::execution::HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;
  std::string toString() const override;

  // The guest value `value` carries, or nullptr when it carries none.
  static const values::Value* in(const core::execution::HostValue& value) noexcept;

 private:
  values::Value value_;
};

// The host value of a guest value, tested in this order:
//  - absent and the guest null: the host null;
//  - a function: a new GuestFunctionCallback over it; without a run
//    "JAR callback execution is unavailable", and "JAR callback value has no
//    function type" when its type is no function type;
//  - a class value: the class reference of the type it reflects;
//  - an enum value: its JarBindingEnumValue; without a run "JAR enum argument
//    execution is unavailable". Under the linked runtime an enum the runtime
//    does not bind goes to the run's counterparts (the runtime's class
//    loader asked first, so a closed runtime fails there);
//  - an object: the host failure it carries (a guest exception made from
//    one), else its attached host instance when it has one; under the
//    linked runtime the host object the run's counterparts give for it;
//    else the object itself, carried as a GuestValueHost;
//  - a code point: its scalar value as a host 32-bit integer;
//  - an opaque value: the host object it wraps; a resource value: the host
//    object it was made over;
//  - booleans, numbers and texts: the same host scalar;
//  - any other guest value (a collection, say): carried as a GuestValueHost.
// `state` may be absent, `annotations` too where no class value is converted.
core::execution::HostValue jarArgument(const values::Value& value, const interpreter::ExecutionState* state,
                                       const interpreter::ProgramAnnotationRuntime* annotations);

// The guest value of a host call's result; the absent value for Void and for
// ResourceClosed (no value). `type` is the declared result type, `receiver`
// the guest value the call was made on (absent for none). Refusals by kind:
//   ClassReference     "JAR class result type is unavailable" (no annotations or type)
//   EnumReference      "JAR enum result type is unavailable" (no run or type)
//   Reference          "JAR reference result type is unavailable" (no run or type)
//   BorrowedReference  "borrowed JAR result requires its owning receiver"
//   ResourceReference  "JAR resource result type is unavailable",
//                      "JAR resource result is not closeable"
//   ResourceClosed     "JAR resource close receiver is unavailable" (the
//                      receiver is no resource value)
// An absent result is a null-pointer failure "result".
values::Value jarBindingValue(const interpreter::CoreTypePtr& type, const core::execution::JarBindingResultPtr& result,
                              const interpreter::ProgramAnnotationRuntime* annotations,
                              const interpreter::ExecutionState* state, const values::Value& receiver);

// The guest scalar of a host scalar for a declared type: the host null gives
// the guest null; without a type, or for a type that is not a builtin, the
// same scalar. By builtin:
//   std.core.Integer / Long  the number narrowed as the host narrows (integers
//                            keep their low bits; floating values truncate
//                            toward zero and saturate, NaN gives 0)
//   std.core.Float / Double  the number as that floating type
//   std.core.CodePoint       a character's code unit, else the number's
//                            32-bit value, as a code point ("invalid Unicode
//                            code point" outside the scalar values)
//   std.core.Any             a character as a code point, a byte or short as
//                            an Integer, anything else the same
// A value that is no number (nor, for CodePoint, a character) where one of
// the five numeric builtins is declared is a type-mismatch failure.
values::Value scalarValue(const interpreter::CoreTypePtr& type, const core::execution::HostValue& value);

// A guest scalar (a code point, Boolean, number or text) in its host form;
// nothing for any other value.
std::optional<core::execution::HostValue> scalarHostValue(const values::Value& value);

// The guest value behind a host object under the linked runtime's class
// loader (asked first: a closed runtime fails there), from the run's
// counterparts; the absent value without a run or under another runtime.
values::Value mappedGuest(const core::execution::HostValue& value, const interpreter::ExecutionState* state);

// Whether `type` is the builtin Integer, of either nullability: a host int
// passed for it, or an Integer result, needs none of the general conversion.
bool isIntegerType(const interpreter::CoreTypePtr& type);

// Declared, function and parameter types made non-null; others unchanged.
// An absent type is a null-pointer failure "type".
interpreter::CoreTypePtr nonNullable(const interpreter::CoreTypePtr& type);

// The program's annotation runtime as the conversions use it, or nullptr.
const interpreter::ProgramAnnotationRuntime* programAnnotations(const interpreter::ExecutionState* state) noexcept;

}  // namespace vesk::bridge
