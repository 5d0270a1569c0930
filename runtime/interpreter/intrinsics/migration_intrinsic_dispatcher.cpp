/*
 * Turns each migration id into a call on the MigrationContext behind argument 0. At resolve time
 * the id is bound to one shared function; at a call that function fetches the context first and
 * then switches on the id. Source fields named by guest code are looked up in the context before a
 * read, copy or removal, so an unknown name ends in a StateMigrationFailure and never reaches the
 * context as a key. Nothing is kept here between calls.
 */
#include "runtime/interpreter/intrinsics/migration_intrinsic_dispatcher.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/migration/migration_policy.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/state/state_transaction.hpp"

namespace vesk::interpreter {

namespace {

using core::abi::IntrinsicId;
using migration::MigrationPolicy;
using values::MigrationContext;
using values::StateMigrationFailure;

bool served(IntrinsicId intrinsic) {
  const auto& ids = MigrationIntrinsicDispatcher::kServed;
  return std::find(ids.begin(), ids.end(), intrinsic) != ids.end();
}

// The context behind argument 0, while its converter runs.
MigrationContext& activeContext(const Value& state) {
  const auto* opaque = state.as<values::OpaqueValue>();
  // One null test covers three cases: argument 0 is no opaque value, it wraps nothing, or it wraps
  // some other kind of object, since dynamic_cast of a null pointer gives null.
  const auto* handle = opaque ? dynamic_cast<const MigrationPolicy::Handle*>(opaque->value().get()) : nullptr;
  if (!handle) throw StateMigrationFailure("Migration operation requires an active migration state");
  return handle->context();
}

// The text of a name argument ("null" for none; the declarations take
// strings only).
std::string nameText(const Value& name) { return name.isString() ? name.asString().toUtf8() : std::string("null"); }

MigrationContext::StateField sourceField(MigrationContext& context, const Value& name) {
  // A name that is not a string counts as an absent field, so a null name fails with "Migration
  // source field is absent: null".
  std::optional<MigrationContext::StateField> field =
      name.isString() ? context.sourceField(name.asString().toUtf8()) : std::nullopt;
  if (!field) throw StateMigrationFailure("Migration source field is absent: " + nameText(name));
  return *field;
}

Value migrationOperation(IntrinsicId intrinsic, const IntrinsicInvocation& call) {
  MigrationContext& context = activeContext(call.argument(0));
  switch (intrinsic) {
    case IntrinsicId::STATE_MIGRATION_TYPE: {
      const values::AnnotationRuntime* annotations = context.sourceAnnotations();
      if (!annotations) throw core::NoSuchElementFailure("annotations");
      return Value(values::makeRef<values::ClassValue>(call.typeArgument(), context.objectType(),
                                                       values::ReflectionBinding(annotations, true)));
    }
    case IntrinsicId::STATE_MIGRATION_VARIANT: {
      std::optional<std::string> variant = context.variant();
      return variant ? Value::string(*variant) : Value::null();
    }
    case IntrinsicId::STATE_MIGRATION_PAYLOAD:
      return context.readPayload(intrinsic_values::integer(call.argument(1), "index"), call.typeArgument());
    case IntrinsicId::STATE_MIGRATION_REPLACE: context.replace(call.argument(1)); return Value();
    case IntrinsicId::STATE_MIGRATION_CONTAINS: {
      const Value& field = call.argument(1);
      // Unlike the other lookups by name this one does not throw: an unknown name or a non-string
      // answers false, so a converter can test a field before reading it.
      return Value::boolean(field.isString() && context.sourceField(field.asString().toUtf8()).has_value());
    }
    case IntrinsicId::STATE_MIGRATION_READ:
      return context.read(sourceField(context, call.argument(1)).key, call.typeArgument());
    case IntrinsicId::STATE_MIGRATION_WRITE: {
      // The target arrives as a field value, not a name, so its own key and type are passed on
      // without a lookup.
      const auto* descriptor = call.argument(1).as<values::FieldValue>();
      if (!descriptor) throw core::NullPointerFailure("field");
      context.write(descriptor->key(), descriptor->fieldType(), call.argument(2));
      return Value();
    }
    case IntrinsicId::STATE_MIGRATION_COPY: {
      // Both names are resolved before the context reads or writes, so an absent target fails with
      // nothing staged by this call. The value is read as the source field's type and written as
      // the target's.
      const MigrationContext::StateField source = sourceField(context, call.argument(1));
      const Value& targetName = call.argument(2);
      std::optional<MigrationContext::StateField> target =
          targetName.isString() ? context.targetField(targetName.asString().toUtf8()) : std::nullopt;
      if (!target) throw StateMigrationFailure("Migration target field is absent: " + nameText(targetName));
      context.write(target->key, target->type, context.read(source.key, source.type));
      return Value();
    }
    case IntrinsicId::STATE_MIGRATION_REMOVE:
      context.remove(sourceField(context, call.argument(1)).key);
      return Value();
    default: break;
  }
  // Reached by an id without a case above. An id added to kServed alone would still resolve and
  // then fail here, at the call.
  throw core::InvalidArgumentFailure("Not a migration intrinsic: " + std::string(core::abi::enumName(intrinsic)));
}

}  // namespace

IntrinsicCallPtr MigrationIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  if (!served(intrinsic)) return nullptr;
  return std::make_shared<const IdHoldingIntrinsic>(intrinsic, &migrationOperation);
}

void MigrationIntrinsicDispatcher::registerAll(IntrinsicTable& table) {
  registerServed(table, kServed, &resolve, "state migration");
}

}  // namespace vesk::interpreter
