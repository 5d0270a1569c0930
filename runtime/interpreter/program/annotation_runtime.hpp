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
// Some tables grow while runs go on and are never emptied: the fingerprint
// cache (one fingerprint object per distinct type), the last annotation
// object made for each application, and what reflection learned (the field
// list and the Class type of each reflected type, the cells of reflected
// fields per layout, the views of applied field annotations and the answers
// of field annotation tests). Lookups hash value keys and compute
// nothing beyond the mapping to runtime identities; `aggregateInfo`, a cached
// `typeFingerprint` and `typeAnnotation` allocate nothing.
//
// Everything but the fingerprint cache and reflection's tables is used under
// the execution lock; those take their own locks, so any thread may ask them.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/core/execution/jar_binding_result.hpp"
#include "runtime/core/identity/migration_protocol.hpp"
#include "runtime/core/identity/runtime_identity.hpp"
#include "runtime/core/identity/runtime_schema.hpp"
#include "runtime/core/identity/type_relations.hpp"
#include "runtime/core/ir/annotation.hpp"
#include "runtime/interpreter/nodes/inline_cache.hpp"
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

// One argument of an application as configured: its stored value, its site,
// and the runtime identity key of every definition authored below the site,
// by its path relative to the site. Equal by value and references alone.
class ConfiguredValue {
 public:
  using References = std::vector<std::pair<core::ir::CoreAnnotationPath, std::string>>;
  ConfiguredValue(core::ir::CoreAnnotationValue value, core::ir::CoreAnnotationReferenceSite site,
                  References references)
      : value_(std::move(value)), site_(std::move(site)), references_(std::move(references)) {}

  const core::ir::CoreAnnotationValue& value() const noexcept { return value_; }
  const core::ir::CoreAnnotationReferenceSite& site() const noexcept { return site_; }
  // In the order of the authoring map's reference table.
  const References& references() const noexcept { return references_; }
  bool operator==(const ConfiguredValue& other) const {
    return value_ == other.value_ && references_ == other.references_;
  }
  std::string toString() const;

 private:
  core::ir::CoreAnnotationValue value_;
  core::ir::CoreAnnotationReferenceSite site_;
  References references_;
};

// The configuration of an application: one entry per argument, under
// (annotation type identity, constructor parameter name), in parameter order.
using AnnotationConfiguration = std::vector<std::pair<values::FieldKey, ConfiguredValue>>;

// What a run keeps of one annotation object: the object and the
// configuration it was built with, by the aggregate info it was built for.
class AnnotationState {
 public:
  AnnotationState(values::Ref<values::ObjectValue> object, const values::AggregateInfoPtr& info,
                  AnnotationConfiguration configuration);
  const values::Ref<values::ObjectValue>& object() const noexcept { return object_; }
  // The configuration recorded for `info`, or nullptr.
  const AnnotationConfiguration* configuration(const values::AggregateInfoPtr& info) const;

 private:
  values::Ref<values::ObjectValue> object_;
  // Held by the info itself, so no freed info's address can name an entry.
  std::unordered_map<values::AggregateInfoPtr, AnnotationConfiguration> configurations_;
};

// The per-run part of the annotation runtime: the annotation objects this
// run made, by application. Made empty with the run's state.
class AnnotationExecution {
 public:
  AnnotationExecution() = default;
  AnnotationExecution(const AnnotationExecution&) = delete;
  AnnotationExecution& operator=(const AnnotationExecution&) = delete;

  // The run's object of the application: made on the first request, the same
  // object afterwards. A failing constructor leaves nothing behind, so the
  // next request tries again.
  Value value(const ProgramAnnotationRuntime& runtime, const ApplicationKey& key, const AnnotationValues& values,
              const ExecutionState& state);
  const AnnotationState* state(const ApplicationKey& key) const;
  // The run's annotation object of a prepared interceptor: made by `make` on
  // the first request, the same object afterwards; a failing `make` leaves
  // nothing behind.
  Value interceptor(const void* interceptor, const std::function<Value()>& make);

 private:
  std::unordered_map<ApplicationKey, AnnotationState, ApplicationKeyHash> states_;
  std::unordered_map<const void*, Value> interceptors_;
};

