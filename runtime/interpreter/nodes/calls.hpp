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
// Calls of a known guest root write their arguments straight into the
// callee's frame slots, on the thread's slot stack; other calls build their
// frame arguments on the thread's argument stack. Either way a call
// allocates nothing on the heap.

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

namespace ExpressionNodes {
class FunctionCall;
class MethodCall;
}  // namespace ExpressionNodes
class ForwardedIntrinsic;

// The root of one guest function, method, constructor or lambda.
class FunctionRootNode final : public values::CallTarget, public PlacedNode {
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
  // call with the frame [state, arguments...], for a caller that holds its
  // arguments as guest values: each is copied straight into its parameter
  // slot, with the same checks, failures and result.
  Value callWithValues(const values::RunServices* state, std::span<const Value> arguments) const;

  std::int32_t slotCount() const noexcept { return slotCount_; }
  // The statements of the body when it is a block (once prepared), else nullptr.
  const Statements* bodyStatements() const noexcept { return statements_; }
  // What the body hands on when it only forwards its parameters to an
  // intrinsic (see ForwardedIntrinsic), once prepared; else nullptr.
  const ForwardedIntrinsic* forwarded() const noexcept { return forwarded_.get(); }

 private:
  friend class ExpressionNodes::FunctionCall;
  friend class ExpressionNodes::MethodCall;
  // The entry of the call sites that know this root: `frame` is a frame of
  // slotCount() slots, pushed by the caller, whose parameter slots the caller
  // has written (see parameters()). Runs the body as call does.
  Value enter(Frame& frame) const;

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

class FunctionCall final : public ExpressionNode {
 public:
  // `callee` is owned by the program and outlives the node.
  FunctionCall(NodePlace place, const values::CallTarget* callee, Expressions arguments, TypeExpressions typeArguments,
               std::vector<std::int32_t> parameterIndices);
  // A call of a guest function root (not a constructor), which the node
  // enters directly: the arguments are evaluated straight into the callee's
  // frame. A guest failure coming out of the call records the node as the
  // call site of its frame. The other constructor does the same when its
  // callee is such a root.
  FunctionCall(NodePlace place, const FunctionRootNode& root, Expressions arguments, TypeExpressions typeArguments,
               std::vector<std::int32_t> parameterIndices);
  Value execute(Frame& frame) const override;
  // Whether the node records itself as the call site of a failure's frame.
  bool recordsCallSite() const noexcept { return root_ != nullptr; }

 private:
  Value callDirect(Frame& frame) const;
  [[gnu::noinline]] Value callGeneric(Frame& frame) const;
  // A call of a root that forwards to an intrinsic (FunctionRootNode::forwarded):
  // the intrinsic runs with what callDirect would write into the callee's
  // frame, without the frame.
  [[gnu::noinline]] Value callForwarded(Frame& frame) const;
  Value forward(Frame& frame) const;
  [[gnu::noinline]] Value enterFramed(Frame& frame, Value* values, std::uint32_t written,
                                      const CoreTypePtr* const* types, std::size_t next) const;
  // callDirect as the call site of its callee's failures.
  [[gnu::noinline]] Value callTraced(Frame& frame) const;

  const values::CallTarget* callee_;
  const FunctionRootNode* root_ = nullptr;
  Expressions arguments_;
  Operands operands_;  // arguments_, as they are evaluated
  TypeExpressions typeArguments_;
  std::vector<std::int32_t> parameterIndices_;
};

class MethodCall final : public ExpressionNode {
 public:
  // `nullSafe` is carried but not consulted: no prepared method call sets it.
  MethodCall(NodePlace place, bool nullSafe, const values::CallTarget* callee, ExpressionPtr receiver,
             Expressions arguments, TypeExpressions typeArguments, TypeExpressions receiverTypeArguments,
             std::vector<std::int32_t> parameterIndices);
  // A call of a guest method root (not a constructor), entered directly
  // like a direct FunctionCall, which records its own call site too.
  MethodCall(NodePlace place, bool nullSafe, const FunctionRootNode& root, ExpressionPtr receiver,
             Expressions arguments, TypeExpressions typeArguments, TypeExpressions receiverTypeArguments,
             std::vector<std::int32_t> parameterIndices);
  Value execute(Frame& frame) const override;
  bool recordsCallSite() const noexcept { return root_ != nullptr; }

