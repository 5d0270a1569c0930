/*
 * Binds a reflected field to one target object and serves later reads and writes through the
 * resulting handle. The handle is an OpaqueValue with two parts: its owner is the target, and its
 * host object is a BoundField holding the field. Reads and writes take both parts back out and
 * pass them to the field's reflectedFieldSource. The handle must therefore come from bind, which
 * checks the field and the target before building it.
 */
#include "runtime/interpreter/intrinsics/field_handle_intrinsics.hpp"

#include <memory>
#include <string>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/intrinsics/reflection_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter {

namespace {

namespace ir = core::ir;
namespace take = intrinsic_values;
using core::abi::IntrinsicId;

// The field a handle stands for; the object is the handle's owner value, so
// the collector sees it.
class BoundField final : public core::execution::HostObject {
 public:
  // `field` holds a FieldValue.
  explicit BoundField(Value field) : field_(std::move(field)) {}
  // Dereferences without a null test, so the constructor's precondition must hold; bind meets it
  // by testing the receiver first.
  const values::FieldValue& field() const noexcept { return *field_.as<values::FieldValue>(); }
  core::execution::HostClassPtr hostClass() const override {
    // A function-local static is initialised once, even with concurrent first calls, so every
    // BoundField reports the same HostClass.
    static const core::execution::HostClassPtr type =
        core::execution::HostClass::declare("FieldHandle", core::execution::HostClass::Kind::Class);
    return type;
  }

 private:
  Value field_;
};

// The cast tests the host object's real type, since an OpaqueValue can wrap other host objects
// too.
const values::OpaqueValue& handleOf(const IntrinsicInvocation& call) {
  const auto& handle = take::heap<values::OpaqueValue>(call.receiver(), "field handle receiver");
  if (!dynamic_cast<const BoundField*>(handle.value().get())) internalError("field handle holds no bound field");
  return handle;
}

// The static_cast is unchecked, so pass only a handle that handleOf has returned.
const values::FieldValue& fieldOf(const values::OpaqueValue& handle) {
  return static_cast<const BoundField&>(*handle.value()).field();
}

Value bind(const IntrinsicInvocation& call) {
  const Value& receiver = call.receiver();
  const auto* field = receiver.as<values::FieldValue>();
  if (!field) internalError("field bind receiver is not a field");
  const Value& target = call.argument(0);
  (void)reflectedFieldSource(*field).fieldReceiver(*field, target);
  // Without a type argument at the site, the handle type is built from the field's own type: a
  // field of type T gives std.core.FieldHandle with T as its argument.
  CoreTypePtr type = call.typeArgument() ? call.typeArgument()
                                         : values::builtinDeclared("std.core.FieldHandle", {field->fieldType()},
                                                                   ir::CoreValueCategory::VALUE);
  auto bound = std::make_shared<BoundField>(receiver);
  // The first argument becomes the handle's owner, which read and write later fetch with
  // handle.owner().
  return Value(values::makeRef<values::OpaqueValue>(target, type, std::move(bound), "FieldHandle", nullptr));
}

Value read(const IntrinsicInvocation& call) {
  const values::OpaqueValue& handle = handleOf(call);
  const values::FieldValue& field = fieldOf(handle);
  return reflectedFieldSource(field).readField(field, handle.owner(), call.run());
}

Value write(const IntrinsicInvocation& call) {
  const values::OpaqueValue& handle = handleOf(call);
  const values::FieldValue& field = fieldOf(handle);
  reflectedFieldSource(field).writeField(field, handle.owner(), call.argument(0), call.run());
  return Value();
}

}  // namespace

IntrinsicCallPtr FieldHandleIntrinsics::resolve(IntrinsicId intrinsic) {
  switch (intrinsic) {
    case IntrinsicId::FIELD_BIND:
      // The last argument says whether the operation reads the site's type argument: bind does,
      // while read and write use only the handle, so they pass false.
      return std::make_shared<const DirectIntrinsic>(intrinsic, &mappingArgumentFailures<&bind>, true);
    case IntrinsicId::FIELD_HANDLE_READ:
      return std::make_shared<const DirectIntrinsic>(intrinsic, &mappingArgumentFailures<&read>, false);
    case IntrinsicId::FIELD_HANDLE_WRITE:
      return std::make_shared<const DirectIntrinsic>(intrinsic, &mappingArgumentFailures<&write>, false);
    default: return nullptr;
  }
}

void FieldHandleIntrinsics::registerAll(IntrinsicTable& table) {
  registerServed(table, kServed, &resolve, "field handle");
}

}  // namespace vesk::interpreter
