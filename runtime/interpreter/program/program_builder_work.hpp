/*
 * Holds the state and the methods with which a program is lowered from its IR artifact to
 * interpreter nodes, plus the helpers that choose frame slots and hash field keys. A Work is made
 * for one artifact, and what it looks up on the way, such as interceptor slots and run-time types,
 * is kept and shared between the roots it lowers. A Body stands for the callable in hand and is
 * passed down through the lowering methods, which ask it for node places and checked frame
 * bindings. The prepared program can be changed while the work goes on, but run() hands its result
 * out as a pointer to const.
 */
#pragma once
// The work of one preparation of a program (ProgramBuilder): the state it
// keeps while it lowers the artifact, and the lowering of each kind of node.
// Its parts are defined by concern: program_builder.cpp (the run, resolution,
// the intrinsic registry), program_builder_aggregates.cpp (aggregate infos,
// dispatch tables, field keys), program_builder_statements.cpp (roots,
// statements, loops), program_builder_expressions.cpp (expressions, patterns,
// collection literals, type expressions) and program_builder_calls.cpp (call
// sites and closures).

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/identity/core_types.hpp"
#include "runtime/core/identity/declaration_keys.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/statement.hpp"
#include "runtime/interpreter/nodes/expressions.hpp"
#include "runtime/interpreter/nodes/statements.hpp"
#include "runtime/interpreter/nodes/storing_constructor.hpp"
#include "runtime/interpreter/nodes/throwing.hpp"
#include "runtime/interpreter/program/guest_interceptors.hpp"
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

namespace building {

// Chooses how a frame holds a local. A primitive slot needs a declared type that is non-null, has
// no type arguments and is one of five builtins; whatever else comes in falls back to Object. So a
// non-null std.core.Integer gives Int, while a nullable one gives Object, since it must also be
// able to hold null.
inline SlotKind slotKindOf(const ir::CoreLocal& local) {
  // Decided by kind before type() is read, so the slot of these two kinds does not depend on a
  // declared type.
  if (local.kind() == ir::CoreLocal::Kind::REIFIED_TYPE || local.kind() == ir::CoreLocal::Kind::ITERATOR) {
    return SlotKind::Object;
  }
  const auto* declared = local.type()->as<ir::CoreType::Declared>();
  // as() gives null for a type that is not Declared, so the null test must stay in front of the
  // two reads through the pointer.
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
  // Other builtins, such as std.core.Function, are held as objects.
  return SlotKind::Object;
}

// The name a builtin declared type has, or empty.
inline std::string builtinName(const CoreTypePtr& type) {
  // A null type is accepted and gives the empty name, as does a type that is not a builtin.
  // Nullability and type arguments are ignored here, unlike in slotKindOf: a nullable
  // std.core.Integer still gives "std.core.Integer".
  const auto* declared = type ? type->as<ir::CoreType::Declared>() : nullptr;
  if (!declared) return {};
  const auto* builtin = declared->constructor()->as<ir::CoreTypeConstructor::Builtin>();
  return builtin ? builtin->id().value() : std::string();
}

// Hash for the keys of fieldKeys_. Equality stays that of std::pair, so two keys that collide are
// still told apart.
struct FieldKeyIndex {
  std::size_t operator()(const std::pair<DefinitionId, std::int32_t>& key) const noexcept {
    // The product is formed before the xor. Number 0 leaves the definition's hash as it is, and
    // number 1 xors in the constant itself, so neighbouring numbers of one definition spread out.
    // The arithmetic is unsigned and wraps on overflow.
    return ir::DefinitionIdHash{}(key.first) ^ static_cast<std::size_t>(key.second) * 0x9e3779b97f4a7c15ULL;
  }
};

}  // namespace building

using building::builtinName;
using building::slotKindOf;

// The work of one preparation.
class ProgramBuilder::Work {
 public:
  // Stores the two inputs and nothing more: the other pointers start null and the maps empty. The
  // lowering methods therefore cannot be used straight after construction; parameterPrologue, for
  // one, dereferences prepared_ and annotations_.
  Work(std::shared_ptr<const ir::CoreArtifact> artifact, Options options)
      : artifact_(std::move(artifact)), options_(std::move(options)) {}

  std::shared_ptr<const PreparedProgram> run();

 private:
  struct Body;  // the callable being lowered

  // This and authoring() return references into the artifact, which artifact_ keeps alive as long
  // as the Work exists. Anything meant to outlive the Work needs its own hold on the artifact.
  const ir::CoreProgram& program() const { return *artifact_->program(); }
  const ir::CoreAuthoringMap& authoring() const { return *artifact_->authoringMap(); }

  // `owner` is the definition the reference is written in, not the one it points to. The statement
  // lowering passes body.definition for this reason.
  DefinitionId resolve(const DefinitionReferencePtr& reference, const DefinitionId& owner) const {
    return program().resolve(reference, owner);
  }
  DefinitionId resolveType(const CoreTypePtr& type, const DefinitionId& owner) const;
  // Fails when `definition` is a callable with interceptors of its own.
  static void refuseInterceptors(const CoreDefinition& definition);
  const DefinitionOccurrenceId& firstOccurrence(const DefinitionId& definition) const;

