/*
 * Converts values in both directions between the guest and the host. Outgoing arguments become
 * host scalars, callbacks, class or enum references, or host objects, and a guest value with no
 * host form travels in a wrapper that is opened again when it comes back. Incoming results are
 * handled by kind: scalars are narrowed to the declared builtin type, while objects become
 * resources or opaque values, lent by the receiver where the result is borrowed. Under the linked
 * runtime the run's counterparts are also consulted, so one object can keep a matching form on
 * each side.
 */
#include "runtime/bridge/java_value_adapter.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/bridge/guest_function_callback.hpp"
#include "runtime/bridge/guest_value_factory.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/jar_binding_runtime.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/text/guest_string.hpp"

namespace vesk::bridge {

namespace {

using core::execution::HostValue;
using core::execution::JarBindingResult;
using core::execution::JarBindingResultPtr;
using core::ir::CoreType;
using interpreter::CoreTypePtr;
using values::Value;

[[noreturn]] void illegal(const char* message) { throw core::IllegalStateFailure(std::string(message)); }

// The run's binding runtime when it is the linked one, else nullptr.
core::execution::JarBindingRuntime* linkedRuntime(const interpreter::ExecutionState* state) {
  // Null covers four cases: no state, no context, no runtime, or a runtime that is not linked.
  // Callers then skip the counterparts.
  if (!state || !state->executionContext()) return nullptr;
  const std::shared_ptr<core::execution::JarBindingRuntime>& runtime = state->executionContext()->jarBindingRuntime();
  return runtime && runtime->linked() ? runtime.get() : nullptr;
}

// ---- Host numbers as the host's narrowing conversions read them.

bool isNumber(const HostValue& value) {
  // Booleans and characters are not numbers here, so a host character offered for an Integer is a
  // mismatch. The number readers below rely on this test having passed.
  return value.getIf<std::int8_t>() || value.getIf<std::int16_t>() || value.getIf<std::int32_t>() ||
         value.getIf<std::int64_t>() || value.getIf<float>() || value.getIf<double>();
}

// A floating value narrowed toward zero into an integer type: saturated at
// the limits, NaN as 0.
template <class Integer>
Integer saturated(double value) {
  // NaN must go first, since it fails both comparisons and would reach the cast, which is
  // undefined for it.
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<Integer>::min())) return std::numeric_limits<Integer>::min();
  // The largest 64-bit integer rounds up to 2^63 as a double, so the test needs >= to keep 2^63
  // itself away from the cast. For 32 bits, 3e9 gives 2147483647 and -2.7 passes both limits and
  // gives -2.
  if (value >= static_cast<double>(std::numeric_limits<Integer>::max())) return std::numeric_limits<Integer>::max();
  return static_cast<Integer>(value);
}

std::int64_t longOf(const HostValue& value) {
  if (const auto* v = value.getIf<std::int8_t>()) return *v;
  if (const auto* v = value.getIf<std::int16_t>()) return *v;
  if (const auto* v = value.getIf<std::int32_t>()) return *v;
  if (const auto* v = value.getIf<std::int64_t>()) return *v;
  if (const auto* v = value.getIf<float>()) return saturated<std::int64_t>(*v);
  // The last kind is dereferenced untested, so the value must already have passed isNumber.
  return saturated<std::int64_t>(*value.getIf<double>());
}

// Floating values are saturated at 32 bits directly. Going through longOf would keep 3e9 whole and
// then cut it to -1294967296, where 2147483647 is wanted. A 64-bit integer does wrap: 4294967301
// gives 5.
std::int32_t intOf(const HostValue& value) {
  if (const auto* v = value.getIf<float>()) return saturated<std::int32_t>(*v);
  if (const auto* v = value.getIf<double>()) return saturated<std::int32_t>(*v);
  // Integers keep their low 32 bits.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(longOf(value))));
}

// Integers widen through 64 bits, and beyond 2^53 they may be rounded: 9007199254740993 becomes
// 9007199254740992.
double doubleOf(const HostValue& value) {
  if (const auto* v = value.getIf<float>()) return *v;
  if (const auto* v = value.getIf<double>()) return *v;
  return static_cast<double>(longOf(value));
}

// Both floating kinds are taken first, because longOf would drop their fraction. Integers beyond
// 2^24 may be rounded: 16777217 becomes 16777216.
float floatOf(const HostValue& value) {
  if (const auto* v = value.getIf<float>()) return *v;
  if (const auto* v = value.getIf<double>()) return static_cast<float>(*v);
  return static_cast<float>(longOf(value));
}

