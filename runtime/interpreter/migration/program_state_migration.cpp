/*
 * Brings one object's cells into the layout an aggregate asks for, inside a state transaction.
 * prepare() compares the visible schema with the wanted one, has migrate() stage a new view if
 * they differ, lets a converter run, writes configured values, and then fills unset fields through
 * prepareField(). Contexts and initializing marks live in the transaction, so nested calls made
 * from an initializer see them. The retained-value entry points delegate to RetainedValues, which
 * calls back into prepare().
 */
#include "runtime/interpreter/migration/program_state_migration.hpp"

#include <memory>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/migration/migration_policy.hpp"
#include "runtime/interpreter/migration/object_migration_context.hpp"
#include "runtime/interpreter/migration/retained_values.hpp"
#include "runtime/values/model/object_state.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter::migration {

using values::StateMigrationFailure;
using values::Value;

namespace {

std::string typeText(const values::ViewMap& view) {
  const core::ir::CoreTypePtr& type = view.schema()->type();
  return type ? type->toString() : "null";
}

}  // namespace

void ProgramStateMigration::prepare(values::RuntimeStateTransaction& transaction, values::ObjectValue& object,
                                    const values::AggregateInfoPtr& info) {
  // Laid out already: the visible view is the one of `info` at the object's
  // current type (which is that view's type), with every cell set.
  if (values::ViewMapPtr visible = object.state().visibleView();
      visible && visible->schema()->belongsTo(info.get()) && visible->complete()) {
    return;
  }
  prepare(transaction, object, info, object.type());
}

void ProgramStateMigration::prepare(values::RuntimeStateTransaction& transaction, values::ObjectValue& object,
                                    const values::AggregateInfoPtr& info, const core::ir::CoreTypePtr& type) {
  if (!info) throw core::NullPointerFailure("info");
  values::RuntimeObjectState& state = object.state();
  // When the schema differs but the object already has a view for it, the method ends below
  // without filling any field.
  const bool matches = state.schemaMatches(info, type);
  // Never back to a layout the object has a view for already.
  if (!matches && state.hasView(info, type)) return;
  if (!matches) {
    ObjectMigrationContext& context = migrate(transaction, object, info, type);
    // A reused context may hold staged changes already; the converter is then not run again.
    // Without an execution it cannot run at all, so a destructive change with nothing staged ends
    // in the failure below.
    bool explicitChanges = context.hasExplicitChanges();
    // A converter that ran counts as an explicit change, whatever it staged:
    // the commit checks its coverage.
    if (!explicitChanges && context.requiresConverter() && transaction.execution()) {
      explicitChanges = MigrationPolicy::migrate(context, *transaction.execution());
    }
    if (context.destructive() && !explicitChanges) {
      throw StateMigrationFailure("Destructive runtime state migration requires a converter for " +
                                  object.info()->name() + ": " + typeText(*context.sourceView()) + " -> " +
                                  typeText(*context.targetView()));
    }
    values::StateSchemaPtr schema = values::StateSchema::of(info, object.type());
    // Written after the converter, so for a key that both set, this write comes last. A key the
    // schema does not list goes in with a null field type.
    values::ConfigurationMap configured = object.configurationFor(info);
    for (const auto& [key, value] : configured.entries()) {
      const core::ir::CoreTypePtr* fieldType = schema->fieldType(key);
      context.write(key, fieldType ? *fieldType : nullptr, value);
    }
  }
  for (const values::FieldPlan& plan : info->fields()) {
    values::ViewMapPtr view = object.cells();
    // An initializer that touches its own object can lead back here. Its field is then skipped,
    // not reported as a cycle: while field a is being computed, a nested call passes over a and
    // still fills b.
    if (!transaction.isInitializing(*view, plan.key())) prepareField(transaction, object, plan);
  }
}

ObjectMigrationContext& ProgramStateMigration::migrate(values::RuntimeStateTransaction& transaction,
                                                       values::ObjectValue& object,
                                                       const values::AggregateInfoPtr& info,
                                                       const core::ir::CoreTypePtr& type) {
  values::RuntimeObjectState& state = object.state();
  if (auto* own = dynamic_cast<ObjectMigrationContext*>(transaction.ownMigration(state));
      own && own->targetInfo() == info) {
    return *own;
  }
  // Read before stageView() runs, so the source is the layout that was visible ahead of the
  // staging, whatever that call changes.
  values::ViewMapPtr source = state.visibleView();
  values::ViewMapPtr target = state.stageView(info, type);
  auto context = std::make_shared<ObjectMigrationContext>(values::Ref<values::ObjectValue>(&object), info,
                                                          std::move(source), std::move(target));
  ObjectMigrationContext& made = *context;
  transaction.addMigration(std::move(context));
  return made;
}

void ProgramStateMigration::prepareField(values::RuntimeStateTransaction& transaction, values::ObjectValue& object,
                                         const values::FieldPlan& plan) {
  values::ViewMapPtr view = object.cells();
  if (!values::fieldUnset(*view, plan)) return;
  const values::FieldKey key = plan.key();
  values::ConfigurationMap configured = object.configurationFor(transaction.objectInfo(object));
  // A configured value wins over the initializer and is taken before the cycle check, so a
  // configured field cannot fail there.
  if (const Value* value = configured.find(key)) {
    // Read through the transaction's journal copy; the entry stays.
    view->put(key, *value);
    return;
  }
  if (transaction.isInitializing(*view, key)) {
    throw StateMigrationFailure("cyclic runtime field initializer: " + key.toString());
  }
  transaction.beginInitializing(*view, key);
  // Clears the mark on every way out, including the throw for a missing initializer and a failing
  // initializer call; a mark left behind would make the next attempt look like a cycle. `view` and
  // `key` are declared earlier and so outlive it.
  struct Finished {
    values::RuntimeStateTransaction& transaction;
    const values::ViewMap& view;
    const values::FieldKey& key;
    ~Finished() { transaction.endInitializing(view, key); }
  } finished{transaction, *view, key};
  if (!plan.initializer()) {
    throw StateMigrationFailure("New field requires an explicit initializer or migration: " + key.toString());
  }
  values::FrameArguments arguments;
  // The visible layout's type is the object's current type.
  const core::ir::CoreTypePtr& current = view->schema()->type();
  // The initializer takes the execution, the object, then the type arguments of the object's
  // current type: two type arguments make four entries. A type that is null or not declared adds
  // none.
  const auto* declared = current ? current->as<core::ir::CoreType::Declared>() : nullptr;
  arguments.reserve(2 + (declared ? declared->arguments().size() : 0));
  arguments.emplace_back(transaction.execution());
  arguments.emplace_back(Value(values::Ref<values::ObjectValue>(&object)));
  if (declared) {
    for (const auto& argument : declared->arguments()) arguments.emplace_back(argument);
  }
  Value result = values::copy(plan.initializer()->call(arguments));
  view->put(key, std::move(result));
}

void ProgramStateMigration::include(values::RuntimeStateTransaction& transaction, const std::vector<Value>& roots) {
  RetainedValues(transaction, *this).include(roots);
}

// The result can be dropped because a heap value's outcome is kept in the transaction's identity
// map. The dynamic target puts no condition on the root.
void ProgramStateMigration::transform(values::RuntimeStateTransaction& transaction, const Value& value) {
  (void)RetainedValues(transaction, *this).transform(value, core::ir::WellKnownTypes::dynamicType());
}

std::vector<Value> ProgramStateMigration::children(values::RuntimeStateTransaction& transaction, const Value& value) {
  return RetainedValues(transaction, *this).children(value);
}

}  // namespace vesk::interpreter::migration
