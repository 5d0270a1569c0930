#include <set>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/declaration_keys.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/statement.hpp"
#include "runtime/interpreter/nodes/expressions.hpp"
#include "runtime/interpreter/nodes/statements.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

namespace ir = core::ir;
namespace S = StatementNodes;
namespace E = ExpressionNodes;
using core::ids::DefinitionReference;
using core::ids::DefinitionReferencePtr;
using ir::CoreDefinition;
using ir::CoreDefinitionRole;
using ir::CoreExpression;
using ir::CoreStatement;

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
                                    const values::ExecutionState*) const {
  throw core::UnsupportedOperationFailure("intrinsic " + std::string(enumName(intrinsic_)) + " is not available");
}

// ---------------------------------------------------------------------------
// Declarations

ProgramDeclarations::ProgramDeclarations(std::shared_ptr<const core::identity::CoreRuntimeIdentity> identity)
    : identity_(std::move(identity)) {
  if (!identity_) throw core::NullPointerFailure("identity");
}

values::AggregateInfoPtr ProgramDeclarations::aggregateInfo(const DefinitionId& definition) const {
  auto found = infos_.find(identity_->id(definition));
  return found == infos_.end() ? nullptr : found->second;
}

std::optional<ir::CoreConstructorParameters> ProgramDeclarations::constructorParameters(
    const DefinitionOccurrenceId& occurrence) const {
  auto found = layouts_.find(occurrence);
  if (found == layouts_.end()) return std::nullopt;
  return found->second;
}

std::string ProgramDeclarations::displayName(const CoreTypePtr& type) const {
  return core::identity::DeclarationKeys::typeText(type, [this](const core::ids::CoreDefinitionLinkPtr& link) {
    if (const auto* external = dynamic_cast<const DefinitionReference::External*>(link.get())) {
      auto found = simpleNames_.find(identity_->id(external->definition()));
      if (found != simpleNames_.end()) return found->second;
    }
    return link ? link->toString() : std::string();
  });
}

values::TypeFingerprintPtr ProgramDeclarations::typeFingerprint(const CoreTypePtr& type) const {
  return std::make_shared<const values::BareTypeFingerprint>(type);
}

// ---------------------------------------------------------------------------
// Prepared program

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

SlotKind slotKindOf(const ir::CoreLocal& local) {
  if (local.kind() == ir::CoreLocal::Kind::REIFIED_TYPE || local.kind() == ir::CoreLocal::Kind::ITERATOR) {
    return SlotKind::Object;
  }
  const auto* declared = local.type()->as<ir::CoreType::Declared>();
  if (!declared || declared->nullability() != ir::CoreNullability::NON_NULL || !declared->arguments().empty()) {
    return SlotKind::Object;
  }
  const auto* builtin = declared->constructor()->as<ir::CoreTypeConstructor::Builtin>();
  if (!builtin) return SlotKind::Object;
  const std::string& name = builtin->id().value();
  if (name == "std.core.Integer") return SlotKind::Int;
  if (name == "std.core.Long") return SlotKind::Long;
  if (name == "std.core.Double") return SlotKind::Double;
  if (name == "std.core.Float") return SlotKind::Float;
  if (name == "std.core.Boolean") return SlotKind::Boolean;
  return SlotKind::Object;
}

// The name a builtin declared type has, or empty.
std::string builtinName(const CoreTypePtr& type) {
  const auto* declared = type ? type->as<ir::CoreType::Declared>() : nullptr;
  if (!declared) return {};
  const auto* builtin = declared->constructor()->as<ir::CoreTypeConstructor::Builtin>();
  return builtin ? builtin->id().value() : std::string();
}

struct FieldKeyIndex {
  std::size_t operator()(const std::pair<DefinitionId, std::int32_t>& key) const noexcept {
    return ir::DefinitionIdHash{}(key.first) ^ static_cast<std::size_t>(key.second) * 0x9e3779b97f4a7c15ULL;
  }
};

}  // namespace

