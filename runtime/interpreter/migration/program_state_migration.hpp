#pragma once
// The migration support of a program's state transactions: laying an object
// out for an aggregate before a field is touched. An object whose visible
// layout is not the aggregate's is carried to it through an object migration
// context; then every field without a value gets its configured value or
// its initializer's result.

#include <memory>
#include <vector>

#include "runtime/core/ir/core_type.hpp"
#include "runtime/values/model/metadata.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/state/state_transaction.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter::migration {

class ObjectMigrationContext;

class ProgramStateMigration final : public values::StateMigrationSupport {
 public:
  // At the object's current type. Returns at once for an object whose
  // visible view belongs to `info` and has every cell set: the layout check
  // calls this for every field access inside a transaction.
  void prepare(values::RuntimeStateTransaction& transaction, values::ObjectValue& object,
               const values::AggregateInfoPtr& info) override;
  // At `type`: migrates when the visible schema is not that of (info, type),
  // then prepares every unset field that is not being initialized, in order.
  void prepare(values::RuntimeStateTransaction& transaction, values::ObjectValue& object,
               const values::AggregateInfoPtr& info, const core::ir::CoreTypePtr& type);
  // The object's context in this transaction for `info` (identity), else a
  // new one over a staged view of (info, type), registered in it.
  ObjectMigrationContext& migrate(values::RuntimeStateTransaction& transaction, values::ObjectValue& object,
                                  const values::AggregateInfoPtr& info, const core::ir::CoreTypePtr& type);
  // The configured value, else a copy of the initializer's result; an
  // initializer runs with the field marked as initializing in `transaction`.
  void prepareField(values::RuntimeStateTransaction& transaction, values::ObjectValue& object,
                    const values::FieldPlan& plan) override;

  void include(values::RuntimeStateTransaction& transaction, const std::vector<values::Value>& roots) override;
  void transform(values::RuntimeStateTransaction& transaction, const values::Value& value) override;
  std::vector<values::Value> children(values::RuntimeStateTransaction& transaction,
                                      const values::Value& value) override;
};

}  // namespace vesk::interpreter::migration
