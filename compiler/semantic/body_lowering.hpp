#pragma once
// Checking and lowering of bodies. One walk over a body does both: it
// resolves each name, computes each type, reports each fault once and, where
// the parts are sound, builds the core node. A part in error comes back
// without a node (and, where nothing better is known, without a type); the
// nodes above it are then not built, and no further report follows from it.
//
// Node indexes are given in the order the shared numbering walk visits the
// nodes (pre-order, components in declaration order): each node takes its
// index before its parts are lowered, and the parts are lowered in component
// order. The finished body is numbered by the walk itself and checked
// against these indexes, which key the node spans of the occurrence.
//
// Internal to compiler/semantic: the walk's members are defined by concern
// in body_lowering.cpp and the lowering_*.cpp files beside it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "compiler/semantic/lowering_support.hpp"
#include "compiler/semantic/semantic_model.hpp"
#include "runtime/core/abi/builtin_contracts.hpp"
#include "runtime/core/abi/intrinsic_functions.hpp"
#include "runtime/core/identity/declaration_keys.hpp"
#include "runtime/core/ir/callable.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/iteration.hpp"
#include "runtime/core/ir/pattern.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::compiler::semantic {

using ir::CoreBinaryOperator;
using ir::CoreExpression;
using ir::CoreExpressionPtr;
using ir::CoreStatement;
using ir::CoreStatementPtr;
using ir::CoreUnaryOperator;

// A lowered expression: its node (absent when a part is in error) and its
// type (absent when unknown).
struct Value {
  CoreExpressionPtr node;
  CoreTypePtr type;
};

struct LocalVariable {
  std::string name;
  std::int32_t index;
  CoreTypePtr type;
  bool mutableLocal;
  // A lambda's copy of a local of an enclosing callable.
  bool captured;
};

// The locals in scope while a body is lowered: nested scopes, the innermost
// last, with an index by name, so that a lookup or a declaration costs the
// same however many locals the body has.
class LocalScopes {
 public:
  // Opens a scope that holds `locals` from the start.
  void push(std::vector<LocalVariable> locals = {});
  // Closes the innermost scope.
  void pop();
  bool empty() const noexcept { return names_.empty(); }

  // Adds to the innermost scope, hiding what the name found before.
  void add(LocalVariable local);
  // Adds to the outermost scope (a lambda's captures), for a name no scope
  // holds; answers the local added.
  const LocalVariable* addOutermost(LocalVariable local);

  // The local `name` finds: innermost scope first, the latest added first
  // within a scope. Valid until that local's scope closes.
  const LocalVariable* find(const std::string& name) const;
  // The same, in the innermost scope only.
  const LocalVariable* findInInnermost(const std::string& name) const;

 private:
  struct Entry {
    std::size_t scope;
    std::unique_ptr<LocalVariable> local;
  };
  // Each scope's names, in the order they were added.
  std::vector<std::vector<std::string>> names_;
  // For each name, the locals it has in open scopes, outermost first.
  std::unordered_map<std::string, std::vector<Entry>> byName_;
};

class BodyLowering {
 public:
  BodyLowering(Program& program, UnitInfo& unit) : program_(program), unit_(unit) {}

  // A local of an enclosing callable that a lambda holds a copy of: the
  // outer local and the lambda's CAPTURE local.
  struct Capture {
    LocalVariable outer;
    std::int32_t inner;
  };

  struct Iteration {
    ir::CoreIterationPtr iteration;
    CoreTypePtr elementType;
  };

  struct LambdaBody {
    bool ok = false;
    CoreTypePtr returnType;
    std::vector<Capture> captures;
  };

  struct Argument {
    const syntax::Argument* syntax;
    Value value;
    // A trailing lambda: it goes to the last parameter of a function type.
    bool trailing = false;
  };

  // What a call knows of its callee's type parameters before the
  // arguments speak: the receiver's type (whose arguments bind the owner's
  // parameters), type arguments written at the call, and the expected type.
  struct CallContext {
    TypeInfo* receiver = nullptr;
    std::vector<CoreTypePtr> receiverArguments;
    // A builtin receiver's type arguments, bound to the first type
    // parameters of a generic builtin member's shape.
    std::vector<CoreTypePtr> builtinReceiverArguments;
    std::vector<CoreTypePtr> explicitArguments;
    CoreTypePtr expected;
  };

  // The type parameters of a candidate and what is known of them: indexes
  // in [from, to) are inferred; those below `from` come with the receiver.
  struct Inference {
    std::map<std::int32_t, CoreTypePtr> bindings;
    std::int32_t from = 0;
    std::int32_t to = 0;
    CoreTypePtr expected;
  };

  struct Chosen {
    FunctionInfo* function;
    std::vector<std::int32_t> mapping;
    Inference inference;