 private:
  Value callDirect(Frame& frame) const;
  [[gnu::noinline]] Value callGeneric(Frame& frame) const;

  bool nullSafe_;
  const values::CallTarget* callee_;
  const FunctionRootNode* root_ = nullptr;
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
  // literals or local reads too (nothing can replace it before the call).
  ExpressionNodes::OperandAccess receiverAccess_;
  bool receiverInPlace_ = false;
};

class Invoke final : public ExpressionNode {
 public:
  Invoke(NodePlace place, ExpressionPtr callee, Expressions arguments, std::vector<std::int32_t> parameterIndices);
  Value execute(Frame& frame) const override;

 private:
  ExpressionPtr callee_;
  Expressions arguments_;
  Operands operands_;  // arguments_, as they are evaluated
  std::vector<std::int32_t> parameterIndices_;
};

// Records itself as the call site of a guest failure's frame (an operation
// may call guest code).
class Intrinsic final : public ExpressionNode {
 public:
  // With `nullSafe` (a builtin member called through `?.`), a guest null
  // receiver answers guest null and the arguments are not evaluated.
  Intrinsic(NodePlace place, bool nullSafe, values::IntrinsicOperationPtr operation,
            std::vector<std::int32_t> parameterIndices, ExpressionPtr receiver, Expressions arguments,
            TypeExpressionPtr type);
  Value execute(Frame& frame) const override;
  // For a site without receiver and arguments: its answer as the run keeps
  // it (IntrinsicCall::kept), or nullptr, and then it must be executed.
  const Value* keptAnswer(Frame& frame) const;

 private:
  friend class vesk::interpreter::ForwardedIntrinsic;
  Value run(Frame& frame) const;
  static bool assignsNoLocal(const ExpressionNode& node);
  static constexpr std::size_t kInlineArguments = 3;
  bool nullSafe_;
  values::IntrinsicOperationPtr operation_;
  const IntrinsicCall* call_;  // operation_, as the nodes call it
  std::vector<std::int32_t> parameterIndices_;
  ExpressionPtr receiver_;
  Expressions arguments_;
  Operands operands_;  // arguments_, as they are evaluated
  TypeExpressionPtr type_;
  // The receiver read in place when it is a local and no argument can
  // assign a local (literals, local reads, operations without operands).
  ExpressionNodes::OperandAccess receiverAccess_;
  bool receiverInPlace_ = false;
  // No argument can assign a local and each has a position of its own: then
  // a local or literal argument whose copy is itself is handed on as it is
  // held, without a count of its own.
  bool argumentsInPlace_ = false;
  // Whether the operation reads the site's type argument.
  bool readsType_ = true;
  // Per argument, the site it is when that site has neither receiver nor
  // arguments (a class literal, say): its kept answer is handed on in
  // place. Read only with argumentsInPlace_.
  const Intrinsic* keptArguments_[kInlineArguments] = {};
};

class Construct final : public ExpressionNode {
 public:
  Construct(NodePlace place, std::int32_t parameterCount, values::AggregateInfoPtr aggregateInfo,
            const values::CallTarget* initializer, TypeExpressionPtr type, Expressions fields,
            std::vector<std::int32_t> fieldIndices);
  Value execute(Frame& frame) const override;
  static std::vector<CoreTypePtr> ownerTypeArguments(const CoreTypePtr& type);

 private:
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
  // target_, when it takes a plain function value's frame as values.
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
