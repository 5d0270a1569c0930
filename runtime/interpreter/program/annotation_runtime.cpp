/*
 * Turns the definitions and annotation applications of one prepared program into lookup tables,
 * then answers questions about types, names, layouts and constructors from them. The constructor
 * rewrites type and field declarations to runtime identities, so later lookups have to use that
 * same form. Aggregate infos arrive after construction: aggregateInfo maps each id on the way
 * until indexAggregateInfos, run once the last info is in, switches it to a direct index.
 * Fingerprints, enum shapes, the migration protocol and attachments are worked out on demand and
 * then kept, under one mutex apiece. displayName and forType reach user definitions through
 * resolveExternal, which yields the identity the program is asked with.
 */
#include "runtime/interpreter/program/annotation_runtime.hpp"

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/program/execution_state.hpp"

namespace vesk::interpreter {

namespace ir = core::ir;
using core::ids::DefinitionReference;
using ir::CoreDefinition;

namespace {

constexpr const char* kNoAnnotationValue = "No value present";

// A full fingerprint of the runtime schema, as the value model compares them.
class SchemaFingerprint final : public values::TypeFingerprint {
 public:
  // The hash is read from the member, not from the parameter, which has already been moved from by
  // then.
  explicit SchemaFingerprint(core::identity::CoreRuntimeSchema::TypeFingerprint fingerprint)
      : fingerprint_(std::move(fingerprint)), hash_(fingerprint_.hash()) {}
  const CoreTypePtr& type() const noexcept override { return fingerprint_.type(); }
  bool equals(const values::TypeFingerprint& other) const override {
    // The same object needs no comparison. Otherwise the cast rejects other kinds, such as a
    // BareTypeFingerprint, and the stored hashes settle most unequal pairs before the full
    // comparison runs.
    if (this == &other) return true;
    const auto* schema = dynamic_cast<const SchemaFingerprint*>(&other);
    return schema && hash_ == schema->hash_ && fingerprint_ == schema->fingerprint_;
  }
  std::size_t hash() const noexcept override { return hash_; }
  std::string toString() const override { return fingerprint_.toString(); }