    // A type of the callee's signature as this call sees it.
    CoreTypePtr seen(const CoreTypePtr& type) const { return applyBindings(type, inference.bindings); }
    // The run-time types of the callee's own type parameters.
    std::vector<CoreTypePtr> ownArguments() const {
      std::vector<CoreTypePtr> result;
      for (std::int32_t k = inference.from; k < inference.to; ++k) result.push_back(inference.bindings.at(k));
      return result;
    }
    // The receiver type's arguments as the callee's owner names them.
    std::vector<CoreTypePtr> receiverArguments() const {
      std::vector<CoreTypePtr> result;
      for (std::int32_t k = 0; k < inference.from; ++k) result.push_back(inference.bindings.at(k));
      return result;
    }
    // All of them, the receiver's first (what a default value takes).
    std::vector<CoreTypePtr> allArguments() const {
      std::vector<CoreTypePtr> result;
      for (std::int32_t k = 0; k < inference.to; ++k) {
        auto found = inference.bindings.find(k);
        result.push_back(found == inference.bindings.end() ? ir::WellKnownTypes::existentialType() : found->second);
      }
      return result;
    }
  };

  struct Built {
    ir::CoreDefinitionPtr definition;
    ir::CoreDefinitionOrigin origin;
  };

  // --- the local table -----------------------------------------------------------------

  std::int32_t addLocal(const std::string& name, const CoreTypePtr& type, ir::CoreLocal::Kind kind) {
    auto index = static_cast<std::int32_t>(locals_.size());
    locals_.emplace_back(index, type ? type : ir::WellKnownTypes::dynamicType(), kind);
    if (kind != ir::CoreLocal::Kind::RECEIVER) localNames_[index] = name;
    return index;
  }

  void declare(const syntax::Identifier& name, std::int32_t index, const CoreTypePtr& type, bool mutableLocal);

  // The local a name finds, innermost scope first. Inside a lambda a local
  // of an enclosing callable becomes a capture: a CAPTURE local of the
  // lambda holding a copy (the receiver is captured under the name "this").
  const LocalVariable* findLocal(const std::string& name);

  // The receiver as a name the lambdas inside the callable can capture.
  void declareReceiver(const CoreTypePtr& type) { scopes_.add(LocalVariable{"this", 0, type, false, false}); }

  // --- nodes ---------------------------------------------------------------------------

  std::int32_t node(Span span) {
    std::int32_t index = nextNode_++;
    nodeSpans_.emplace(index, sourceSpan(span));
    return index;
  }

  // A node the compiler adds (a builder block's expansion): the span of what
  // it stands for, with an expansion number of its own.
  std::int32_t syntheticNode(Span span);

  core::source::SourceSpan sourceSpan(Span span) const { return spanIn(unit_, span); }

  void error(Span span, std::string message) { program_.error(unit_, span, std::move(message)); }

  // --- types ---------------------------------------------------------------------------

  bool assignable(const CoreTypePtr& target, const CoreTypePtr& source) const {
    if (!target || !source) return true;
    if (isVoid(target) || isVoid(source)) return false;
    if (isNullType(source)) return target->isNullable();
    return program_.relations.isAssignable(target, source);
  }

  // Reports a mismatch at `span`; answers whether the value fits.
  bool expect(const CoreTypePtr& expected, const Value& value, Span span);

  // The type of a value that is one of two branches.
  CoreTypePtr unify(const CoreTypePtr& a, const CoreTypePtr& b, Span span);

  // The type whose members a value of `type` offers: a type parameter's
  // bound for a value of that parameter, the type itself otherwise.
  CoreTypePtr boundView(const CoreTypePtr& type) const;

  // Type arguments written at a call; empty after a report.
  std::optional<std::vector<CoreTypePtr>> writtenTypeArguments(const std::vector<syntax::TypePtr>& written);

  static std::vector<CoreTypePtr> argumentsOf(const CoreTypePtr& type) {
    const auto* declared = type ? type->as<ir::CoreType::Declared>() : nullptr;
    return declared ? declared->arguments() : std::vector<CoreTypePtr>{};
  }

  std::string typeName(const CoreTypePtr& type) const { return semantic::typeName(type, &program_); }

  // --- type parameters -----------------------------------------------------------------

  // Gives every type parameter in scope (the receiver's, then the
  // callable's own) its REIFIED_TYPE local, in index order; `own` are the
  // callable's own ones.
  void declareTypeParameters(const std::vector<ir::CoreTypeParameter>& inScope, std::size_t ownFrom);

  // A lambda inside a generic callable declares type parameters of its own
  // that mirror those of the enclosing callable index for index (a lambda
  // has no receiver, so its own parameters start at 0 too), so the types it
  // shares with the enclosing callable read the same in both.
  void mirrorTypeParameters() {
    if (parent_) declareTypeParameters(parent_->scopeTypeParameters_, 0);
  }

  // The run-time type of `type` here: its type parameters captured from
  // their reified locals.
  ir::CoreRuntimeType runtimeType(const CoreTypePtr& type) const;

  static void collectParameters(const CoreTypePtr& type, std::set<std::int32_t>& out);

  // What a closure of a lambda written here passes for its mirrored type
  // parameters.
  std::vector<ir::CoreRuntimeType> reifiedArgumentsHere() const;

  std::vector<ir::CoreRuntimeType> runtimeTypes(const std::vector<CoreTypePtr>& types) const;

  ir::CoreRuntimeType runtimeTypeOf(const CoreTypePtr& type) { return runtimeType(type); }

  // --- definitions ---------------------------------------------------------------------

  void setSelf(TypeInfo* self, FunctionInfo* current, bool constructor) {
    self_ = self;
    current_ = current;
    constructor_ = constructor;
  }

