/*
 * Turns call expressions of the guest program into running calls, from plain functions and methods
 * to intrinsics, constructors, closures, collection literals and switches. A call node checks its
 * parts when built, then on execution evaluates receiver, arguments and type arguments in the
 * caller's frame and hands them on. Direct calls write these straight into the callee's slots and
 * go through enter, asGuestCall and runBody; calls through a CallTarget pass a block of frame
 * arguments that starts with the run state. A function root must be given its body by prepare
 * before it can be entered. Type arguments come from TypeDescriptor, which remembers substitutions
 * so that repeated calls need not rebuild them.
 */
#include "runtime/interpreter/nodes/calls.hpp"

#include <algorithm>
#include <bit>
#include <map>

#include "runtime/core/base/inline_sequence.hpp"

#include "runtime/interpreter/nodes/argument_copies.hpp"
#include "runtime/interpreter/nodes/expressions.hpp"
#include "runtime/interpreter/nodes/fast_path_check.hpp"
#include "runtime/interpreter/nodes/forwarded_intrinsic.hpp"
#include "runtime/interpreter/nodes/lent_values.hpp"
#include "runtime/interpreter/nodes/statements.hpp"

#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter {

using values::ConstructionArguments;
using values::ConstructionArgumentsPtr;

// Constructors use a fixed layout of exactly three frame arguments: the run state, the object
// under construction, and this record. Construct::initialize and ConstructorCall::execute build
// that layout. The returned reference points into the record held by the frame's arguments, so it
// is usable while those arguments live.
const ConstructionArguments& constructionArguments(const Frame& frame) {
  auto arguments = frame.arguments();
  if (arguments.size() == 3) {
    if (const auto* record = std::get_if<ConstructionArgumentsPtr>(&arguments[2]); record && *record) return **record;
  }
  throw core::IllegalStateFailure("constructor requires typed argument binding");
}

// The bindings are laid out as the object, then the declared parameters, then the type arguments.
// With 2 parameters and 1 type argument there must be 4 bindings: 0 for the object, 1 and 2 for
// the values, 3 for the type. The count check comes first because the loops below index bindings
// without checking again.
void bindConstruction(const Frame& frame, const ConstructionArguments& arguments,
                      const std::vector<FrameBinding>& bindings,
                      const core::ir::CoreConstructorParameters& parameters) {
  const std::size_t count = static_cast<std::size_t>(arguments.count());
  if (arguments.count() != parameters.count() || count + arguments.typeArguments().size() + 1 != bindings.size()) {
    throw core::IllegalStateFailure("constructor argument binding does not match its declaration");
  }
  // Argument 1 of the frame is the object under construction; constructionArguments has already
  // required that exactly three arguments are there.
  writeSlot(frame, bindings[0], frame.arguments()[1]);
  for (std::size_t i = 0; i < count; ++i) {
    // A parameter that was not provided is accepted only if it is declared as defaulted, and its
    // slot is then left unwritten here. An absent parameter without a default ends the call before
    // the body runs.
    if (arguments.isProvided(static_cast<std::int32_t>(i))) {
      writeValue(frame, bindings[1 + i], arguments.values()[i]);
    } else if (!parameters.defaulted().contains(static_cast<std::int32_t>(i))) {
      throw core::InvalidArgumentFailure("required constructor parameter is absent");
    }
  }
  for (std::size_t j = 0; j < arguments.typeArguments().size(); ++j) {
    writeSlot(frame, bindings[1 + count + j], FrameArgument(arguments.typeArguments()[j]));
  }
}

// ---------------------------------------------------------------------------

FunctionRootNode::FunctionRootNode(std::string name, std::string packageName, DefinitionOccurrenceId occurrence,
                                   std::optional<core::ir::CoreConstructorParameters> constructor)
    : PlacedNode(NodePlace(occurrence, 0)),
      name_(std::move(name)),
      packageName_(std::move(packageName)),
      constructor_(std::move(constructor)) {}

FunctionRootNode::~FunctionRootNode() = default;

// Can succeed once per root, until releaseBody drops the body. The checks come before any member
// is assigned, so a rejected call leaves the root unprepared. A binding's slot must be below
// slotCount because call and callWithValues allocate exactly that many slots: with slotCount 3 the
// highest slot is 2.
void FunctionRootNode::prepare(std::vector<FrameBinding> parameters, std::int32_t slotCount, StatementPtr body) {
  if (body_) throw core::IllegalStateFailure("function root is already prepared");
  if (!body) throw core::NullPointerFailure("body");
  for (const auto& binding : parameters) {
    if (binding.slot() >= slotCount) throw core::InvalidArgumentFailure("parameter slot is outside the frame");
  }
  parameters_ = std::move(parameters);
  slotCount_ = slotCount;
  body_ = std::move(body);
  // statements_ and returned_ are shortcuts into the tree that body_ owns, so they hold only while
  // body_ does. runBody uses them to avoid virtual calls: a block with a single return statement
  // is reduced to its operand, and any other block to its statement list. A body that is not a
  // block leaves both unset.
  if (const auto* block = dynamic_cast<const StatementNodes::Block*>(body_.get())) {
    statements_ = &block->statements();
    if (statements_->size() == 1) {
      if (const auto* only = dynamic_cast<const StatementNodes::Return*>(statements_->front().get())) {
        returned_ = only->operand();
      }
    }
  }
  // Has to come last, as it reads parameters_ and returned_. Constructor roots are left out
  // because their arguments arrive as a record and not as one value per parameter.
  if (returned_ && !constructor_) forwarded_ = ForwardedIntrinsic::of(parameters_, returned_->node());
}

// The shortcuts into the body are cleared before the body is destroyed, so none of them is left
// pointing into freed nodes. The parameters and slot count remain, but call, callWithValues and
// enter then stop at their check for a body.
void FunctionRootNode::releaseBody() noexcept {
  forwarded_.reset();
  statements_ = nullptr;
  returned_ = nullptr;
  body_.reset();
}

namespace {

// A null state pointer counts as absent, the same as a missing or differently typed first
// argument. FunctionRootNode::call uses this for the check alone and drops the result.
const values::RunServices* stateArgument(std::span<const FrameArgument> arguments) {
  if (!arguments.empty()) {
    if (const auto* state = std::get_if<const values::RunServices*>(&arguments[0]); state && *state) return *state;
  }
  throw core::IllegalStateFailure("execution state argument is absent");
}

}  // namespace

// Runs a member function as the body of a guest call of this root. The active call and the entered
// execution are declared outside the try block, so both are still in force while the catch block
// traces the exit, and both end when the function is left by return or by exception. The member
// function is a template argument, which lets runBody and ForwardingFunctionCall::runForwarded
// share the same surroundings without an indirect call.
template <auto run, class Node, class... Parts>
[[gnu::always_inline]] inline Value FunctionRootNode::asGuestCall(const values::RunServices* state, const Node& node,
                                                                  Parts&&... parts) const {
  ActiveCall active(&packageName_);
  auto current = values::RuntimeValueExecution::enter(state);
  try {
    return (node.*run)(std::forward<Parts>(parts)...);
  } catch (const values::VeskGuestException& failure) {
    traceRootExit(failure, this, &name_, state);
    throw;
  }
}

// Inlined into the call paths: every C++ frame less per guest call keeps
// deep guest recursion within the processor's return prediction and within
// the thread's stack.
[[gnu::always_inline]] inline Value FunctionRootNode::runBody(Frame& frame) const {
  // Takes the shortest way that prepare found: the operand of a lone return, the statement list of
  // a block, or the body node itself. The try block surrounds all three, because a switch in
  // expression position can throw ArmExit from inside any of them.
  Completion completion;
  try {
    if (returned_) {
      // A body that only returns a value: the value, copied as the return
      // statement copies it, without the statement.
      return values::copy(returned_->evaluate(frame));
    }
    if (statements_) {
      // A body block is run here, one virtual call less per guest call.
      completion = Completion::NORMAL;
      for (const auto& statement : *statements_) {
        // The first statement that does not complete normally ends the block; its completion is
        // kept for the switch below.
        completion = statement->executeVoid(frame);
        if (completion != Completion::NORMAL) break;
      }
    } else {
      completion = body_->executeVoid(frame);
    }
  } catch (const ArmExit& exit) {
    // A break or return inside the arm of a switch expression arrives as an exception, since an
    // expression has no completion to report. It is turned back into a completion here, so a
    // return from such an arm ends the function like a return statement, with its value waiting in
    // the frame's exit value.
    completion = exit.completion;
  }
  switch (completion) {
    // A body that runs to its end without a return yields the long value 0.
    case Completion::NORMAL: return Value::longValue(0);
    // Return statements store a copy already.
    case Completion::RETURN: return std::move(frame.exitValue());
    case Completion::BREAK: internalError("break outside a loop");
    case Completion::YIELD: internalError("yield outside a switch");
  }
  throw core::NoMatchingCaseFailure("unknown completion");
}