// The work of one preparation.
class ProgramBuilder::Work {
 public:
  Work(std::shared_ptr<const ir::CoreArtifact> artifact, Options options)
      : artifact_(std::move(artifact)), options_(std::move(options)) {}

  std::shared_ptr<const PreparedProgram> run();

 private:
  struct Body;  // the callable being lowered

  const ir::CoreProgram& program() const { return *artifact_->program(); }
  const ir::CoreAuthoringMap& authoring() const { return *artifact_->authoringMap(); }

  DefinitionId resolve(const DefinitionReferencePtr& reference, const DefinitionId& owner) const {
    return program().resolve(reference, owner);
  }
  DefinitionId resolveType(const CoreTypePtr& type, const DefinitionId& owner) const;
  const DefinitionOccurrenceId& firstOccurrence(const DefinitionId& definition) const;

  values::AggregateInfoPtr info(const DefinitionId& aggregate);
  void collectAncestors(const CoreTypePtr& type, const DefinitionId& owner, std::set<DefinitionId>& into);
  const values::FieldKey& fieldKey(const ir::CoreFieldReference& field, const DefinitionId& owner);
  DefinitionId slotIdentity(const DefinitionId& method) const;
  const TracedRoot& callee(const Body& body, std::int32_t nodeIndex, const DefinitionId& target) const;
  std::shared_ptr<const TracedRoot> targetOf(const DefinitionId& definition) const;

  void prepareRoot(const ir::CoreDefinitionOccurrence& occurrence, const TracedRoot& root);

  StatementPtr block(const Body& body, const ir::CoreBlockPtr& block);
  StatementPtr statement(const Body& body, const CoreStatement& statement);
  ExpressionPtr expression(const Body& body, const ir::CoreExpressionPtr& expression);
  ExpressionPtr expressionOrNull(const Body& body, const ir::CoreExpressionPtr& expression) {
    return expression ? this->expression(body, expression) : nullptr;
  }
  ExpressionPtr call(const Body& body, const CoreExpression::Call& call);
  void arguments(const Body& body, const std::vector<ir::CoreArgument>& arguments, Expressions& values,
                 std::vector<std::int32_t>& indices);
  TypeExpressionPtr typeExpression(const ir::CoreRuntimeType& type);
  TypeExpressions typeExpressions(const std::vector<ir::CoreRuntimeType>& types);
  values::IntrinsicOperationPtr intrinsic(core::abi::IntrinsicId id);
  [[noreturn]] void notLowered(const Body& body, std::string_view what) const;

  std::shared_ptr<const ir::CoreArtifact> artifact_;
  Options options_;
  std::shared_ptr<const core::identity::CoreRuntimeIdentity> identity_;
  std::shared_ptr<PreparedProgram> prepared_;
  std::unordered_map<DefinitionId, const DefinitionOccurrenceId*, ir::DefinitionIdHash> firstOccurrence_;
  std::unordered_map<DefinitionId, values::AggregateInfoPtr, ir::DefinitionIdHash> infos_;
  std::set<DefinitionId> building_;
  std::unordered_map<std::pair<DefinitionId, std::int32_t>, values::FieldKey, FieldKeyIndex> fieldKeys_;
  std::map<core::abi::IntrinsicId, values::IntrinsicOperationPtr> intrinsics_;
};

struct ProgramBuilder::Work::Body {
  const ir::CoreDefinitionOccurrence& occurrence;
  const CoreDefinition::Callable& callable;
  DefinitionId definition;

  NodePlace place(const ir::CoreNode& node) const { return NodePlace(occurrence.id(), node.nodeIndex()); }
  FrameBinding binding(std::int32_t local) const {
    const auto& locals = callable.locals();
    if (local < 0 || static_cast<std::size_t>(local) >= locals.size()) {
      throw core::IllegalStateFailure("local " + std::to_string(local) + " is outside the local table");
    }
    return FrameBinding(local, slotKindOf(locals[static_cast<std::size_t>(local)]));
  }
};

std::shared_ptr<const PreparedProgram> ProgramBuilder::build(std::shared_ptr<const ir::CoreArtifact> artifact,
                                                             Options options) {
  if (!artifact) throw core::NullPointerFailure("artifact");
  return Work(std::move(artifact), std::move(options)).run();
}