  const std::set<std::string>& assignedFields() const { return assignedFields_; }

  std::vector<ir::CoreLocal>& locals() { return locals_; }

  // The run-time types of a type's parameters inside its own callables.
  std::vector<ir::CoreRuntimeType> ownTypeArguments(const TypeInfo& type) const;

  void addReference(std::int32_t index, const std::string& symbol) { references_[index] = symbol; }

  void lowerStatementInto(const syntax::Statement& statement, std::vector<CoreStatementPtr>& out) {
    lowerStatement(statement, out);
  }

  void pushScope() { scopes_.push(); }

  void setReturnType(CoreTypePtr type) { returnType_ = std::move(type); }

  void setContainer(std::string key, core::identity::LambdaPathSegment head) {
    containerKey_ = std::move(key);
    path_ = {std::move(head)};
  }

  std::int32_t& nextNode() { return nextNode_; }

  const std::map<std::int32_t, std::string>& references() const { return references_; }
  // The host-call keys of the `__jarInvoke` calls lowered so far.
  const std::vector<std::string>& hostCallKeys() const { return hostCallKeys_; }

  // The callable around `body`, numbered by the shared walk, which must give
  // the indexes the lowering handed out. A body nested deeper than the core
  // IR's bound is reported at the node that crosses it, and gives null.
  ir::CoreDefinitionPtr finish(std::vector<ir::CoreCallableParameter> parameters, CoreTypePtr returnType,
                               ir::CoreBlockPtr body, std::optional<CoreTypePtr> receiverType = std::nullopt);

  ir::CoreDefinitionOrigin origin(const std::string& definitionName, Span rootSpan, const std::string& identity);

  // A lambda meets its captures while its body is lowered, so their locals
  // come after others; the table is laid out again with the captures first
  // (the order every callable's table follows), renumbering the body.
  void placeCapturesFirst(std::vector<ir::CoreCallableParameter>& parameters, ir::CoreBlockPtr& body);

  // --- blocks and statements -----------------------------------------------------------

  ir::CoreBlockPtr lowerBlock(const syntax::Block* block) { return block ? lowerBlock(*block) : nullptr; }

  ir::CoreBlockPtr lowerBlock(const syntax::Block& block);

  // A branch or case body used as a value: its statements, the last one (an
  // expression) becoming the yield of the value.
  ir::CoreBlockPtr lowerValueBlock(const syntax::Block* block, const CoreTypePtr& expected, CoreTypePtr& type,
                                   bool& leaves);

  ir::CoreBlockPtr lowerValueBlock(const syntax::Block& block, const CoreTypePtr& expected, CoreTypePtr& type,
                                   bool& leaves);

  void lowerStatement(const syntax::Statement& statement, std::vector<CoreStatementPtr>& out);

  void lowerLocalDeclaration(const syntax::Statement::LocalDeclaration& declaration,
                             std::vector<CoreStatementPtr>& out);

  static std::optional<syntax::BinaryOperator> compoundOperator(syntax::AssignmentOperator op);

  void lowerAssignment(const syntax::Statement::Assignment& assignment, std::vector<CoreStatementPtr>& out);

  void lowerExpressionStatement(const syntax::Statement::Expression& statement, std::vector<CoreStatementPtr>& out);

  void lowerReturn(const syntax::Statement::Return& statement, std::vector<CoreStatementPtr>& out);

  void lowerTry(const syntax::Statement::Try& statement, std::vector<CoreStatementPtr>& out);

  // `o.f = v`, `this.f = v`, `f = v` (a field of this), with compound
  // operators. A receiver that is not `this` or a local goes into a local
  // first; one that is a field of a value object is written back after.
  void lowerFieldAssignment(const syntax::Statement::Assignment& assignment, const syntax::Expression* receiverSyntax,
                            const syntax::Identifier& fieldName, std::vector<CoreStatementPtr>& out);

  // Stores the changed copy in `temporary` back into `path`. When the path's
  // receiver is itself read through a field (`a.b` in `a.b.c`), it is held
  // in a local of its own first; a value object there is a copy too, so it is
  // stored back in turn, up to the local or `this` the path starts from. A
  // class object held that way is the object itself, and the store lands.
  void writeBack(const syntax::Expression::Member& path, std::int32_t temporary, const CoreTypePtr& type,
                 std::vector<CoreStatementPtr>& out);

  // One step of a store path (lowering_paths.cpp).
  struct PathStep;

  // Whether a field or index target is reached through an index read
  // (`xs[i].f`, `m[k].p.f`, `grid[i][j]`).
  bool storesThroughIndex(const syntax::Expression& target);

  // Where a store or change path starts.
  enum class PathRoot { LOCAL, THIS, EXPRESSION };

  // The steps of the path `target` (a field or index target, or the
  // receiver of a call), from its root outward; answers the root, or null
  // for a path in error.
  const syntax::Expression* collectPath(const syntax::Expression& target, std::vector<PathStep>& steps, PathRoot& kind,
                                        std::string& rootName);