// Expects a frame whose parameter slots are already written. Binding happens before this point in
// each of the callers, so a failure while binding is not traced as an exit of this root.
[[gnu::always_inline]] inline Value FunctionRootNode::enter(Frame& frame) const {
  if (!body_) internalError("function root has no body");
  return asGuestCall<&FunctionRootNode::runBody>(frame.state(), *this, frame);
}

// The general entry, taking the run state at index 0 and then one argument per parameter. Two
// parameters need at least three arguments; further ones are not bound. Constructor roots go
// through their record instead.
Value FunctionRootNode::call(std::span<const FrameArgument> arguments) const {
  if (!body_) internalError("function root has no body");
  (void)stateArgument(arguments);
  // The slots are declared before the frame that uses them, so they are destroyed after it.
  StackBlock<FrameSlot> slots(static_cast<std::size_t>(slotCount_));
  Frame frame(arguments, slots.items());
  if (constructor_) {
    bindConstruction(frame, constructionArguments(frame), parameters_, *constructor_);
  } else {
    if (arguments.size() < parameters_.size() + 1) internalError("frame has fewer arguments than parameters");
    for (std::size_t i = 0; i < parameters_.size(); ++i) bindArgument(frame, parameters_[i], arguments[i + 1]);
  }
  return enter(frame);
}

// Does the work of call without first building a list of frame arguments. The parts are bound in
// the order receiver, captures, arguments, given values, receiver types, types, and the list built
// for a constructor follows that same order.
Value FunctionRootNode::callWithValues(const values::CallValues& parts) const {
  if (!body_) internalError("function root has no body");
  if (!parts.state) throw core::IllegalStateFailure("execution state argument is absent");
  if (constructor_) {
    // A constructor takes its arguments as a record: the general entry.
    values::FrameArguments frame;
    // One place more than the parts, for the run state that leads the list.
    frame.reserve(1 + parts.size());
    frame.emplace_back(parts.state);
    if (parts.receiver) frame.emplace_back(*parts.receiver);
    for (const Value& capture : parts.captures) frame.emplace_back(capture);
    for (const Value& argument : parts.arguments) frame.emplace_back(argument);
    for (const Value& argument : parts.given) frame.emplace_back(argument);
    for (const CoreTypePtr& type : parts.receiverTypes) frame.emplace_back(type);
    for (const CoreTypePtr& type : parts.types) frame.emplace_back(type);
    return call(frame);
  }
  // After this check the parts cover every parameter, so no parameter slot is skipped below. Extra
  // parts are allowed: each write first asks whether a parameter is left.
  if (parts.size() < parameters_.size()) internalError("frame has fewer arguments than parameters");
  StackBlock<FrameSlot> slots(static_cast<std::size_t>(slotCount_));
  Frame frame(parts.state, slots.items());
  // The parts in the calling convention's order, one parameter each; frame
  // arguments past the parameters are not bound, as in call.
  const FrameBinding* next = parameters_.data();
  // The cursor moves on by one binding for each part written. With a receiver, one capture and two
  // arguments against three parameters, the receiver, the capture and the first argument are
  // bound, and the second argument finds the cursor at the end.
  const FrameBinding* const end = next + parameters_.size();
  if (parts.receiver && next != end) writeValue(frame, *next++, *parts.receiver);
  for (const Value& capture : parts.captures) {
    if (next != end) writeValue(frame, *next++, capture);
  }
  for (const Value& argument : parts.arguments) {
    if (next != end) writeValue(frame, *next++, argument);
  }
  // These values are given up by the caller and are moved into the slots, unlike the captures and
  // arguments above. The caller must not rely on their content afterwards.
  for (Value& argument : parts.given) {
    if (next != end) writeValue(frame, *next++, std::move(argument));
  }
  for (const CoreTypePtr& type : parts.receiverTypes) {
    if (next != end) writeType(frame, *next++, type);
  }
  for (const CoreTypePtr& type : parts.types) {
    if (next != end) writeType(frame, *next++, type);
  }
  return enter(frame);
}

// ---------------------------------------------------------------------------

TypeDescriptor::TypeDescriptor(CoreTypePtr templateType, std::vector<std::int32_t> parameterIndices,
                               std::vector<FrameBinding> bindings)
    : ExpressionNode(NodePlace()),
      template_(std::move(templateType)),
      parameterIndices_(std::move(parameterIndices)),
      bindings_(std::move(bindings)) {
  // The template is returned as it stands when there are no bindings, so it must exist. Index i
  // belongs to binding i; evaluateSlow relies on this when it collects one type per binding and
  // passes the two lists on in parallel.
  if (!template_) throw core::NullPointerFailure("template");
  if (parameterIndices_.size() != bindings_.size()) {
    throw core::InvalidArgumentFailure("type descriptor bindings do not match their indices");
  }
}

// Pairs the lists up to the length of the shorter one. Indices {0, 2} with types {A, B} bind
// parameter 0 to A and parameter 2 to B; an index without a type gets no entry, and if an index
// occurs twice the later type wins.
CoreTypePtr TypeDescriptor::substitute(const CoreTypePtr& templateType,
                                       const std::vector<std::int32_t>& parameterIndices,
                                       const std::vector<CoreTypePtr>& types) {
  std::map<std::int32_t, CoreTypePtr> bound;
  for (std::size_t i = 0; i < parameterIndices.size() && i < types.size(); ++i) bound[parameterIndices[i]] = types[i];
  return templateType->substitute(core::ir::mapSubstitutions(std::move(bound)));
}

// Answers without building a type, or returns null to say that evaluateType is needed. A
// descriptor without bindings gives its template; one with more than kRememberedBindings bindings
// is not remembered and gives null. Otherwise the types in the frame's slots are looked up among
// the remembered substitutions. The pointer leads into the descriptor itself, which is why callers
// may lend the type without counting it.
const CoreTypePtr* TypeDescriptor::peekType(const Frame& frame) const noexcept {
  if (bindings_.empty()) return &template_;
  const std::size_t count = bindings_.size();
  if (count > kRememberedBindings) return nullptr;
  // The type objects the slots hold; any other content takes the slow path.
  const core::ir::CoreType* held[kRememberedBindings];
  for (std::size_t i = 0; i < count; ++i) {
    const FrameBinding& binding = bindings_[i];
    const auto* type = binding.kind() == SlotKind::Object ? frame.slot(binding.slot()).type() : nullptr;
    if (!type || !*type) return nullptr;
    held[i] = type->get();
  }
  // Entries are matched by the address of their argument types, which costs no structural
  // comparison. This is sound because an entry holds its arguments by counted pointer: while the
  // entry exists, none of those addresses can be reused for another type. Equal types at different
  // addresses miss here and get an entry of their own.
  const Substitution* known = substitutions_.find([&](const Substitution& entry) {
    for (std::size_t i = 0; i < count; ++i) {
      if (entry.arguments[i].get() != held[i]) return false;
    }
    return true;
  });
  if constexpr (kCheckFastPaths) {
    // The checked build compares by value, not by address, since the slow path may build an equal
    // type as a new object.
    if (known) checkFastPath(*known->type == *evaluateSlow(frame), "type substitution memo");
  }
  return known ? &known->type : nullptr;
}