// The payload of a field identity: the owner type the field was listed for,
// the declaring occurrence, the field's name and a copy of its content, so
// that identities of equal contents of one field are equal.
class FieldIdentityKey final : public core::execution::HostObject {
 public:
  FieldIdentityKey(CoreTypePtr ownerType, DefinitionOccurrenceId owner, std::string field, values::RuntimeKey value)
      : ownerType_(std::move(ownerType)), owner_(owner), field_(std::move(field)), value_(std::move(value)) {}
  const CoreTypePtr& ownerType() const noexcept { return ownerType_; }
  const DefinitionOccurrenceId& owner() const noexcept { return owner_; }
  const std::string& field() const noexcept { return field_; }
  const values::RuntimeKey& value() const noexcept { return value_; }
  bool operator==(const FieldIdentityKey& other) const;
  std::size_t hash() const;

  // HostObject: equal to another key of equal parts.
  core::execution::HostClassPtr hostClass() const override;
  bool equals(const core::execution::HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override { return hash(); }
  // "FieldIdentityKey[ownerType=..., owner=..., field=..., value=...]"
  std::string toString() const override;

 private:
  CoreTypePtr ownerType_;
  DefinitionOccurrenceId owner_;
  std::string field_;
  values::RuntimeKey value_;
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
  // The type applications by (annotation type, type), both runtime
  // identities: what a type lookup hashes.
  // Looked up without copying the ids.
  using TypeApplicationKey = std::pair<DefinitionId, DefinitionId>;
  using TypeApplicationProbe = std::pair<const DefinitionId&, const DefinitionId&>;
  struct TypeApplicationKeyHash {
    using is_transparent = void;
    static std::size_t of(const DefinitionId& annotation, const DefinitionId& type) noexcept {
      return core::ir::DefinitionIdHash{}(annotation)*31 + core::ir::DefinitionIdHash{}(type);
    }
    std::size_t operator()(const TypeApplicationKey& key) const noexcept { return of(key.first, key.second); }
    std::size_t operator()(const TypeApplicationProbe& key) const noexcept { return of(key.first, key.second); }
  };
  struct TypeApplicationKeyEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const noexcept {
      return a.first == b.first && a.second == b.second;
    }
  };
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
  // Once the tables are complete, an info seen before is answered by its
  // address.
  values::AggregateInfoPtr aggregateInfoOf(const values::AggregateInfoPtr& info) const override;
  // The answer aggregateInfoOf remembered for the info (its cache never
  // frees an entry before the runtime goes).
  const values::AggregateInfoPtr* keptAggregateInfo(const values::AggregateInfo& info) const noexcept override {
    return infosIndexed_ ? knownInfos_.find(&info) : nullptr;
  }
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
  const std::vector<core::ir::CoreTypeParameter>* typeParameters(const DefinitionId& definition) const override;
  std::shared_ptr<const EnumShape> enumShape(const DefinitionId& enumeration) const override;
  // Resolved from the program's definitions on first use, and kept once it
  // succeeds.
  const core::identity::CoreStateMigrationProtocol* stateMigrationProtocol() const override;
  // annotation() for a run of a compiled program; the guest null value for
  // any other run.
  Value typeAnnotation(const CoreTypePtr& type, const CoreTypePtr& annotationType,
                       const values::RunServices& run) const override;
  const ProgramAnnotationRuntime* programRuntime() const noexcept override { return this; }

  // ---- Applications.

  // The application of `annotation` (an annotation type's identity) on the
  // type `type`, or on its nearest class ancestor when the annotation is
  // inherited; nothing when none is stored. "annotation policy requires an
  // annotation aggregate" when `annotation` names no annotation type and
  // the type carries nothing itself.
  std::optional<TypeAnnotation> typeAnnotation(const DefinitionId& annotation, const DefinitionId& type) const {
    // The type's own application first: a hit is one lookup.
    auto found = typeApplications_.find(TypeApplicationProbe(annotation, type));
    if (found != typeApplications_.end()) return TypeAnnotation(found->second->first, found->second->second.values);
    return inheritedTypeAnnotation(annotation, type);
  }
  // The key of the field of ordinal `ordinal` declared by `owner`'s
  // representative; "No value present" when it has none.
  values::FieldKey fieldKey(const DefinitionOccurrenceId& owner, std::int32_t ordinal) const;
  // The stored values of the application on that field, or nullptr.
  const AnnotationValues* fieldAnnotationValues(const DefinitionId& annotation, const DefinitionOccurrenceId& owner,
                                                std::int32_t ordinal) const;
  // Whether the field carries an application of RUNTIME retention whose
  // annotation type, seen as the requested one, equals it; false at once for
  // a builtin type or a type parameter.
  // A field this runtime listed answers a type object asked before in place.
  bool hasFieldAnnotation(const values::FieldValue& field, const CoreTypePtr& annotationType) const {
    if (const ReflectedField* record = annotationType ? recordOf(field) : nullptr) {
      if (const bool* known = record->answer(annotationType.get())) return *known;
    }
    return findFieldAnnotation(field, annotationType);
  }
  // The definition of an annotation type; "annotation definition is invalid"
  // for any other definition.
  const core::ir::CoreDefinition::Aggregate& annotationDefinition(const DefinitionId& annotation) const;