  // What lands at the end of a path: a store (`assignment`), or a call of
  // a member that changes its receiver.
  struct PathChange {
    const syntax::Statement::Assignment* assignment;
    const syntax::Expression::Call* call;
    const syntax::Expression::Member* member;
    CoreTypePtr expected;
    // The calls of a chain that the call's result receives, innermost first
    // (`b.sb.append(x).append(y)`: the second `append`); the last one is
    // the chain's value.
    std::vector<std::pair<const syntax::Expression::Call*, const syntax::Expression::Member*>> chained;
  };

  // A store's statements go to `out`; a call is answered as a value.
  Value lowerPathChange(const PathChange& change, const syntax::Expression* root, std::vector<PathStep>& steps,
                        PathRoot kind, const std::string& rootName, std::vector<CoreStatementPtr>* out);

  // `a.ps.add(v)`, `qs[i].ps.add(v)`, `p.second.put(k, v)`: a builtin
  // member that changes its receiver, called on a copy read through a
  // value path from a local or `this`. The call lands in a local holding
  // the copy, which is written back like a store's; absent for any other
  // call.
  std::optional<Value> lowerChangeThroughPath(const syntax::Expression::Call& call,
                                              const syntax::Expression::Member& member, const CoreTypePtr& expected);

  // Whether calling `intrinsic` on `receiver` changes a copy that nothing
  // writes back (a path from a temporary value).
  bool changeWouldBeLost(const CoreExpression& receiver, core::abi::IntrinsicId intrinsic) const;

  // A store whose target is reached through an index read. The path is
  // evaluated once from its root outward, each index into a local, each
  // value on it into a local holding its copy; the store lands in the last
  // copy, and every copy is written back into its holder (an index write
  // for an element) up to the root or the first class object on the way.
  // A path from a temporary value that would have to be written back into
  // it is refused.
  void lowerIndexedPathStore(const syntax::Statement::Assignment& assignment, const syntax::Expression& target,
                             std::vector<CoreStatementPtr>& out);

  // --- expressions ---------------------------------------------------------------------

  // A part the parser could not read is absent; its fault has been reported.
  Value lowerExpression(const syntax::Expression* expression, const CoreTypePtr& expected) {
    return expression ? lowerExpression(*expression, expected) : Value{};
  }

  Value lowerExpression(const syntax::Expression& expression, const CoreTypePtr& expected);

  Value literal(Span span, ir::CoreLiteralValue value, const CoreTypePtr& type) {
    return {std::make_shared<const CoreExpression::Literal>(node(span), std::move(value), type), type};
  }

  Value lowerLiteral(const syntax::Expression::Literal& literalExpression);

  // A STRING_CONCAT chain (lowerChain) from the first text part (an empty
  // text when the string starts with a template).
  Value lowerString(const syntax::Expression::String& string);

  // The longest chain of operands lowered as one left-nested chain.
  static constexpr std::size_t kChainLength = 64;

  // Operand k of a chain, lowered.
  using ChainOperand = std::function<Value(std::size_t k)>;
  // Joins the chain so far with operand k (k >= 1) into node `index`.
  using ChainJoin = std::function<Value(std::int32_t index, std::size_t k, const Value& left, const Value& right)>;

  // A chain `o0 op o1 op o2 ...` of `count` operands folded from the left.
  // Up to kChainLength operands it is the left-nested chain itself; a longer
  // one has a depth that does not grow with its length:
  //   Switch(<the chain of the first kChainLength operands>,
  //          [Binding($chain) -> {$chain = <$chain joined with the next kChainLength - 1 operands>;
  //                               ...; yield $chain}])
  // Indexes: each chain's outermost join first, so its nodes are made
  // top-down. `joinSpan(k)` is the span of the join that takes operand k;
  // `span` the whole chain's.
  Value lowerChain(std::size_t count, Span span, const std::function<Span(std::size_t)>& joinSpan,
                   const ChainOperand& operand, const ChainJoin& join);

  // `a + b - c + ...` with more than kChainLength operands: one chain.
  Value lowerAdditiveChain(const syntax::Expression::Binary& outermost,
                           const std::vector<const syntax::Expression::Binary*>& spine);

  Value lowerName(const syntax::Expression::Name& name);

  Value lowerUnary(const syntax::Expression::Unary& unary);

  static const char* operatorText(syntax::BinaryOperator op);

  // Checks and builds one binary operation whose operands are lowered.
  Value binary(std::int32_t index, syntax::BinaryOperator op, const Value& left, const Value& right, Span operatorSpan,
               Span span);

  // `if (c) a else b` as a value: Switch(c, [true -> {yield a}, false -> {yield b}]).
  Value lowerIfValue(const syntax::Expression::If& branch, const CoreTypePtr& expected);

  // `T::class`: the class value of a type, CLASS_LITERAL with the type as
  // its run-time type.
  Value lowerClassLiteral(const syntax::Expression::ClassLiteral& literal);

  // `throw e` inside an expression.
  Value lowerThrowValue(const syntax::Expression::Throw& throwing, const CoreTypePtr& expected);

  CoreExpressionPtr lowerThrown(const syntax::Expression::Throw& throwing);

  // --- collections, loops and indexing -------------------------------------------------

  static CoreTypePtr builtinType(const core::abi::BuiltinContracts::TypeDefinition& contract,
                                 std::vector<CoreTypePtr> arguments);