// Tries the remembered substitutions first, then computes the type and remembers it for the next
// call with the same type objects. Descriptors with too many bindings are computed afresh each
// time.
CoreTypePtr TypeDescriptor::evaluateType(const Frame& frame) const {
  if (const CoreTypePtr* known = peekType(frame)) return *known;
  CoreTypePtr type = evaluateSlow(frame);
  const std::size_t count = bindings_.size();
  if (count > kRememberedBindings) return type;
  // A substitution is remembered only if every binding is an Object slot that holds a type. This
  // loop also makes the unchecked reads that fill the entry below valid, and peekType, which gives
  // up on the same slots, could not find any other entry.
  for (const FrameBinding& binding : bindings_) {
    const auto* held = binding.kind() == SlotKind::Object ? frame.slot(binding.slot()).type() : nullptr;
    if (!held || !*held) return type;
  }
  auto entry = std::make_unique<Substitution>();
  entry->arguments.reserve(count);
  for (const FrameBinding& binding : bindings_) {
    entry->arguments.push_back(*frame.slot(binding.slot()).type());
  }
  entry->type = type;
  (void)substitutions_.add(std::move(entry));
  return type;
}

// Reads the slots in whatever form they have and collects one type per binding. It is the path for
// slots peekType does not read directly, and for combinations not remembered yet.
CoreTypePtr TypeDescriptor::evaluateSlow(const Frame& frame) const {
  std::vector<CoreTypePtr> types;
  types.reserve(bindings_.size());
  for (const auto& binding : bindings_) {
    FrameArgument value = readSlot(frame, binding);
    if (auto* type = std::get_if<CoreTypePtr>(&value)) {
      types.push_back(*type);
    } else if (const Value* v = std::get_if<Value>(&value); v && v->isAbsent()) {
      // A slot without a type still adds a null entry. Leaving it out would shift the later types
      // onto the wrong parameter indices.
      types.push_back(nullptr);
    } else if (const auto* none = std::get_if<const values::RunServices*>(&value); none && !*none) {
      types.push_back(nullptr);
    } else {
      internalError("reified type argument slot holds no type");
    }
  }
  return substitute(template_, parameterIndices_, types);
}

// A descriptor is an expression node by its base class, but its result is a type and not a guest
// value. Callers use peekType and evaluateType.
Value TypeDescriptor::execute(Frame&) const { internalError("a type descriptor has no guest value"); }

namespace {

// The type of an optional descriptor, without a reference count taken when
// the descriptor keeps the type; otherwise evaluated into `held`.
const CoreTypePtr& typeInPlace(const TypeExpressionPtr& type, const Frame& frame, CoreTypePtr& held) {
  // The reference leads either into the descriptor or to `held`, so the caller has to keep `held`
  // alive for as long as it uses the result. Without a descriptor the result is `held` unchanged.
  if (type) {
    if (const CoreTypePtr* kept = type->peekType(frame)) return *kept;
    held = type->evaluateType(frame);
  }
  return held;
}

}  // namespace

namespace ExpressionNodes {

namespace {

// Evaluates `count` arguments in written order (`copied(i)` a copy of the
// i-th) and stores each at its parameter position.
template <class Copied>
[[gnu::always_inline]] inline void storeArguments(std::size_t count, const std::vector<std::int32_t>& parameterIndices,
                                                  std::span<Value> into, Copied&& copied) {
  // Evaluation follows the order of the argument list, while storage follows the parameter
  // positions. With positions {1, 0} the first argument is evaluated first and stored at index 1,
  // then the second at index 0. Side effects thus keep their written order when arguments are
  // reordered.
  for (std::size_t i = 0; i < count; ++i) {
    std::int32_t position = parameterIndices[i];
    // The sign is tested before the conversion to an unsigned size, and the upper bound is the
    // array actually passed in.
    if (position < 0 || static_cast<std::size_t>(position) >= into.size()) {
      internalError("argument position is outside the argument array");
    }
    into[static_cast<std::size_t>(position)] = copied(i);
  }
}

}  // namespace

// The form for plain expression nodes: each result is copied as it comes. The overload for
// operands below can read a literal or local in place and skips the copy for results that copy as
// themselves.
void evaluateArguments(const Expressions& arguments, const std::vector<std::int32_t>& parameterIndices, Frame& frame,
                       std::span<Value> into) {
  storeArguments(arguments.size(), parameterIndices, into,
                 [&](std::size_t i) { return values::copy(arguments[i]->execute(frame)); });
}

// Gives one operand per argument at the same index, so operands_[i] and parameterIndices_[i]
// describe the same argument throughout the call nodes.
Operands operandsOf(const Expressions& arguments) {
  Operands operands;
  operands.reserve(arguments.size());
  for (const auto& argument : arguments) {
    if (!argument) throw core::NullPointerFailure("arguments");
    operands.emplace_back(*argument);
  }
  return operands;
}

void evaluateArguments(const Operands& arguments, const std::vector<std::int32_t>& parameterIndices, Frame& frame,
                       std::span<Value> into) {
  storeArguments(arguments.size(), parameterIndices, into,
                 [&](std::size_t i) { return copiedOperand(arguments[i], frame); });
}

namespace {

// Checks at construction what does not change later: one position per argument and no null
// argument. The range of the positions is tested when the arguments are evaluated.
void checkIndices(const Expressions& arguments, const std::vector<std::int32_t>& indices) {
  if (arguments.size() != indices.size())
    throw core::InvalidArgumentFailure("every argument needs a parameter position");
  for (const auto& argument : arguments) {
    if (!argument) throw core::NullPointerFailure("arguments");
  }
}

// Evaluates arguments straight into a block of frame arguments, at `offset`
// plus their parameter position.
void evaluateInto(const Expressions& arguments, const std::vector<std::int32_t>& indices, Frame& frame,
                  const ArgumentBlock& block, std::size_t offset) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::int32_t position = indices[i];
    // The bound is the number of arguments and not the size of the block, so a value cannot land
    // among the type arguments that follow. With offset 1 and two arguments, positions 0 and 1
    // reach entries 1 and 2.
    if (position < 0 || static_cast<std::size_t>(position) >= arguments.size()) {
      internalError("argument position is outside the argument array");
    }
    block[offset + static_cast<std::size_t>(position)].emplace<Value>(values::copy(arguments[i]->execute(frame)));
  }
}

}  // namespace

FunctionCall::FunctionCall(NodePlace place, const values::CallTarget* callee, Expressions arguments,
                           TypeExpressions typeArguments, std::vector<std::int32_t> parameterIndices)
    : ExpressionNode(std::move(place)),
      callee_(callee),
      arguments_(std::move(arguments)),
      typeArguments_(std::move(typeArguments)),
      parameterIndices_(std::move(parameterIndices)) {
  if (!callee_) throw core::NullPointerFailure("call");
  checkIndices(arguments_, parameterIndices_);
}

// Calls through a target that takes a block of frame arguments: the run state, the values by
// parameter position, then the type arguments. Two arguments and one type argument make a block of
// 4, with the values at 1 and 2 and the type at 3. The types are evaluated after all the values.
Value FunctionCall::execute(Frame& frame) const {
  ArgumentBlock block(1 + arguments_.size() + typeArguments_.size());
  block[0].emplace<const values::RunServices*>(frame.state());
  evaluateInto(arguments_, parameterIndices_, frame, block, 1);
  std::size_t next = 1 + arguments_.size();
  for (const auto& type : typeArguments_) block[next++] = FrameArgument(type->evaluateType(frame));
  return callee_->call(block.items());
}

namespace {

// Writes copies of the arguments into the callee's parameter slots, from
// `first` on, each at its parameter position.
[[gnu::always_inline]] inline void writeArguments(Frame& callee, const std::vector<FrameBinding>& parameters,
                                                  std::size_t first, const Operands& arguments,
                                                  const std::vector<std::int32_t>& indices, Frame& frame) {
  // The caller must have compared the callee's parameter count with its own arguments, because
  // `first + position` is not checked against the binding list here.
  const std::size_t count = arguments.size();
  for (std::size_t i = 0; i < count; ++i) {
    // A negative position becomes a very large unsigned number, so the single comparison below
    // rejects it along with positions that are too high.
    const auto position = static_cast<std::size_t>(indices[i]);
    if (position >= count) internalError("argument position is outside the argument array");
    writeValue(callee, parameters[first + position], copiedOperand(arguments[i], frame));
  }
}

// Writes the evaluated type arguments into the parameter slots from `next`
// on; a type its descriptor keeps is lent from there (the descriptor keeps
// it for as long as the node lives, which outlasts the callee's frame).
[[gnu::always_inline]] inline std::size_t writeTypeArguments(Frame& callee, const std::vector<FrameBinding>& parameters,
                                                             std::size_t next, const TypeExpressions& types,
                                                             Frame& frame) {
  // Returns the index after the last binding written, which lets MethodCall write the receiver's
  // types and then the method's own types in one run.
  for (const auto& type : types) {
    const FrameBinding& binding = parameters[next++];
    if (const CoreTypePtr* kept = type->peekType(frame)) {
      borrowType(callee, binding, *kept);
    } else {
      writeType(callee, binding, type->evaluateType(frame));
    }
  }
  return next;
}

}  // namespace