std::shared_ptr<const PreparedProgram> ProgramBuilder::Work::run() {
  identity_ = core::identity::CoreRuntimeIdentity::derive(artifact_);
  prepared_ = std::shared_ptr<PreparedProgram>(new PreparedProgram());
  prepared_->artifact_ = artifact_;
  prepared_->identity_ = identity_;
  prepared_->declarations_ = std::make_shared<ProgramDeclarations>(identity_);
  prepared_->declarations_->layouts_ = options_.constructorLayouts;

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

  // Simple names of the types, for display texts.
  for (const auto& group : program().groups()) {
    for (std::size_t member = 0; member < group->definitions().size(); ++member) {
      const DefinitionId id(group->id(), static_cast<std::int32_t>(member));
      const auto& definition = *group->definitions()[member];
      const ir::CoreNominalTypeKey* key = nullptr;
      if (const auto* aggregate = definition.as<CoreDefinition::Aggregate>()) key = &aggregate->nominalType();
      if (const auto* enumeration = definition.as<CoreDefinition::Enum>()) key = &enumeration->nominalType();
      if (const auto* interface = definition.as<CoreDefinition::Interface>()) key = &interface->nominalType();
      if (key) prepared_->declarations_->simpleNames_.emplace(identity_->id(id), key->name());
    }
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
      constructor = prepared_->declarations_->constructorParameters(occurrence->id());
      if (!constructor) {
        const auto count = static_cast<std::int32_t>(core->as<CoreDefinition::Callable>()->parameters().size());
        constructor = ir::CoreConstructorParameters(count, {});
        prepared_->declarations_->layouts_.emplace(occurrence->id(), *constructor);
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

  // Aggregate infos need the roots (dispatch targets, field initializers).
  for (const auto& group : program().groups()) {
    for (std::size_t member = 0; member < group->definitions().size(); ++member) {
      const DefinitionId id(group->id(), static_cast<std::int32_t>(member));
      if (group->definitions()[member]->as<CoreDefinition::Aggregate>()) info(id);
    }
  }

  for (const auto& [occurrence, root] : pending) prepareRoot(*occurrence, *root);

  prepared_->program_ = RuntimeProgram::build(identity_, options_.policies);
  return prepared_;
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
  if (!reference) throw core::IllegalStateFailure("type names no program definition: " + (type ? type->toString() : "null"));
  return resolve(reference, owner);
}

DefinitionId ProgramBuilder::Work::slotIdentity(const DefinitionId& method) const {
  return identity_->slot(firstOccurrence(method));
}

std::shared_ptr<const TracedRoot> ProgramBuilder::Work::targetOf(const DefinitionId& definition) const {
  auto found = prepared_->targets_.find(definition);
  if (found == prepared_->targets_.end()) {
    throw core::IllegalStateFailure("callable has no prepared root: " + definition.toString());
  }
  return found->second;
}

const TracedRoot& ProgramBuilder::Work::callee(const Body& body, std::int32_t nodeIndex, const DefinitionId& target) const {
  // The authoring map names the occurrence a call site refers to; without it
  // the callable's first occurrence stands in.
  auto reference = body.occurrence.references().find(nodeIndex);
  if (reference != body.occurrence.references().end()) {
    if (auto root = prepared_->root(reference->second)) return *root;
  }
  return *targetOf(target);
}

void ProgramBuilder::Work::collectAncestors(const CoreTypePtr& type, const DefinitionId& owner,
                                            std::set<DefinitionId>& into) {
  const DefinitionId id = resolveType(type, owner);
  if (!into.insert(identity_->id(id)).second) return;
  const auto& definition = program().definition(id);
  if (!definition) return;
  if (const auto* interface = definition->as<CoreDefinition::Interface>()) {
    for (const auto& parent : interface->directParents()) collectAncestors(parent, id, into);
  } else if (const auto* aggregate = definition->as<CoreDefinition::Aggregate>()) {
    if (aggregate->parentType()) collectAncestors(*aggregate->parentType(), id, into);
    for (const auto& conformance : aggregate->conformances()) collectAncestors(conformance.interfaceType(), id, into);
  }
}

values::AggregateInfoPtr ProgramBuilder::Work::info(const DefinitionId& id) {
  if (auto found = infos_.find(id); found != infos_.end()) return found->second;
  if (!building_.insert(id).second) throw core::IllegalStateFailure("aggregate inherits from itself: " + id.toString());
  const auto* aggregate = program().definition(id)->as<CoreDefinition::Aggregate>();
  if (!aggregate) throw core::IllegalStateFailure("definition is not an aggregate: " + id.toString());

  std::vector<values::FieldPlan> fields;
  std::set<DefinitionId> ancestors;
  if (aggregate->parentType()) {
    const DefinitionId parent = resolveType(*aggregate->parentType(), id);
    values::AggregateInfoPtr parentInfo = info(parent);
    fields = parentInfo->fields();
    ancestors = parentInfo->ancestors();
  }
  const DefinitionOccurrenceId& owner = firstOccurrence(id);
  for (const auto& field : aggregate->fields()) {
    values::CallTargetPtr initializer;
    if (field.initializer()) initializer = targetOf(resolve((*field.initializer())->target(), id));
    fields.emplace_back(owner, field.name(), field.ordinal(), field.visibility() == ir::CoreVisibility::PUBLIC,
                        std::vector<std::string>{}, field.type(), std::move(initializer));
  }
  for (const auto& conformance : aggregate->conformances()) collectAncestors(conformance.interfaceType(), id, ancestors);

  std::map<DefinitionId, values::DispatchTargetPtr> dispatch;
  for (const auto& entry : aggregate->dispatch()) {
    const DefinitionId slot = slotIdentity(resolve(entry.slot(), id));
    const auto* receiver = entry.receiverType()->as<ir::CoreType::Declared>();
    std::vector<CoreTypePtr> receiverArguments = receiver ? receiver->arguments() : std::vector<CoreTypePtr>{};
    dispatch[slot] = std::make_shared<const values::DispatchTarget::Callable>(targetOf(resolve(entry.target(), id)),
                                                                             std::move(receiverArguments), true);
  }
  auto result = std::make_shared<const values::AggregateInfo>(identity_->id(id), aggregate->nominalType().name(),
                                                              std::move(fields), std::move(dispatch),
                                                              std::move(ancestors), prepared_->declarations_.get());
  building_.erase(id);
  infos_.emplace(id, result);
  prepared_->declarations_->infos_.emplace(result->definition(), result);
  return result;
}

const values::FieldKey& ProgramBuilder::Work::fieldKey(const ir::CoreFieldReference& field, const DefinitionId& owner) {
  const DefinitionId declaring = resolve(field.owner(), owner);
  auto key = std::pair(declaring, field.ordinal());
  if (auto found = fieldKeys_.find(key); found != fieldKeys_.end()) return found->second;
  const auto& definition = program().definition(declaring);
  const auto* aggregate = definition ? definition->as<CoreDefinition::Aggregate>() : nullptr;
  if (!aggregate) throw core::IllegalStateFailure("field owner is not an aggregate: " + declaring.toString());
  for (const auto& candidate : aggregate->fields()) {
    if (candidate.ordinal() == field.ordinal()) {
      return fieldKeys_.emplace(key, values::FieldKey(declaring, candidate.name())).first->second;
    }
  }
  throw core::IllegalStateFailure("aggregate has no field of ordinal " + std::to_string(field.ordinal()));
}

values::IntrinsicOperationPtr ProgramBuilder::Work::intrinsic(core::abi::IntrinsicId id) {
  auto& operation = intrinsics_[id];
  if (!operation) {
    IntrinsicCallPtr found = options_.intrinsics ? options_.intrinsics->find(id) : nullptr;
    operation = found ? std::move(found) : std::make_shared<const UnavailableIntrinsic>(id);
  }
  return operation;
}

void ProgramBuilder::Work::notLowered(const Body& body, std::string_view what) const {
  throw core::IllegalStateFailure(std::string(what) + " is not prepared for the interpreter yet (in " +
                                  body.occurrence.origin().definitionName() + ")");
}

void ProgramBuilder::Work::prepareRoot(const ir::CoreDefinitionOccurrence& occurrence, const TracedRoot& root) {
  const auto* callable = program().definition(occurrence.id().representative())->as<CoreDefinition::Callable>();
  Body body{occurrence, *callable, occurrence.id().representative()};
  // One binding per frame argument after the state, in the calling convention's order.
  std::vector<FrameBinding> parameters;
  if (callable->receiverType()) parameters.push_back(body.binding(0));
  for (std::int32_t local : callable->captureLocals()) parameters.push_back(body.binding(local));
  for (const auto& parameter : callable->parameters()) parameters.push_back(body.binding(parameter.localIndex()));
  for (std::int32_t local : callable->reifiedTypeLocals()) parameters.push_back(body.binding(local));
  root.mutableRoot().prepare(std::move(parameters), static_cast<std::int32_t>(callable->locals().size()),
                             block(body, callable->body()));
}

StatementPtr ProgramBuilder::Work::block(const Body& body, const ir::CoreBlockPtr& block) {
  Statements statements;
  statements.reserve(block->statements().size());
  for (const auto& statement : block->statements()) statements.push_back(this->statement(body, *statement));
  return std::make_unique<S::Block>(body.place(*block), std::move(statements));
}

StatementPtr ProgramBuilder::Work::statement(const Body& body, const CoreStatement& statement) {
  using Kind = CoreStatement::Kind;
  const NodePlace place = body.place(statement);
  switch (statement.kind()) {
    case Kind::LOCAL_DECLARATION: {
      const auto& node = *statement.as<CoreStatement::LocalDeclaration>();
      return std::make_unique<S::WriteLocal>(place, body.binding(node.localIndex()), expression(body, node.initializer()));
    }
    case Kind::LOCAL_ASSIGNMENT: {
      const auto& node = *statement.as<CoreStatement::LocalAssignment>();
      return std::make_unique<S::WriteLocal>(place, body.binding(node.localIndex()), expression(body, node.value()));
    }
    case Kind::FIELD_ASSIGNMENT: {
      const auto& node = *statement.as<CoreStatement::FieldAssignment>();
      return std::make_unique<S::WriteField>(place, expression(body, node.receiver()), expression(body, node.value()),
                                             fieldKey(node.field(), body.definition));
    }
    case Kind::INTRINSIC_ASSIGNMENT: {
      const auto& node = *statement.as<CoreStatement::IntrinsicAssignment>();
      Expressions arguments;
      arguments.push_back(expression(body, node.index()));
      arguments.push_back(expression(body, node.value()));
      return std::make_unique<S::IntrinsicWrite>(place, intrinsic(node.intrinsic()), expression(body, node.receiver()),
                                                 std::move(arguments));
    }
    case Kind::EXPRESSION_STATEMENT: {
      const auto& node = *statement.as<CoreStatement::ExpressionStatement>();
      return std::make_unique<S::ExpressionStatement>(place, expression(body, node.expression()));
    }
    case Kind::IF_STATEMENT: {
      const auto& node = *statement.as<CoreStatement::IfStatement>();
      StatementPtr otherwise = node.elseBlock() ? block(body, node.elseBlock())
                                                : std::make_unique<S::Block>(place, Statements{});
      return std::make_unique<S::If>(place, expression(body, node.condition()), block(body, node.thenBlock()),
                                     std::move(otherwise));
    }
    case Kind::CONDITIONAL_FOR_STATEMENT: {
      const auto& node = *statement.as<CoreStatement::ConditionalForStatement>();
      return std::make_unique<S::ConditionalFor>(place, expression(body, node.condition()), block(body, node.body()));
    }
    case Kind::TRY_STATEMENT: {
      const auto& node = *statement.as<CoreStatement::TryStatement>();
      std::vector<S::CatchHandler> catches;
      for (const auto& clause : node.catches()) {
        catches.emplace_back(identity_->id(resolveType(clause.type(), body.definition)),
                             body.binding(clause.localIndex()), block(body, clause.body()));
      }
      return std::make_unique<S::Try>(place, block(body, node.body()), std::move(catches),
                                      node.finallyBlock() ? block(body, node.finallyBlock()) : nullptr);
    }
    case Kind::THROW_STATEMENT: {
      const auto& node = *statement.as<CoreStatement::ThrowStatement>();
      return std::make_unique<S::Throw>(place, expression(body, node.exception()));
    }
    case Kind::RETURN_STATEMENT: {
      const auto& node = *statement.as<CoreStatement::ReturnStatement>();
      return std::make_unique<S::Return>(place, expressionOrNull(body, node.value()));
    }
    case Kind::YIELD_STATEMENT: {
      const auto& node = *statement.as<CoreStatement::YieldStatement>();
      return std::make_unique<S::Yield>(place, expression(body, node.value()));
    }
    case Kind::BREAK_STATEMENT: return std::make_unique<S::Break>(place);
    case Kind::REFERENCE_ASSIGNMENT:
    case Kind::FOR_STATEMENT: notLowered(body, enumName(statement.kind()));
  }
  throw core::NoMatchingCaseFailure("unknown statement kind");
}

void ProgramBuilder::Work::arguments(const Body& body, const std::vector<ir::CoreArgument>& arguments,
                                     Expressions& values, std::vector<std::int32_t>& indices) {
  for (const auto& argument : arguments) {
    values.push_back(expression(body, argument.value()));
    indices.push_back(argument.parameterIndex());
  }
}

TypeExpressionPtr ProgramBuilder::Work::typeExpression(const ir::CoreRuntimeType& type) {
  std::vector<std::int32_t> indices;
  std::vector<FrameBinding> bindings;
  for (const auto& capture : type.captures()) {
    indices.push_back(capture.typeParameterIndex());
    bindings.emplace_back(capture.localIndex(), SlotKind::Object);
  }
  return std::make_unique<TypeDescriptor>(type.templateType(), std::move(indices), std::move(bindings));
}

TypeExpressions ProgramBuilder::Work::typeExpressions(const std::vector<ir::CoreRuntimeType>& types) {
  TypeExpressions out;
  for (const auto& type : types) out.push_back(typeExpression(type));
  return out;
}

ExpressionPtr ProgramBuilder::Work::call(const Body& body, const CoreExpression::Call& node) {
  const NodePlace place = body.place(node);
  const DefinitionId target = resolve(node.target(), body.definition);
  Expressions values;
  std::vector<std::int32_t> indices;
  arguments(body, node.arguments(), values, indices);
  if (!node.receiver()) {
    return std::make_unique<E::FunctionCall>(place, &callee(body, node.nodeIndex(), target), std::move(values),
                                             typeExpressions(node.reifiedArguments()), std::move(indices));
  }
  ExpressionPtr receiver = expression(body, node.receiver());
  if (node.isVirtual()) {
    return std::make_unique<E::DispatchedCall>(place, node.nullSafe(), std::move(indices),
                                               MethodDispatchNode(slotIdentity(target), nullptr), std::move(receiver),
                                               std::move(values), typeExpressions(node.reifiedArguments()));
  }
  const TracedRoot& root = callee(body, node.nodeIndex(), target);
  if (root.root().constructor()) {
    return std::make_unique<E::ConstructorCall>(place, root.root().constructor()->count(), &root, std::move(receiver),
                                                std::move(values), typeExpressions(node.receiverTypeArguments()),
                                                std::move(indices));
  }
  return std::make_unique<E::MethodCall>(place, node.nullSafe(), &root, std::move(receiver), std::move(values),
                                         typeExpressions(node.reifiedArguments()),
                                         typeExpressions(node.receiverTypeArguments()), std::move(indices));
}

ExpressionPtr ProgramBuilder::Work::expression(const Body& body, const ir::CoreExpressionPtr& pointer) {
  if (!pointer) throw core::IllegalStateFailure("expression is absent");
  const CoreExpression& expression = *pointer;
  using Kind = CoreExpression::Kind;
  const NodePlace place = body.place(expression);
  switch (expression.kind()) {
    case Kind::LITERAL: {
      const auto& node = *expression.as<CoreExpression::Literal>();
      const auto& literal = node.value();
      Value value;
      switch (literal.kind()) {
        case ir::CoreLiteralValue::Kind::INTEGER:
          value = builtinName(node.type()) == "std.core.CodePoint" ? Value::codePoint(literal.integerValue())
                                                                   : Value::integer(literal.integerValue());
          break;
        case ir::CoreLiteralValue::Kind::LONG: value = Value::longValue(literal.longValue()); break;
        case ir::CoreLiteralValue::Kind::DOUBLE: value = Value::doubleValue(literal.doubleValue()); break;
        case ir::CoreLiteralValue::Kind::BOOLEAN: value = Value::boolean(literal.booleanValue()); break;
        case ir::CoreLiteralValue::Kind::STRING: value = Value::string(literal.textValue()); break;
      }
      return std::make_unique<E::Literal>(place, std::move(value));
    }
    case Kind::NULL_LITERAL: return std::make_unique<E::NullLiteral>(place);
    case Kind::LOCAL_READ: {
      const auto& node = *expression.as<CoreExpression::LocalRead>();
      return std::make_unique<E::ReadLocal>(place, body.binding(node.localIndex()));
    }
    case Kind::PARAMETER_PROVIDED: {
      const auto& node = *expression.as<CoreExpression::ParameterProvided>();
      return std::make_unique<E::ParameterProvided>(place, node.parameterIndex());
    }
    case Kind::LET: {
      const auto& node = *expression.as<CoreExpression::Let>();
      return std::make_unique<E::Let>(place, body.binding(node.localIndex()), this->expression(body, node.initializer()),
                                      this->expression(body, node.body()));
    }
    case Kind::FIELD_READ: {
      const auto& node = *expression.as<CoreExpression::FieldRead>();
      return std::make_unique<E::ReadField>(place, node.nullSafe(), this->expression(body, node.receiver()),
                                            fieldKey(node.field(), body.definition));
    }
    case Kind::UNARY: {
      const auto& node = *expression.as<CoreExpression::Unary>();
      ExpressionPtr operand = this->expression(body, node.operand());
      switch (node.unaryOperator()) {
        case ir::CoreUnaryOperator::NOT: return std::make_unique<E::Not>(place, std::move(operand));
        case ir::CoreUnaryOperator::NON_NULL: return std::make_unique<E::NonNull>(place, std::move(operand));
        case ir::CoreUnaryOperator::NEGATE: {
          // x * -1 negates every kind exactly: wrapping for MIN, -0.0 for 0.0.
          const std::string kind = builtinName(node.type());
          Value minusOne = kind == "std.core.Long"     ? Value::longValue(-1)
                           : kind == "std.core.Double" ? Value::doubleValue(-1.0)
                           : kind == "std.core.Float"  ? Value::floatValue(-1.0f)
                                                       : Value::integer(-1);
          return std::make_unique<E::Multiply>(place, std::move(operand),
                                               std::make_unique<E::Literal>(place, std::move(minusOne)));
        }
        case ir::CoreUnaryOperator::THROW: notLowered(body, "the THROW operator");
      }
      throw core::NoMatchingCaseFailure("unknown unary operator");
    }
    case Kind::BINARY: {
      const auto& node = *expression.as<CoreExpression::Binary>();
      ExpressionPtr left = this->expression(body, node.left());
      ExpressionPtr right = this->expression(body, node.right());
      using Op = ir::CoreBinaryOperator;
      switch (node.binaryOperator()) {
        case Op::ADD: return std::make_unique<E::Add>(place, std::move(left), std::move(right));
        case Op::STRING_CONCAT: return std::make_unique<E::StringConcat>(place, std::move(left), std::move(right));
        case Op::SUBTRACT: return std::make_unique<E::Subtract>(place, std::move(left), std::move(right));
        case Op::MULTIPLY: return std::make_unique<E::Multiply>(place, std::move(left), std::move(right));
        case Op::DIVIDE: return std::make_unique<E::Divide>(place, std::move(left), std::move(right));
        case Op::REMAINDER: return std::make_unique<E::Remainder>(place, std::move(left), std::move(right));
        case Op::LESS: return std::make_unique<E::Less>(place, std::move(left), std::move(right));
        case Op::LESS_EQUAL: return std::make_unique<E::LessEqual>(place, std::move(left), std::move(right));
        case Op::GREATER: return std::make_unique<E::Greater>(place, std::move(left), std::move(right));
        case Op::GREATER_EQUAL: return std::make_unique<E::GreaterEqual>(place, std::move(left), std::move(right));
        case Op::EQUAL: return std::make_unique<E::Equal>(place, std::move(left), std::move(right));
        case Op::NOT_EQUAL: return std::make_unique<E::NotEqual>(place, std::move(left), std::move(right));
        case Op::AND: return std::make_unique<E::And>(place, std::move(left), std::move(right));
        case Op::OR: return std::make_unique<E::Or>(place, std::move(left), std::move(right));
        case Op::COALESCE: return std::make_unique<E::Coalesce>(place, std::move(left), std::move(right));
      }
      throw core::NoMatchingCaseFailure("unknown binary operator");
    }
    case Kind::CALL:
      return std::make_unique<TracedCallSite>(call(body, *expression.as<CoreExpression::Call>()));
    case Kind::INVOKE: {
      const auto& node = *expression.as<CoreExpression::Invoke>();
      ExpressionPtr callee = this->expression(body, node.callee());
      Expressions values;
      std::vector<std::int32_t> indices;
      arguments(body, node.arguments(), values, indices);
      return std::make_unique<TracedCallSite>(
          std::make_unique<E::Invoke>(place, std::move(callee), std::move(values), std::move(indices)));
    }
    case Kind::CONSTRUCT: {
      const auto& node = *expression.as<CoreExpression::Construct>();
      const DefinitionId aggregate = resolve(node.target(), body.definition);
      const TracedRoot& initializer = callee(body, node.nodeIndex(), resolve(node.initializer(), body.definition));
      Expressions values;
      std::vector<std::int32_t> indices;
      arguments(body, node.arguments(), values, indices);
      const std::int32_t count = initializer.root().constructor() ? initializer.root().constructor()->count()
                                                                  : static_cast<std::int32_t>(values.size());
      return std::make_unique<TracedCallSite>(std::make_unique<E::Construct>(place, count, info(aggregate), &initializer,
                                                                             typeExpression(node.runtimeType()),
                                                                             std::move(values), std::move(indices)));
    }
    case Kind::INTRINSIC: {
      const auto& node = *expression.as<CoreExpression::Intrinsic>();
      ExpressionPtr receiver = expressionOrNull(body, node.receiver());
      Expressions values;
      std::vector<std::int32_t> indices;
      arguments(body, node.arguments(), values, indices);
      TypeExpressionPtr type = node.runtimeType() ? typeExpression(*node.runtimeType()) : nullptr;
      return std::make_unique<TracedCallSite>(std::make_unique<E::Intrinsic>(place, node.nullSafe(),
                                                                             intrinsic(node.intrinsic()),
                                                                             std::move(indices), std::move(receiver),
                                                                             std::move(values), std::move(type)));
    }
    case Kind::COLLECTION_LITERAL:
    case Kind::ADDRESS_LOCAL:
    case Kind::ADDRESS_FIELD:
    case Kind::DEREFERENCE:
    case Kind::ENUM_CONSTRUCT:
    case Kind::SWITCH:
    case Kind::INDEX:
    case Kind::COPY_OBJECT:
    case Kind::CLOSURE:
    case Kind::INTERFACE_CALL: notLowered(body, std::string(enumName(expression.kind())) + " expressions");
  }
  throw core::NoMatchingCaseFailure("unknown expression kind");
}

}  // namespace vesk::interpreter
