#pragma once
// Function roots and the expression nodes that call code or build composite
// values: direct, method, dispatched and function-value calls, intrinsics,
// object, constructor and enum construction, closures, collection literals,
// switch expressions and the type descriptors that carry reified type
// arguments.
//
// Calling convention (frame arguments): 0 the run's state; a function then
// its argument values in parameter order and its reified type arguments; a
// method the receiver, the argument values, the receiver's type arguments and
// its own; a constructor exactly the object and its ConstructionArguments.
// One call-entry protocol: every caller of a guest root (a direct call, a
// dispatched call, a function value's call, a host callback) places its
// arguments straight into the callee's frame slots, on the thread's slot
// stack, and enters the body through FunctionRootNode::enter; a caller that
// holds its arguments as values hands them on as values::CallValues. Only
// calls of other targets (constructors, host targets) build frame arguments,
// on the thread's argument stack. Either way a call allocates nothing on the
// heap.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/interpreter/nodes/dispatch.hpp"
#include "runtime/interpreter/nodes/expressions.hpp"
#include "runtime/interpreter/nodes/inline_cache.hpp"
#include "runtime/interpreter/nodes/loops.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/nodes/patterns.hpp"
#include "runtime/values/model/closure.hpp"

namespace vesk::interpreter {

// The ConstructionArguments of the running constructor frame; "constructor
// requires typed argument binding" unless the frame has exactly three
// arguments and argument 2 is one.
const values::ConstructionArguments& constructionArguments(const Frame& frame);
// Writes a constructor frame's arguments into its bindings: the object, the
// provided parameters (defaulted ones left unset) and the type arguments.
void bindConstruction(const Frame& frame, const values::ConstructionArguments& arguments,
                      const std::vector<FrameBinding>& bindings, const core::ir::CoreConstructorParameters& parameters);

class ForwardedIntrinsic;

// The root of one guest function, method, constructor or lambda.
class FunctionRootNode final : public values::ValueCallTarget, public PlacedNode {
 public:
  // Roots are made first and given their body once, so that bodies may call
  // any root (recursion included).
  FunctionRootNode(std::string name, std::string packageName, DefinitionOccurrenceId occurrence,
                   std::optional<core::ir::CoreConstructorParameters> constructor);
  ~FunctionRootNode() override;

  // Once, while the program is prepared: the parameter bindings (one per
  // frame argument after 0), the frame size and the body.
  void prepare(std::vector<FrameBinding> parameters, std::int32_t slotCount, StatementPtr body);
  // Drops the body, when the program that owns the root goes: bodies hold
  // counted references that lead back to roots (see PreparedProgram).
  void releaseBody() noexcept;

  std::int32_t nodeIndex() const noexcept override { return 0; }
  const std::string& getName() const noexcept { return name_; }
  const std::string& packageName() const noexcept { return packageName_; }
  const std::vector<FrameBinding>& parameters() const noexcept { return parameters_; }
  const std::optional<core::ir::CoreConstructorParameters>& constructor() const noexcept { return constructor_; }

  // A function that ends without return answers the 64-bit 0; a return
  // answers a copy of its value (absent for a bare return). A guest failure
  // that leaves the root records the root's frame in its trace.
  Value call(std::span<const FrameArgument> arguments) const override;
  // call with the frame laid out from `frame`'s parts, for a caller that
  // holds its arguments as guest values: each is placed straight into its
  // parameter slot, with the same checks, failures and result.
  Value callWithValues(const values::CallValues& frame) const override;
  using ValueCallTarget::callWithValues;

  std::int32_t slotCount() const noexcept { return slotCount_; }
  // The statements of the body when it is a block (once prepared), else nullptr.
  const Statements* bodyStatements() const noexcept { return statements_; }
  // What the body hands on when it only forwards its parameters to an
  // intrinsic (see ForwardedIntrinsic), once prepared; else nullptr.
  const ForwardedIntrinsic* forwarded() const noexcept { return forwarded_.get(); }