  // ---- Annotation objects.

  // The run's object of the annotation `annotationType` on `type` (found on
  // an ancestor for an inherited one), or the guest null value when there is
  // none or its retention is not RUNTIME. "reflected type must be declared".
  Value annotation(const CoreTypePtr& type, const CoreTypePtr& annotationType, const ExecutionState& state) const;
  // The same for the parameter at `index` of the callable whose declaration
  // key is `declarationKey`: the guest null value without such an
  // application of RUNTIME retention or for an annotation type that is no
  // program type.
  Value parameterAnnotation(const std::string& declarationKey, std::int32_t index, const CoreTypePtr& annotationType,
                            const ExecutionState& state) const;
  // A new object of the application, made by the annotation type's first
  // constructor with the converted values; its failures pass out.
  values::Ref<values::ObjectValue> createAnnotation(const ApplicationKey& key, const AnnotationValues& values,
                                                    const ExecutionState& state) const;
  // A new object of the annotation type `annotation` made alike from
  // `values` (an interceptor's, which no application table holds).
  values::Ref<values::ObjectValue> constructAnnotation(const DefinitionId& annotation, const AnnotationValues& values,
                                                       const ExecutionState& state) const;
  // The guest value of one stored value: null, a literal, a List of the
  // value's type, or a Class value over this runtime.
  Value runtimeValue(const core::ir::CoreAnnotationValue& value) const;
  static bool isCodePoint(const CoreTypePtr& type);
  AnnotationConfiguration configuration(const ApplicationKey& key, const AnnotationValues& values) const;
  ConfiguredValue configuredValue(const core::ir::CoreAnnotationValue& value,
                                  const core::ir::CoreAnnotationReferenceSite& site) const;
  // The latest object made for the application in any run, or the absent value.
  Value annotationObject(const ApplicationKey& key) const;

  // ---- Reflected fields.

  // The Class type of a reflected type (std.core.Class of it), the same
  // object for equal types once met.
  CoreTypePtr classType(const CoreTypePtr& reflected) const;