  // How a for loop or a repeated element walks a value of `type`: through
  // the iteration intrinsic of a builtin iterable.
  std::optional<Iteration> iterationOf(const Value& iterable, Span span);

  // A value whose type implements the standard `Iterable<T>` iterates
  // through its `iterator()`, and that iterator's `hasNext()` and `next()`.
  std::optional<Iteration> interfaceIteration(const CoreTypePtr& type);

  // An interface of the standard library's core package.
  TypeInfo* lookupStandard(const std::string& name);

  // `for (x in xs) body`, `for (x at i in xs) body`.
  void lowerFor(const syntax::Statement::For& loop, std::vector<CoreStatementPtr>& out);

  // `[a, if (c) b, for (x in xs) f(x)]`: a List when a List is expected, an
  // Array otherwise. Without an expected type the element type is that of
  // the elements.
  Value lowerList(const syntax::Expression::List& list, const CoreTypePtr& expected);

  ir::CoreCollectionElementPtr lowerElement(const syntax::CollectionElement& element, const CoreTypePtr& expected,
                                            CoreTypePtr& inferred, bool& ok);

  // The index capability of a builtin receiver, reported when it has none.
  const core::abi::BuiltinContracts::IndexCapability* indexOf(const CoreTypePtr& type, Span span);

  // `xs[i]`, `m[k]`.
  Value lowerIndex(const syntax::Expression::Index& indexing);

  // `xs[i] = v`: IntrinsicAssignment(write, xs, i, v). A receiver that is a
  // field (a copy of a value) goes into a local first and is stored back.
  void lowerIndexAssignment(const syntax::Statement::Assignment& assignment, const syntax::Expression::Index& target,
                            std::vector<CoreStatementPtr>& out);

  // `xs[i] op= v` on a local (or the local holding a field's copy):
  // `val $index = i; xs[$index] = xs[$index] op v`, so the index is
  // evaluated once.
  void lowerCompoundIndexAssignment(const syntax::Statement::Assignment& assignment,
                                    const syntax::Expression::Index& target, const syntax::Expression* receiverSyntax,
                                    std::int32_t temporary, const CoreTypePtr& temporaryType, syntax::BinaryOperator op,
                                    std::vector<CoreStatementPtr>& out);

  void lowerPlainIndexAssignment(const syntax::Statement::Assignment& assignment,
                                 const syntax::Expression::Index& target, const syntax::Expression* receiverSyntax,
                                 std::int32_t temporary, const CoreTypePtr& temporaryType,
                                 std::vector<CoreStatementPtr>& out);

  // `a ..< b`: the range of Integers from a up to b, b excluded.
  Value lowerRange(const syntax::Expression::Binary& range);

  // --- lambdas, captures and function references ---------------------------------------

  // The lambda's own text, for the digest of its key.
  std::string sourceTextOf(Span span) const;

  // `{ a, b -> body }`: a LAMBDA callable and the Closure that makes its
  // value. The body is lowered once: each capture takes a local when it is
  // found, and the finished table puts the captures first
  // (placeCapturesFirst).
  Value lowerLambda(const syntax::Expression::Lambda& lambda, const CoreTypePtr& expected,
                    const CoreTypePtr& builder = nullptr);

  LambdaBody lowerLambdaBody(const syntax::Expression::Lambda& lambda, const std::vector<CoreTypePtr>& parameterTypes,
                             const CoreTypePtr& expectedReturn, const std::string& symbol,
                             const std::vector<core::identity::LambdaPathSegment>& path,
                             const CoreTypePtr& builder = nullptr);

  // `::f` (a top-level function) or `o::m` (a method bound to `o`): a
  // Closure of the callable. Overloads are told apart by the expected
  // function type; a generic callable is not referenced.
  Value lowerFunctionReference(const syntax::Expression::FunctionReference& reference, const CoreTypePtr& expected);

  // --- builder blocks ------------------------------------------------------------------

  // A builder block's body: `val $resultBuilder = B()`, each expression
  // statement (also inside if, when and for bodies) as
  // `$resultBuilder.add(e)`, then `return $resultBuilder.finish()`. The
  // added nodes carry the block's span with expansion numbers of their own.
  bool lowerBuilderBody(const syntax::Expression::Lambda& lambda, const CoreTypePtr& builder,
                        const CoreTypePtr& resultType, std::vector<CoreStatementPtr>& statements);

  // One expression statement of a builder block: `$resultBuilder.add(e)`.
  void lowerBuilderAdd(const syntax::Statement::Expression& statement, std::vector<CoreStatementPtr>& out);

  // --- calls ---------------------------------------------------------------------------

  // The arguments of `type` seen as the arguments of `owner`, one of its
  // parents or interfaces (`IntBox` seen as `Box<Integer>`).
  std::optional<std::vector<CoreTypePtr>> argumentsAs(TypeInfo* type, const std::vector<CoreTypePtr>& arguments,
                                                      TypeInfo* owner, int depth = 0) const;

  // `type` with the parameters 0..n-1 replaced by `arguments`; those beyond
  // stay.
  static CoreTypePtr applyArguments(const CoreTypePtr& type, const std::vector<CoreTypePtr>& arguments);

