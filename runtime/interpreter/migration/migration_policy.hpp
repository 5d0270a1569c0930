#pragma once
// Running a type's state converter. A type names its converter with the
// standard library's StateMigration annotation; the converter is a guest
// function of one MigrationState, which stands for the migration context for
// exactly the length of the call. Enum values met among retained values are
// carried over here as well: unchanged when their variant is the same in the
// current program, else through their enum's converter.

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/values/model/runtime_interfaces.hpp"
#include "runtime/values/state/state_transaction.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter::migration {

class MigrationPolicy {
 public:
  MigrationPolicy() = delete;

  // The host object of the guest's MigrationState: the context while its
  // converter runs, nothing afterwards.
  class Handle final : public core::execution::HostObject {
   public:
    explicit Handle(values::MigrationContext& context) noexcept : context_(&context) {}
    core::execution::HostClassPtr hostClass() const override;
    // "Migration state is no longer active" once closed.
    values::MigrationContext& context() const;
    void close() noexcept { context_ = nullptr; }

   private:
    values::MigrationContext* context_;
  };

  // Runs the converter of the context's target type, if it has one, on this
  // thread with the context as its MigrationState. False when the target's
  // program declares no converter annotation or the type carries none; a
  // failure of the converter passes on after the state was closed.
  static bool migrate(values::MigrationContext& context, const values::RunServices& execution);
  // The value standing for the enum value `value` in the execution's
  // program: itself when made there, a copy under that program when its
  // variant is unchanged, else what its converter stages.
  static values::Value migrateValue(const values::Value& value, const values::RunServices& execution);
};

}  // namespace vesk::interpreter::migration
