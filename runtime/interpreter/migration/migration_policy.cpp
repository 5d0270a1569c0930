/*
 * Finds the converter named by a type's migration annotation and runs it against a migration
 * context, which the guest sees as an opaque state value. For enum values, migrateValue first
 * tries the unchanged case and falls back to the converter only when that fails. The handle inside
 * the state value ties the guest's access to the duration of the call.
 */
#include "runtime/interpreter/migration/migration_policy.hpp"

#include <memory>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/migration_protocol.hpp"
#include "runtime/interpreter/migration/enum_migration_context.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter::migration {

using values::StateMigrationFailure;
using values::Value;

core::execution::HostClassPtr MigrationPolicy::Handle::hostClass() const {
  // One class object serves all handles, created on first use.
  static const core::execution::HostClassPtr type =
      core::execution::HostClass::declare("MigrationState", core::execution::HostClass::Kind::Class);
  return type;
}

values::MigrationContext& MigrationPolicy::Handle::context() const {
  if (!context_) throw StateMigrationFailure("Migration state is no longer active");
  return *context_;
}

// False means that there is no converter to run, and the caller decides whether that is an error.
// An annotation that is present but malformed throws instead.
bool MigrationPolicy::migrate(values::MigrationContext& context, const values::RunServices& execution) {
  const values::AnnotationRuntime* targets = context.targetAnnotations();
  if (!targets) return false;
  const core::identity::CoreStateMigrationProtocol* protocol = targets->stateMigrationProtocol();
  if (!protocol) return false;
  const Value annotation = targets->typeAnnotation(context.targetType(), protocol->annotationType(), execution);
  if (annotation.isNull() || annotation.isAbsent()) return false;
  auto* object = annotation.as<values::ObjectValue>();
  if (!object) throw StateMigrationFailure("State migration annotation is not an object");
  const values::AggregateInfoPtr info = object->info(&execution);
  const values::FieldPlan* convert = nullptr;
  for (const values::FieldPlan& plan : info->fields()) {
    if (plan.name() == "convert") {
      convert = &plan;
      break;
    }
  }
  if (!convert) throw StateMigrationFailure("State migration converter is absent");
  const Value converter = object->rawField(convert->key(), info);
  const auto* function = converter.as<values::Closure>();
  if (!function) throw StateMigrationFailure("State migration converter is not a Vesk function");

  // The state is made as the factory makes opaque values of a program type:
  // over the type's information in the program it belongs to.
  const core::ir::CoreTypePtr stateType = protocol->stateType();
  // The handle is shared with the guest's state value, which may be kept after the call. Closing
  // clears its pointer, so later use fails with a message and does not reach a context that is
  // gone.
  auto handle = std::make_shared<Handle>(context);
  const Value state(values::makeRef<values::OpaqueValue>(Value(), stateType, handle, "MigrationState",
                                                         targets->aggregateInfo(protocol->stateTypeId())));
  // Closing in a destructor covers both the normal return and a converter that throws.
  struct Closing {
    Handle& handle;
    ~Closing() { handle.close(); }
  } closing{*handle};
  (void)values::RuntimeInvocation::invoke(&execution, function, {state});
  return true;
}

Value MigrationPolicy::migrateValue(const Value& value, const values::RunServices& execution) {
  if (value.isAbsent()) return value;
  auto* enumeration = value.as<values::EnumValue>();
  if (!enumeration) throw core::InvalidArgumentFailure("retained value is not an enum value");
  const values::AnnotationRuntime* current = execution.annotations();
  if (enumeration->annotations() == current) return value;
  EnumMigrationContext context(values::Ref<values::EnumValue>(enumeration), current);
  // An unchanged variant is adopted directly, so its converter does not run even if the enum has
  // one.
  if (context.compatible()) {
    context.adoptCompatible();
  } else if (!migrate(context, execution)) {
    throw StateMigrationFailure("Retained enum requires an explicit state converter: " + enumeration->toString());
  }
  // Catches a converter that returned without ever calling replace.
  context.validate();
  context.requireActive();
  context.close();
  return Value(context.replacement());
}

}  // namespace vesk::interpreter::migration