  // `type` with the bound parameters replaced; an unbound one becomes the
  // unknown type.
  static CoreTypePtr applyBindings(const CoreTypePtr& type, const std::map<std::int32_t, CoreTypePtr>& bindings);

  // Binds the parameters in [from, to) that `pattern` mentions so that it
  // reads as `actual`, where the two have the same shape.
  static void bind(const CoreTypePtr& pattern, const CoreTypePtr& actual, Inference& inference);

  // What the call knows of `candidate`'s type parameters before its
  // arguments are matched.
  Inference inferenceFor(const FunctionInfo& candidate, const CallContext& context) const;

  // Maps the arguments onto the candidate's parameters: for each argument
  // the parameter it goes to; empty when the candidate is not applicable.
  // Infers the candidate's type parameters from the arguments on the way.
  std::optional<std::vector<std::int32_t>> mapArguments(const FunctionInfo& candidate,
                                                        const std::vector<Argument>& arguments, bool& usesDefault,
                                                        Inference& inference) const;

  bool moreSpecific(const FunctionInfo& a, const FunctionInfo& b) const;

  // The index of the parameter a trailing lambda goes to: the last one of
  // a function type; -1 without one.
  std::int32_t trailingParameter(const FunctionInfo& candidate) const;

  // The builder type `B` of a parameter annotated `@BuildWith(B::class)`
  // (the annotation type of the package std.build), or null.
  CoreTypePtr builderOf(const FunctionInfo& candidate, std::int32_t position) const;

  // Whether a candidate takes the call's written type arguments.
  static bool takesWritten(const FunctionInfo& candidate, const CallContext& context);
  // The type a lambda argument is lowered against: the function type of
  // the parameter it goes to, when every candidate that can take it there
  // agrees on one. A list literal (listLiteral) is lowered against the
  // parameter type the same way, candidates with a function there aside.
  CoreTypePtr lambdaExpectation(const std::vector<FunctionInfo*>* candidates, std::size_t positional,
                                const syntax::Argument* argument, bool trailing, std::optional<std::size_t> arity,
                                const std::vector<Argument>& previous, const CallContext* context,
                                bool listLiteral = false) const;

  static const syntax::Expression::Lambda* lambdaOf(const syntax::Expression* expression);

  // The written arguments, then the trailing lambda. A lambda is lowered
  // against the function type its parameter has in the candidates.
  std::vector<Argument> lowerArguments(const syntax::Expression::Call& call, bool& ok,
                                       const std::vector<FunctionInfo*>* candidates = nullptr,
                                       const CallContext* context = nullptr,
                                       const Argument* receiverArgument = nullptr);
  // The same for arguments written apart from a call (a delegation's).
  std::vector<Argument> lowerArguments(const syntax::ArgumentList* written, const syntax::Expression* trailingLambda,
                                       bool& ok, const std::vector<FunctionInfo*>* candidates,
                                       const CallContext* context, const Argument* receiverArgument = nullptr);

  // `f(a)` where `f` yields a function value: Invoke(f, arguments).
  Value lowerInvoke(const syntax::Expression::Call& call, const syntax::Expression& callee);

  std::optional<Chosen> choose(const std::vector<FunctionInfo*>& candidates, const std::vector<Argument>& arguments,
                               bool argumentsOk, const std::string& name, Span span,
                               const CallContext* callContext = nullptr);

  // The written arguments with their parameter indexes, then (unless the
  // callee computes them itself) the defaults of the left-out parameters.
  std::vector<ir::CoreArgument> callArguments(const Chosen& chosen, const std::vector<Argument>& arguments,
                                              Span callSpan, bool withDefaults,
                                              const std::function<CoreExpressionPtr()>& receiverRead = nullptr);

  Value lowerCall(const syntax::Expression::Call& call, const CoreTypePtr& expected);

  // --- intrinsic functions (lowering_intrinsics.cpp) ------------------------------------

  // `__name(...)`: refused when the table has no such name or the calling
  // module is not the standard library; else as lowerIntrinsicCall.
  Value lowerLibraryIntrinsicCall(const syntax::Expression::Call& call, const syntax::Expression::Name& name,
                                  const CoreTypePtr& expected);
  // A call of a row of the intrinsic function table, checked like a call of
  // a function with that signature: Intrinsic(<its id>, arguments).
  Value lowerIntrinsicCall(const syntax::Expression::Call& call, const syntax::Expression::Name& name,
                           const core::abi::IntrinsicFunctions::Function& row, const CoreTypePtr& expected);
  // The row's signature read in this unit's scope (once per unit); null
  // after reporting a type of it that the unit cannot see.
  FunctionInfo* intrinsicSignature(const core::abi::IntrinsicFunctions::Function& row, Span span);
  // The host-call key of a `__jarInvoke` call: its `call` argument, which
  // must be a text literal; absent after reporting.
  std::optional<std::string> hostCallKey(const syntax::Expression::Call& call, const std::string& intrinsic);
  // Records the service of a call of std.application.providers<T>() whose
  // T is an interface (not a type parameter) for the provider table.
  void noteProviderRequest(const FunctionInfo& target, const Chosen& chosen);

  CoreTypePtr resultTypeOf(FunctionInfo& function, Span span);