DirectFunctionCall::DirectFunctionCall(NodePlace place, const FunctionRootNode& root, Expressions arguments,
                                       TypeExpressions typeArguments, std::vector<std::int32_t> parameterIndices)
    : ExpressionNode(std::move(place)),
      root_(&root),
      arguments_(std::move(arguments)),
      typeArguments_(std::move(typeArguments)),
      parameterIndices_(std::move(parameterIndices)) {
  // A constructor root binds its parameters from a record, whereas this node writes plain values
  // into the parameter slots.
  if (root.constructor()) throw core::InvalidArgumentFailure("a constructor root is not called as a function");
  checkIndices(arguments_, parameterIndices_);
  operands_ = operandsOf(arguments_);
}

// Builds the callee's frame on the spot and evaluates the arguments directly into its slots, with
// no block of frame arguments in between. The arguments are still evaluated against the caller's
// frame. The parameter count has to match exactly here, while FunctionRootNode::call accepts extra
// arguments.
[[gnu::always_inline]] inline Value DirectFunctionCall::callDirect(Frame& frame) const {
  const FunctionRootNode& root = *root_;
  const std::vector<FrameBinding>& parameters = root.parameters();
  const std::size_t count = arguments_.size();
  if (parameters.size() != count + typeArguments_.size()) internalError("call does not match its callee's parameters");
  StackBlock<FrameSlot> slots(static_cast<std::size_t>(root.slotCount()));
  Frame callee(frame.state(), slots.items());
  writeArguments(callee, parameters, 0, operands_, parameterIndices_, frame);
  writeTypeArguments(callee, parameters, count, typeArguments_, frame);
  return root.enter(callee);
}

// asCallSite runs callDirect as the work of this call site; the other nodes with a run or forward
// method are wrapped the same way.
Value DirectFunctionCall::execute(Frame& frame) const {
  return asCallSite<&DirectFunctionCall::callDirect>(*this, frame);
}

// The frame the arguments of a forwarded call would have been written into,
// with the types from `next` on still to be written (types[k] below it were
// kept by their descriptors), entered as callDirect enters it.
Value ForwardingFunctionCall::enterFramed(Frame& frame, Value* values, std::uint32_t written,
                                          const CoreTypePtr* const* types, std::size_t next) const {
  // The fallback when forward finds a type it cannot take from a descriptor. The arguments have
  // been evaluated by then and are moved from `values`, not evaluated again, so their side effects
  // happen once.
  const FunctionRootNode& root = *root_;
  const std::vector<FrameBinding>& parameters = root.parameters();
  const std::size_t count = arguments_.size();
  StackBlock<FrameSlot> slots(static_cast<std::size_t>(root.slotCount()));
  Frame callee(frame.state(), slots.items());
  for (std::size_t j = 0; j < count; ++j) {
    // Bit j of `written` tells whether an argument landed at position j. Three arguments with
    // positions 0, 2 and 2 give binary 101, and slot 1 stays unwritten, just as callDirect would
    // leave it.
    if ((written >> j) & 1u) writeValue(callee, parameters[j], std::move(values[j]));
  }
  // The types before `next` were already found by forward, so they are lent to the frame without
  // asking their descriptors again.
  for (std::size_t k = 0; k < next; ++k) borrowType(callee, parameters[count + k], *types[k]);
  for (std::size_t k = next; k < typeArguments_.size(); ++k) {
    const TypeDescriptor& type = *typeArguments_[k];
    // For the type at `next`, the answer forward received is used again. If it was null, the type
    // is evaluated; if it pointed to a missing type, that empty type is lent to the slot as it is.
    // Later types have not been looked at yet and are asked for here.
    if (const CoreTypePtr* kept = k == next ? types[k] : type.peekType(frame)) {
      borrowType(callee, parameters[count + k], *kept);
    } else {
      writeType(callee, parameters[count + k], type.evaluateType(frame));
    }
  }
  return root.enter(callee);
}

// Calls the intrinsic that the root's body would have called, without making a frame for the root.
// Arguments and types are gathered in local arrays of kMaxParameters entries; callOfRoot chooses
// this node after asking the forwarded intrinsic whether it fits the number of arguments.
[[gnu::always_inline]] inline Value ForwardingFunctionCall::forward(Frame& frame) const {
  const FunctionRootNode& root = *root_;
  const std::vector<FrameBinding>& parameters = root.parameters();
  const std::size_t count = arguments_.size();
  const std::size_t typeCount = typeArguments_.size();
  if (parameters.size() != count + typeCount) internalError("call does not match its callee's parameters");
  const values::RunServices* state = frame.state();
  // What callDirect writes into the callee's parameter slots, evaluated in
  // the same order; the slots of a forwarding root are all Object slots.
  Value values[ForwardedIntrinsic::kMaxParameters];
  std::uint32_t written = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto position = static_cast<std::size_t>(parameterIndices_[i]);
    if (position >= count) internalError("argument position is outside the argument array");
    values[position] = copiedOperand(operands_[i], frame);
    // Records the position for enterFramed, which needs to tell an argument that was written from
    // an untouched array entry.
    written |= 1u << position;
  }
  // The types as their descriptors keep them. A type to be evaluated, or a
  // missing one (which fails in the body as it always did), takes the frame.
  const CoreTypePtr* types[ForwardedIntrinsic::kMaxParameters];
  // Stops at the first type that is not ready and leaves the rest of the call to enterFramed,
  // passing on everything evaluated so far. The types below k are valid pointers by then, which is
  // what enterFramed expects of those below `next`.
  for (std::size_t k = 0; k < typeCount; ++k) {
    types[k] = typeArguments_[k]->peekType(frame);
    if (!types[k] || !*types[k]) [[unlikely]]
      return enterFramed(frame, values, written, types, k);
  }
  // The root's guest call, with the intrinsic in place of the body.
  return root.asGuestCall<&ForwardingFunctionCall::runForwarded>(state, *this, std::span<const Value>(values, count),
                                                                 std::span<const CoreTypePtr* const>(types, typeCount),
                                                                 state);
}

// The result is copied because runBody copies the value of a lone return in the same way. As this
// runs inside the root's asGuestCall, the active package and the tracing of a guest exception are
// those of an ordinary call of the root.
[[gnu::always_inline]] inline Value ForwardingFunctionCall::runForwarded(std::span<const Value> values,
                                                                         std::span<const CoreTypePtr* const> types,
                                                                         const values::RunServices* state) const {
  return values::copy(root_->forwarded()->run(values, types, state));
}

Value ForwardingFunctionCall::execute(Frame& frame) const {
  return asCallSite<&ForwardingFunctionCall::forward>(*this, frame);
}

// The forwarded intrinsic is found by prepare, so a root that is not prepared yet gets the direct
// call. That node needs nothing from the body when it is built and reads the parameters at each
// call.
ExpressionPtr callOfRoot(NodePlace place, const FunctionRootNode& root, Expressions arguments,
                         TypeExpressions typeArguments, std::vector<std::int32_t> parameterIndices) {
  if (const ForwardedIntrinsic* forwarded = root.forwarded(); forwarded && forwarded->fits(arguments.size())) {
    return std::make_unique<ForwardingFunctionCall>(std::move(place), root, std::move(arguments),
                                                    std::move(typeArguments), std::move(parameterIndices));
  }
  return std::make_unique<DirectFunctionCall>(std::move(place), root, std::move(arguments), std::move(typeArguments),
                                              std::move(parameterIndices));
}