  // The entry into the body, the end of every call of the root: `frame` is
  // a frame of slotCount() slots, pushed by the caller, whose parameter
  // slots the caller has written (see parameters()). Runs the body as one
  // guest call (asGuestCall).
  Value enter(Frame& frame) const;
  // Runs `(node.*run)(parts...)` as one guest call of this root: counted
  // against the call-depth limit and linked into the thread's chain of
  // active calls under the root's package, with `state` current; a guest
  // failure leaving it records the root's frame in the run's trace. enter
  // runs the body so; a call of a forwarding root (ForwardingFunctionCall)
  // its intrinsic. (A member, not a function object, so that it is inlined.)
  template <auto run, class Node, class... Parts>
  Value asGuestCall(const values::RunServices* state, const Node& node, Parts&&... parts) const;

 private:
  Value runBody(Frame& frame) const;

  std::string name_;
  std::string packageName_;
  std::optional<core::ir::CoreConstructorParameters> constructor_;
  std::vector<FrameBinding> parameters_;
  std::int32_t slotCount_ = 0;
  StatementPtr body_;
  // The body's statements when it is a block.
  const Statements* statements_ = nullptr;
  // What the body returns when it is a block of one return with a value
  // (every function with an expression body).
  const ExpressionNodes::FastOperand* returned_ = nullptr;
  // The body's intrinsic when it only forwards to one; points into the body.
  std::unique_ptr<const ForwardedIntrinsic> forwarded_;
};

// A type expression: the template, substituted with the reified type
// arguments held in frame slots. Has no guest value of its own.
//
// A descriptor remembers the types it made for the type objects its slots
// held (by address: each entry holds those objects, so no other type can
// take their address while it lives), and answers the same type object when
// the slots hold the same objects again. Types compare by value, so this
// changes no result; it spares the substitution on every call of a generic
// function whose callers pass the same types.
class TypeDescriptor final : public ExpressionNode {
 public:
  TypeDescriptor(CoreTypePtr templateType, std::vector<std::int32_t> parameterIndices,
                 std::vector<FrameBinding> bindings);
  CoreTypePtr evaluateType(const Frame& frame) const;
  // The type as this descriptor keeps it (constant, or substituted before
  // for the types the frame holds), or nullptr: then evaluateType.
  const CoreTypePtr* peekType(const Frame& frame) const noexcept;
  // The type when it binds nothing of the frame, else nullptr.
  const CoreTypePtr* constantType() const noexcept { return bindings_.empty() ? &template_ : nullptr; }
  Value execute(Frame& frame) const override;
  static CoreTypePtr substitute(const CoreTypePtr& templateType, const std::vector<std::int32_t>& parameterIndices,
                                const std::vector<CoreTypePtr>& types);

 private:
  friend class ForwardedIntrinsic;
  // Descriptors with more bindings than this substitute every time.
  static constexpr std::size_t kRememberedBindings = 4;
  struct Substitution {
    std::vector<CoreTypePtr> arguments;
    CoreTypePtr type;
  };
  CoreTypePtr evaluateSlow(const Frame& frame) const;

  CoreTypePtr template_;
  std::vector<std::int32_t> parameterIndices_;
  std::vector<FrameBinding> bindings_;
  mutable InlineCache<Substitution> substitutions_;
};
using TypeExpressionPtr = std::unique_ptr<const TypeDescriptor>;
using TypeExpressions = std::vector<TypeExpressionPtr>;

namespace ExpressionNodes {

// Evaluates in written order, copies each value and stores it at its
// parameter position.
void evaluateArguments(const Expressions& arguments, const std::vector<std::int32_t>& parameterIndices, Frame& frame,
                       std::span<Value> into);
// The same for the call nodes that keep their arguments as fast operands.
using Operands = std::vector<FastOperand>;
Operands operandsOf(const Expressions& arguments);
void evaluateArguments(const Operands& arguments, const std::vector<std::int32_t>& parameterIndices, Frame& frame,
                       std::span<Value> into);

// A call of a callee that is not a guest function root the node knows (a
// constructor root called as a function): its frame arguments are built on
// the thread's argument stack and the callee's call runs with them.
class FunctionCall final : public ExpressionNode {
 public:
  // `callee` is owned by the program and outlives the node.
  FunctionCall(NodePlace place, const values::CallTarget* callee, Expressions arguments, TypeExpressions typeArguments,
               std::vector<std::int32_t> parameterIndices);
  Value execute(Frame& frame) const override;