  // --- classes, members and construction -----------------------------------------------

  CoreExpressionPtr thisRead(Span span);

  static FieldInfo* findField(TypeInfo* type, const std::string& name) {
    for (TypeInfo* t = type; t; t = t->parent) {
      for (auto& field : t->fields) {
        if (field->name == name) return field.get();
      }
    }
    return nullptr;
  }

  bool fieldVisible(const FieldInfo& field) const { return !field.isPrivate || self_ == field.owner; }

  static ir::CoreFieldReference fieldReference(const FieldInfo& field) {
    return ir::CoreFieldReference(assembly::authoredReference(field.owner->symbol), field.ordinal);
  }

  // The methods a member call on a value of `type` can reach, most derived
  // first; an overridden method is reached through its override.
  std::vector<FunctionInfo*> methodsOf(TypeInfo* type, const std::string& name) const;

  // A type name at the head of a member expression (`Shape.Circle`): the
  // type, when the name is no value in scope.
  TypeInfo* typeNamed(const syntax::Expression* expression);

  const VariantInfo* variantOf(TypeInfo& enumeration, const std::string& name) const;

  // The receiver's type for a member access, reported when it may be null
  // and the access is not null-safe.
  CoreTypePtr memberReceiverType(const Value& receiver, bool nullSafe, Span span);

  static const core::abi::BuiltinContracts::TypeDefinition* contractOf(const CoreTypePtr& type);

  // The builtin field `name` of a value of `type` (`first` of a Pair), or null.
  static const core::abi::BuiltinContracts::MemberDefinition* builtinField(const CoreTypePtr& type,
                                                                           const std::string& name);

  // A field's type as a value of `receiverType` has it.
  CoreTypePtr fieldTypeIn(const FieldInfo& field, const CoreTypePtr& receiverType) const;

  Value lowerMember(const syntax::Expression::Member& member, const CoreTypePtr& expected);

  // `Type(arguments)`: a construction.
  // The context of a construction of `type`: its written type arguments
  // and the expected type.
  std::optional<CallContext> constructionContext(TypeInfo& type, const std::vector<syntax::TypePtr>& written,
                                                 const CoreTypePtr& expected, Span span);

  // The type a construction makes: the type applied to the inferred
  // arguments.
  static CoreTypePtr constructed(const TypeInfo& type, const Chosen& chosen) { return chosen.seen(type.selfType); }

  Value lowerConstruction(const syntax::Expression::Call& call, TypeInfo& type, const syntax::Expression::Name& name,
                          const CoreTypePtr& expected);

  // `List<T>()`, `StringBuilder()`, `Pair(a, b)`, `Range(a, b)`.
  Value lowerBuiltinConstruction(const syntax::Expression::Call& call, const syntax::Expression::Name& name,
                                 const core::abi::BuiltinContracts::TypeDefinition& contract,
                                 const CoreTypePtr& expected);

  // The builtin type a name at the head of a member expression names
  // (`Array.filled`): its contract, when the name is no value and no user
  // type in scope.
  const core::abi::BuiltinContracts::TypeDefinition* builtinTypeNamed(const syntax::Expression* expression);

  // `Array.filled(n, v)`: a type member of a builtin type, an intrinsic
  // with the type it makes as its run-time type. Its type arguments are
  // written (`Array<T>.filled`, `Array.filled<T>`) or inferred like those of
  // a generic function.
  Value lowerBuiltinTypeCall(const syntax::Expression::Call& call, const syntax::Expression::Member& member,
                             const core::abi::BuiltinContracts::TypeDefinition& contract, const CoreTypePtr& expected);

  // The methods of a builtin receiver's contract named `name` as call
  // shapes: their parameters typed as a value of `type` has them, so that
  // lambdas and literals among the arguments are lowered against them.
  static void builtinShapes(const CoreTypePtr& type, const std::string& name, std::deque<FunctionInfo>& shapes);
  // The shapes of the methods named `name` with type parameters of their
  // own of a builtin type, their intrinsics alongside.
  static void genericBuiltinShapes(const core::abi::BuiltinContracts::TypeDefinition& contract, const std::string& name,
                                   std::deque<FunctionInfo>& shapes, std::vector<core::abi::IntrinsicId>& intrinsics);

  // `Enum.Variant(arguments)`: arguments in source order with field indexes.
  Value lowerEnumConstruction(const syntax::Expression::Call& call, TypeInfo& type,
                              const syntax::Expression::Member& member, const CoreTypePtr& expected);

  // `o.m(a)`, `o?.m(a)`, `super.m(a)` and the members of builtin types.
  // With `givenReceiver`, the receiver is that value instead of the one written.
  Value lowerMemberCall(const syntax::Expression::Call& call, const syntax::Expression::Member& member,
                        const CoreTypePtr& expected, const std::function<Value()>* givenReceiver = nullptr);

  // `o?.m(a)` on a private method, which is called directly: a direct call
  // has no null-safe form, so the receiver is tested first and no argument
  // is evaluated when it is null:
  // Switch(o, [Binding($receiver, T) -> {yield $receiver.m(a)}, _ -> {yield null}]).
  Value lowerNullSafeDirectCall(const syntax::Expression::Call& call, const syntax::Expression::Member& member,
                                std::int32_t index, const Value& receiver, const CoreTypePtr& type,
                                const std::vector<FunctionInfo*>& candidates, const CallContext& context);