MethodCall::MethodCall(NodePlace place, bool nullSafe, const FunctionRootNode& root, ExpressionPtr receiver,
                       Expressions arguments, TypeExpressions typeArguments, TypeExpressions receiverTypeArguments,
                       std::vector<std::int32_t> parameterIndices)
    : ExpressionNode(std::move(place)),
      nullSafe_(nullSafe),
      root_(&root),
      receiver_(std::move(receiver)),
      arguments_(std::move(arguments)),
      typeArguments_(std::move(typeArguments)),
      receiverTypeArguments_(std::move(receiverTypeArguments)),
      parameterIndices_(std::move(parameterIndices)) {
  // As with direct function calls, a constructor root is refused because its arguments come as a
  // record.
  if (root.constructor()) throw core::InvalidArgumentFailure("a constructor root is not called as a method");
  if (!receiver_) throw core::NullPointerFailure("receiver");
  checkIndices(arguments_, parameterIndices_);
  operands_ = operandsOf(arguments_);
}

// The frame of a method: the receiver, the argument values, the receiver's
// type arguments, then the method's own.
[[gnu::always_inline]] inline Value MethodCall::callDirect(Frame& frame) const {
  const FunctionRootNode& root = *root_;
  const std::vector<FrameBinding>& parameters = root.parameters();
  const std::size_t count = arguments_.size();
  // With two arguments, one receiver type and one type of the method's own, the callee needs 5
  // parameters: 0 for the receiver, 1 and 2 for the values, 3 for the receiver's type, 4 for the
  // method's. The later writes depend on this check for their indices.
  if (parameters.size() != 1 + count + receiverTypeArguments_.size() + typeArguments_.size()) {
    internalError("call does not match its callee's parameters");
  }
  StackBlock<FrameSlot> slots(static_cast<std::size_t>(root.slotCount()));
  Frame callee(frame.state(), slots.items());
  // The receiver is evaluated before the arguments and, unlike them, is stored without
  // values::copy, so the method works on the receiver's own value.
  writeValue(callee, parameters[0], receiver_->execute(frame));
  writeArguments(callee, parameters, 1, operands_, parameterIndices_, frame);
  const std::size_t next = writeTypeArguments(callee, parameters, 1 + count, receiverTypeArguments_, frame);
  writeTypeArguments(callee, parameters, next, typeArguments_, frame);
  return root.enter(callee);
}

Value MethodCall::execute(Frame& frame) const { return asCallSite<&MethodCall::callDirect>(*this, frame); }

namespace {

// The access that reads `node` in place when it is a literal or a local and
// computing the arguments leaves every local as it was (nothing can replace
// its value before the call); else one that reads nothing in place.
OperandAccess inPlaceBefore(const ExpressionNode& node, const Expressions& arguments) {
  // Suppose the receiver is a local and an argument assigns that local. Read in place, the
  // receiver would change before the call; the empty access returned here makes the caller
  // evaluate the receiver first and hold the result.
  const OperandAccess access(node);
  if (!access.pure()) return {};
  for (const auto& argument : arguments) {
    if (!leavesLocals(*argument)) return {};
  }
  return access;
}

}  // namespace

DispatchedCall::DispatchedCall(NodePlace place, bool nullSafe, std::vector<std::int32_t> parameterIndices,
                               MethodDispatchNode dispatch, ExpressionPtr receiver, Expressions arguments,
                               TypeExpressions typeArguments)
    : ExpressionNode(std::move(place)),
      nullSafe_(nullSafe),
      parameterIndices_(std::move(parameterIndices)),
      dispatch_(std::move(dispatch)),
      receiver_(std::move(receiver)),
      arguments_(std::move(arguments)),
      typeArguments_(std::move(typeArguments)) {
  if (!receiver_) throw core::NullPointerFailure("receiver");
  checkIndices(arguments_, parameterIndices_);
  operands_ = operandsOf(arguments_);
  // Computed from the members, since the constructor's parameters have been moved from by this
  // point.
  receiverAccess_ = inPlaceBefore(*receiver_, arguments_);
}

// Finds the receiver, evaluates the arguments and leaves the choice of method to the dispatch
// node. `place` points either at a literal or local read in place or at `held`, which keeps an
// evaluated receiver alive until the dispatch returns.
[[gnu::always_inline]] inline Value DispatchedCall::run(Frame& frame) const {
  Value held;
  const Value* place = receiverAccess_.peek(frame);
  if (!place) {
    held = receiver_->execute(frame);
    place = &held;
  }
  const Value& receiver = *place;
  // The null test comes before the arguments, so a null-safe call on null evaluates none of them
  // and has none of their side effects.
  if (nullSafe_ && receiver.isNull()) return Value::null();
  const std::size_t count = arguments_.size();
  // The arguments are evaluated into the call's own array and given up to
  // the callee: a guest method takes them into its slots without a copy.
  if (count <= kInlineArguments && typeArguments_.empty()) {
    // The common call: few arguments, no type arguments, held right here.
    Value inlineArguments[kInlineArguments];
    std::span<Value> arguments(inlineArguments, count);
    evaluateArguments(operands_, parameterIndices_, frame, arguments);
    return dispatch_.execute(frame, receiver, arguments, {}, this);
  }
  // The general form, for many arguments or for calls with type arguments. The types are evaluated
  // after the arguments, in the same order as in the other function calls.
  StackBlock<Value> arguments(count);
  evaluateArguments(operands_, parameterIndices_, frame, arguments.items());
  StackBlock<CoreTypePtr> types(typeArguments_.size());
  for (std::size_t i = 0; i < typeArguments_.size(); ++i) types[i] = typeArguments_[i]->evaluateType(frame);
  return dispatch_.execute(frame, receiver, arguments.items(), types.items(), this);
}

Value DispatchedCall::execute(Frame& frame) const { return asCallSite<&DispatchedCall::run>(*this, frame); }

Invoke::Invoke(NodePlace place, ExpressionPtr callee, Expressions arguments, std::vector<std::int32_t> parameterIndices)
    : ExpressionNode(std::move(place)),
      callee_(std::move(callee)),
      arguments_(std::move(arguments)),
      parameterIndices_(std::move(parameterIndices)) {
  if (!callee_) throw core::NullPointerFailure("callee");
  checkIndices(arguments_, parameterIndices_);
  operands_ = operandsOf(arguments_);
  // The called function value can be read in place under the same condition as a receiver: no
  // argument may replace the local that holds it.
  calleeAccess_ = inPlaceBefore(*callee_, arguments_);
}

// `closure` is a bare pointer into the value at `place`, so that value must stay where it is until
// the invocation returns. The arguments are handed over as a mutable span of this call's own
// copies.
[[gnu::always_inline]] inline Value Invoke::run(Frame& frame) const {
  Value held;
  const Value* place = calleeAccess_.peek(frame);
  if (!place) {
    held = callee_->execute(frame);
    place = &held;
  }
  // The function value is held for the call, by its local or here.
  const auto* closure = place->as<values::Closure>();
  // The kind of the value is checked before the arguments are evaluated, so a wrong value fails
  // without running them.
  if (!closure) internalError("invoked value is not a function value");
  const std::size_t count = arguments_.size();
  if (count <= kInlineArguments) {
    Value inlineArguments[kInlineArguments];
    std::span<Value> arguments(inlineArguments, count);
    evaluateArguments(operands_, parameterIndices_, frame, arguments);
    return values::RuntimeInvocation::invokeGiven(frame.state(), closure, arguments);
  }
  StackBlock<Value> arguments(count);
  evaluateArguments(operands_, parameterIndices_, frame, arguments.items());
  return values::RuntimeInvocation::invokeGiven(frame.state(), closure, arguments.items());
}

Value Invoke::execute(Frame& frame) const { return asCallSite<&Invoke::run>(*this, frame); }