  // The fields of a class or value type as Field values of the element type
  // of `listType`, in layout order (inherited fields first), each typed as
  // seen from `type`. A null `listType` stands for List<Field<type, ?>>, the
  // result type the contract writes. "reflected type must be declared",
  // "fields require an aggregate type" (a builtin), "fields require a class
  // or value type" (interfaces, enums, annotation types).
  values::Ref<values::ListValue> fields(const CoreTypePtr& type, const CoreTypePtr& listType) const;
  // The one Field value of `fields(type, nullptr)` whose key is `field`;
  // "reflected field definition is absent" when the type has no such field.
  values::Ref<values::FieldValue> field(const CoreTypePtr& type, const values::FieldKey& field) const;
  // The declared type of the plan's field with the type parameters of its
  // declaring aggregate replaced by the arguments `ownerType` gives them.
  CoreTypePtr reflectedFieldType(const values::FieldPlan& plan, const CoreTypePtr& ownerType) const;
  bool publicField(const values::FieldValue& field) const;
  // Whether this runtime listed the field. Such a field's owner type is one
  // whose fields this runtime listed, so the runtime answers for it
  // (forType would choose it).
  bool listed(const values::FieldValue& field) const noexcept { return recordOf(field) != nullptr; }
  // The program's runtime that listed the field, or nullptr when none did:
  // `listing(field)->listed(field)` holds whenever it is not null.
  static const ProgramAnnotationRuntime* listing(const values::FieldValue& field) noexcept {
    const values::FieldRecord* record = field.record();
    // The class is final, so comparing the dynamic type is enough.
    if (!record || typeid(*record) != typeid(ReflectedField)) return nullptr;
    return static_cast<const ReflectedField*>(record)->runtime();
  }
  // The receiver as an object whose type, seen as the field's owner, is the
  // owner type the field was listed for; "field receiver does not match its
  // declaring type" otherwise.
  values::ObjectValue& fieldReceiver(const values::FieldValue& field, const Value& receiver) const;
  // A copy of the field's content, read as guest code reads a field.
  Value readField(const values::FieldValue& field, const Value& receiver, const ExecutionState& state) const;
  // Stores through the field-write node, as an assignment in guest code.
  // "field writing requires a mutable class target", "field value does not
  // match its declared type".
  void writeField(const values::FieldValue& field, const Value& target, const Value& value,
                  const ExecutionState& state) const;
  // writeField of the source's content, read as readField reads it. Objects
  // whose cells this runtime may use directly are copied through them.
  void copyField(const values::FieldValue& field, const Value& target, const Value& source,
                 const ExecutionState& state) const {
    if (!copyDirectly(recordOf(field), field, target, source, state)) copyThroughAccess(field, target, source, state);
  }
  // An opaque "FieldIdentity" value of `resultType` over a FieldIdentityKey;
  // "field identity requires a non-null value".
  Value fieldIdentity(const values::FieldValue& field, const Value& receiver, const CoreTypePtr& resultType,
                      const ExecutionState& state) const;

  // ---- Host class references.

  // The class reference of a declared type (arguments and nullability play
  // no part); "Vesk type has no Java class mapping: " and the type's text for
  // any other type.
  core::execution::JarBindingClassReferencePtr jarClassReference(const CoreTypePtr& type) const;
  // Whether the type maps to the reference; false for a type without a mapping.
  bool matches(const CoreTypePtr& type, const core::execution::JarBindingClassReference& reference) const;
  // The guest type of one of the eight builtins a host class stands for;
  // "Java class maps to an unavailable Vesk builtin: " and the id otherwise.
  static CoreTypePtr builtinType(const std::string& id);
  // The guest type a reference names, with EXISTENTIAL arguments; "Java
  // class maps to an unavailable Vesk declaration: " for an unknown one.
  CoreTypePtr reflectedType(const core::execution::JarBindingClassReference& reference) const;
  // The Class value of a returned host class: the expected Class type's
  // argument when a candidate may stand for it, else the one candidate's
  // type; "Java class maps to multiple Vesk declarations: " otherwise.
  values::Ref<values::ClassValue> jarClassValue(
      const CoreTypePtr& expected, const std::vector<core::execution::JarBindingClassReferencePtr>& candidates) const;
  // The guest type a returned host object gets: the first concrete candidate
  // assignable to the expected type, else the expected interface when it is
  // a candidate; "Java reference has no concrete Vesk implementation for ".
  CoreTypePtr jarReferenceType(const CoreTypePtr& expected,
                               const std::vector<core::execution::JarBindingClassReference::Nominal>& candidates) const;

  const core::identity::CoreRuntimeIdentity& identity() const noexcept { return *identity_; }
  const RuntimeProgram& program() const noexcept { return *program_; }
  const Infos& infos() const noexcept { return infos_; }
  const Applications& applications() const noexcept { return applications_; }
  const Nominals& nominals() const noexcept { return nominals_; }
  const CallTargets& callTargets() const noexcept { return callTargets_; }
  const FieldWriter& fieldWriter() const noexcept { return fieldWriter_; }

  // ---- Services of upper layers kept with the program.

  // The object kept under `tag` (the mapper engine of the data formats):
  // made by `make` on the first request, the same object afterwards. A
  // failing `make` keeps nothing. Any thread may ask.
  std::shared_ptr<void> attachment(const void* tag, const std::function<std::shared_ptr<void>()>& make) const;

 private:
  friend class ProgramBuilder;
  friend class AnnotationExecution;

