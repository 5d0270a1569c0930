#pragma once
// The annotation runtime: the program's declarations as a run reads them,
// one object per prepared program, complete before the first guest
// instruction runs. Its tables are built once with the program and never
// change:
//
//   aggregate infos      runtime type identity -> layout and dispatch table
//   nominals             (module, package, name) -> the type's definition record
//   applications         application key -> argument values and their site
//   call targets         callable id -> its prepared function root
//   constructor layouts  constructor occurrence -> parameter count and defaults
//
// Two tables grow while runs go on and are never emptied: the fingerprint
// cache (one fingerprint object per distinct type) and the last annotation
// object made for each application. Lookups hash value keys and compute
// nothing beyond the mapping to runtime identities; `aggregateInfo`, a cached
// `typeFingerprint` and `typeAnnotation` allocate nothing.
//
// Everything but the fingerprint cache is used under the execution lock; the
// fingerprint cache takes its own lock, so any thread may ask it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/core/execution/jar_binding_result.hpp"
#include "runtime/core/identity/runtime_identity.hpp"
#include "runtime/core/identity/runtime_schema.hpp"
#include "runtime/core/identity/type_relations.hpp"
#include "runtime/core/ir/annotation.hpp"
#include "runtime/interpreter/nodes/statements.hpp"
#include "runtime/interpreter/program/runtime_program.hpp"
#include "runtime/values/model/metadata.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter {

class ExecutionState;
class ProgramAnnotationRuntime;

// Names one stored application: the annotation type's runtime identity, the
// kind of declaration and the declaration it sits on.
class ApplicationKey {
 public:
  ApplicationKey(core::ids::DefinitionId annotation, core::ir::AnnotationTarget target,
                 core::encoding::AnnotatedDeclaration definition)
      : annotation_(annotation), target_(target), definition_(std::move(definition)) {}

  const core::ids::DefinitionId& annotation() const noexcept { return annotation_; }
  core::ir::AnnotationTarget target() const noexcept { return target_; }
  const core::encoding::AnnotatedDeclaration& definition() const noexcept { return definition_; }

  bool operator==(const ApplicationKey& other) const = default;
  std::size_t hash() const noexcept;
  // "ApplicationKey[annotation=..., target=TYPE, definition=...]"
  std::string toString() const;

 private:
  core::ids::DefinitionId annotation_;
  core::ir::AnnotationTarget target_;
  core::encoding::AnnotatedDeclaration definition_;
};

struct ApplicationKeyHash {
  std::size_t operator()(const ApplicationKey& key) const noexcept { return key.hash(); }
};

using AnnotationValues = std::vector<core::ir::CoreAnnotationValue>;

// What a type lookup found: the key it was stored under (an ancestor's for an
// inherited annotation) and its argument values, one per field of the
// annotation type. Both live in the runtime's tables.
class TypeAnnotation {
 public:
  TypeAnnotation(const ApplicationKey& key, const AnnotationValues& values) noexcept : key_(&key), values_(&values) {}
  const ApplicationKey& key() const noexcept { return *key_; }
  const AnnotationValues& values() const noexcept { return *values_; }
  bool operator==(const TypeAnnotation& other) const { return key() == other.key() && values() == other.values(); }
  // "TypeAnnotation[key=..., values=[...]]"
  std::string toString() const;

 private:
  const ApplicationKey* key_;
  const AnnotationValues* values_;
};

// Writes one field through the field-write node: layout check, the field's
// write interceptors, the store into its state cell and the observers.
class FieldWriter {
 public:
  void write(const ExecutionState& state, values::ObjectValue& object, const values::FieldKey& field,
             const Value& value, const values::AggregateInfoPtr& info) const;

 private:
  FieldWriteNode node_;
};

class ProgramAnnotationRuntime final : public values::AnnotationRuntime {
 public:
  using Infos = std::unordered_map<DefinitionId, values::AggregateInfoPtr, core::ir::DefinitionIdHash>;
  using Layouts = std::unordered_map<DefinitionOccurrenceId, core::ir::CoreConstructorParameters,
                                     core::ir::DefinitionOccurrenceIdHash>;
  using CallTargets = std::unordered_map<DefinitionId, values::CallTargetPtr, core::ir::DefinitionIdHash>;
  struct Application {
    AnnotationValues values;
    core::ir::CoreAnnotationReferenceSite site;
  };
  using Applications = std::unordered_map<ApplicationKey, Application, ApplicationKeyHash>;
  struct NominalHash {
    std::size_t operator()(const core::execution::JarBindingClassReference::Nominal& key) const noexcept {
      return key.hash();
    }
  };
  using Nominals = std::unordered_map<core::execution::JarBindingClassReference::Nominal,
                                      core::ir::CoreDefinitionRecord, NominalHash>;

