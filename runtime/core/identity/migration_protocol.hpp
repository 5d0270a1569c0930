#pragma once
// How the state migration finds the two library declarations it works with:
// the annotation std.runtime.StateMigration, whose field `convert` is the
// converter a type declares for an incompatible retained state, and the class
// std.runtime.MigrationState that the converter receives. Both are looked up
// in the definition records (module "std", version 1) by name and kind.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/program.hpp"

namespace vesk::core::identity {

class CoreStateMigrationProtocol {
 public:
  CoreStateMigrationProtocol(ids::DefinitionId annotationId, ir::CoreValueCategory annotationCategory,
                             ids::DefinitionId stateTypeId, ir::CoreValueCategory stateCategory) noexcept
      : annotationId_(annotationId),
        annotationCategory_(annotationCategory),
        stateTypeId_(stateTypeId),
        stateCategory_(stateCategory) {}

  // The protocol of the program, or nothing when it declares no state
  // migration annotation. Fails (invalid argument) with
  //   "Ambiguous state migration annotation"       a second annotation
  //   "State migration annotation has no converter" no field `convert`
  //   "Ambiguous managed migration state"          a second state class
  //   "State migration context is absent"          annotation without state class
  //   "State migration converter must be Function<Void(MigrationState)>"
  static std::optional<CoreStateMigrationProtocol> resolve(const std::vector<ir::CoreDefinitionRecord>& records);

  const ids::DefinitionId& annotationId() const noexcept { return annotationId_; }
  ir::CoreValueCategory annotationCategory() const noexcept { return annotationCategory_; }
  const ids::DefinitionId& stateTypeId() const noexcept { return stateTypeId_; }
  ir::CoreValueCategory stateCategory() const noexcept { return stateCategory_; }

  // The non-null, argument-less declared types naming the two aggregates.
  ir::CoreTypePtr annotationType() const;
  ir::CoreTypePtr stateType() const;

  bool operator==(const CoreStateMigrationProtocol&) const noexcept = default;
  std::size_t hash() const noexcept;
  // "CoreStateMigrationProtocol[annotationId=..., annotationCategory=..., stateTypeId=..., stateCategory=...]"
  std::string toString() const;

 private:
  ids::DefinitionId annotationId_;
  ir::CoreValueCategory annotationCategory_;
  ids::DefinitionId stateTypeId_;
  ir::CoreValueCategory stateCategory_;
};

}  // namespace vesk::core::identity
