#include <algorithm>
#include <set>
#include <variant>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/core_types.hpp"
#include "runtime/core/identity/declaration_keys.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/statement.hpp"
#include "runtime/interpreter/nodes/expressions.hpp"
#include "runtime/interpreter/nodes/statements.hpp"
#include "runtime/interpreter/nodes/throwing.hpp"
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
                                    const values::RunServices*) const {
  throw core::UnsupportedOperationFailure("intrinsic " + std::string(enumName(intrinsic_)) + " is not available");
}

// ---------------------------------------------------------------------------
// Inherited field initializers

namespace {

// An object calls a field's initializer with its own type's arguments, while
// an inherited field's initializer takes those of the parent that declares
// it: they are rewritten through the parent type's arguments on the way.
class InheritedInitializer final : public values::CallTarget {
 public:
  InheritedInitializer(values::CallTargetPtr initializer, std::vector<CoreTypePtr> parentArguments)
      : initializer_(std::move(initializer)), parentArguments_(std::move(parentArguments)) {}

  Value call(std::span<const values::FrameArgument> arguments) const override {
    std::vector<CoreTypePtr> own;
    for (std::size_t i = 2; i < arguments.size(); ++i) {
      if (const auto* type = std::get_if<CoreTypePtr>(&arguments[i])) own.push_back(*type);
    }
    auto substitutions = ir::openListSubstitutions(std::move(own));
    values::FrameArguments rewritten(arguments.begin(), arguments.begin() + std::min<std::size_t>(2, arguments.size()));
    for (const auto& argument : parentArguments_) rewritten.emplace_back(argument->substitute(substitutions));
    return initializer_->call(rewritten);
  }

 private:
  values::CallTargetPtr initializer_;
  std::vector<CoreTypePtr> parentArguments_;
};

}  // namespace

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
  using ParentArguments = std::map<DefinitionId, std::vector<CoreTypePtr>>;
  ParentArguments parentArguments(const DefinitionId& id) const;
  std::vector<CoreTypePtr> ownArguments(const CoreTypePtr& type, const DefinitionId& site,
                                        const DefinitionId& declaring, const DefinitionId& id,
                                        const ParentArguments& parents) const;
  const values::FieldKey& fieldKey(const ir::CoreFieldReference& field, const DefinitionId& owner);
  DefinitionId slotIdentity(const DefinitionId& method) const;
  const TracedRoot& callee(const Body& body, std::int32_t nodeIndex, const DefinitionId& target) const;
  std::shared_ptr<const TracedRoot> calleeTarget(const Body& body, std::int32_t nodeIndex,
                                                 const DefinitionId& target) const;
  std::shared_ptr<const TracedRoot> targetOf(const DefinitionId& definition) const;
  CoreTypePtr runtimeForm(const CoreTypePtr& type, const DefinitionId& owner) const;
  void interfaceTargets(const DefinitionId& id, const ir::CoreDefinition::Aggregate& aggregate,
                        std::map<DefinitionId, values::DispatchTargetPtr>& dispatch);
  void buildBuiltinDispatch();
  MethodDispatchNode dispatchNode(const DefinitionId& slot) const {
    return MethodDispatchNode(slot, prepared_->builtinDispatch_);
  }

  void prepareRoot(const ir::CoreDefinitionOccurrence& occurrence, const TracedRoot& root);

  StatementPtr block(const Body& body, const ir::CoreBlockPtr& block);
  StatementPtr statement(const Body& body, const CoreStatement& statement);
  ExpressionPtr expression(const Body& body, const ir::CoreExpressionPtr& expression);
  ExpressionPtr expressionOrNull(const Body& body, const ir::CoreExpressionPtr& expression) {
    return expression ? this->expression(body, expression) : nullptr;
  }
  ExpressionPtr call(const Body& body, const CoreExpression::Call& call);
  ExpressionPtr closure(const Body& body, const CoreExpression::Closure& closure);
  ExpressionPtr switchExpression(const Body& body, const CoreExpression::Switch& node);
  ExpressionPtr collectionLiteral(const Body& body, const CoreExpression::CollectionLiteral& node);
  CollectionElementPtr element(const Body& body, const ir::CoreCollectionElementPtr& element);
  PatternPtr pattern(const Body& body, const ir::CorePatternPtr& pattern);
  std::unique_ptr<const IterationLoopNode> iterationLoop(const Body& body, const RuntimeLocation* location,
                                                         std::int32_t iteratorLocal, std::int32_t variableLocal,
                                                         const std::optional<std::int32_t>& indexLocal,
                                                         const ir::CoreExpressionPtr& iterable,
                                                         const ir::CoreIterationPtr& iteration,
                                                         std::unique_ptr<const IterationLoopNode::Body> each);
  void arguments(const Body& body, const std::vector<ir::CoreArgument>& arguments, Expressions& values,
                 std::vector<std::int32_t>& indices);
  TypeExpressionPtr typeExpression(const ir::CoreRuntimeType& type, const DefinitionId& owner);
  TypeExpressions typeExpressions(const std::vector<ir::CoreRuntimeType>& types, const DefinitionId& owner);
  TypeExpressionPtr staticType(const Body& body, const CoreTypePtr& type);
  values::IntrinsicOperationPtr intrinsic(core::abi::IntrinsicId id);
  [[noreturn]] void refuse(const Body& body, std::string_view what) const;

  std::shared_ptr<const ir::CoreArtifact> artifact_;
  Options options_;
  std::shared_ptr<const core::identity::CoreRuntimeIdentity> identity_;
  std::shared_ptr<PreparedProgram> prepared_;
  ProgramAnnotationRuntime* annotations_ = nullptr;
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
  prepared_->traceRecorder_ =
      options_.traceRecorder ? options_.traceRecorder : std::make_shared<const GuestTraceRecorder>();
  prepared_->stateTransactions_ = std::make_shared<const values::RuntimeStateTransactions>(options_.migration);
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

  for (const auto& [occurrence, root] : pending) prepareRoot(*occurrence, *root);
  annotations_->indexAggregateInfos();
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
  if (!reference)
    throw core::IllegalStateFailure("type names no program definition: " + (type ? type->toString() : "null"));
  return resolve(reference, owner);
}