 private:
  const values::CallTarget* callee_;
  Expressions arguments_;
  TypeExpressions typeArguments_;
  std::vector<std::int32_t> parameterIndices_;
};

// A call of a guest function root (not a constructor), which the node enters
// directly: the arguments are evaluated straight into the callee's frame. A
// guest failure coming out of the call records the node as the call site of
// its frame.
class DirectFunctionCall : public ExpressionNode {
 public:
  DirectFunctionCall(NodePlace place, const FunctionRootNode& root, Expressions arguments,
                     TypeExpressions typeArguments, std::vector<std::int32_t> parameterIndices);
  Value execute(Frame& frame) const override;

 protected:
  Value callDirect(Frame& frame) const;

  const FunctionRootNode* root_;
  Expressions arguments_;
  Operands operands_;  // arguments_, as they are evaluated
  TypeExpressions typeArguments_;
  std::vector<std::int32_t> parameterIndices_;
};

// A direct call of a root that only forwards to an intrinsic
// (FunctionRootNode::forwarded), which the call fits: the intrinsic runs with
// what callDirect would write into the callee's frame, without the frame, as
// one guest call of the root. A type that must be evaluated, or a missing
// one, takes the frame.
class ForwardingFunctionCall final : public DirectFunctionCall {
 public:
  using DirectFunctionCall::DirectFunctionCall;
  Value execute(Frame& frame) const override;

 private:
  Value forward(Frame& frame) const;
  Value runForwarded(std::span<const Value> values, std::span<const CoreTypePtr* const> types,
                     const values::RunServices* state) const;
  [[gnu::noinline]] Value enterFramed(Frame& frame, Value* values, std::uint32_t written,
                                      const CoreTypePtr* const* types, std::size_t next) const;
};

// The call node of a known guest function root (not a constructor), chosen
// while the program is prepared: a ForwardingFunctionCall when the root, as
// prepared so far, only forwards and the call fits, else a
// DirectFunctionCall. Both record their own call site.
ExpressionPtr callOfRoot(NodePlace place, const FunctionRootNode& root, Expressions arguments,
                         TypeExpressions typeArguments, std::vector<std::int32_t> parameterIndices);

// A call of a guest method root (not a constructor), entered directly like a
// DirectFunctionCall, which records its own call site too.
class MethodCall final : public ExpressionNode {
 public:
  // `nullSafe` is carried but not consulted: no prepared method call sets it.
  MethodCall(NodePlace place, bool nullSafe, const FunctionRootNode& root, ExpressionPtr receiver,
             Expressions arguments, TypeExpressions typeArguments, TypeExpressions receiverTypeArguments,
             std::vector<std::int32_t> parameterIndices);
  Value execute(Frame& frame) const override;

 private:
  Value callDirect(Frame& frame) const;

  bool nullSafe_;
  const FunctionRootNode* root_;
  ExpressionPtr receiver_;
  Expressions arguments_;
  Operands operands_;  // arguments_, as they are evaluated
  TypeExpressions typeArguments_;
  TypeExpressions receiverTypeArguments_;
  std::vector<std::int32_t> parameterIndices_;
};

// Records itself as the call site of a guest failure's frame.
class DispatchedCall final : public ExpressionNode {
 public:
  DispatchedCall(NodePlace place, bool nullSafe, std::vector<std::int32_t> parameterIndices,
                 MethodDispatchNode dispatch, ExpressionPtr receiver, Expressions arguments,
                 TypeExpressions typeArguments);
  Value execute(Frame& frame) const override;

 private:
  Value run(Frame& frame) const;
  static constexpr std::size_t kInlineArguments = 3;

  bool nullSafe_;
  std::vector<std::int32_t> parameterIndices_;
  MethodDispatchNode dispatch_;
  ExpressionPtr receiver_;
  Expressions arguments_;
  Operands operands_;  // arguments_, as they are evaluated
  TypeExpressions typeArguments_;
  // The receiver read in place when it is a local and the arguments are
  // literals or local reads too (nothing can replace it before the call);
  // else it reads nothing in place.
  ExpressionNodes::OperandAccess receiverAccess_;
};

// A call of a function value. Records itself as the call site of a guest
// failure's frame. The arguments are evaluated into the call's own array and
// given up to the callee (RuntimeInvocation::invokeGiven): a guest root takes
// them into its slots, with the closure's receiver and captures, without a
// frame-argument array.
class Invoke final : public ExpressionNode {
 public:
  Invoke(NodePlace place, ExpressionPtr callee, Expressions arguments, std::vector<std::int32_t> parameterIndices);
  Value execute(Frame& frame) const override;