[[noreturn]] void mismatch(const HostValue& value, const std::string& id) {
  throw core::TypeMismatchFailure(value.hostClassName() + " cannot be converted to " + id);
}

// A host scalar as the guest scalar of its own kind: bytes and shorts as
// Integers, a character as the code point of its code unit. The host form of
// a guest value that went through host code is that guest value again.
Value sameScalar(const HostValue& value) {
  const HostValue::Storage& storage = value.storage();
  if (std::holds_alternative<std::monostate>(storage)) return Value::null();
  if (const auto* v = value.getIf<bool>()) return Value::boolean(*v);
  if (const auto* v = value.getIf<char16_t>()) return Value::codePoint(*v);
  if (const auto* v = value.getIf<std::int8_t>()) return Value::integer(*v);
  if (const auto* v = value.getIf<std::int16_t>()) return Value::integer(*v);
  if (const auto* v = value.getIf<std::int32_t>()) return Value::integer(*v);
  if (const auto* v = value.getIf<std::int64_t>()) return Value::longValue(*v);
  if (const auto* v = value.getIf<float>()) return Value::floatValue(*v);
  if (const auto* v = value.getIf<double>()) return Value::doubleValue(*v);
  if (const auto* v = value.getIf<std::string>()) return Value::string(values::GuestString::fromUtf8(*v));
  // Tried after the scalar kinds: a wrapper made by jarArgument is opened and its guest value
  // returned. Any other host object is refused below.
  if (const Value* guest = GuestValueHost::in(value)) return *guest;
  throw core::TypeMismatchFailure(value.toString() + " is not a host scalar");
}

// ---- Reference results.

// The guest type of a returned host object: the declared type, or the
// declaration its candidates choose.
CoreTypePtr referenceType(const CoreTypePtr& type, const core::execution::JarBindingObjectResult& result,
                          const interpreter::ProgramAnnotationRuntime* annotations) {
  // Without candidates the declared type stands and no annotations are needed, so the check below
  // applies only when there is a choice to make.
  if (result.candidates().empty()) return type;
  if (!annotations) illegal("JAR reference result type is unavailable");
  std::vector<core::execution::JarBindingClassReference::Nominal> nominals;
  for (const core::execution::JarBindingClassReferencePtr& candidate : result.candidates()) {
    // Candidates of other kinds are skipped, so the list passed on may be shorter than the
    // result's own, or empty.
    if (const auto* nominal =
            dynamic_cast<const core::execution::JarBindingClassReference::Nominal*>(candidate.get())) {
      nominals.push_back(*nominal);
    }
  }
  return annotations->jarReferenceType(type, nominals);
}

// Gives null both for a value without an object and for an object that is not a HostResource;
// callers use that to choose between a resource and an opaque value.
interpreter::HostResourcePtr closeable(const HostValue& value) {
  return std::dynamic_pointer_cast<interpreter::HostResource>(value.object());
}

// The host object of a reference result: only objects cross as references.
const core::execution::HostObjectPtr& objectOf(const core::execution::JarBindingObjectResult& result) {
  // A scalar or null inside a reference result ends in a type mismatch instead of an opaque value
  // with nothing behind it.
  const auto* object = result.value().getIf<core::execution::HostObjectPtr>();
  if (!object) throw core::TypeMismatchFailure(result.value().toString() + " is not a host object");
  return *object;
}

// Whether the receiver of a call is itself lent by another guest value.
bool borrowedReceiver(const Value& receiver) {
  // An owner on the receiver marks it as lent. A receiver that is neither opaque nor a resource
  // counts as not borrowed.
  if (const auto* opaque = receiver.as<values::OpaqueValue>()) return present(opaque->owner());
  if (const auto* resource = receiver.as<values::OpaqueResource>()) return present(resource->owner());
  return false;
}

}  // namespace

// ---- GuestValueHost

core::execution::HostClassPtr GuestValueHost::hostClass() const { return core::execution::host_classes::object(); }

// Equality follows the carried value, not the wrapper. jarArgument makes a new wrapper each time,
// so two wrappers of one guest object must still compare equal in host code.
bool GuestValueHost::equals(const core::execution::HostObject& other) const noexcept {
  const auto* carried = dynamic_cast<const GuestValueHost*>(&other);
  return carried && carried->value_.sameInstance(value_);
}

// Hashing the heap address agrees with equals: wrappers of one heap value hash alike. Values
// without a heap part all share 0, which is allowed but gives no spread.
std::size_t GuestValueHost::hashCode() const noexcept {
  if (const values::HeapValue* heap = value_.heap()) return std::hash<const void*>()(heap);
  return 0;
}