// The call for the operation is looked up once, at construction, and a null operation throws
// during that lookup. What the run methods need to know about receiver, arguments and type is
// worked out here as well, so that an execution does not have to examine the tree.
Intrinsic::Intrinsic(NodePlace place, bool nullSafe, values::IntrinsicOperationPtr operation,
                     std::vector<std::int32_t> parameterIndices, ExpressionPtr receiver, Expressions arguments,
                     TypeExpressionPtr type)
    : ExpressionNode(std::move(place)),
      nullSafe_(nullSafe),
      operation_(std::move(operation)),
      call_(operation_ ? &intrinsicCall(operation_) : throw core::NullPointerFailure("operation")),
      parameterIndices_(std::move(parameterIndices)),
      receiver_(std::move(receiver)),
      arguments_(std::move(arguments)),
      type_(std::move(type)) {
  checkIndices(arguments_, parameterIndices_);
  operands_ = operandsOf(arguments_);
  if (receiver_) {
    // Slightly wider than inPlaceBefore: an argument that is itself an intrinsic without receiver
    // and arguments does not prevent the receiver from being read in place.
    const ExpressionNodes::OperandAccess access(*receiver_);
    if (access.pure() && assignNoLocal(arguments_)) receiverAccess_ = access;
  }
  // This is the same test make applies when it picks the LENT form, so a site of that form has its
  // keptArguments_ filled in below.
  argumentsInPlace_ = lendsArguments(arguments_, parameterIndices_);
  // If the operation does not read its type argument, readType_ stays null and typeArgument skips
  // the evaluation altogether.
  readsType_ = call_->readsTypeArgument();
  readType_ = readsType_ ? type_.get() : nullptr;
  if (argumentsInPlace_) {
    // keptArguments_ is indexed by written order, not by parameter position. The index stays below
    // kInlineArguments because lendsArguments refuses longer lists. The stored pointers refer to
    // nodes owned by arguments_.
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
      const auto* site = dynamic_cast<const Intrinsic*>(arguments_[i].get());
      if (site && !site->receiver_ && site->arguments_.empty()) keptArguments_[i] = site;
    }
  }
}

// True for an empty list too, so an intrinsic without arguments can read a plain receiver in
// place.
bool Intrinsic::assignNoLocal(const Expressions& arguments) {
  return std::all_of(arguments.begin(), arguments.end(), [](const ExpressionPtr& argument) {
    if (leavesLocals(*argument)) return true;
    // An operation without receiver and arguments (a class literal, say)
    // only evaluates its type; what it runs cannot reach the caller's frame.
    const auto* intrinsic = dynamic_cast<const Intrinsic*>(argument.get());
    return intrinsic && !intrinsic->receiver_ && intrinsic->arguments_.empty();
  });
}

// For three arguments the positions {2, 0, 1} pass. For two, {0, 0} fails because the place is
// taken, and {0, 2} because 2 is outside. Without this rule an argument could replace one already
// lent at the same place. More than kInlineArguments arguments fail as well, since the lent values
// live in an array of that size.
bool Intrinsic::lendsArguments(const Expressions& arguments, const std::vector<std::int32_t>& parameterIndices) {
  // Each position once: an argument never lands on another one's place.
  std::vector<bool> taken(parameterIndices.size());
  bool permutation = parameterIndices.size() <= kInlineArguments;
  for (std::int32_t position : parameterIndices) {
    if (!permutation) break;
    const auto at = static_cast<std::size_t>(position);
    // The sign test stands first, so a negative position, converted above to a huge index, is
    // refused before the index is used.
    permutation = position >= 0 && at < taken.size() && !taken[at];
    if (permutation) taken[at] = true;
  }
  return permutation && assignNoLocal(arguments);
}

namespace {

// The arguments of a site whose arguments cannot assign a local and whose
// parameter positions are a permutation of the arguments: a value read in
// place whose copy is itself is lent (the local or literal holds it for the
// whole call: the operation cannot reach the caller's frame), any other is
// handed on as its copy. An argument that is a site without receiver and
// arguments whose answer the run keeps (`kept`, per argument) is lent as the
// run holds it.
template <std::size_t N, class Kept>
void evaluateInPlace(LentValues<N>& held, const Operands& operands, const std::vector<std::int32_t>& parameterIndices,
                     Frame& frame, const Kept& kept) {
  // Each argument goes one of three ways: lent as the run keeps it, lent from its local or
  // literal, or put as a copy held for this call. Positions need no check here, since
  // lendsArguments has accepted them.
  for (std::size_t i = 0; i < operands.size(); ++i) {
    const auto position = static_cast<std::size_t>(parameterIndices[i]);
    const Value* value = operands[i].peek(frame);
    if (!value && kept[i]) {
      // A null answer means there is nothing to lend, and the argument is then evaluated like any
      // other.
      if (const Value* answer = kept[i]->keptAnswer(frame)) {
        held.lendKept(position, *answer);
        continue;
      }
    }
    if (!value) {
      held.put(position, copiedOperand(operands[i], frame));
    } else if (value->tag() >= Value::Tag::STRING && sharesItsCopy(*value)) {
      held.lend(position, *value);
    } else {
      // A value that does not share its copy has to be copied here, or the operation would receive
      // the very value that the local holds.
      held.put(position, values::copy(*value));
    }
  }
}

// What a site without a type argument, or whose operation reads none, hands on.
const CoreTypePtr kNoType;

}  // namespace

// Asks the operation's call for an answer it already keeps for this site and returns null if there
// is none. The type is settled as cheaply as possible: not at all if the operation reads none,
// then from a constant descriptor, and only last by looking at the frame.
const Value* Intrinsic::keptAnswer(Frame& frame) const {
  if (!readsType_) return call_->kept(kNoType, this, frame.state());
  if (const CoreTypePtr* constant = type_ ? type_->constantType() : &kNoType) {
    return call_->kept(*constant, this, frame.state());
  }
  // Holds a freshly evaluated type until the lookup has returned.
  CoreTypePtr evaluatedType;
  return call_->kept(typeInPlace(type_, frame, evaluatedType), this, frame.state());
}

// The result refers to the descriptor's remembered type, to `held` or to the shared empty type.
// The caller therefore declares `held` outside the call expression and keeps it until the
// operation has finished.
[[gnu::always_inline]] inline const CoreTypePtr& Intrinsic::typeArgument(const Frame& frame, CoreTypePtr& held) const {
  if (readType_) {
    if (const CoreTypePtr* kept = readType_->peekType(frame)) return *kept;
    held = readType_->evaluateType(frame);
    return held;
  }
  return kNoType;
}

namespace {

// The forms of an intrinsic site (Intrinsic::make).
enum class ReceiverForm : std::uint8_t { NONE, GIVEN, NULL_SAFE };
// Says how a site holds its arguments during the operation: it has none, may lend them in place,
// keeps copies in a local array, or keeps copies in a stack block when there are too many for that
// array.
enum class ArgumentForm : std::uint8_t { NONE, LENT, HELD, STACKED };

// The receiver of a site without one.
const Value kNoReceiver;

// One class per combination of receiver form and argument form. The choice is made once when the
// node is built, and `if constexpr` then removes the branches that do not apply, so an execution
// does not test again whether there is a receiver or how arguments are held. The template
// arguments must agree with the parts passed to the constructor; Intrinsic::make derives the one
// from the other.
template <ReceiverForm R, ArgumentForm A>
class IntrinsicSite final : public Intrinsic {
 public:
  template <class... Parts>
  explicit IntrinsicSite(Parts&&... parts) : Intrinsic(std::forward<Parts>(parts)...) {}
  Value execute(Frame& frame) const override { return asCallSite<&IntrinsicSite::run>(*this, frame); }