DefinitionId ProgramBuilder::Work::slotIdentity(const DefinitionId& method) const {
  return identity_->slot(firstOccurrence(method));
}

CoreTypePtr ProgramBuilder::Work::runtimeForm(const CoreTypePtr& type, const DefinitionId& owner) const {
  return identity_->absoluteType(core::identity::CoreTypes::absolute(type, owner, program()));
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

ProgramBuilder::Work::ParentArguments ProgramBuilder::Work::parentArguments(const DefinitionId& id) const {
  // Each step writes the parent's arguments in the child's parameters and
  // then carries them down to `id`'s, so `C : B<String>`, `B<A> : Box<A>`
  // gives Box the argument String.
  ParentArguments parents;
  DefinitionId current = id;
  std::optional<ir::CoreTypeSubstitutions> toOwn;  // from current's parameters to id's; none while current is id
  const auto& start = program().definition(id);
  const auto* aggregate = start ? start->as<CoreDefinition::Aggregate>() : nullptr;
  while (aggregate && aggregate->parentType()) {
    const CoreTypePtr& parentType = *aggregate->parentType();
    std::vector<CoreTypePtr> arguments;
    if (const auto* declared = parentType->as<ir::CoreType::Declared>()) {
      for (const auto& argument : declared->arguments()) {
        CoreTypePtr written = runtimeForm(argument, current);
        arguments.push_back(toOwn ? written->substitute(*toOwn) : std::move(written));
      }
    }
    const DefinitionId parent = resolveType(parentType, current);
    if (parent == id || !parents.emplace(parent, arguments).second) break;  // a cycle; info() reports it
    toOwn = ir::openListSubstitutions(std::move(arguments));
    current = parent;
    const auto& definition = program().definition(parent);
    aggregate = definition ? definition->as<CoreDefinition::Aggregate>() : nullptr;
  }
  return parents;
}

std::vector<CoreTypePtr> ProgramBuilder::Work::ownArguments(const CoreTypePtr& type, const DefinitionId& site,
                                                            const DefinitionId& declaring, const DefinitionId& id,
                                                            const ParentArguments& parents) const {
  // The type arguments of `type` (found in the definition `site`), which speak
  // of the parameters of `declaring` (`id` or one of its parents), rewritten
  // in `id`'s parameters.
  std::vector<CoreTypePtr> arguments;
  const auto* declared = type->as<ir::CoreType::Declared>();
  if (!declared) return arguments;
  auto found = declaring == id ? parents.end() : parents.find(declaring);
  std::optional<ir::CoreTypeSubstitutions> toOwn;
  if (found != parents.end()) toOwn = ir::openListSubstitutions(found->second);
  for (const auto& argument : declared->arguments()) {
    CoreTypePtr own = runtimeForm(argument, site);
    arguments.push_back(toOwn ? own->substitute(*toOwn) : std::move(own));
  }
  return arguments;
}

values::AggregateInfoPtr ProgramBuilder::Work::info(const DefinitionId& id) {
  if (auto found = infos_.find(id); found != infos_.end()) return found->second;
  if (!building_.insert(id).second) throw core::IllegalStateFailure("aggregate inherits from itself: " + id.toString());
  const auto* aggregate = program().definition(id)->as<CoreDefinition::Aggregate>();
  if (!aggregate) throw core::IllegalStateFailure("definition is not an aggregate: " + id.toString());

  const ParentArguments parents = parentArguments(id);
  std::vector<values::FieldPlan> fields;
  std::set<DefinitionId> ancestors;
  if (aggregate->parentType()) {
    const DefinitionId parent = resolveType(*aggregate->parentType(), id);
    values::AggregateInfoPtr parentInfo = info(parent);
    // The parent's plans speak of the parent's type parameters; rewritten
    // through the parent type's arguments they speak of this aggregate's own,
    // so a schema fills every field in from the object's type arguments alone
    // (`IntBox : Box<Integer>` stores an Integer, `Pair2<A> : Box<A>` an A).
    const std::vector<CoreTypePtr>& arguments = parents.at(parent);
    if (arguments.empty()) {
      fields = parentInfo->fields();
    } else {
      auto substitutions = ir::openListSubstitutions(arguments);
      for (const auto& plan : parentInfo->fields()) {
        values::CallTargetPtr initializer = plan.initializer();
        if (initializer) initializer = std::make_shared<const InheritedInitializer>(std::move(initializer), arguments);
        fields.emplace_back(plan.owner(), plan.name(), plan.index(), plan.publicField(), plan.interceptors(),
                            plan.type()->substitute(substitutions), std::move(initializer));
      }
    }
    ancestors = parentInfo->ancestors();
  }
  const DefinitionOccurrenceId& owner = firstOccurrence(id);
  for (const auto& field : aggregate->fields()) {
    values::CallTargetPtr initializer;
    if (field.initializer()) initializer = targetOf(resolve((*field.initializer())->target(), id));
    fields.emplace_back(owner, field.name(), field.ordinal(), field.visibility() == ir::CoreVisibility::PUBLIC,
                        std::vector<std::string>{}, runtimeForm(field.type(), id), std::move(initializer));
  }
  for (const auto& conformance : aggregate->conformances())
    collectAncestors(conformance.interfaceType(), id, ancestors);

  std::map<DefinitionId, values::DispatchTargetPtr> dispatch;
  for (const auto& entry : aggregate->dispatch()) {
    const DefinitionId slot = slotIdentity(resolve(entry.slot(), id));
    // An inherited method's receiver is the self type of the parent that
    // declares it, so its arguments are carried over into this aggregate's.
    const DefinitionId declaring = resolveType(entry.receiverType(), id);
    std::vector<CoreTypePtr> receiverArguments = ownArguments(entry.receiverType(), id, declaring, id, parents);
    dispatch[slot] = std::make_shared<const values::DispatchTarget::Callable>(targetOf(resolve(entry.target(), id)),
                                                                              std::move(receiverArguments), true);
  }
  interfaceTargets(id, *aggregate, dispatch);
  auto result = std::make_shared<const values::AggregateInfo>(identity_->id(id), aggregate->nominalType().name(),
                                                              std::move(fields), std::move(dispatch),
                                                              std::move(ancestors), annotations_);
  building_.erase(id);
  infos_.emplace(id, result);
  annotations_->infos_.emplace(result->definition(), result);
  return result;
}

void ProgramBuilder::Work::interfaceTargets(const DefinitionId& id, const CoreDefinition::Aggregate& aggregate,
                                            std::map<DefinitionId, values::DispatchTargetPtr>& dispatch) {
  // Interface calls go through conformances: a requirement's slot runs its
  // witness. A witness that is a method of this aggregate or of a parent runs
  // as that method's virtual slot does here, so an override answers interface
  // calls too; conformances of parents hold for their subclasses, and the
  // nearest one wins.
  const std::map<DefinitionId, values::DispatchTargetPtr> table = dispatch;
  const ParentArguments parents = parentArguments(id);
  DefinitionId owner = id;
  const CoreDefinition::Aggregate* current = &aggregate;
  while (current) {
    for (const auto& conformance : current->conformances()) {
      std::vector<CoreTypePtr> interfaceArguments =
          ownArguments(conformance.interfaceType(), owner, owner, id, parents);
      for (const auto& witness : conformance.witnesses()) {
        const DefinitionId slot = slotIdentity(resolve(witness.requirement(), owner));
        if (dispatch.contains(slot)) continue;
        const ir::CoreWitnessTarget& implementation = *witness.implementation();
        if (const auto* callable = implementation.as<ir::CoreWitnessTarget::Callable>()) {
          const DefinitionId method = resolve(callable->definition(), owner);
          auto overridden = table.find(slotIdentity(method));
          if (overridden != table.end()) {
            dispatch.emplace(slot, overridden->second);
          } else {
            dispatch.emplace(slot, std::make_shared<const values::DispatchTarget::Callable>(targetOf(method),
                                                                                            interfaceArguments, true));
          }
        } else if (const auto* operation = implementation.as<ir::CoreWitnessTarget::Intrinsic>()) {
          dispatch.emplace(slot, std::make_shared<const values::DispatchTarget::Intrinsic>(
                                     operation->intrinsic(), intrinsic(operation->intrinsic())));
        } else {
          throw core::NoMatchingCaseFailure("unknown witness target");
        }
      }
    }
    if (!current->parentType()) break;
    owner = resolveType(*current->parentType(), owner);
    const auto& parent = program().definition(owner);
    current = parent ? parent->as<CoreDefinition::Aggregate>() : nullptr;
  }
}

void ProgramBuilder::Work::buildBuiltinDispatch() {
  // Virtual calls on builtin values reach only the iteration members of the
  // standard Iterable and Iterator interfaces: the iterator of each builtin
  // collection and the two members of the native iterator. Every other
  // builtin type has an empty table.
  std::optional<DefinitionId> iterator;
  std::optional<DefinitionId> hasNext;
  std::optional<DefinitionId> next;
  for (const auto& group : program().groups()) {
    for (std::size_t member = 0; member < group->definitions().size(); ++member) {
      const auto* interface = group->definitions()[member]->as<CoreDefinition::Interface>();
      if (!interface || interface->nominalType().packageName() != "std.core") continue;
      const std::string& name = interface->nominalType().name();
      if (name != "Iterable" && name != "Iterator") continue;
      const DefinitionId id(group->id(), static_cast<std::int32_t>(member));
      for (const auto& declared : interface->declaredMethods()) {
        const DefinitionId method = resolve(declared, id);
        const auto& definition = program().definition(method);
        const auto* signature = definition ? definition->as<CoreDefinition::MethodSignature>() : nullptr;
        if (!signature) continue;
        if (name == "Iterable" && signature->name() == "iterator") iterator = slotIdentity(method);
        if (name == "Iterator" && signature->name() == "hasNext") hasNext = slotIdentity(method);
        if (name == "Iterator" && signature->name() == "next") next = slotIdentity(method);
      }
    }
  }
  auto table = std::make_shared<BuiltinDispatch>();
  using core::abi::IntrinsicId;
  auto add = [&](const char* type, const std::optional<DefinitionId>& slot, std::optional<IntrinsicId> operation) {
    auto& byType = (*table)[core::ids::BuiltinTypeId(type)];
    if (slot && operation) {
      byType[*slot] = std::make_shared<const values::DispatchTarget::Intrinsic>(*operation, intrinsic(*operation));
    }
  };
  add("std.core.List", iterator, IntrinsicId::LIST_ITERATOR);
  add("std.core.Array", iterator, IntrinsicId::ARRAY_ITERATOR);
  add("std.core.Set", iterator, IntrinsicId::SET_ITERATOR);
  add("std.core.Map", iterator, IntrinsicId::MAP_ITERATOR);
  add("std.core.Stack", iterator, IntrinsicId::STACK_ITERATOR);
  add("std.core.Queue", iterator, IntrinsicId::QUEUE_ITERATOR);
  add("std.core.Deque", iterator, IntrinsicId::DEQUE_ITERATOR);
  add("std.core.Range", iterator, IntrinsicId::RANGE_ITERATOR);
  add("std.core.NativeIterator", hasNext, IntrinsicId::ITERATOR_HAS_NEXT);
  add("std.core.NativeIterator", next, IntrinsicId::ITERATOR_NEXT);
  for (const char* scalar : {"std.core.Boolean", "std.core.Integer", "std.core.Long", "std.core.Float",
                             "std.core.Double", "std.core.Number", "std.core.String"}) {
    add(scalar, std::nullopt, std::nullopt);
  }
  prepared_->builtinDispatch_ = std::move(table);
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

void ProgramBuilder::Work::refuse(const Body& body, std::string_view what) const {
  throw core::IllegalStateFailure("core kind " + std::string(what) +
                                  " has no run-time meaning in this interpreter (in " +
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
      return std::make_unique<S::WriteLocal>(place, body.binding(node.localIndex()),
                                             expression(body, node.initializer()));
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
      // An indexed store passes index and value; a member store (a pair's
      // first or second) passes the value alone.
      Expressions arguments;
      if (node.index()) arguments.push_back(expression(body, node.index()));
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
      StatementPtr otherwise =
          node.elseBlock() ? block(body, node.elseBlock()) : std::make_unique<S::Block>(place, Statements{});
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
    case Kind::FOR_STATEMENT: {
      const auto& node = *statement.as<CoreStatement::ForStatement>();
      auto loop = std::make_unique<S::For>(place);
      loop->setLoop(iterationLoop(body, loop.get(), node.iteratorLocal(), node.variableLocal(), node.indexLocal(),
                                  node.iterable(), node.iteration(),
                                  std::make_unique<const IterationLoopNode::StatementBody>(block(body, node.body()))));
      // An interface iteration calls guest code: the loop is its call site.
      return std::make_unique<TracedStatementSite>(std::move(loop));
    }
    // Storing through a reference has no meaning here (no expression makes a
    // reference): refused while the program is prepared, never met in a run.
    case Kind::REFERENCE_ASSIGNMENT: refuse(body, enumName(statement.kind()));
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

TypeExpressionPtr ProgramBuilder::Work::typeExpression(const ir::CoreRuntimeType& type, const DefinitionId& owner) {
  std::vector<std::int32_t> indices;
  std::vector<FrameBinding> bindings;
  for (const auto& capture : type.captures()) {
    indices.push_back(capture.typeParameterIndex());
    bindings.emplace_back(capture.localIndex(), SlotKind::Object);
  }
  return std::make_unique<TypeDescriptor>(runtimeForm(type.templateType(), owner), std::move(indices),
                                          std::move(bindings));
}

TypeExpressions ProgramBuilder::Work::typeExpressions(const std::vector<ir::CoreRuntimeType>& types,
                                                      const DefinitionId& owner) {
  TypeExpressions out;
  for (const auto& type : types) out.push_back(typeExpression(type, owner));
  return out;
}

namespace {
void typeParametersIn(const CoreTypePtr& type, std::set<std::int32_t>& into) {
  if (!type) return;
  if (const auto* parameter = type->as<ir::CoreType::Parameter>()) {
    into.insert(parameter->index());
  } else if (const auto* declared = type->as<ir::CoreType::Declared>()) {
    for (const auto& argument : declared->arguments()) typeParametersIn(argument, into);
  } else if (const auto* function = type->as<ir::CoreType::Function>()) {
    typeParametersIn(function->returnType(), into);
    for (const auto& parameterType : function->parameterTypes()) typeParametersIn(parameterType, into);
  } else if (const auto* reference = type->as<ir::CoreType::Reference>()) {
    typeParametersIn(reference->target(), into);
  }
}
}  // namespace

TypeExpressionPtr ProgramBuilder::Work::staticType(const Body& body, const CoreTypePtr& type) {
  // A static type written with the callable's type parameters: at run time
  // they are replaced by the reified types held in its reified type locals.
  // A parameter without such a local (one the callable does not reify) stays
  // as written, and so does the whole type then.
  std::set<std::int32_t> parameters;
  typeParametersIn(type, parameters);
  const auto& locals = body.callable.reifiedTypeLocals();
  std::vector<std::int32_t> indices;
  std::vector<FrameBinding> bindings;
  for (std::int32_t parameter : parameters) {
    if (parameter < 0 || static_cast<std::size_t>(parameter) >= locals.size()) {
      indices.clear();
      bindings.clear();
      break;
    }
    indices.push_back(parameter);
    bindings.emplace_back(locals[static_cast<std::size_t>(parameter)], SlotKind::Object);
  }
  return std::make_unique<TypeDescriptor>(runtimeForm(type, body.definition), std::move(indices), std::move(bindings));
}

ExpressionPtr ProgramBuilder::Work::call(const Body& body, const CoreExpression::Call& node) {
  const NodePlace place = body.place(node);
  const DefinitionId target = resolve(node.target(), body.definition);
  Expressions values;
  std::vector<std::int32_t> indices;
  arguments(body, node.arguments(), values, indices);
  if (!node.receiver()) {
    const TracedRoot& root = callee(body, node.nodeIndex(), target);
    if (!root.root().constructor()) {
      return std::make_unique<E::FunctionCall>(place, root.root(), std::move(values),
                                               typeExpressions(node.reifiedArguments(), body.definition),
                                               std::move(indices));
    }
    return std::make_unique<E::FunctionCall>(
        place, &root, std::move(values), typeExpressions(node.reifiedArguments(), body.definition), std::move(indices));
  }
  ExpressionPtr receiver = expression(body, node.receiver());
  if (node.isVirtual()) {
    return std::make_unique<E::DispatchedCall>(
        place, node.nullSafe(), std::move(indices), dispatchNode(slotIdentity(target)), std::move(receiver),
        std::move(values), typeExpressions(node.reifiedArguments(), body.definition));
  }
  const TracedRoot& root = callee(body, node.nodeIndex(), target);
  if (root.root().constructor()) {
    return std::make_unique<E::ConstructorCall>(
        place, root.root().constructor()->count(), &root, std::move(receiver), std::move(values),
        typeExpressions(node.receiverTypeArguments(), body.definition), std::move(indices));
  }
  return std::make_unique<E::MethodCall>(place, node.nullSafe(), root.root(), std::move(receiver), std::move(values),
                                         typeExpressions(node.reifiedArguments(), body.definition),
                                         typeExpressions(node.receiverTypeArguments(), body.definition),
                                         std::move(indices));
}

ExpressionPtr ProgramBuilder::Work::closure(const Body& body, const CoreExpression::Closure& node) {
  const DefinitionId target = resolve(node.target(), body.definition);
  std::shared_ptr<const TracedRoot> root = calleeTarget(body, node.nodeIndex(), target);
  // A virtual closure (a bound method reference) dispatches on its receiver
  // at every call; the referenced method's slot names what it calls.
  std::optional<DefinitionId> virtualSlot;
  if (node.isVirtual()) virtualSlot = slotIdentity(target);
  ExpressionPtr receiver = expressionOrNull(body, node.receiver());
  Expressions captures;
  for (const auto& capture : node.captures()) captures.push_back(expression(body, capture));
  const DefinitionOccurrenceId declaration = root->root().occurrence();
  return std::make_unique<E::Closure>(
      body.place(node), false, annotations_, std::move(root), declaration, std::move(virtualSlot), std::move(receiver),
      std::move(captures), typeExpressions(node.reifiedArguments(), body.definition),
      typeExpressions(node.receiverTypeArguments(), body.definition), staticType(body, node.type()));
}

ExpressionPtr ProgramBuilder::Work::switchExpression(const Body& body, const CoreExpression::Switch& node) {
  ExpressionPtr value = expression(body, node.value());
  std::vector<PatternPtr> patterns;
  Statements bodies;
  for (const auto& arm : node.cases()) {
    patterns.push_back(pattern(body, arm.pattern()));
    bodies.push_back(arm.body() ? block(body, arm.body()) : std::make_unique<S::Block>(body.place(node), Statements{}));
  }
  return std::make_unique<E::Switch>(body.place(node), std::move(value), std::move(patterns), std::move(bodies));
}

PatternPtr ProgramBuilder::Work::pattern(const Body& body, const ir::CorePatternPtr& pointer) {
  if (!pointer) throw core::IllegalStateFailure("pattern is absent");
  using Kind = ir::CorePattern::Kind;
  switch (pointer->kind()) {
    case Kind::VARIANT: {
      const auto& node = *pointer->as<ir::CorePattern::Variant>();
      std::vector<PatternPtr> arguments;
      for (const auto& argument : node.arguments()) arguments.push_back(pattern(body, argument));
      return std::make_unique<PatternNodes::Variant>(node.variantKey(), std::move(arguments));
    }
    case Kind::BINDING: {
      const auto& node = *pointer->as<ir::CorePattern::Binding>();
      return std::make_unique<PatternNodes::Binding>(body.binding(node.localIndex()),
                                                     typeExpression(node.runtimeType(), body.definition),
                                                     annotations_->relations_.get());
    }
    case Kind::WILDCARD: return std::make_unique<PatternNodes::Wildcard>();
    case Kind::LITERAL: {
      const auto& literal = pointer->as<ir::CorePattern::Literal>()->value();
      switch (literal.kind()) {
        case ir::CoreLiteralValue::Kind::BOOLEAN:
          return std::make_unique<PatternNodes::Literal>(Value::boolean(literal.booleanValue()));
        case ir::CoreLiteralValue::Kind::STRING:
          return std::make_unique<PatternNodes::Literal>(Value::string(literal.textValue()));
        case ir::CoreLiteralValue::Kind::INTEGER:
        case ir::CoreLiteralValue::Kind::LONG:
        case ir::CoreLiteralValue::Kind::DOUBLE: throw core::IllegalStateFailure("unsupported core pattern literal");
      }
      throw core::NoMatchingCaseFailure("unknown literal kind");
    }
  }
  throw core::NoMatchingCaseFailure("unknown pattern kind");
}

ExpressionPtr ProgramBuilder::Work::collectionLiteral(const Body& body, const CoreExpression::CollectionLiteral& node) {
  std::vector<CollectionElementPtr> elements;
  elements.reserve(node.elements().size());
  for (const auto& element : node.elements()) elements.push_back(this->element(body, element));
  // A repeated element over a guest iterable calls guest code: the literal is
  // its call site.
  return std::make_unique<TracedCallSite>(std::make_unique<E::CollectionLiteral>(
      body.place(node), node.materializer(), std::move(elements), typeExpression(node.runtimeType(), body.definition)));
}

CollectionElementPtr ProgramBuilder::Work::element(const Body& body, const ir::CoreCollectionElementPtr& pointer) {
  if (!pointer) throw core::IllegalStateFailure("collection element is absent");
  using Kind = ir::CoreCollectionElement::Kind;
  switch (pointer->elementKind()) {
    case Kind::EXPRESSION:
      return std::make_unique<CollectionElementNode::Value>(
          expression(body, std::static_pointer_cast<const CoreExpression>(pointer)));
    case Kind::CONDITIONAL: {
      const auto& node = *pointer->as<ir::CoreCollectionElement::Conditional>();
      ExpressionPtr condition = expression(body, node.condition());
      CollectionElementPtr thenElement = element(body, node.thenElement());
      CollectionElementPtr elseElement = node.elseElement() ? element(body, node.elseElement()) : nullptr;
      return std::make_unique<CollectionElementNode::Conditional>(std::move(condition), std::move(thenElement),
                                                                  std::move(elseElement));
    }
    case Kind::REPEATED: {
      const auto& node = *pointer->as<ir::CoreCollectionElement::Repeated>();
      // The loop reports its failures at the repeated element's own place.
      auto place = std::make_unique<const PlacedNode>(body.place(node));
      const RuntimeLocation* location = place.get();
      prepared_->places_.push_back(std::move(place));
      return std::make_unique<CollectionElementNode::Repeated>(iterationLoop(
          body, location, node.iteratorLocal(), node.variableLocal(), node.indexLocal(), node.iterable(),
          node.iteration(), std::make_unique<const IterationLoopNode::ElementBody>(element(body, node.element()))));
    }
  }
  throw core::NoMatchingCaseFailure("unknown collection element kind");
}

std::unique_ptr<const IterationLoopNode> ProgramBuilder::Work::iterationLoop(
    const Body& body, const RuntimeLocation* location, std::int32_t iteratorLocal, std::int32_t variableLocal,
    const std::optional<std::int32_t>& indexLocal, const ir::CoreExpressionPtr& iterable,
    const ir::CoreIterationPtr& iteration, std::unique_ptr<const IterationLoopNode::Body> each) {
  if (!iteration) throw core::IllegalStateFailure("iteration is absent");
  std::unique_ptr<const IteratorFactoryNode> factory;
  std::unique_ptr<const IteratorCursorNode> cursor;
  if (const auto* builtin = iteration->as<ir::CoreIteration::Builtin>()) {
    factory = std::make_unique<const S::BuiltinIteratorFactory>(intrinsic(builtin->intrinsic()));
    cursor = std::make_unique<const S::BuiltinIteratorCursor>(intrinsic(core::abi::IntrinsicId::ITERATOR_HAS_NEXT),
                                                              intrinsic(core::abi::IntrinsicId::ITERATOR_NEXT));
  } else if (const auto* protocol = iteration->as<ir::CoreIteration::Interface>()) {
    auto slot = [&](const DefinitionReferencePtr& requirement) {
      return dispatchNode(slotIdentity(resolve(requirement, body.definition)));
    };
    factory = std::make_unique<const S::InterfaceIteratorFactory>(slot(protocol->iteratorRequirement()));
    cursor = std::make_unique<const S::InterfaceIteratorCursor>(slot(protocol->hasNextRequirement()),
                                                                slot(protocol->nextRequirement()));
  } else {
    throw core::NoMatchingCaseFailure("unknown iteration kind");
  }
  std::optional<FrameBinding> index;
  if (indexLocal) index = body.binding(*indexLocal);
  return std::make_unique<const IterationLoopNode>(location, body.binding(iteratorLocal), body.binding(variableLocal),
                                                   std::move(index), expression(body, iterable), std::move(factory),
                                                   std::move(cursor), std::move(each));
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
      return std::make_unique<E::Let>(place, body.binding(node.localIndex()),
                                      this->expression(body, node.initializer()), this->expression(body, node.body()));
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
        case ir::CoreUnaryOperator::THROW: return std::make_unique<E::ThrowValue>(place, std::move(operand));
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
    case Kind::CALL: {
      ExpressionPtr node = call(body, *expression.as<CoreExpression::Call>());
      // Dispatched calls and direct function and method calls record their
      // own call site.
      if (dynamic_cast<const E::DispatchedCall*>(node.get())) return node;
      const auto* function = dynamic_cast<const E::FunctionCall*>(node.get());
      if (function && function->recordsCallSite()) return node;
      const auto* method = dynamic_cast<const E::MethodCall*>(node.get());
      if (method && method->recordsCallSite()) return node;
      return std::make_unique<TracedCallSite>(std::move(node));
    }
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
      return std::make_unique<TracedCallSite>(std::make_unique<E::Construct>(
          place, count, info(aggregate), &initializer, typeExpression(node.runtimeType(), body.definition),
          std::move(values), std::move(indices)));
    }
    case Kind::INTRINSIC: {
      const auto& node = *expression.as<CoreExpression::Intrinsic>();
      ExpressionPtr receiver = expressionOrNull(body, node.receiver());
      Expressions values;
      std::vector<std::int32_t> indices;
      arguments(body, node.arguments(), values, indices);
      TypeExpressionPtr type = node.runtimeType() ? typeExpression(*node.runtimeType(), body.definition) : nullptr;
      return std::make_unique<E::Intrinsic>(place, node.nullSafe(), intrinsic(node.intrinsic()), std::move(indices),
                                            std::move(receiver), std::move(values), std::move(type));
    }
    case Kind::COLLECTION_LITERAL: return collectionLiteral(body, *expression.as<CoreExpression::CollectionLiteral>());
    case Kind::ENUM_CONSTRUCT: {
      const auto& node = *expression.as<CoreExpression::EnumConstruct>();
      const DefinitionId enumeration = resolve(node.target(), body.definition);
      const auto& definition = program().definition(enumeration);
      const auto* declared = definition ? definition->as<CoreDefinition::Enum>() : nullptr;
      if (!declared) throw core::IllegalStateFailure("enum construction names no enum: " + enumeration.toString());
      Expressions values;
      std::vector<std::int32_t> indices;
      arguments(body, node.arguments(), values, indices);
      return std::make_unique<E::EnumConstruct>(place, identity_->id(enumeration), declared->nominalType().name(),
                                                node.variantKey(), typeExpression(node.runtimeType(), body.definition),
                                                std::move(values), std::move(indices));
    }
    case Kind::SWITCH: return switchExpression(body, *expression.as<CoreExpression::Switch>());
    case Kind::INDEX: {
      // The read operation with the collection as receiver and the position
      // (or key) as its one argument.
      const auto& node = *expression.as<CoreExpression::Index>();
      ExpressionPtr receiver = this->expression(body, node.receiver());
      Expressions values;
      values.push_back(this->expression(body, node.index()));
      return std::make_unique<E::Intrinsic>(place, false, intrinsic(node.readIntrinsic()), std::vector<std::int32_t>{0},
                                            std::move(receiver), std::move(values), nullptr);
    }
    case Kind::CLOSURE: return closure(body, *expression.as<CoreExpression::Closure>());
    case Kind::INTERFACE_CALL: {
      const auto& node = *expression.as<CoreExpression::InterfaceCall>();
      const DefinitionId requirement = resolve(node.requirement(), body.definition);
      ExpressionPtr receiver = this->expression(body, node.receiver());
      Expressions values;
      std::vector<std::int32_t> indices;
      arguments(body, node.arguments(), values, indices);
      return std::make_unique<E::DispatchedCall>(
          place, node.nullSafe(), std::move(indices), dispatchNode(slotIdentity(requirement)), std::move(receiver),
          std::move(values), typeExpressions(node.reifiedArguments(), body.definition));
    }
    // References and object copies have no run-time meaning in this system:
    // nothing fixes what a reference is, so a program holding one is refused
    // while it is prepared rather than failing in the middle of a run.
    case Kind::ADDRESS_LOCAL:
    case Kind::ADDRESS_FIELD:
    case Kind::DEREFERENCE:
    case Kind::COPY_OBJECT: refuse(body, enumName(expression.kind()));
  }
  throw core::NoMatchingCaseFailure("unknown expression kind");
}

}  // namespace vesk::interpreter