  bool hasBuiltinMethod(const CoreTypePtr& type, const std::string& name) const;

  // `o.f(a)` where `f` is an extension function: the call `f(o, a)`, the
  // receiver its first argument.
  Value lowerExtensionCall(const syntax::Expression::Call& call, const syntax::Expression::Member& member,
                           std::int32_t index, const Value& receiver, const std::vector<FunctionInfo*>& candidates,
                           CallContext context);

  Value toStringCall(std::int32_t index, const Value& receiver, bool nullSafe);

  // A call of a method of `this` by its simple name.
  Value lowerThisCall(const syntax::Expression::Call& call, const syntax::Expression::Name& name,
                      std::vector<FunctionInfo*> candidates);

  // --- patterns, when and narrowing ----------------------------------------------------

  // A binding of `name` (a fresh local when empty) to values of `type`.
  ir::CorePatternPtr binding(const std::optional<syntax::Identifier>& name, const CoreTypePtr& type, Span span);

  // Lowers a pattern against a value of `subject`; `irrefutable` tells
  // whether it matches every such value. Null after a report.
  ir::CorePatternPtr lowerPattern(const syntax::Pattern& pattern, const CoreTypePtr& subject, bool topLevel,
                                  bool& irrefutable, std::string* variantKey);

  static bool isEqualityPattern(const syntax::Pattern* pattern);

  // `when` as a value (`asValue`) or a statement (type Void, no yields).
  Value lowerWhen(const syntax::Expression::When& when, const CoreTypePtr& expected, bool asValue);

  // A `when` with number, character or null patterns: the subject in a
  // local, then a chain of equality tests, each a switch on a Boolean.
  Value lowerEqualityWhen(const syntax::Expression::When& when, const CoreTypePtr& expected, bool asValue);

  CoreExpressionPtr lowerEqualityEntries(const syntax::Expression::When& when, std::size_t position, std::int32_t local,
                                         const CoreTypePtr& subjectType, bool asValue, const CoreTypePtr& expected,
                                         std::vector<CoreTypePtr>& types, bool& ok);

  // `x is T` as a value, and `x as? T`.
  Value lowerTypeTest(Span span, const syntax::Expression* operand, const syntax::TypeNode* typeNode, bool cast);

  // The binding an if condition makes: `x is T name`, or `x is T` on a
  // val or parameter (which then reads as a T in the then branch).
  const syntax::Expression::Is* bindingTest(const syntax::Expression* condition);

  // `if (x is T name) A else B`: a switch with a binding case. As a value
  // (`asValue`) each branch yields.
  Value lowerBindingIf(const syntax::Expression::If& branch, const syntax::Expression::Is& test,
                       const CoreTypePtr& expected, bool asValue);

  // `x != null` (true: x is not null) or `x == null` (false: not null) on a
  // val or parameter of a nullable type.
  std::optional<std::pair<LocalVariable, bool>> nullTest(const syntax::Expression* condition);

  ir::CoreBlockPtr lowerNarrowedBlock(const syntax::Block* block, const std::optional<LocalVariable>& narrowed);

 private:
  Program& program_;
  UnitInfo& unit_;
  std::vector<ir::CoreLocal> locals_;
  std::map<std::int32_t, std::string> localNames_;
  LocalScopes scopes_;
  std::int32_t nextNode_ = 1;
  std::map<std::int32_t, core::source::SourceSpan> nodeSpans_;
  std::map<std::int32_t, std::string> references_;
  std::vector<std::string> hostCallKeys_;
  // Stand-ins for trailing lambdas where the overload rules expect a
  // written argument.
  std::deque<syntax::Argument> syntheticArguments_;
  // The expansion numbers given so far to added nodes.
  std::int32_t expansions_ = 0;
  // Inside a builder block: its $resultBuilder local, type and span.
  std::int32_t builderLocal_ = -1;
  CoreTypePtr builderType_;
  Span builderSpan_;
  CoreTypePtr returnType_;
  int loopDepth_ = 0;
  // Lambdas: the lowering of the enclosing callable and the captures found.
  BodyLowering* parent_ = nullptr;
  std::vector<Capture> captures_;
  // What a lambda's declaration key is built from: the key of the authored
  // declaration around it and the path to the lambda (the callable's own
  // path for a lambda, empty otherwise); the ordinals of the lambdas seen
  // so far by digest.
  std::string containerKey_;
  std::vector<core::identity::LambdaPathSegment> path_;
  std::map<std::string, std::int32_t> lambdaOrdinals_;
  // Type parameters: the callable's own, and the reified locals of every
  // type parameter in scope, by index.
  std::vector<ir::CoreTypeParameter> scopeTypeParameters_;
  std::vector<ir::CoreTypeParameter> ownTypeParameters_;
  std::vector<std::int32_t> reifiedLocals_;
  TypeInfo* self_ = nullptr;
  FunctionInfo* current_ = nullptr;
  bool constructor_ = false;
  std::set<std::string> assignedFields_;
};

}  // namespace vesk::compiler::semantic