 private:
  [[gnu::always_inline]] Value run(Frame& frame) const {
    Value evaluated;
    const Value* place = &kNoReceiver;
    if constexpr (R != ReceiverForm::NONE) {
      place = receiverAccess_.peek(frame);
      if (!place) {
        evaluated = receiver_->execute(frame);
        place = &evaluated;
      }
      if constexpr (R == ReceiverForm::NULL_SAFE) {
        // Leaves before the arguments and the type argument are evaluated, as a null-safe
        // dispatched call does.
        if (place->isNull()) return Value::null();
      }
    }
    const Value& receiver = *place;
    // Declared here, and not inside the branches, so that a type evaluated by typeArgument
    // outlives the operation that reads it.
    CoreTypePtr evaluatedType;
    if constexpr (A == ArgumentForm::NONE) {
      // No arguments (a class literal, say): nothing to hold or evaluate.
      return call_->execute(receiver, {}, typeArgument(frame, evaluatedType), this, frame.state());
    } else if constexpr (A == ArgumentForm::STACKED) {
      StackBlock<Value> arguments(arguments_.size());
      evaluateArguments(operands_, parameterIndices_, frame, arguments.items());
      return call_->execute(receiver, arguments.items(), typeArgument(frame, evaluatedType), this, frame.state());
    } else {
      // Few arguments (nearly every site): held right here, not on the
      // thread's value stack.
      LentValues<kInlineArguments> held(arguments_.size());
      // Only the LENT form may point at values held by the caller's locals. The HELD form fills
      // the same array with copies, because an argument might assign a local or the positions are
      // not a permutation.
      if constexpr (A == ArgumentForm::LENT) {
        evaluateInPlace(held, operands_, parameterIndices_, frame, keptArguments_);
      } else {
        evaluateArguments(operands_, parameterIndices_, frame, held.items());
      }
      return call_->execute(receiver, held.items(), typeArgument(frame, evaluatedType), this, frame.state());
    }
  }
};

// Turns the argument form, known only at run time, into a template argument; the receiver form is
// already fixed by the caller.
template <ReceiverForm R>
ExpressionPtr intrinsicSite(ArgumentForm form, NodePlace place, bool nullSafe, values::IntrinsicOperationPtr operation,
                            std::vector<std::int32_t> parameterIndices, ExpressionPtr receiver, Expressions arguments,
                            TypeExpressionPtr type) {
  // Moves the parts out of the enclosing parameters, so it can be called once. The switch below
  // calls it in exactly one case.
  auto made = [&]<ArgumentForm A>() -> ExpressionPtr {
    return std::make_unique<IntrinsicSite<R, A>>(std::move(place), nullSafe, std::move(operation),
                                                 std::move(parameterIndices), std::move(receiver), std::move(arguments),
                                                 std::move(type));
  };
  switch (form) {
    case ArgumentForm::NONE: return made.template operator()<ArgumentForm::NONE>();
    case ArgumentForm::LENT: return made.template operator()<ArgumentForm::LENT>();
    case ArgumentForm::HELD: return made.template operator()<ArgumentForm::HELD>();
    case ArgumentForm::STACKED: return made.template operator()<ArgumentForm::STACKED>();
  }
  throw core::NoMatchingCaseFailure("unknown intrinsic argument form");
}

}  // namespace

ExpressionPtr Intrinsic::make(NodePlace place, bool nullSafe, values::IntrinsicOperationPtr operation,
                              std::vector<std::int32_t> parameterIndices, ExpressionPtr receiver, Expressions arguments,
                              TypeExpressionPtr type) {
  // The order of the tests matters: no arguments first, then lending, then the size. A short list
  // that cannot be lent is held in the local array, and a longer one goes to the stack block. This
  // has to be decided before `made` moves the arguments and positions away.
  const ArgumentForm form = arguments.empty()                             ? ArgumentForm::NONE
                            : lendsArguments(arguments, parameterIndices) ? ArgumentForm::LENT
                            : arguments.size() <= kInlineArguments        ? ArgumentForm::HELD
                                                                          : ArgumentForm::STACKED;
  auto made = [&]<ReceiverForm R>() {
    return intrinsicSite<R>(form, std::move(place), nullSafe, std::move(operation), std::move(parameterIndices),
                            std::move(receiver), std::move(arguments), std::move(type));
  };
  // The receiver is tested before it is moved. A site without a receiver takes the NONE form
  // whatever nullSafe says, as there is nothing to compare with null.
  if (!receiver) return made.template operator()<ReceiverForm::NONE>();
  if (nullSafe) return made.template operator()<ReceiverForm::NULL_SAFE>();
  return made.template operator()<ReceiverForm::GIVEN>();
}

Construct::Construct(NodePlace place, std::int32_t parameterCount, values::AggregateInfoPtr aggregateInfo,
                     const values::CallTarget* initializer, TypeExpressionPtr type, Expressions fields,
                     std::vector<std::int32_t> fieldIndices)
    : ExpressionNode(std::move(place)),
      parameterCount_(parameterCount),
      aggregateInfo_(std::move(aggregateInfo)),
      initializer_(initializer),
      type_(std::move(type)),
      fields_(std::move(fields)),
      fieldIndices_(std::move(fieldIndices)) {
  if (!aggregateInfo_) throw core::NullPointerFailure("aggregateInfo");
  if (!initializer_) throw core::NullPointerFailure("initializer");
  if (!type_) throw core::NullPointerFailure("type");
  if (fields_.size() != fieldIndices_.size())
    throw core::InvalidArgumentFailure("every argument needs a parameter position");
}

// A null type, or one that is not a declared type, has no type arguments and gives an empty list.
std::vector<CoreTypePtr> Construct::ownerTypeArguments(const CoreTypePtr& type) {
  const auto* declared = type ? type->as<core::ir::CoreType::Declared>() : nullptr;
  return declared ? declared->arguments() : std::vector<CoreTypePtr>();
}

namespace {

ConstructionArgumentsPtr evaluateConstruction(std::int32_t count, const Expressions& arguments,
                                              const std::vector<std::int32_t>& indices,
                                              std::vector<CoreTypePtr> typeArguments, Frame& frame) {
  // The values stay in written order and the indices travel beside them; matching the two is left
  // to ConstructionArguments::supplied. This differs from evaluateArguments, which stores each
  // value at its position itself.
  std::vector<Value> values;
  values.reserve(arguments.size());
  for (const auto& argument : arguments) values.push_back(values::copy(argument->execute(frame)));
  return ConstructionArguments::supplied(count, indices, std::move(values), std::move(typeArguments));
}

}  // namespace

// The order is type, object, field values, initializer. The type arguments of the record are taken
// from the declared type of the object just created, not from the type expression.
Value Construct::execute(Frame& frame) const {
  CoreTypePtr type = type_->evaluateType(frame);
  Value object(values::ObjectValue::create(aggregateInfo_, type));
  ConstructionArgumentsPtr arguments =
      evaluateConstruction(parameterCount_, fields_, fieldIndices_,
                           ownerTypeArguments(object.as<values::ObjectValue>()->declaredType()), frame);
  return initialize(frame, std::move(object), std::move(arguments));
}

// Builds the three-argument layout that constructionArguments requires. The object is handed over
// as a counted copy of the reference and not moved, because it is needed again after the call. The
// initializer's own result is dropped; the expression's value is the object.
Value Construct::initialize(Frame& frame, Value object, ConstructionArgumentsPtr arguments) const {
  ArgumentBlock block(3);
  block[0] = FrameArgument(frame.state());
  block[1] = FrameArgument(object);
  block[2] = FrameArgument(std::move(arguments));
  (void)initializer_->call(block.items());
  // Field initializers of fields the constructor left unset (ObjectValue).
  object.as<values::ObjectValue>()->initializeUnsetFields(frame.state());
  return object;
}

ConstructorCall::ConstructorCall(NodePlace place, std::int32_t count, const values::CallTarget* target,
                                 ExpressionPtr receiver, Expressions arguments, TypeExpressions reified,
                                 std::vector<std::int32_t> indices)
    : ExpressionNode(std::move(place)),
      count_(count),
      target_(target),
      receiver_(std::move(receiver)),
      arguments_(std::move(arguments)),
      reified_(std::move(reified)),
      indices_(std::move(indices)) {
  if (!target_) throw core::NullPointerFailure("target");
  if (!receiver_) throw core::NullPointerFailure("receiver");
}

// Runs a constructor on an object that an expression supplies, and returns whatever the target
// returns. The receiver comes first, then the type arguments, then the argument values, so here
// the types are evaluated before the values. Unlike Construct, this creates no object and does not
// initialize unset fields afterwards.
Value ConstructorCall::execute(Frame& frame) const {
  Value receiver = receiver_->execute(frame);
  std::vector<CoreTypePtr> reified;
  reified.reserve(reified_.size());
  for (const auto& type : reified_) reified.push_back(type->evaluateType(frame));
  ConstructionArgumentsPtr arguments = evaluateConstruction(count_, arguments_, indices_, std::move(reified), frame);
  ArgumentBlock block(3);
  block[0] = FrameArgument(frame.state());
  block[1] = FrameArgument(std::move(receiver));
  block[2] = FrameArgument(std::move(arguments));
  return target_->call(block.items());
}

EnumConstruct::EnumConstruct(NodePlace place, DefinitionId definition, std::string enumName, std::string variantKey,
                             TypeExpressionPtr type, Expressions fields, std::vector<std::int32_t> fieldIndices)
    : ExpressionNode(std::move(place)),
      definition_(definition),
      enumName_(std::move(enumName)),
      variantKey_(std::move(variantKey)),
      type_(std::move(type)),
      fields_(std::move(fields)),
      fieldIndices_(std::move(fieldIndices)) {
  if (!type_) throw core::NullPointerFailure("type");
  checkIndices(fields_, fieldIndices_);
}