 private:
  Value run(Frame& frame) const;
  static constexpr std::size_t kInlineArguments = 3;

  ExpressionPtr callee_;
  Expressions arguments_;
  Operands operands_;  // arguments_, as they are evaluated
  std::vector<std::int32_t> parameterIndices_;
  // The function value read in place when it is a local and the arguments
  // are literals or local reads (nothing can replace it before the call);
  // else it reads nothing in place.
  ExpressionNodes::OperandAccess calleeAccess_;
};

// An intrinsic call site. Records itself as the call site of a guest
// failure's frame (an operation may call guest code). Its node is made by
// make, which chooses the site's form from its receiver and arguments, each a
// node class with an execute of its own: no receiver, a receiver (read in
// place when it is a local and no argument can assign a local), or a
// null-safe receiver; and no arguments, arguments lent in place, up to three
// copied arguments held at the site, or more on the thread's value stack.
class Intrinsic : public ExpressionNode {
 public:
  // With `nullSafe` (a builtin member called through `?.`), a guest null
  // receiver answers guest null and the arguments are not evaluated.
  static ExpressionPtr make(NodePlace place, bool nullSafe, values::IntrinsicOperationPtr operation,
                            std::vector<std::int32_t> parameterIndices, ExpressionPtr receiver, Expressions arguments,
                            TypeExpressionPtr type);
  // For a site without receiver and arguments: its answer as the run keeps
  // it (IntrinsicCall::kept), or nullptr, and then it must be executed.
  const Value* keptAnswer(Frame& frame) const;

 protected:
  Intrinsic(NodePlace place, bool nullSafe, values::IntrinsicOperationPtr operation,
            std::vector<std::int32_t> parameterIndices, ExpressionPtr receiver, Expressions arguments,
            TypeExpressionPtr type);
  static constexpr std::size_t kInlineArguments = 3;
  // The site's type argument for the operation: none when it reads none.
  const CoreTypePtr& typeArgument(const Frame& frame, CoreTypePtr& held) const;

  bool nullSafe_;
  values::IntrinsicOperationPtr operation_;
  const IntrinsicCall* call_;  // operation_, as the nodes call it
  std::vector<std::int32_t> parameterIndices_;
  ExpressionPtr receiver_;
  Expressions arguments_;
  Operands operands_;  // arguments_, as they are evaluated
  TypeExpressionPtr type_;
  // The receiver read in place when it is a local and no argument can
  // assign a local (literals, local reads, operations without operands);
  // else it reads nothing in place.
  ExpressionNodes::OperandAccess receiverAccess_;
  // No argument can assign a local and each has a position of its own: then
  // a local or literal argument whose copy is itself is handed on as it is
  // held, without a count of its own.
  bool argumentsInPlace_ = false;
  // Whether the operation reads the site's type argument.
  bool readsType_ = true;
  // type_ when the operation reads it, else nullptr.
  const TypeDescriptor* readType_ = nullptr;
  // Per argument, the site it is when that site has neither receiver nor
  // arguments (a class literal, say): its kept answer is handed on in
  // place. Read only with argumentsInPlace_.
  const Intrinsic* keptArguments_[kInlineArguments] = {};

 private:
  friend class vesk::interpreter::ForwardedIntrinsic;
  // Whether no argument can assign a local of the caller's frame.
  static bool assignNoLocal(const Expressions& arguments);
  // Whether the arguments are lent in place (argumentsInPlace_): none can
  // assign a local and each has a position of its own among the first
  // kInlineArguments.
  static bool lendsArguments(const Expressions& arguments, const std::vector<std::int32_t>& parameterIndices);
};

// A construction: a new object of the aggregate, the constructor run on it
// with the arguments, then the initializers of the fields it left unset.
class Construct : public ExpressionNode {
 public:
  Construct(NodePlace place, std::int32_t parameterCount, values::AggregateInfoPtr aggregateInfo,
            const values::CallTarget* initializer, TypeExpressionPtr type, Expressions fields,
            std::vector<std::int32_t> fieldIndices);
  Value execute(Frame& frame) const override;
  static std::vector<CoreTypePtr> ownerTypeArguments(const CoreTypePtr& type);