  values::AggregateInfoPtr info(const DefinitionId& aggregate);
  void collectAncestors(const CoreTypePtr& type, const DefinitionId& owner, std::set<DefinitionId>& into);
  using ParentArguments = std::map<DefinitionId, std::vector<CoreTypePtr>>;
  ParentArguments parentArguments(const DefinitionId& id) const;
  std::vector<CoreTypePtr> ownArguments(const CoreTypePtr& type, const DefinitionId& site,
                                        const DefinitionId& declaring, const DefinitionId& id,
                                        const ParentArguments& parents) const;
  const values::FieldKey& fieldKey(const ir::CoreFieldReference& field, const DefinitionId& owner);
  // Gives the id a method is dispatched under. iterationLoop sends a resolved method through here
  // before dispatchNode, which expects a slot and not a plain method id.
  DefinitionId slotIdentity(const DefinitionId& method) const;
  const TracedRoot& callee(const Body& body, std::int32_t nodeIndex, const DefinitionId& target) const;
  std::shared_ptr<const TracedRoot> calleeTarget(const Body& body, std::int32_t nodeIndex,
                                                 const DefinitionId& target) const;
  std::shared_ptr<const TracedRoot> targetOf(const DefinitionId& definition) const;
  CoreTypePtr runtimeForm(const CoreTypePtr& type, const DefinitionId& owner) const;
  void interfaceTargets(const DefinitionId& id, const ir::CoreDefinition::Aggregate& aggregate,
                        std::map<DefinitionId, values::DispatchTargetPtr>& dispatch);
  void buildBuiltinDispatch();
  // The prepared write interceptors of `field` of the aggregate `owner`.
  std::vector<values::FieldInterceptorPtr> fieldInterceptors(const ir::CoreField& field, const DefinitionId& owner);
  // The root's body behind the prologue that runs its parameters'
  // interceptors.
  StatementPtr parameterPrologue(const Body& body, StatementPtr statements);
  // The slots of `before` and `after` of std.annotation's `protocol`.
  InterceptorSlots interceptorSlots(std::string_view protocol) const;
  // Reads prepared_, so it can be called once that is set. The node gets the program's builtin
  // dispatch along with the slot.
  MethodDispatchNode dispatchNode(const DefinitionId& slot) const {
    return MethodDispatchNode(slot, prepared_->builtinDispatch_);
  }

  // `occurrence` must belong to a callable, and `root` is the root to fill for it. The parameter
  // prologue looks up the same occurrence in prepared_, so roots have to exist before their bodies
  // are lowered.
  void prepareRoot(const ir::CoreDefinitionOccurrence& occurrence, const TracedRoot& root);

  StatementPtr block(const Body& body, const ir::CoreBlockPtr& block);
  StatementPtr statement(const Body& body, const CoreStatement& statement);
  ExpressionPtr expression(const Body& body, const ir::CoreExpressionPtr& expression);
  // For places where the IR may leave an expression out, such as a return without a value. Null
  // maps to null, so the node that receives the result has to cope with it.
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
  // The noreturn mark lets a switch case end with this call without a break or a return after it.
  [[noreturn]] void refuse(const Body& body, std::string_view what) const;

  std::shared_ptr<const ir::CoreArtifact> artifact_;
  Options options_;
  std::shared_ptr<const core::identity::CoreRuntimeIdentity> identity_;
  // Kept as a pointer to non-const because roots and tables are still being filled in during the
  // work.
  std::shared_ptr<PreparedProgram> prepared_;
  // Not owned, so its owner has to outlive the lowering. It must be set before the first callable
  // with intercepted parameters is lowered, as the prologue dereferences it.
  ProgramAnnotationRuntime* annotations_ = nullptr;
  // The values are plain pointers: the map does not own the occurrence ids, so whatever holds them
  // must stay in place while the map is used.
  std::unordered_map<DefinitionId, const DefinitionOccurrenceId*, ir::DefinitionIdHash> firstOccurrence_;
  std::unordered_map<DefinitionId, values::AggregateInfoPtr, ir::DefinitionIdHash> infos_;
  std::set<DefinitionId> building_;
  // References to elements of an unordered_map survive a rehash but not an erase. That matters to
  // code that holds on to a key by reference while more keys are added.
  std::unordered_map<std::pair<DefinitionId, std::int32_t>, values::FieldKey, building::FieldKeyIndex> fieldKeys_;
  // Keyed by intrinsic id, so an id has at most one operation here, which nodes can share through
  // the shared pointer.
  std::map<core::abi::IntrinsicId, values::IntrinsicOperationPtr> intrinsics_;
  std::optional<InterceptorSlots> fieldInterceptorSlots_;
  // Empty until parameterPrologue first needs the slots, then reused for later callables.
  std::optional<InterceptorSlots> parameterInterceptorSlots_;
  // Every run-time type the program is prepared with, one object per
  // canonical encoding (runtimeForm): equal types are one pointer.
  mutable std::unordered_map<std::string, CoreTypePtr> runtimeTypes_;
};

// The callable being lowered, as seen by the lowering methods. Occurrence and callable are
// references, so a Body must not outlive them; the definition id is its own copy and serves as the
// site from which references are resolved.
struct ProgramBuilder::Work::Body {
  const ir::CoreDefinitionOccurrence& occurrence;
  const CoreDefinition::Callable& callable;
  DefinitionId definition;

  // Combines the occurrence with the node's index, so the same IR node lowered for two occurrences
  // gets two different places.
  NodePlace place(const ir::CoreNode& node) const { return NodePlace(occurrence.id(), node.nodeIndex()); }
  FrameBinding binding(std::int32_t local) const {
    const auto& locals = callable.locals();
    // The negative case is tested before the cast, which would turn -1 into a huge unsigned
    // number. With three locals, 0 to 2 pass and 3 fails, so a bad index stops the preparation and
    // does not reach a frame.
    if (local < 0 || static_cast<std::size_t>(local) >= locals.size()) {
      throw core::IllegalStateFailure("local " + std::to_string(local) + " is outside the local table");
    }
    // The slot kind comes from the local table at each request, so bindings made for the same
    // local, by a parameter, a write or a loop, agree on how its slot is stored.
    return FrameBinding(local, slotKindOf(locals[static_cast<std::size_t>(local)]));
  }
};

}  // namespace vesk::interpreter