  struct FieldCell;
  // The record of one field listed for one reflected type, shared by the
  // Field values listed from it. It remembers, for any thread to read
  // without the reflection lock, the cells learned for the field (each for
  // one object layout and schema) and the answers of annotation tests (by
  // the requested type object). Both are published once and never changed;
  // each entry holds what it is found by, so no address it is compared with
  // can name anything else while the record lives.
  class ReflectedField final : public values::FieldRecord {
   public:
    explicit ReflectedField(const ProgramAnnotationRuntime& runtime) noexcept : runtime_(&runtime) {}
    ReflectedField(const ReflectedField&) = delete;
    ReflectedField& operator=(const ReflectedField&) = delete;

    const ProgramAnnotationRuntime* runtime() const noexcept { return runtime_; }
    // The cell learned for objects of this info published under this schema.
    const FieldCell* cell(const values::AggregateInfo* own, const values::StateSchema* schema) const noexcept {
      return cells_.find([&](const FieldCell& cell) { return cell.own.get() == own && cell.schema.get() == schema; });
    }
    // Keeps a copy of `cell` unless every way is taken.
    void rememberCell(const FieldCell& cell) const;
    // The answer remembered for exactly this type object, or nullptr.
    const bool* answer(const core::ir::CoreType* annotationType) const noexcept {
      const Answer* answer = answers_.find([&](const Answer& known) { return known.type.get() == annotationType; });
      return answer ? &answer->carried : nullptr;
    }
    void rememberAnswer(const CoreTypePtr& annotationType, bool carried) const;

   private:
    struct Answer {
      CoreTypePtr type;
      bool carried;
    };
    const ProgramAnnotationRuntime* runtime_;
    mutable InlineCache<FieldCell, 2> cells_;
    mutable InlineCache<Answer, 8> answers_;
  };
  // The record of a field value when this runtime listed it, else nullptr.
  const ReflectedField* recordOf(const values::FieldValue& field) const noexcept {
    const values::FieldRecord* record = field.record();
    // The class is final, so comparing the dynamic type is enough.
    if (!record || typeid(*record) != typeid(ReflectedField)) return nullptr;
    const auto* reflected = static_cast<const ReflectedField*>(record);
    return reflected->runtime() == this ? reflected : nullptr;
  }

  // What reflection learns about one reflected type: its aggregate info, the
  // type and the record of each field seen from it, in layout order, and the
  // list type `fields` answers with when the site gives none.
  struct ReflectedFields {
    values::AggregateInfoPtr info;
    std::vector<CoreTypePtr> fieldTypes;
    std::vector<std::shared_ptr<const ReflectedField>> records;
    CoreTypePtr listType;
  };
  // Where a reflected field's cell sits in the objects of one aggregate (the
  // object's own info) published under one schema, as long as that object's
  // state publishes its cells directly (values::ObjectValue::publishedCell).
  // The entry holds the info, the schema and the owner type, so none of the
  // addresses it is found by can name anything else while it lives.
  struct FieldCellKey {
    const values::AggregateInfo* own;
    const values::StateSchema* schema;
    const CoreTypePtr& ownerType;
    const DefinitionOccurrenceId& owner;
    const std::string& name;
  };
  struct FieldCell {
    values::AggregateInfoPtr own;
    values::StateSchemaPtr schema;
    CoreTypePtr ownerType;
    DefinitionOccurrenceId owner;
    std::string name;
    CoreTypePtr fieldType;
    std::size_t position;
    // The scalar tags a reflective write may store without its checks: those
    // the cell takes and the field's type is assignable from; none for
    // objects of a value type.
    std::uint32_t writableTags;
    bool writable(const Value& value) const noexcept {
      return value.tag() < Value::Tag::HEAP && ((writableTags >> static_cast<unsigned>(value.tag())) & 1u);
    }
  };
  struct FieldCellHash {
    using is_transparent = void;
    static std::size_t of(const values::AggregateInfo* own, const values::StateSchema* schema,
                          const CoreTypePtr& ownerType, const DefinitionOccurrenceId& owner,
                          const std::string& name) noexcept;
    std::size_t operator()(const FieldCellKey& key) const noexcept {
      return of(key.own, key.schema, key.ownerType, key.owner, key.name);
    }
    std::size_t operator()(const FieldCell& cell) const noexcept {
      return of(cell.own.get(), cell.schema.get(), cell.ownerType, cell.owner, cell.name);
    }
  };
  struct FieldCellEqual {
    using is_transparent = void;
    static bool same(const values::AggregateInfo* own, const values::StateSchema* schema, const CoreTypePtr& ownerType,
                     const DefinitionOccurrenceId& owner, const std::string& name, const FieldCell& cell) {
      return own == cell.own.get() && schema == cell.schema.get() && owner == cell.owner && name == cell.name &&
             (ownerType == cell.ownerType || *ownerType == *cell.ownerType);
    }
    bool operator()(const FieldCell& a, const FieldCell& b) const {
      return same(a.own.get(), a.schema.get(), a.ownerType, a.owner, a.name, b);
    }
    bool operator()(const FieldCellKey& a, const FieldCell& b) const {
      return same(a.own, a.schema, a.ownerType, a.owner, a.name, b);
    }
    bool operator()(const FieldCell& a, const FieldCellKey& b) const { return (*this)(b, a); }
  };
  // At most this many cells are remembered; past it reflection takes its
  // general path for fields it has not met.
  static constexpr std::size_t kRememberedFieldCells = 1024;
  // Past this many Class types each new reflected type gets a new one.
  static constexpr std::size_t kRememberedClassTypes = 4096;