 private:
  core::identity::CoreRuntimeSchema::TypeFingerprint fingerprint_;
  // Must stay declared after fingerprint_: members are initialised in declaration order, and this
  // one is computed from it.
  std::size_t hash_;
};

// Gives nullptr both for a null type and for a type that is not declared, so callers need a single
// test.
const ir::CoreType::Declared* annotatedDeclaration(const CoreTypePtr& type) {
  return type ? type->as<ir::CoreType::Declared>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Keys

std::size_t ApplicationKey::hash() const noexcept {
  // Mixes the same three parts that the defaulted equality compares, so equal keys hash alike.
  // With part hashes 5, 2 and 7 the result is (5 * 31 + 2) * 31 + 7 = 4874.
  std::size_t h = ir::DefinitionIdHash{}(annotation_);
  h = h * 31 + static_cast<std::size_t>(target_);
  return h * 31 + definition_.hash();
}

std::string ApplicationKey::toString() const {
  return "ApplicationKey[annotation=" + annotation_.toString() + ", target=" + std::string(ir::enumName(target_)) +
         ", definition=" + definition_.toString() + "]";
}

std::string TypeAnnotation::toString() const {
  std::string text = "TypeAnnotation[key=" + key().toString() + ", values=[";
  for (std::size_t i = 0; i < values().size(); ++i) {
    if (i > 0) text += ", ";
    text += values()[i].toString();
  }
  return text + "]]";
}

// The node takes the object first and the state by address, so the arguments are reordered here.
void FieldWriter::write(const ExecutionState& state, values::ObjectValue& object, const values::FieldKey& field,
                        const Value& value, const values::AggregateInfoPtr& info) const {
  node_.execute(object, field, value, &state, info);
}

// ---------------------------------------------------------------------------
// Tables and type lookups

ProgramAnnotationRuntime::ProgramAnnotationRuntime(
    std::shared_ptr<const core::identity::CoreRuntimeIdentity> identity, std::shared_ptr<const RuntimeProgram> program,
    const std::vector<core::encoding::AnnotationApplication>& applications, Layouts layouts)
    : identity_(std::move(identity)), program_(std::move(program)), layouts_(std::move(layouts)) {
  // Both checks must come before the derivations below, which dereference the two pointers.
  if (!identity_) throw core::NullPointerFailure("identity");
  if (!program_) throw core::NullPointerFailure("program");
  relations_ = std::make_shared<const core::identity::CoreTypeRelations>(program_->definitionRecords());
  // The result may be null as far as the readers are concerned: typeParameters, enumShape and
  // typeFingerprint each test it before use.
  schema_ = core::identity::CoreRuntimeSchema::derive(*identity_);

  for (const auto& record : program_->definitionRecords()) {
    const CoreDefinition& definition = *record.definition();
    // Lets through exactly the three kinds nominalType accepts; any other definition would make it
    // throw and abort the construction.
    if (!definition.as<CoreDefinition::Aggregate>() && !definition.as<CoreDefinition::Enum>() &&
        !definition.as<CoreDefinition::Interface>()) {
      continue;
    }
    const ir::CoreNominalTypeKey& key = nominalType(definition);
    // Keeps the first record when two definitions share module, package and name.
    nominals_.try_emplace(
        core::execution::JarBindingClassReference::Nominal(key.module(), key.packageName(), key.name()), record);
  }

  using core::encoding::AnnotatedDeclaration;
  for (const auto& application : applications) {
    // Types and field owners by runtime identity, whichever form was given.
    const AnnotatedDeclaration& given = application.declaration();
    // Starts as a copy, so a declaration that is neither a type nor a field keeps the form it was
    // given in.
    AnnotatedDeclaration declaration = given;
    if (given.kind() == AnnotatedDeclaration::Kind::TYPE) {
      declaration = AnnotatedDeclaration::type(identity_->id(*given.definition()));
    } else if (given.kind() == AnnotatedDeclaration::Kind::FIELD) {
      declaration = AnnotatedDeclaration::field(identity_->id(*given.definition()), given.name());
    }
    // Has to run before the declaration is moved into the application key below. The field's list
    // gets one entry per application, in the order given.
    if (declaration.kind() == AnnotatedDeclaration::Kind::FIELD) {
      fieldApplications_[values::FieldKey(*declaration.definition(), declaration.name())].push_back(
          identity_->id(application.annotation()));
    }
    // The first application with a given annotation, target and declaration is kept; a later one
    // with the same key does not replace its values or site.
    applications_.try_emplace(
        ApplicationKey(identity_->id(application.annotation()), application.target(), std::move(declaration)),
        Application{application.values(), application.site()});
  }
  // Stores pointers to the entries of applications_. An unordered_map keeps its elements in place
  // when it rehashes, but erasing an entry would leave a dangling pointer here.
  for (const auto& entry : applications_) {
    if (entry.first.target() == ir::AnnotationTarget::TYPE) {
      typeApplications_.emplace(TypeApplicationKey(entry.first.annotation(), *entry.first.definition().definition()),
                                &entry);
    }
  }
}

values::AggregateInfoPtr ProgramAnnotationRuntime::aggregateInfo(const DefinitionId& definition) const {
  // With the index in place the id is probed as given, because every accepted form is already a
  // key. Before that, the id is first mapped to its runtime identity.
  if (infosIndexed_) {
    auto found = infosByAnyId_.find(definition);
    return found == infosByAnyId_.end() ? nullptr : found->second;
  }
  auto found = infos_.find(identity_->id(definition));
  return found == infos_.end() ? nullptr : found->second;
}

values::AggregateInfoPtr ProgramAnnotationRuntime::aggregateInfoOf(const values::AggregateInfoPtr& info) const {
  if (!info) throw core::NullPointerFailure("info");
  // Nothing is remembered while infos are still being added, since an early nullptr would
  // otherwise stick.
  if (!infosIndexed_) return aggregateInfo(info->definition());
  // find returns a pointer to the stored answer, so a remembered nullptr answer still counts as a
  // hit and is not looked up again.
  if (const values::AggregateInfoPtr* known = knownInfos_.find(info.get())) return *known;
  values::AggregateInfoPtr found = aggregateInfo(info->definition());
  knownInfos_.remember(info, found);
  return found;
}

void ProgramAnnotationRuntime::indexAggregateInfos() {
  infosByAnyId_.clear();
  // A definition id the identity table maps (an earlier revision's linked
  // ones included) answers its identity's info...
  for (const auto* table : {&identity_->typeIdentities(), &identity_->linkedIdentities()}) {
    // emplace keeps the entry already there, so typeIdentities takes precedence over
    // linkedIdentities for an id found in both. Identities without an info are left out and read
    // as nullptr later.
    for (const auto& [definition, identity] : *table) {
      auto found = infos_.find(identity);
      if (found != infos_.end()) infosByAnyId_.emplace(definition, found->second);
    }
  }
  // ...and every other id its own.
  for (const auto& [identity, info] : infos_) {
    // An id that maps to a different identity is skipped, because the lookup before indexing would
    // answer it with that other identity's info. Both ways of looking up thus agree.
    if (identity_->id(identity) == identity) infosByAnyId_.emplace(identity, info);
  }
  // Set last, since this flag is what moves aggregateInfo and aggregateInfoOf over to the index.
  infosIndexed_ = true;
}

DefinitionId ProgramAnnotationRuntime::resolveExternal(const core::ids::CoreDefinitionLinkPtr& reference) const {
  // A null reference also casts to nullptr, so it ends in the same failure, with "null" as its
  // text.
  const auto* external = dynamic_cast<const DefinitionReference::External*>(reference.get());
  if (!external) {
    throw core::ClassCastFailure("definition reference is not external: " +
                                 (reference ? reference->toString() : std::string("null")));
  }
  return identity_->id(external->definition());
}

const std::vector<core::ir::CoreTypeParameter>* ProgramAnnotationRuntime::typeParameters(
    const DefinitionId& definition) const {
  // The id is looked up as given, with no mapping to a runtime identity. The nullptr answer covers
  // both a program without a schema and an id without a contract.
  if (!schema_) return nullptr;
  auto found = schema_->contracts().find(definition);
  return found == schema_->contracts().end() ? nullptr : &found->second->parameters();
}

const core::identity::CoreStateMigrationProtocol* ProgramAnnotationRuntime::stateMigrationProtocol() const {
  std::lock_guard lock(protocolLock_);
  // The flag is set only after resolve returns, so a throwing resolve is tried again on the next
  // call, while an empty result is kept as final. The pointer handed out outlives the lock because
  // protocol_ is not assigned again.
  if (!protocolResolved_) {
    protocol_ = core::identity::CoreStateMigrationProtocol::resolve(program_->definitionRecords());
    protocolResolved_ = true;
  }
  return protocol_ ? &*protocol_ : nullptr;
}

Value ProgramAnnotationRuntime::typeAnnotation(const CoreTypePtr& type, const CoreTypePtr& annotationType,
                                               const values::RunServices& run) const {
  const ExecutionState* state = run.programRun();
  return state ? annotation(type, annotationType, *state) : Value::null();
}

std::shared_ptr<const values::AnnotationRuntime::EnumShape> ProgramAnnotationRuntime::enumShape(
    const DefinitionId& enumeration) const {
  {
    // The lock covers only the table, not the work below. A stored nullptr is returned as well, so
    // an id that has no shape is worked out once.
    std::lock_guard lock(enumShapeLock_);
    auto found = enumShapes_.find(enumeration);
    if (found != enumShapes_.end()) return found->second;
  }
  std::shared_ptr<EnumShape> shape;
  const core::identity::CoreRuntimeSchema::TypeContract* contract = nullptr;
  if (schema_) {
    auto found = schema_->contracts().find(enumeration);
    if (found != schema_->contracts().end()) contract = found->second.get();
  }
  // The declaration gives the name and the variant order, the contract the type parameters and
  // payload types. Unless both are present the shape stays null.
  const core::ir::CoreDefinitionPtr& definition =
      identity_->artifact().program()->definition(identity_->source(enumeration));
  const auto* declared = definition ? definition->as<core::ir::CoreDefinition::Enum>() : nullptr;
  if (declared && contract) {
    shape = std::make_shared<EnumShape>();
    shape->name = declared->nominalType().name();
    shape->typeParameters = contract->parameters();
    // In declaration order; the contract gives each variant's payload types
    // in runtime form.
    for (const auto& variant : declared->variants()) {
      std::vector<CoreTypePtr> payload;
      // A variant the contract does not list still gets its place in the shape, with an empty
      // payload.
      auto fields = contract->variants().find(variant.key());
      if (fields != contract->variants().end()) {
        for (const auto& field : fields->second) payload.push_back(field.type());
      }
      shape->variants.emplace_back(variant.key(), std::move(payload));
    }
  }
  std::lock_guard lock(enumShapeLock_);
  // If another thread stored a shape in the meantime, that one is returned and this one dropped,
  // so all callers share one object.
  return enumShapes_.try_emplace(enumeration, std::move(shape)).first->second;
}

values::TypeFingerprintPtr ProgramAnnotationRuntime::typeFingerprint(const CoreTypePtr& type) const {
  if (!type) throw core::NullPointerFailure("type");
  {
    std::lock_guard lock(fingerprintLock_);
    auto found = fingerprints_.find(type);
    if (found != fingerprints_.end()) return found->second;
  }
  // Computed outside the lock; when two first requests meet, the first stored wins.
  values::TypeFingerprintPtr computed;
  // The two kinds do not mix within one runtime, as schema_ is set once in the constructor.
  if (schema_) {
    computed = std::make_shared<const SchemaFingerprint>(schema_->typeFingerprint(type));
  } else {
    computed = std::make_shared<const values::BareTypeFingerprint>(type);
  }
  std::lock_guard lock(fingerprintLock_);
  return fingerprints_.try_emplace(type, std::move(computed)).first->second;
}

const std::string& ProgramAnnotationRuntime::nominal(const DefinitionId& definition) const {
  auto structure = program_->structure(definition);
  if (!structure) throw core::NoSuchElementFailure(kNoAnnotationValue);
  const CoreDefinition& found = **structure;
  if (const auto* aggregate = found.as<CoreDefinition::Aggregate>()) return aggregate->nominalType().name();
  if (const auto* enumeration = found.as<CoreDefinition::Enum>()) return enumeration->nominalType().name();
  if (const auto* interface = found.as<CoreDefinition::Interface>()) return interface->nominalType().name();
  throw core::InvalidArgumentFailure("reflected type is not nominal");
}

const ir::CoreNominalTypeKey& ProgramAnnotationRuntime::nominalType(const CoreDefinition& definition) {
  if (const auto* aggregate = definition.as<CoreDefinition::Aggregate>()) return aggregate->nominalType();
  if (const auto* enumeration = definition.as<CoreDefinition::Enum>()) return enumeration->nominalType();
  if (const auto* interface = definition.as<CoreDefinition::Interface>()) return interface->nominalType();
  throw core::InvalidArgumentFailure("Vesk declaration is not a type");
}

std::int32_t ProgramAnnotationRuntime::typeParameterCount(const CoreDefinition& definition) {
  if (const auto* aggregate = definition.as<CoreDefinition::Aggregate>()) {
    return static_cast<std::int32_t>(aggregate->typeParameters().size());
  }
  if (const auto* enumeration = definition.as<CoreDefinition::Enum>()) {
    return static_cast<std::int32_t>(enumeration->typeParameters().size());
  }
  if (const auto* interface = definition.as<CoreDefinition::Interface>()) {
    return static_cast<std::int32_t>(interface->typeParameters().size());
  }
  throw core::InvalidArgumentFailure("Vesk declaration is not a type");
}

ir::CoreValueCategory ProgramAnnotationRuntime::valueCategory(const CoreDefinition& definition) {
  if (const auto* aggregate = definition.as<CoreDefinition::Aggregate>()) return aggregate->valueCategory();
  if (definition.as<CoreDefinition::Enum>()) return ir::CoreValueCategory::VALUE;
  if (definition.as<CoreDefinition::Interface>()) return ir::CoreValueCategory::POLYMORPHIC;
  throw core::InvalidArgumentFailure("Vesk declaration is not a type");
}

std::string ProgramAnnotationRuntime::displayName(const CoreTypePtr& type) const {
  const auto* declared = annotatedDeclaration(type);
  if (!declared) throw core::InvalidArgumentFailure("reflected type must be declared");
  std::string text;
  if (const auto* builtin = declared->constructor()->as<ir::CoreTypeConstructor::Builtin>()) {
    const std::string& id = builtin->id().value();
    // Keeps what follows the last dot: in "std.core.Class" it is at index 8, so substr(9) gives
    // "Class". An id without a dot is used whole.
    const auto dot = id.rfind('.');
    text = dot == std::string::npos ? id : id.substr(dot + 1);
  } else {
    // Relies on a constructor that is not Builtin being a User one.
    text = nominal(resolveExternal(declared->constructor()->as<ir::CoreTypeConstructor::User>()->definition()));
  }
  if (!declared->arguments().empty()) {
    text += '<';
    for (std::size_t i = 0; i < declared->arguments().size(); ++i) {
      if (i > 0) text += ", ";
      // The recursion lets each argument carry its own arguments and question mark, and makes an
      // undeclared argument fail the whole call.
      text += displayName(declared->arguments()[i]);
    }
    text += '>';
  }
  if (declared->nullability() == ir::CoreNullability::NULLABLE) text += '?';
  return text;
}

const values::AnnotationRuntime* ProgramAnnotationRuntime::forType(const CoreTypePtr& type,
                                                                   const values::AnnotationRuntime* recorded) const {
  if (type) {
    // A type whose fields were listed here is one of this program's.
    if (knownReflectedFields_.find(type.get())) return this;
    std::lock_guard lock(reflectionLock_);
    if (reflectedFields_.contains(type)) return this;
  }
  const auto* declared = annotatedDeclaration(type);
  const auto* user = declared ? declared->constructor()->as<ir::CoreTypeConstructor::User>() : nullptr;
  // Only a user type missing from the program yields the recorded source. Null, undeclared and
  // builtin types all fall through to this runtime.
  if (user && !program_->structure(resolveExternal(user->definition()))) return recorded;
  return this;
}

std::optional<ir::CoreConstructorParameters> ProgramAnnotationRuntime::constructorParameters(
    const DefinitionOccurrenceId& occurrence) const {
  auto found = layouts_.find(occurrence);
  if (found == layouts_.end()) return std::nullopt;
  return found->second;
}

ir::CoreConstructorParameters ProgramAnnotationRuntime::constructorParameters(const DefinitionId& constructor) const {
  const ir::CoreConstructorParameters* match = nullptr;
  bool unique = true;
  // Scans every layout, because they are keyed by occurrence while the caller has a member
  // identity. A second match clears unique, so two matches fail just as none does.
  for (const auto& [occurrence, parameters] : layouts_) {
    if (identity_->slot(occurrence) != constructor) continue;
    if (match) unique = false;
    match = &parameters;
  }
  if (!match || !unique) throw core::InvalidArgumentFailure("Java application constructor declaration is not unique");
  return *match;
}

std::shared_ptr<void> ProgramAnnotationRuntime::attachment(const void* tag,
                                                           const std::function<std::shared_ptr<void>()>& make) const {
  // The lock is held while make runs, so two threads cannot both make the object for a tag. In
  // turn, make must not call attachment on this runtime, as the mutex is not recursive.
  std::lock_guard<std::mutex> hold(attachmentsLock_);
  if (auto found = attachments_.find(tag); found != attachments_.end()) return found->second;
  std::shared_ptr<void> made = make();
  // Reached only when make returned, so a throwing make leaves no entry and the next request runs
  // it again.
  attachments_.emplace(tag, made);
  return made;
}

}  // namespace vesk::interpreter