  // Builds the tables that the program's definitions and the stored
  // applications give (nominals, applications, the runtime schema); the
  // program builder adds the aggregate infos, call targets and the layouts
  // of constructors without one. Null-pointer failures "identity" and
  // "program".
  ProgramAnnotationRuntime(std::shared_ptr<const core::identity::CoreRuntimeIdentity> identity,
                           std::shared_ptr<const RuntimeProgram> program,
                           const std::vector<core::encoding::AnnotationApplication>& applications, Layouts layouts);
  ProgramAnnotationRuntime(const ProgramAnnotationRuntime&) = delete;
  ProgramAnnotationRuntime& operator=(const ProgramAnnotationRuntime&) = delete;

  // ---- Tables and type lookups.

  // Accepts a current definition id or a runtime type identity; nullptr for
  // anything but a class, value or annotation type.
  values::AggregateInfoPtr aggregateInfo(const DefinitionId& definition) const override;
  // The runtime identity an external reference names; a recursive-member
  // reference fails as an invalid cast.
  DefinitionId resolveExternal(const core::ids::CoreDefinitionLinkPtr& reference) const;
  // The same fingerprint object for equal types, computed once per type.
  values::TypeFingerprintPtr typeFingerprint(const CoreTypePtr& type) const override;
  // The simple name of a type declaration; "reflected type is not nominal"
  // for other definitions, "No value present" for unknown ones.
  const std::string& nominal(const DefinitionId& definition) const;
  // "Vesk declaration is not a type" for anything but an aggregate, enum or
  // interface.
  static const core::ir::CoreNominalTypeKey& nominalType(const core::ir::CoreDefinition& definition);
  static std::int32_t typeParameterCount(const core::ir::CoreDefinition& definition);
  // An aggregate's category; VALUE for an enum; POLYMORPHIC for an interface.
  static core::ir::CoreValueCategory valueCategory(const core::ir::CoreDefinition& definition);
  // "List<Map<String, Integer>>?"; "reflected type must be declared" for any
  // type that is not declared, at any depth.
  std::string displayName(const CoreTypePtr& type) const override;
  // The annotation source for a reflected type: this runtime, unless the type
  // names a user definition this program does not know (then `recorded`).
  const values::AnnotationRuntime* forType(const CoreTypePtr& type, const values::AnnotationRuntime* recorded) const;
  std::optional<core::ir::CoreConstructorParameters> constructorParameters(
      const DefinitionOccurrenceId& occurrence) const override;
  // The layout of the one constructor occurrence whose runtime member
  // identity is `constructor`; "Java application constructor declaration is
  // not unique" for none or several.
  core::ir::CoreConstructorParameters constructorParameters(const DefinitionId& constructor) const;
  const core::identity::CoreTypeRelations* typeRelations() const noexcept override { return relations_.get(); }

  const core::identity::CoreRuntimeIdentity& identity() const noexcept { return *identity_; }
  const RuntimeProgram& program() const noexcept { return *program_; }
  const Infos& infos() const noexcept { return infos_; }
  const Applications& applications() const noexcept { return applications_; }
  const Nominals& nominals() const noexcept { return nominals_; }
  const CallTargets& callTargets() const noexcept { return callTargets_; }
  const FieldWriter& fieldWriter() const noexcept { return fieldWriter_; }

 private:
  friend class ProgramBuilder;

  std::shared_ptr<const core::identity::CoreRuntimeIdentity> identity_;
  std::shared_ptr<const RuntimeProgram> program_;
  std::shared_ptr<const core::identity::CoreTypeRelations> relations_;
  std::shared_ptr<const core::identity::CoreRuntimeSchema> schema_;
  Infos infos_;
  Nominals nominals_;
  Applications applications_;
  CallTargets callTargets_;
  Layouts layouts_;
  FieldWriter fieldWriter_;

  mutable std::mutex fingerprintLock_;
  mutable core::ir::CoreTypeMap<values::TypeFingerprintPtr> fingerprints_;
  mutable std::unordered_map<ApplicationKey, Value, ApplicationKeyHash> annotationObjects_;
};

}  // namespace vesk::interpreter