std::string GuestValueHost::toString() const {
  if (const values::HeapValue* heap = value_.heap()) return heap->toString();
  return "GuestValue";
}

// The pointer leads into the wrapper, so it is valid only while the host object lives; callers
// here copy the value at once. Null means the host value carries no guest value.
const Value* GuestValueHost::in(const HostValue& value) noexcept {
  const auto* carried = dynamic_cast<const GuestValueHost*>(value.object().get());
  return carried ? &carried->value_ : nullptr;
}

// ---- Conversions

const interpreter::ProgramAnnotationRuntime* programAnnotations(const interpreter::ExecutionState* state) noexcept {
  // The run's annotation runtime is always the prepared program's.
  return state ? static_cast<const interpreter::ProgramAnnotationRuntime*>(state->annotations()) : nullptr;
}

// Nullability is not looked at, so the nullable and plain forms both match. A null type, or one
// that is not a declared builtin, gives false.
bool isIntegerType(const CoreTypePtr& type) {
  const auto* declared = type ? type->as<CoreType::Declared>() : nullptr;
  const auto* builtin = declared ? declared->constructor()->as<core::ir::CoreTypeConstructor::Builtin>() : nullptr;
  return builtin && builtin->id().value() == "std.core.Integer";
}

CoreTypePtr nonNullable(const CoreTypePtr& type) {
  if (!type) throw core::NullPointerFailure(std::string("type"));
  return GuestValues::nonNullable(type);
}

// The order of the tests matters: null first, then the kinds needing the run or its annotations,
// then scalars and opaque values, and last the wrapper for whatever remains. State and annotations
// may be null as long as the value's kind does not need them.
HostValue jarArgument(const Value& value, const interpreter::ExecutionState* state,
                      const interpreter::ProgramAnnotationRuntime* annotations) {
  if (value.isAbsent() || value.isNull()) return HostValue();
  if (const auto* closure = value.as<values::Closure>()) {
    if (!state) illegal("JAR callback execution is unavailable");
    // Nullability is removed before the test, so a closure typed as a nullable function still
    // passes as a function.
    CoreTypePtr functionType = closure->functionType() ? nonNullable(closure->functionType()) : nullptr;
    if (!functionType || !functionType->as<CoreType::Function>()) illegal("JAR callback value has no function type");
    return HostValue::Callback(
        std::make_shared<GuestFunctionCallback>(value.ref<values::Closure>(), *state, functionType, annotations));
  }
  if (const auto* classValue = value.as<values::ClassValue>()) {
    if (!annotations) illegal("JAR class argument annotations are unavailable");
    return HostValue(annotations->jarClassReference(classValue->reflectedType()));
  }
  if (value.as<values::EnumValue>()) {
    if (!state) illegal("JAR enum argument execution is unavailable");
    // Built before the runtime is asked, since its type is what bindsEnum checks. It also remains
    // the fallback when no counterpart exists.
    auto reference =
        std::make_shared<const core::execution::JarBindingEnumValue>(state->values()->javaEnumArgument(value));
    if (core::execution::JarBindingRuntime* runtime = linkedRuntime(state)) {
      // An enum the linked runtime does not bind is passed as its counterpart, if there is one; a
      // bound enum keeps the reference form.
      if (!runtime->bindsEnum(reference->type())) {
        core::execution::ClassRegistryPtr loader = runtime->applicationClassLoader();
        if (std::optional<HostValue> host = state->counterparts().toHost(value, loader)) return *host;
      }
    }
    return HostValue(std::move(reference));
  }
  if (const auto* object = value.as<values::ObjectValue>()) {
    if (state) {
      // A guest exception made from a host failure gives that very failure
      // back to host calls.
      if (object->carriedFailure()) return HostValue(object->carriedFailure());
      // A host object already attached to the guest object is reused, ahead of asking the
      // counterparts for one.
      if (object->host()) return HostValue(object->host());
      if (core::execution::JarBindingRuntime* runtime = linkedRuntime(state)) {
        core::execution::ClassRegistryPtr loader = runtime->applicationClassLoader();
        if (std::optional<HostValue> host = state->counterparts().toHost(value, loader)) return *host;
      }
    }
    // Reached when there is no state, or when nothing above supplied a host form. The host sees an
    // opaque object, and GuestValueHost::in recovers the guest value on return.
    return HostValue(std::make_shared<GuestValueHost>(value));
  }
  if (std::optional<HostValue> scalar = scalarHostValue(value)) return *scalar;
  if (const auto* opaque = value.as<values::OpaqueValue>()) return HostValue(opaque->value());
  if (const auto* resource = value.as<values::OpaqueResource>()) return HostValue(resource->host());
  return HostValue(std::make_shared<GuestValueHost>(value));
}