  // The reflected fields of a class or value type, checked as `fields`
  // describes; remembered once they pass.
  std::shared_ptr<const ReflectedFields> reflectedFields(const CoreTypePtr& type) const;
  // The cell of the field in `object` when this run may use it directly,
  // asking the field's record (recordOf, nullptr for none) first.
  const FieldCell* fieldCell(const ReflectedField* record, const values::FieldValue& field,
                             const values::ObjectValue& object) const;
  // Past the record: the runtime's table of cells, under its lock.
  const FieldCell* rememberedFieldCell(const ReflectedField* record, const values::FieldValue& field,
                                       const values::ObjectValue& object, const values::StateSchema* schema) const;
  // After the general path served `object`: remembers where the field's cell
  // sits when objects of that layout may be served directly next time.
  void learnFieldCell(const values::FieldValue& field, const values::ObjectValue& object,
                      const ExecutionState& state) const;
  // A copy through the cells alone; false (nothing done) where the general
  // path must run. `record` is recordOf(field).
  bool copyDirectly(const ReflectedField* record, const values::FieldValue& field, const Value& target,
                    const Value& source, const ExecutionState& state) const;
  // The general path of copyField: a read and a write as guest code makes
  // them, then what the direct path may use next time.
  void copyThroughAccess(const values::FieldValue& field, const Value& target, const Value& source,
                         const ExecutionState& state) const;