// Evaluates the type, then the payload, and builds the enum value with the annotations of the
// current run.
Value EnumConstruct::execute(Frame& frame) const {
  CoreTypePtr type = type_->evaluateType(frame);
  // Sized in advance and not merely reserved, because evaluateArguments assigns to existing
  // elements by position.
  std::vector<Value> payload(fields_.size());
  evaluateArguments(fields_, fieldIndices_, frame, payload);
  return Value(values::enumeration(definition_, std::move(type), enumName_, variantKey_, std::move(payload),
                                   frame.state()->annotations()));
}

Closure::Closure(NodePlace place, bool unbound, const values::AnnotationRuntime* annotations,
                 values::CallTargetPtr target, DefinitionOccurrenceId declaration,
                 std::optional<DefinitionId> virtualSlot, ExpressionPtr receiver, Expressions captures,
                 TypeExpressions reifiedArguments, TypeExpressions receiverTypeArguments,
                 TypeExpressionPtr functionType)
    : ExpressionNode(std::move(place)),
      unbound_(unbound),
      annotations_(annotations),
      target_(std::move(target)),
      declaration_(declaration),
      virtualSlot_(std::move(virtualSlot)),
      receiver_(std::move(receiver)),
      captures_(std::move(captures)),
      reifiedArguments_(std::move(reifiedArguments)),
      receiverTypeArguments_(std::move(receiverTypeArguments)),
      functionType_(std::move(functionType)),
      direct_(nullptr) {
  // direct_ points into the target, which target_ keeps alive. It stays null for other kinds of
  // target. The cast of a null target yields null, so the check that follows can still report it.
  if (const auto* direct = dynamic_cast<const values::ValueCallTarget*>(target_.get())) direct_ = &direct->entry();
  if (!target_) throw core::NullPointerFailure("target");
  if (!functionType_) throw core::NullPointerFailure("functionType");
  // The short path is open only if there is nothing to evaluate per execution: no virtual slot,
  // receiver, captures or type arguments. If the function type depends on the frame, constantType
  // gives null and execute takes the full path.
  if (!virtualSlot_ && !receiver_ && captures_.empty() && reifiedArguments_.empty() && receiverTypeArguments_.empty()) {
    plainType_ = functionType_->constantType();
  }
}

// The answer is looked up once per node and then remembered: 0 means not asked yet, 1 no
// constructor parameters, 2 constructor parameters found. Relaxed order is enough because the
// number stands alone and guards no other data; two threads that both see 0 merely do the same
// lookup twice. annotations_ must be set, which execute tests before calling.
bool Closure::hasConstructorLayout() const {
  std::uint8_t known = constructorLayout_.load(std::memory_order_relaxed);
  if (known == 0) {
    known = annotations_->constructorParameters(declaration_) ? 2 : 1;
    constructorLayout_.store(known, std::memory_order_relaxed);
  }
  return known == 2;
}

Value Closure::execute(Frame& frame) const {
  if (plainType_ && annotations_) {
    // Nearly every lambda: nothing to evaluate, no lists to hand on.
    return Value(values::Closure::plainAtSite(target_, direct_, declaration_, *plainType_, annotations_,
                                              hasConstructorLayout()));
  }
  // Most closures capture nothing and take no type arguments: their lists
  // stay empty without a call.
  std::vector<Value> captures;
  // Captures are copied, so the closure does not share a local's own value where a copy would
  // differ. The receiver further down is stored as evaluated, without such a copy.
  if (!captures_.empty()) {
    captures.reserve(captures_.size());
    for (const auto& capture : captures_) captures.push_back(values::copy(capture->execute(frame)));
  }
  std::vector<CoreTypePtr> reified;
  if (!reifiedArguments_.empty()) {
    reified.reserve(reifiedArguments_.size());
    for (const auto& type : reifiedArguments_) reified.push_back(type->evaluateType(frame));
  }
  Value receiver = receiver_ ? receiver_->execute(frame) : Value();
  std::vector<CoreTypePtr> receiverTypes;
  if (!receiverTypeArguments_.empty()) {
    receiverTypes.reserve(receiverTypeArguments_.size());
    for (const auto& type : receiverTypeArguments_) receiverTypes.push_back(type->evaluateType(frame));
  }
  CoreTypePtr functionType = functionType_->evaluateType(frame);
  std::optional<bool> layout;
  // Without annotations the layout stays an empty optional, meaning unknown and not false.
  if (annotations_) {
    layout = hasConstructorLayout();
    if (!virtualSlot_) {
      // Every closure of a guest lambda or function reference.
      return Value(values::Closure::atSite(target_, direct_, declaration_, std::move(receiver), std::move(captures),
                                           std::move(receiverTypes), std::move(reified), std::move(functionType),
                                           annotations_, *layout));
    }
  }
  // Reached by closures with a virtual slot and by those without annotations. This form receives
  // the run state and the slot, neither of which the forms above take.
  return Value(values::Closure::fromDeclaration(frame.state(), target_, declaration_, virtualSlot_, false,
                                                std::move(receiver), std::move(captures), std::move(receiverTypes),
                                                std::move(reified), std::move(functionType), annotations_, layout));
}

CollectionLiteral::CollectionLiteral(NodePlace place, core::abi::IntrinsicId materializer,
                                     std::vector<CollectionElementPtr> elements, TypeExpressionPtr type)
    : ExpressionNode(std::move(place)),
      materializer_(materializer),
      elements_(std::move(elements)),
      type_(std::move(type)) {
  if (!type_) throw core::NullPointerFailure("type");
}

// The elements append to one shared list in written order, and the type is evaluated after them.
// The reserved size is a starting capacity, not a limit.
Value CollectionLiteral::execute(Frame& frame) const {
  std::vector<Value> elements;
  elements.reserve(elements_.size());
  for (const auto& element : elements_) {
    if (element->collect(frame, elements) != Completion::NORMAL) internalError("collection element exited");
  }
  CoreTypePtr type = type_->evaluateType(frame);
  // The materializer is looked at only now, so an unsupported one fails after the elements have
  // been evaluated.
  switch (materializer_) {
    case core::abi::IntrinsicId::ARRAY_CONSTRUCT: return Value(values::newArray(std::move(type), std::move(elements)));
    case core::abi::IntrinsicId::LIST_CONSTRUCT: return Value(values::newList(std::move(type), std::move(elements)));
    default: throw core::IllegalStateFailure("unsupported collection literal materializer");
  }
}

Switch::Switch(NodePlace place, ExpressionPtr value, std::vector<PatternPtr> patterns, Statements bodies)
    : ExpressionNode(std::move(place)),
      value_(std::move(value)),
      patterns_(std::move(patterns)),
      bodies_(std::move(bodies)) {
  if (!value_) throw core::NullPointerFailure("value");
  // Pattern i belongs to body i; execute walks the patterns and indexes the bodies with the same
  // counter.
  if (patterns_.size() != bodies_.size()) throw core::InvalidArgumentFailure("every switch case needs a body");
}

// The subject is evaluated once and tested against the patterns in order. The first match decides,
// and later patterns are not tried.
Value Switch::execute(Frame& frame) const {
  Value subject = value_->execute(frame);
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (!patterns_[i]->matches(subject, frame)) continue;
    switch (bodies_[i]->executeVoid(frame)) {
      case Completion::NORMAL: return Value();
      // Takes the yielded value out of the frame and leaves an empty one behind, so it is not kept
      // there after the switch has used it.
      case Completion::YIELD: return std::exchange(frame.exitValue(), Value());
      // A break or return of the arm leaves the expression it stands in.
      case Completion::BREAK: throw ArmExit{Completion::BREAK};
      // The value to return stays in the frame's exit value while the exception travels. runBody
      // catches it and moves the value out.
      case Completion::RETURN: throw ArmExit{Completion::RETURN};
    }
  }
  // Reached when no pattern matched, which includes a switch without cases.
  throw core::IllegalStateFailure("verified switch has no matching case");
}

}  // namespace ExpressionNodes
}  // namespace vesk::interpreter