// An empty result means "not a scalar", not null: jarArgument has dealt with null and absent
// values before asking, and goes on to the opaque kinds.
std::optional<HostValue> scalarHostValue(const Value& value) {
  switch (value.tag()) {
    case Value::Tag::CODE_POINT: return HostValue(value.asCodePoint());
    case Value::Tag::BOOLEAN: return HostValue(value.asBoolean());
    case Value::Tag::INTEGER: return HostValue(value.asInteger());
    case Value::Tag::LONG: return HostValue(value.asLong());
    case Value::Tag::FLOAT: return HostValue(value.asFloat());
    case Value::Tag::DOUBLE: return HostValue(value.asDouble());
    case Value::Tag::STRING: return HostValue(value.asString().toUtf8());
    default: return std::nullopt;
  }
}

Value scalarValue(const CoreTypePtr& type, const HostValue& value) {
  // A host null becomes guest null whatever the declared type, so a non-null type is not enforced
  // here.
  if (value.isNull()) return Value::null();
  if (!type) return sameScalar(value);
  // The builtin type decides, whatever its nullability: its non-null form has
  // the same constructor, so it is not made.
  const auto* declared = type->as<CoreType::Declared>();
  const auto* builtin = declared ? declared->constructor()->as<core::ir::CoreTypeConstructor::Builtin>() : nullptr;
  // Without a builtin type there is nothing to narrow to, and the value keeps its own kind.
  if (!builtin) return sameScalar(value);
  const std::string& id = builtin->id().value();
  if (id == "std.core.Integer") {
    // The check must come before intOf, whose last step assumes a number. With a host long of
    // 4294967301 the Integer is 5; a host string fails here.
    if (!isNumber(value)) mismatch(value, id);
    return Value::integer(intOf(value));
  }
  if (id == "std.core.Long") {
    if (!isNumber(value)) mismatch(value, id);
    return Value::longValue(longOf(value));
  }
  if (id == "std.core.Float") {
    if (!isNumber(value)) mismatch(value, id);
    return Value::floatValue(floatOf(value));
  }
  if (id == "std.core.Double") {
    if (!isNumber(value)) mismatch(value, id);
    return Value::doubleValue(doubleOf(value));
  }
  if (id == "std.core.CodePoint") {
    // A character is not a number to isNumber, so it is read first. One code unit gives one code
    // point, so half of a surrogate pair stays a lone surrogate.
    if (const auto* unit = value.getIf<char16_t>()) return Value::codePoint(*unit);
    if (!isNumber(value)) mismatch(value, id);
    return Value::codePoint(intOf(value));
  }
  // Other builtin types get the value in its own kind, with no check that the kind fits the
  // declared type.
  return sameScalar(value);
}

// Gives an absent value when the runtime is not linked, so callers test with present() and carry
// on with the ordinary conversion.
Value mappedGuest(const HostValue& value, const interpreter::ExecutionState* state) {
  core::execution::JarBindingRuntime* runtime = linkedRuntime(state);
  if (!runtime) return Value();
  core::execution::ClassRegistryPtr loader = runtime->applicationClassLoader();
  return state->counterparts().fromHost(value, loader);
}

