#pragma once
// The run-time program tables: the read-only view of the program's
// declarations that the annotation runtime, the host bridge's dispatch, state
// migration and the data-mapping runtime query while a run goes on. Built once
// with the prepared program and never changed, so any thread may read it.
//
// Every lookup first maps the id it is given through the runtime identity
// tables, so callers may pass a current definition id or a runtime identity.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/identity/runtime_identity.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/annotation.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/ir/program.hpp"

namespace vesk::interpreter {

class RuntimeProgram {
 public:
  class Parameter;
  class Callable;

  using Structures =
      std::unordered_map<core::ids::DefinitionId, core::ir::CoreDefinitionPtr, core::ir::DefinitionIdHash>;
  using Callables =
      std::unordered_map<core::ids::DefinitionId, std::shared_ptr<const Callable>, core::ir::DefinitionIdHash>;
  using Policies =
      std::unordered_map<core::ids::DefinitionId, core::ir::CoreAnnotationPolicy, core::ir::DefinitionIdHash>;

  // Builds the tables of a whole program: every definition but callables
  // into the structure table and the definition records (types under their
  // runtime type identity, method signatures and builtin conformances under
  // their own id, all in runtime-identity form), every callable into the
  // callable table under its current id. `policies` are keyed by the
  // annotation aggregates' ids (either form). A null-pointer failure
  // "identity" when the identity tables are absent.
  static std::shared_ptr<const RuntimeProgram> build(
      std::shared_ptr<const core::identity::CoreRuntimeIdentity> identity, const Policies& policies);

  RuntimeProgram(Structures structures, std::vector<core::ir::CoreDefinitionRecord> records, Callables callables,
                 Policies policies, std::shared_ptr<const core::identity::CoreRuntimeIdentity> identity);
  RuntimeProgram(const RuntimeProgram&) = delete;
  RuntimeProgram& operator=(const RuntimeProgram&) = delete;

  // The definition of a type, method signature or builtin conformance; none
  // for callables and unknown ids.
  std::optional<core::ir::CoreDefinitionPtr> structure(const core::ids::DefinitionId& id) const;
  // The shape of a callable; none for anything else.
  std::optional<Callable> callable(const core::ids::DefinitionId& id) const;
  // A reference written inside `owner`, as a runtime identity (or current id
  // for members). A group-relative reference to a member that is neither a
  // structure nor a callable fails with "recursive definition reference is
  // outside its group". An absent reference is an internal error.
  core::ids::DefinitionId resolve(const core::ids::DefinitionId& owner,
                                  const core::ids::DefinitionReferencePtr& reference) const;
  // "annotation policy requires an annotation aggregate" (invalid argument)
  // for any type without a policy.
  const core::ir::CoreAnnotationPolicy& annotationPolicy(const core::ids::DefinitionId& type) const;

  const std::vector<core::ir::CoreDefinitionRecord>& definitionRecords() const noexcept { return records_; }
  const core::identity::CoreRuntimeIdentity& identity() const noexcept { return *identity_; }
  std::size_t structureCount() const noexcept { return structures_.size(); }
  std::size_t callableCount() const noexcept { return callables_.size(); }

 private:
  Structures structures_;
  std::vector<core::ir::CoreDefinitionRecord> records_;
  Callables callables_;
  Policies policies_;
  std::shared_ptr<const core::identity::CoreRuntimeIdentity> identity_;
};

class RuntimeProgram::Parameter {
 public:
  // A null-pointer failure "type" when the type is absent.
  Parameter(std::string name, core::ir::CoreTypePtr type);
  const std::string& name() const noexcept { return name_; }
  const core::ir::CoreTypePtr& type() const noexcept { return type_; }
  bool operator==(const Parameter& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::string name_;
  core::ir::CoreTypePtr type_;
};

class RuntimeProgram::Callable {
 public:
  // Null-pointer failures "receiverType" (an optional holding no type) and
  // "returnType"; the parameters are copied.
  Callable(std::optional<core::ir::CoreTypePtr> receiverType, std::vector<Parameter> parameters,
           core::ir::CoreTypePtr returnType, std::int32_t captureCount, std::int32_t typeParameterCount,
           std::int32_t receiverTypeParameterCount);

  const std::optional<core::ir::CoreTypePtr>& receiverType() const noexcept { return receiverType_; }
  const std::vector<Parameter>& parameters() const noexcept { return parameters_; }
  const core::ir::CoreTypePtr& returnType() const noexcept { return returnType_; }
  std::int32_t captureCount() const noexcept { return captureCount_; }
  std::int32_t typeParameterCount() const noexcept { return typeParameterCount_; }
  std::int32_t receiverTypeParameterCount() const noexcept { return receiverTypeParameterCount_; }
  // The parameters' types in order.
  std::vector<core::ir::CoreTypePtr> parameterTypes() const;

  bool operator==(const Callable& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::optional<core::ir::CoreTypePtr> receiverType_;
  std::vector<Parameter> parameters_;
  core::ir::CoreTypePtr returnType_;
  std::int32_t captureCount_;
  std::int32_t typeParameterCount_;
  std::int32_t receiverTypeParameterCount_;
};

}  // namespace vesk::interpreter