  // An annotation type applied to a field, seen as another (annotation or
  // interface) type: whether its retention is RUNTIME and, if so, its view
  // as that type (null for none). Remembered per pair of identities.
  struct AppliedAnnotation {
    bool runtime = false;
    CoreTypePtr view;
  };
  const AppliedAnnotation& appliedAnnotation(const DefinitionId& applied, const DefinitionId& wanted) const;
  // The answers of hasFieldAnnotation by (the field owner's representative,
  // the field's name, the requested annotation type).
  struct FieldAnnotationKey {
    DefinitionId owner;
    std::string field;
    CoreTypePtr annotationType;
  };
  struct FieldAnnotationProbe {
    const DefinitionId& owner;
    const std::string& field;
    const CoreTypePtr& annotationType;
  };
  struct FieldAnnotationHash {
    using is_transparent = void;
    static std::size_t of(const DefinitionId& owner, const std::string& field, const CoreTypePtr& type) noexcept {
      return (core::ir::DefinitionIdHash{}(owner)*31 + std::hash<std::string>{}(field)) * 31 + type->hash();
    }
    std::size_t operator()(const FieldAnnotationKey& key) const noexcept {
      return of(key.owner, key.field, key.annotationType);
    }
    std::size_t operator()(const FieldAnnotationProbe& key) const noexcept {
      return of(key.owner, key.field, key.annotationType);
    }
  };
  struct FieldAnnotationEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return a.owner == b.owner && a.field == b.field &&
             (a.annotationType == b.annotationType || *a.annotationType == *b.annotationType);
    }
  };
  // Past this many answers each new question is worked out every time.
  static constexpr std::size_t kRememberedFieldAnnotations = 4096;
  bool fieldAnnotationOf(const values::FieldValue& field, const CoreTypePtr& annotationType) const;
  // hasFieldAnnotation past the record's answers: the runtime's table, then
  // the applications themselves.
  bool findFieldAnnotation(const values::FieldValue& field, const CoreTypePtr& annotationType) const;

  // Indexes the aggregate infos by every id `aggregateInfo` accepts, so that
  // a lookup is one probe; the program builder calls it once it has added
  // every info (until then both lookups run).
  void indexAggregateInfos();

  // A type lookup that missed the type's own application: the parent walk.
  std::optional<TypeAnnotation> inheritedTypeAnnotation(const DefinitionId& annotation, const DefinitionId& type) const;
  void rememberAnnotation(const ApplicationKey& key, Value object) const;
  values::CallTargetPtr annotationConstructor(const DefinitionId& annotation,
                                              const core::ir::CoreDefinition::Aggregate& definition) const;

  std::shared_ptr<const core::identity::CoreRuntimeIdentity> identity_;
  std::shared_ptr<const RuntimeProgram> program_;
  std::shared_ptr<const core::identity::CoreTypeRelations> relations_;
  std::shared_ptr<const core::identity::CoreRuntimeSchema> schema_;
  Infos infos_;
  // The infos by current definition id and by runtime identity, as
  // aggregateInfo answers them.
  Infos infosByAnyId_;
  bool infosIndexed_ = false;
  // aggregateInfoOf's answers by the info asked about (never emptied).
  IdentityCache<values::AggregateInfo, values::AggregateInfoPtr> knownInfos_;
  Nominals nominals_;
  Applications applications_;
  std::unordered_map<TypeApplicationKey, const Applications::value_type*, TypeApplicationKeyHash,
                     TypeApplicationKeyEqual>
      typeApplications_;
  // The annotation types applied to each field (identity form).
  std::unordered_map<values::FieldKey, std::vector<DefinitionId>, values::FieldKeyHash> fieldApplications_;
  CallTargets callTargets_;
  Layouts layouts_;
  FieldWriter fieldWriter_;

  // Reflection's tables grow while runs go on (any run's thread may ask) and
  // are never emptied.
  mutable std::mutex reflectionLock_;
  mutable core::ir::CoreTypeMap<std::shared_ptr<const ReflectedFields>> reflectedFields_;
  mutable std::unordered_set<FieldCell, FieldCellHash, FieldCellEqual> fieldCells_;
  mutable std::unordered_map<TypeApplicationKey, AppliedAnnotation, TypeApplicationKeyHash, TypeApplicationKeyEqual>
      appliedAnnotations_;
  mutable core::ir::CoreTypeMap<CoreTypePtr> classTypes_;
  // The same two tables answered by the address of a type seen before
  // (class literals and reflected values of one site keep their type object).
  IdentityCache<core::ir::CoreType, std::shared_ptr<const ReflectedFields>> knownReflectedFields_;
  IdentityCache<core::ir::CoreType, CoreTypePtr> knownClassTypes_;
  mutable std::unordered_map<FieldAnnotationKey, bool, FieldAnnotationHash, FieldAnnotationEqual> fieldAnnotations_;

  mutable std::mutex fingerprintLock_;
  mutable core::ir::CoreTypeMap<values::TypeFingerprintPtr> fingerprints_;
  // enumShape's answers by enum identity (never emptied).
  mutable std::mutex enumShapeLock_;
  mutable std::unordered_map<DefinitionId, std::shared_ptr<const EnumShape>, core::ir::DefinitionIdHash> enumShapes_;
  // stateMigrationProtocol's answer once resolved.
  mutable std::mutex protocolLock_;
  mutable bool protocolResolved_ = false;
  mutable std::optional<core::identity::CoreStateMigrationProtocol> protocol_;
  // Runs of one program may go on in several threads, each under its own lock.
  mutable std::mutex annotationObjectsLock_;
  mutable std::unordered_map<ApplicationKey, Value, ApplicationKeyHash> annotationObjects_;

  // Last, so that they go first: they may refer to the tables above.
  mutable std::mutex attachmentsLock_;
  mutable std::unordered_map<const void*, std::shared_ptr<void>> attachments_;
};

}  // namespace vesk::interpreter