// Each kind checks only what it needs, so a void, null or scalar result converts without state or
// annotations. Kinds that build guest objects refuse a missing type or state before using it.
Value jarBindingValue(const CoreTypePtr& type, const JarBindingResultPtr& result,
                      const interpreter::ProgramAnnotationRuntime* annotations,
                      const interpreter::ExecutionState* state, const Value& receiver) {
  if (!result) throw core::NullPointerFailure(std::string("result"));
  switch (result->kind()) {
    // Void gives an absent value, which is distinct from the guest null of the next case.
    case JarBindingResult::Kind::Void: return Value();
    case JarBindingResult::Kind::Null: return Value::null();
    case JarBindingResult::Kind::Scalar:
      return scalarValue(type, static_cast<const JarBindingResult::Scalar&>(*result).value());
    case JarBindingResult::Kind::ClassReference: {
      if (!annotations || !type) illegal("JAR class result type is unavailable");
      const auto& classes = static_cast<const JarBindingResult::ClassReference&>(*result);
      return Value(annotations->jarClassValue(type, classes.candidates()));
    }
    case JarBindingResult::Kind::EnumReference: {
      if (!state || !type) illegal("JAR enum result type is unavailable");
      if (!annotations) illegal("JAR enum result type is unavailable");
      const auto& enumeration = static_cast<const JarBindingResult::EnumReference&>(*result).value();
      // The enum's host type is the single candidate, so the guest enum is chosen by the same
      // lookup as for reference results.
      CoreTypePtr enumType = annotations->jarReferenceType(type, {enumeration.type()});
      return state->values()->enumValue(enumType, enumeration.variant(), {});
    }
    case JarBindingResult::Kind::Reference: {
      if (!state || !type) illegal("JAR reference result type is unavailable");
      const auto& reference = static_cast<const JarBindingResult::Reference&>(*result);
      // An existing counterpart wins, then a wrapped guest value. Both return before the type is
      // resolved, so the guest gets its own object back instead of a new opaque value around it,
      // and no annotations are needed.
      Value mapped = mappedGuest(reference.value(), state);
      if (present(mapped)) return mapped;
      if (const Value* carried = GuestValueHost::in(reference.value())) return *carried;
      const CoreTypePtr resolved = referenceType(type, reference, annotations);
      // An object that can be closed becomes a resource of the run even though the result is a
      // plain reference; the rest become opaque values.
      if (interpreter::HostResourcePtr resource = closeable(reference.value())) {
        return state->values()->resource(*state, resolved, resource, reference.displayName());
      }
      return state->values()->opaque(resolved, objectOf(reference), reference.displayName());
    }
    case JarBindingResult::Kind::BorrowedReference: {
      // The receiver is passed on as the owner of the new value, so a borrowed result without one
      // cannot be built.
      if (!state || !type || !present(receiver)) illegal("borrowed JAR result requires its owning receiver");
      const auto& borrowed = static_cast<const JarBindingResult::BorrowedReference&>(*result);
      const CoreTypePtr resolved = referenceType(type, borrowed, annotations);
      if (interpreter::HostResourcePtr resource = closeable(borrowed.value())) {
        return state->values()->borrowedResource(*state, resolved, resource, borrowed.displayName(), receiver);
      }
      return state->values()->borrowedOpaque(resolved, objectOf(borrowed), borrowed.displayName(), receiver);
    }
    case JarBindingResult::Kind::ResourceReference: {
      if (!state || !type) illegal("JAR resource result type is unavailable");
      const auto& owned = static_cast<const JarBindingResult::ResourceReference&>(*result);
      const CoreTypePtr resolved = referenceType(type, owned, annotations);
      interpreter::HostResourcePtr resource = closeable(owned.value());
      // Unlike a plain reference, a result marked as a resource may not fall back to an opaque
      // value.
      if (!resource) illegal("JAR resource result is not closeable");
      return state->values()->resource(*state, resolved, resource, owned.displayName());
    }
    case JarBindingResult::Kind::ReceiverAlias: {
      JarBindingResultPtr inner = static_cast<const JarBindingResult::ReceiverAlias&>(*result).value();
      const bool objectResult = inner->kind() == JarBindingResult::Kind::Reference ||
                                inner->kind() == JarBindingResult::Kind::ResourceReference;
      // What a borrowed receiver returns as an alias is borrowed too. Rebuilding it as a
      // BorrowedReference keeps it out of the plain resource path, which passes no owner. For an
      // unborrowed receiver the inner result is converted as it is.
      if (objectResult && borrowedReceiver(receiver)) {
        const auto& object = static_cast<const core::execution::JarBindingObjectResult&>(*inner);
        inner = std::make_shared<const JarBindingResult::BorrowedReference>(object.value(), object.displayName(),
                                                                            object.candidates());
      }
      // The second pass works on the inner result, with the same receiver as possible owner.
      return jarBindingValue(type, inner, annotations, state, receiver);
    }
    case JarBindingResult::Kind::ResourceClosed: {
      const auto* resource = receiver.as<values::OpaqueResource>();
      // After closeReceiver the same managed resource has already had close() called on it, so
      // closedExternally must accept a resource in that state.
      auto* managed = resource ? dynamic_cast<interpreter::ManagedResource*>(resource->resource().get()) : nullptr;
      if (!managed) illegal("JAR resource close receiver is unavailable");
      managed->closedExternally();
      return Value();
    }
  }
  // Reached by a kind with no case above; the switch has no default.
  throw core::IllegalStateFailure("unknown JAR binding result " + result->toString());
}

}  // namespace vesk::bridge
