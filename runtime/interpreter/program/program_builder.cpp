#include "runtime/interpreter/program/program_builder_work.hpp"

#include "runtime/interpreter/migration/program_state_migration.hpp"

namespace vesk::interpreter {

// ---------------------------------------------------------------------------
// Intrinsic registry

void IntrinsicTable::add(core::abi::IntrinsicId intrinsic, IntrinsicCallPtr operation) {
  if (!operation) throw core::NullPointerFailure("operation");
  operations_[intrinsic] = std::move(operation);
}

IntrinsicCallPtr IntrinsicTable::find(core::abi::IntrinsicId intrinsic) const {
  auto found = operations_.find(intrinsic);
  return found == operations_.end() ? nullptr : found->second;
}

Value UnavailableIntrinsic::execute(const Value&, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation*,
                                    const values::RunServices*) const {
  throw core::UnsupportedOperationFailure("intrinsic " + std::string(enumName(intrinsic_)) + " is not available");
}

// ---------------------------------------------------------------------------
// Prepared program

PreparedProgram::~PreparedProgram() {
  for (const auto& [occurrence, root] : roots_) root->mutableRoot().releaseBody();
}

std::shared_ptr<const TracedRoot> PreparedProgram::function(std::string_view packageName, std::string_view name) const {
  auto found = functions_.find(std::pair<std::string, std::string>(packageName, name));
  return found == functions_.end() ? nullptr : found->second;
}

std::shared_ptr<const TracedRoot> PreparedProgram::root(const DefinitionOccurrenceId& occurrence) const {
  auto found = roots_.find(occurrence);
  return found == roots_.end() ? nullptr : found->second;
}

namespace {

// Reads one key item ("<UTF-16 length>:<text>") at `at`; false when malformed.
bool readItem(std::string_view key, std::size_t& at, std::string_view& item) {
  std::size_t colon = key.find(':', at);
  if (colon == std::string_view::npos || colon == at) return false;
  std::size_t units = 0;
  for (std::size_t i = at; i < colon; ++i) {
    if (key[i] < '0' || key[i] > '9') return false;
    units = units * 10 + static_cast<std::size_t>(key[i] - '0');
  }
  // The length counts UTF-16 units: a four-byte UTF-8 sequence is two.
  std::size_t end = colon + 1;
  while (units > 0 && end < key.size()) {
    const auto lead = static_cast<unsigned char>(key[end]);
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t counted = bytes == 4 ? 2 : 1;
    if (counted > units) return false;
    units -= counted;
    end += bytes;
  }
  if (units > 0 || end > key.size()) return false;
  item = key.substr(colon + 1, end - colon - 1);
  at = end;
  return true;
}

// The package of a declaration key: top-level keys carry it after the
// document part; member keys after that of their owning type.
std::string packageOf(std::string_view key) {
  constexpr std::string_view prefix = "authored/";
  if (key.substr(0, prefix.size()) != prefix) return {};
  std::size_t at = prefix.size();
  std::string_view first;
  if (!readItem(key, at, first)) return {};
  if (first.substr(0, prefix.size()) == prefix) return packageOf(first);
  std::string_view package;
  if (!readItem(key, at, package)) return {};
  return std::string(package);
}

// Whether a callable's body is one return of one intrinsic call without
// receiver, the only body that may forward its parameters to an intrinsic
// (ForwardedIntrinsic).
bool mayForward(const CoreDefinition::Callable& callable) {
  const ir::CoreBlockPtr& body = callable.body();
  if (!body || body->statements().size() != 1) return false;
  const auto* only = body->statements().front()->as<CoreStatement::ReturnStatement>();
  const ir::CoreExpressionPtr value = only ? only->value() : nullptr;
  const auto* intrinsic = value ? value->as<CoreExpression::Intrinsic>() : nullptr;
  return intrinsic && !intrinsic->receiver();
}

// Whether a callable's body is only field stores of locals into locals'
// fields, the only body of a constructor that may just store its parameters
// (StoringConstructor). Such a body calls nothing.
bool mayOnlyStore(const CoreDefinition::Callable& callable) {
  const ir::CoreBlockPtr& body = callable.body();
  if (!body || body->statements().empty()) return false;
  return std::all_of(body->statements().begin(), body->statements().end(), [](const auto& statement) {
    const auto* store = statement->template as<CoreStatement::FieldAssignment>();
    return store && store->receiver()->template as<CoreExpression::LocalRead>() &&
           store->value()->template as<CoreExpression::LocalRead>();
  });
}

// The order in which roots are prepared: constructors that may only store
// (a construction is made as a storing construction when its constructor, as
// prepared, only stores), then roots whose body may only forward to an
// intrinsic (a call of a root is made as a forwarding call when the root, as
// prepared, forwards: ExpressionNodes::callOfRoot), then every other root.
// A storing body calls nothing, and a forwarding body nothing but its
// intrinsic, so only a call of one forwarding root in the arguments of
// another may be made before its callee is prepared, and is a direct call.
int preparationRank(const CoreDefinition::Callable& callable) {
  if (mayOnlyStore(callable)) return 0;
  return mayForward(callable) ? 1 : 2;
}

bool isCallableRole(CoreDefinitionRole role) {
  switch (role) {
    case CoreDefinitionRole::CONSTRUCTOR:
    case CoreDefinitionRole::FUNCTION:
    case CoreDefinitionRole::EXTENSION:
    case CoreDefinitionRole::METHOD:
    case CoreDefinitionRole::LAMBDA:
    case CoreDefinitionRole::DEFAULT_VALUE: return true;
    case CoreDefinitionRole::AGGREGATE:
    case CoreDefinitionRole::ENUM:
    case CoreDefinitionRole::INTERFACE:
    case CoreDefinitionRole::METHOD_SIGNATURE:
    case CoreDefinitionRole::BUILTIN_CONFORMANCE: return false;
  }
  throw core::NoMatchingCaseFailure("unknown definition role");
}

}  // namespace

std::shared_ptr<const PreparedProgram> ProgramBuilder::build(std::shared_ptr<const ir::CoreArtifact> artifact,
                                                             Options options) {
  if (!artifact) throw core::NullPointerFailure("artifact");
  return Work(std::move(artifact), std::move(options)).run();
}

std::shared_ptr<const PreparedProgram> ProgramBuilder::Work::run() {
  identity_ = core::identity::CoreRuntimeIdentity::derive(artifact_);
  if (!options_.linkedIdentities.empty()) identity_ = identity_->linked(options_.linkedIdentities);
  prepared_ = std::shared_ptr<PreparedProgram>(new PreparedProgram());
  prepared_->artifact_ = artifact_;
  prepared_->traceRecorder_ =
      options_.traceRecorder ? options_.traceRecorder : std::make_shared<const GuestTraceRecorder>();
  std::shared_ptr<values::StateMigrationSupport> migration =
      options_.migration ? options_.migration : std::make_shared<migration::ProgramStateMigration>();
  prepared_->stateTransactions_ = std::make_shared<const values::RuntimeStateTransactions>(std::move(migration));
  prepared_->identity_ = identity_;
  // The tables first: binding patterns hold the type relations made from them.
  prepared_->program_ = RuntimeProgram::build(identity_, options_.policies);
  prepared_->annotations_ = std::make_shared<ProgramAnnotationRuntime>(
      identity_, prepared_->program_, options_.applications, options_.constructorLayouts);
  annotations_ = prepared_->annotations_.get();

  for (const auto& occurrence : authoring().occurrences()) {
    for (const auto& represented : occurrence->representedDefinitions()) {
      firstOccurrence_.try_emplace(represented, &occurrence->id());
    }
  }

  // Source map: the root span of every occurrence and the spans of its nodes.
  RuntimeSourceMap::Occurrences locations;
  for (const auto& occurrence : authoring().occurrences()) {
    const auto& origin = occurrence->origin();
    auto locate = [](const core::source::SourceSpan& span) {
      return RuntimeSourceMap::Location(span.source()->id().uri(), span.line(), span.column());
    };
    std::map<std::int32_t, RuntimeSourceMap::Location> nodes;
    for (const auto& [index, span] : origin.nodeSpans()) nodes.emplace(index, locate(span));
    locations.emplace(occurrence->id(), RuntimeSourceMap::Occurrence(locate(origin.rootSpan()), std::move(nodes)));
  }
  prepared_->locations_ = std::make_shared<const RuntimeSourceMap>(std::move(locations));

  // Function interceptors are not run by this interpreter: a program that
  // has them is refused rather than run without them.
  for (const auto& group : program().groups()) {
    for (const auto& definition : group->definitions()) refuseInterceptors(*definition);
  }

  // Roots first (without bodies), so that every body may call every root.
  std::vector<std::pair<const ir::CoreDefinitionOccurrence*, std::shared_ptr<const TracedRoot>>> pending;
  for (const auto& occurrence : authoring().occurrences()) {
    if (!isCallableRole(occurrence->role())) continue;
    const DefinitionId& definition = occurrence->id().representative();
    const auto& core = program().definition(definition);
    if (!core || !core->as<CoreDefinition::Callable>()) {
      throw core::IllegalStateFailure("callable occurrence names no callable: " + occurrence->id().toString());
    }
    std::optional<ir::CoreConstructorParameters> constructor;
    if (occurrence->role() == CoreDefinitionRole::CONSTRUCTOR) {
      constructor = annotations_->constructorParameters(occurrence->id());
      if (!constructor) {
        const auto count = static_cast<std::int32_t>(core->as<CoreDefinition::Callable>()->parameters().size());
        constructor = ir::CoreConstructorParameters(count, {});
        annotations_->layouts_.emplace(occurrence->id(), *constructor);
      }
    }
    const std::string package = occurrence->origin().declarationIdentity()
                                    ? packageOf(*occurrence->origin().declarationIdentity())
                                    : std::string();
    auto node = std::make_shared<FunctionRootNode>(occurrence->origin().definitionName(), package, occurrence->id(),
                                                   constructor);
    auto traced = std::make_shared<const TracedRoot>(std::move(node));
    prepared_->roots_.emplace(occurrence->id(), traced);
    prepared_->targets_.try_emplace(definition, traced);
    if (occurrence->role() == CoreDefinitionRole::FUNCTION) {
      prepared_->functions_.try_emplace(std::pair(package, occurrence->origin().definitionName()), traced);
    }
    pending.emplace_back(occurrence.get(), std::move(traced));
  }

  for (const auto& [definition, target] : prepared_->targets_) annotations_->callTargets_.emplace(definition, target);
  buildBuiltinDispatch();

  // Aggregate infos need the roots (dispatch targets, field initializers).
  for (const auto& group : program().groups()) {
    for (std::size_t member = 0; member < group->definitions().size(); ++member) {
      const DefinitionId id(group->id(), static_cast<std::int32_t>(member));
      if (group->definitions()[member]->as<CoreDefinition::Aggregate>()) info(id);
    }
  }

  for (int rank : {0, 1, 2}) {
    for (const auto& [occurrence, root] : pending) {
      const auto* callable = program().definition(occurrence->id().representative())->as<CoreDefinition::Callable>();
      if (preparationRank(*callable) == rank) prepareRoot(*occurrence, *root);
    }
  }
  annotations_->indexAggregateInfos();
  return prepared_;
}

void ProgramBuilder::Work::refuseInterceptors(const CoreDefinition& definition) {
  auto refuse = [](const std::string& what) {
    throw core::UnsupportedOperationFailure("the interceptors of " + what + " are not supported");
  };
  if (const auto* callable = definition.as<CoreDefinition::Callable>()) {
    if (!callable->interceptors().empty()) refuse("a callable");
  }
}

const DefinitionOccurrenceId& ProgramBuilder::Work::firstOccurrence(const DefinitionId& definition) const {
  auto found = firstOccurrence_.find(definition);
  if (found == firstOccurrence_.end()) {
    throw core::IllegalStateFailure("definition has no authored occurrence: " + definition.toString());
  }
  return *found->second;
}

DefinitionId ProgramBuilder::Work::resolveType(const CoreTypePtr& type, const DefinitionId& owner) const {
  const auto* declared = type ? type->as<ir::CoreType::Declared>() : nullptr;
  const auto* user = declared ? declared->constructor()->as<ir::CoreTypeConstructor::User>() : nullptr;
  auto reference = user ? std::dynamic_pointer_cast<const DefinitionReference>(user->definition()) : nullptr;
  if (!reference)
    throw core::IllegalStateFailure("type names no program definition: " + (type ? type->toString() : "null"));
  return resolve(reference, owner);
}

DefinitionId ProgramBuilder::Work::slotIdentity(const DefinitionId& method) const {
  return identity_->slot(firstOccurrence(method));
}

CoreTypePtr ProgramBuilder::Work::runtimeForm(const CoreTypePtr& type, const DefinitionId& owner) const {
  CoreTypePtr form = identity_->absoluteType(core::identity::CoreTypes::absolute(type, owner, program()));
  if (!form) return form;
  // Equal encodings denote equal types: the first of them stands for all,
  // so that type tests of values made at different sites end at the pointer.
  const std::vector<std::uint8_t> key = core::encoding::CoreCodec::typeKey(form);
  return runtimeTypes_.try_emplace(std::string(key.begin(), key.end()), form).first->second;
}

std::shared_ptr<const TracedRoot> ProgramBuilder::Work::targetOf(const DefinitionId& definition) const {
  auto found = prepared_->targets_.find(definition);
  if (found == prepared_->targets_.end()) {
    throw core::IllegalStateFailure("callable has no prepared root: " + definition.toString());
  }
  return found->second;
}

const TracedRoot& ProgramBuilder::Work::callee(const Body& body, std::int32_t nodeIndex,
                                               const DefinitionId& target) const {
  return *calleeTarget(body, nodeIndex, target);
}

std::shared_ptr<const TracedRoot> ProgramBuilder::Work::calleeTarget(const Body& body, std::int32_t nodeIndex,
                                                                     const DefinitionId& target) const {
  // The authoring map names the occurrence a call site refers to; without it
  // the callable's first occurrence stands in.
  auto reference = body.occurrence.references().find(nodeIndex);
  if (reference != body.occurrence.references().end()) {
    if (auto root = prepared_->root(reference->second)) return root;
  }
  return targetOf(target);
}

values::IntrinsicOperationPtr ProgramBuilder::Work::intrinsic(core::abi::IntrinsicId id) {
  auto& operation = intrinsics_[id];
  if (!operation) {
    IntrinsicCallPtr found = options_.intrinsics ? options_.intrinsics->find(id) : nullptr;
    operation = found ? std::move(found) : std::make_shared<const UnavailableIntrinsic>(id);
  }
  return operation;
}

void ProgramBuilder::Work::refuse(const Body& body, std::string_view what) const {
  throw core::IllegalStateFailure("core kind " + std::string(what) +
                                  " has no run-time meaning in this interpreter (in " +
                                  body.occurrence.origin().definitionName() + ")");
}

}  // namespace vesk::interpreter