 protected:
  // Runs the constructor on `object`, a new object of the aggregate, with
  // `arguments`, then the initializers of the fields it left unset.
  Value initialize(Frame& frame, Value object, values::ConstructionArgumentsPtr arguments) const;

  std::int32_t parameterCount_;
  values::AggregateInfoPtr aggregateInfo_;
  const values::CallTarget* initializer_;
  TypeExpressionPtr type_;
  Expressions fields_;
  std::vector<std::int32_t> fieldIndices_;
};

class ConstructorCall final : public ExpressionNode {
 public:
  ConstructorCall(NodePlace place, std::int32_t count, const values::CallTarget* target, ExpressionPtr receiver,
                  Expressions arguments, TypeExpressions reified, std::vector<std::int32_t> indices);
  Value execute(Frame& frame) const override;

 private:
  std::int32_t count_;
  const values::CallTarget* target_;
  ExpressionPtr receiver_;
  Expressions arguments_;
  TypeExpressions reified_;
  std::vector<std::int32_t> indices_;
};

class EnumConstruct final : public ExpressionNode {
 public:
  EnumConstruct(NodePlace place, DefinitionId definition, std::string enumName, std::string variantKey,
                TypeExpressionPtr type, Expressions fields, std::vector<std::int32_t> fieldIndices);
  Value execute(Frame& frame) const override;

 private:
  DefinitionId definition_;
  std::string enumName_;
  std::string variantKey_;
  TypeExpressionPtr type_;
  Expressions fields_;
  std::vector<std::int32_t> fieldIndices_;
};

class Closure final : public ExpressionNode {
 public:
  // `unbound` is carried but not consulted: no prepared closure sets it.
  Closure(NodePlace place, bool unbound, const values::AnnotationRuntime* annotations, values::CallTargetPtr target,
          DefinitionOccurrenceId declaration, std::optional<DefinitionId> virtualSlot, ExpressionPtr receiver,
          Expressions captures, TypeExpressions reifiedArguments, TypeExpressions receiverTypeArguments,
          TypeExpressionPtr functionType);
  Value execute(Frame& frame) const override;

 private:
  bool unbound_;
  const values::AnnotationRuntime* annotations_;
  values::CallTargetPtr target_;
  DefinitionOccurrenceId declaration_;
  std::optional<DefinitionId> virtualSlot_;
  ExpressionPtr receiver_;
  Expressions captures_;
  TypeExpressions reifiedArguments_;
  TypeExpressions receiverTypeArguments_;
  TypeExpressionPtr functionType_;
  // target_'s entry, when it takes its frame as values.
  const values::ValueCallTarget* direct_;
  // The function type when the closure has nothing else to evaluate (no
  // receiver, captures, type arguments or virtual slot) and its type is
  // constant; else nullptr.
  const CoreTypePtr* plainType_ = nullptr;
  bool hasConstructorLayout() const;
  // Whether the declaration has a constructor layout: 0 not asked yet, 1
  // no, 2 yes. The program's layouts never change, so the first answer holds
  // for every run.
  mutable std::atomic<std::uint8_t> constructorLayout_{0};
};

class CollectionLiteral final : public ExpressionNode {
 public:
  CollectionLiteral(NodePlace place, core::abi::IntrinsicId materializer, std::vector<CollectionElementPtr> elements,
                    TypeExpressionPtr type);
  Value execute(Frame& frame) const override;

 private:
  core::abi::IntrinsicId materializer_;
  std::vector<CollectionElementPtr> elements_;
  TypeExpressionPtr type_;
};

class Switch final : public ExpressionNode {
 public:
  Switch(NodePlace place, ExpressionPtr value, std::vector<PatternPtr> patterns, Statements bodies);
  Value execute(Frame& frame) const override;

 private:
  ExpressionPtr value_;
  std::vector<PatternPtr> patterns_;
  Statements bodies_;
};

}  // namespace ExpressionNodes
}  // namespace vesk::interpreter
