/*
 * Executes the statements of a guest program by walking their nodes. Ordinary exits travel upward
 * as a Completion, with the value of a return or yield left in the frame, while guest exceptions
 * and exits from switch arms travel as C++ exceptions. Blocks, loops and try statements decide
 * which of these they consume and which they pass on. Writes to fields and locals first try a
 * short path prepared at construction or learned at the site, then fall back to a general one.
 */
#include "runtime/interpreter/nodes/statements.hpp"

#include <exception>

#include "runtime/interpreter/nodes/expressions.hpp"
#include "runtime/interpreter/nodes/fast_path_check.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/model/state_access.hpp"

namespace vesk::interpreter {

void FieldWriteNode::execute(values::ObjectValue& object, const values::FieldKey& field, const Value& value,
                             const values::RunServices* state) const {
  // A scalar or string stored on an object without a host instance, on the
  // direct path: the copy of such a value is the value, the layout is
  // current and the cell's type takes it. Field observers, if any, are told
  // at once (no transaction is open on this path).
  // A container of the cell's own type takes the same path with its copy.
  const FieldSiteEntry* entry = nullptr;
  if (!object.host()) {
    const bool observed = object.observations() != nullptr;
    if (values::StateCell* cell = cache_.cell(object, state, &entry, observed)) {
      const bool scalar = entry->accepts(value);
      // A scalar is tested first because only a container needs the copy: the cell must not share
      // a container with whoever supplied the value.
      if (scalar || entry->acceptsContainer(value)) {
        Value stored = scalar ? value : values::copy(value);
        if (!observed) {
          cell->store(values::CellValue{true, std::move(stored)});
          return;
        }
        // The observers learn of it as from the general path: the cell's
        // layout is the run's info for the object, and no transaction is
        // open, so what a read of the field answers now is what was stored.
        values::Value previous = cell->stored().value;
        // Kept apart because the next line moves `stored` away, and the observers still need the
        // value.
        values::Value current = stored;
        cell->store(values::CellValue{true, std::move(stored)});
        object.fieldStored(field, entry->info, previous, current);
        return;
      }
    }
  }
  // Reached when the object has a host instance, the cache gives no cell, or the cell takes the
  // value in neither form. The site is learned only after the write has returned, so a write that
  // throws teaches it nothing.
  execute(object, field, value, state, object.info(state));
  cache_.learn(object, field, state);
}

void FieldWriteNode::execute(values::ObjectValue& object, const values::FieldKey& field, const Value& value,
                             const values::RunServices* state, const values::AggregateInfoPtr& info) const {
  if (!info) internalError("field write without aggregate info");
  // The layout has to match `info` before the raw reads and writes in `store`, which address the
  // field through it.
  object.ensureLayout(info, state);
  const values::FieldPlan* plan = nullptr;
  for (const auto& candidate : info->fields()) {
    if (candidate.key() == field) {
      plan = &candidate;
      break;
    }
  }
  if (!plan) internalError("field plan is absent: " + field.toString());
  if (plan->interceptors().empty()) {
    store(object, *plan, value, state, info);
    return;
  }
  // Each `before` takes what the one before it answered, and the last answer
  // is stored; every `before` that returned is told the outcome, latest
  // first, also when a later one or the store failed.
  const auto& interceptors = plan->interceptors();
  std::size_t entered = 0;
  Value proposed = value;
  try {
    // `entered` grows only after a `before` has returned. With three interceptors of which the
    // second throws, it stands at 1, so the first alone gets its `after`, with false. If the store
    // throws instead, it stands at 3 and all three are told, from the third back to the first.
    for (; entered < interceptors.size(); ++entered) {
      proposed = interceptors[entered]->before(state, object, *plan, values::copy(proposed));
    }
    store(object, *plan, proposed, state, info);
  } catch (...) {
    std::exception_ptr failure = std::current_exception();
    while (entered > 0) interceptors[--entered]->after(state, object, *plan, false);
    std::rethrow_exception(failure);
  }
  while (entered > 0) interceptors[--entered]->after(state, object, *plan, true);
}

// Stores the final value, after any interceptors. The previous value has to be read before the raw
// write replaces it, and the change is reported last, once the field holds the new value.
void FieldWriteNode::store(values::ObjectValue& object, const values::FieldPlan& plan, const Value& value,
                           const values::RunServices* state, const values::AggregateInfoPtr& info) {
  Value stored = values::copy(value);
  values::FieldKey key = plan.key();
  Value previous = object.rawField(key, info);
  object.writeRawField(key, stored, info);
  if (object.host()) {
    const InterpreterState* interpreter = state ? state->interpreterState() : nullptr;
    if (!interpreter) internalError("host field write needs the interpreter's execution state");
    // The host instance is read when the action runs: after the commit it may
    // have been replaced.
    values::Ref<values::ObjectValue> target(&object);
    // Name and value are captured by copy, since the action may run after this call's locals are
    // gone. Unlike the host instance, the value is fixed now: two writes of 1 and then 2 queue two
    // actions, each carrying its own value.
    std::string name = plan.name();
    values::afterStateCommit(
        [interpreter, target, name, stored] { interpreter->writeHostField(target->host(), name, stored); });
  }
  object.fieldChanged(key, info, std::move(previous));
}

namespace StatementNodes {

Block::Block(NodePlace place, Statements statements)
    : StatementNode(std::move(place)), statements_(std::move(statements)) {
  for (const auto& statement : statements_) {
    if (!statement) throw core::NullPointerFailure("statements");
  }
}

// The first statement that ends other than normally stops the block, and its completion goes
// unchanged to the enclosing statement.
Completion Block::executeVoid(Frame& frame) const {
  for (const auto& statement : statements_) {
    Completion completion = statement->executeVoid(frame);
    if (completion != Completion::NORMAL) return completion;
  }
  return Completion::NORMAL;
}

If::If(NodePlace place, ExpressionPtr condition, StatementPtr thenBody, StatementPtr elseBody)
    : StatementNode(std::move(place)),
      condition_(std::move(condition)),
      thenBody_(std::move(thenBody)),
      elseBody_(std::move(elseBody)) {
  if (!condition_) throw core::NullPointerFailure("condition");
  if (!thenBody_) throw core::NullPointerFailure("thenBody");
  if (!elseBody_) throw core::NullPointerFailure("elseBody");
  test_ = ExpressionNodes::FastOperand(*condition_);
  const auto* block = dynamic_cast<const Block*>(elseBody_.get());
  // An else body that is an empty block leaves `elseRun_` null, so a false condition completes at
  // once. Any other else body, even a block with one statement, is run.
  if (!block || !block->statements().empty()) elseRun_ = elseBody_.get();
}

Completion If::executeVoid(Frame& frame) const {
  if (test_.evaluateBoolean(frame)) return thenBody_->executeVoid(frame);
  return elseRun_ ? elseRun_->executeVoid(frame) : Completion::NORMAL;
}

// The loop is attached after construction, exactly once, and must be there before the statement
// first runs.
void For::setLoop(std::unique_ptr<const IterationLoopNode> loop) {
  if (loop_) throw core::IllegalStateFailure("for statement already has its loop");
  if (!loop) throw core::NullPointerFailure("loop");
  loop_ = std::move(loop);
}

Completion For::executeVoid(Frame& frame) const {
  if (!loop_) internalError("for statement has no loop");
  return loop_->execute(frame, nullptr);
}

ConditionalFor::ConditionalFor(NodePlace place, ExpressionPtr condition, StatementPtr body)
    : StatementNode(std::move(place)), condition_(std::move(condition)), body_(std::move(body)) {
  if (!condition_) throw core::NullPointerFailure("condition");
  if (!body_) throw core::NullPointerFailure("body");
  test_ = ExpressionNodes::FastOperand(*condition_);
  // Points into the block that `body_` owns, so it stays valid as long as this node does. For a
  // body that is not a block it remains null.
  if (const auto* block = dynamic_cast<const Block*>(body_.get())) statements_ = &block->statements();
}

Completion ConditionalFor::executeVoid(Frame& frame) const {
  // Running the block's statements from here saves a virtual call per iteration. The lambda has to
  // keep the block's rule of stopping at the first completion that is not normal.
  if (statements_) {
    return run(frame, [this](Frame& f) {
      for (const auto& statement : *statements_) {
        Completion completion = statement->executeVoid(f);
        if (completion != Completion::NORMAL) return completion;
      }
      return Completion::NORMAL;
    });
  }
  return run(frame, [this](Frame& f) { return body_->executeVoid(f); });
}

// The loop shared by both forms of body. A break is consumed here and becomes a normal completion,
// so the statement after the loop runs next. Other exits, such as a return, leave the loop with
// their completion intact.
template <class Body>
Completion ConditionalFor::run(Frame& frame, Body&& body) const {
  const core::execution::CancellationCheck* cancellation = loopCancellation(frame);
  readCancellation(cancellation, this);
  while (true) {
    // Read ahead of every test, so that a loop whose body is empty still looks at cancellation on
    // each round.
    readCancellation(cancellation, this);
    if (!test_.evaluateBoolean(frame)) break;
    Completion completion;
    try {
      completion = body(frame);
    } catch (const ArmExit& exit) {
      // A break written inside a switch arm arrives as an exception and is turned back into a
      // completion. Other arm exits are not this loop's to handle and go on outward.
      if (exit.completion != Completion::BREAK) throw;
      completion = Completion::BREAK;
    }
    if (completion == Completion::BREAK) break;
    if (completion != Completion::NORMAL) return completion;
  }
  return Completion::NORMAL;
}

ExpressionStatement::ExpressionStatement(NodePlace place, ExpressionPtr expression)
    : StatementNode(std::move(place)), expression_(std::move(expression)) {
  if (!expression_) throw core::NullPointerFailure("expression");
}

Completion ExpressionStatement::executeVoid(Frame& frame) const {
  (void)expression_->execute(frame);
  return Completion::NORMAL;
}

Return::Return(NodePlace place, ExpressionPtr value) : StatementNode(std::move(place)), value_(std::move(value)) {
  if (value_) operand_ = ExpressionNodes::FastOperand(*value_);
}

Completion Return::executeVoid(Frame& frame) const {
  // A return without a value still overwrites the frame's exit value with an empty one, so no
  // earlier value remains there. `operand_` is prepared only when there is an expression, hence
  // the test on `value_`.
  frame.exitValue() = value_ ? values::copy(operand_.evaluate(frame)) : Value();
  return Completion::RETURN;
}

Yield::Yield(NodePlace place, ExpressionPtr value) : StatementNode(std::move(place)), value_(std::move(value)) {
  if (!value_) throw core::NullPointerFailure("value");
}

// The value goes into the same frame slot a return uses; only the completion tells the two apart.
Completion Yield::executeVoid(Frame& frame) const {
  frame.exitValue() = values::copy(value_->execute(frame));
  return Completion::YIELD;
}

Throw::Throw(NodePlace place, ExpressionPtr exception)
    : StatementNode(std::move(place)), exception_(std::move(exception)) {
  if (!exception_) throw core::NullPointerFailure("exception");
}

Completion Throw::executeVoid(Frame& frame) const {
  Value thrown = exception_->execute(frame);
  // CatchHandler matching dereferences the thrown value as an object without testing it, and
  // relies on this check.
  if (!thrown.as<values::ObjectValue>()) internalError("thrown value is not a guest object");
  throw VeskThrownException(std::move(thrown), this);
}

CatchHandler::CatchHandler(DefinitionId type, FrameBinding binding, StatementPtr body)
    : type_(type), binding_(std::move(binding)), body_(std::move(body)) {
  if (!body_) throw core::NullPointerFailure("body");
}

// Matches by the definition's presence among the object's ancestors, so a clause can also catch
// subtypes of its type. An object without aggregate info matches no clause.
bool CatchHandler::matches(const values::ObjectValue& object, const values::RunServices* state) const {
  values::AggregateInfoPtr info = object.info(state);
  return info && info->ancestors().contains(type_);
}

Completion CatchHandler::execute(Frame& frame, const Value& thrown) const {
  writeValue(frame, binding_, thrown);
  // The destructor clears the binding's slot however the body ends, by completion or by exception,
  // so the frame does not keep the thrown object alive after the clause.
  struct Clear {
    const Frame& frame;
    const FrameBinding& binding;
    ~Clear() { clearSlot(frame, binding); }
  } clear{frame, binding_};
  return body_->executeVoid(frame);
}

Try::Try(NodePlace place, StatementPtr body, std::vector<CatchHandler> catches, StatementPtr finallyBlock)
    : StatementNode(std::move(place)),
      body_(std::move(body)),
      catches_(std::move(catches)),
      finallyBlock_(std::move(finallyBlock)) {
  if (!body_) throw core::NullPointerFailure("body");
}

// Used when the body or a catch clause has ended with a completion; the paths with an exception in
// flight run the finally block themselves. For a pending return of 5, a finally block that only
// assigns a local gives back RETURN with 5, while one that returns 7 leaves 7 in the frame and the
// 5 is dropped.
Completion Try::runFinally(Frame& frame, Completion completion) const {
  if (!finallyBlock_) return completion;
  // The exit value of a pending return or yield survives a finally block
  // that completes normally.
  Value pending = std::exchange(frame.exitValue(), Value());
  Completion own = finallyBlock_->executeVoid(frame);
  if (own != Completion::NORMAL) return own;  // the finally block's exit wins
  frame.exitValue() = std::move(pending);
  return completion;
}

// Only guest exceptions are offered to the catch clauses, and the first clause that matches wins,
// so their order matters. Whichever way the body and the clause end, the finally block, if any,
// runs once.
Completion Try::executeVoid(Frame& frame) const {
  Completion completion;
  try {
    completion = body_->executeVoid(frame);
  } catch (const VeskThrownException& thrown) {
    const CatchHandler* handler = nullptr;
    Value object = thrown.value();
    // Covers the search for a clause as well as its body, so a failure while matching also reaches
    // the finally block.
    try {
      for (const auto& candidate : catches_) {
        if (candidate.matches(*object.as<values::ObjectValue>(), frame.state())) {
          handler = &candidate;
          break;
        }
      }
      if (handler) completion = handler->execute(frame, object);
    } catch (...) {
      // A failure or arm exit of the clause: the finally block runs first,
      // and its own exit replaces the one in flight.
      if (finallyBlock_) {
        Completion own = finallyBlock_->executeVoid(frame);
        if (own != Completion::NORMAL) return own;
      }
      // Rethrows what the clause raised, not the guest exception it was handling.
      throw;
    }
    if (!handler) {
      if (finallyBlock_) {
        Completion own = finallyBlock_->executeVoid(frame);
        if (own != Completion::NORMAL) return own;
      }
      // No clause took the exception and the finally block ended normally, so the same guest
      // exception goes on outward.
      throw;
    }
    return runFinally(frame, completion);
  } catch (...) {
    // Arm exits and failures that are not guest exceptions come here, past the catch clauses. What
    // escapes the handler above does not enter this one, since sibling handlers do not catch each
    // other's exceptions; that keeps the finally block from running twice.
    if (finallyBlock_) {
      Completion own = finallyBlock_->executeVoid(frame);
      if (own != Completion::NORMAL) return own;
    }
    throw;
  }
  return runFinally(frame, completion);
}

WriteField::WriteField(NodePlace place, ExpressionPtr receiver, ExpressionPtr value, values::FieldKey field)
    : StatementNode(std::move(place)),
      receiver_(std::move(receiver)),
      value_(std::move(value)),
      field_(std::move(field)) {
  if (!receiver_) throw core::NullPointerFailure("receiver");
  if (!value_) throw core::NullPointerFailure("value");
  receiverAccess_ = ExpressionNodes::OperandAccess(*receiver_);
  // Using the receiver without taking a reference needs both conditions: reading it must have no
  // effects, and evaluating the value must not write locals. Otherwise the value expression could
  // replace the local and release the object before the write.
  receiverInPlace_ = receiverAccess_.pure() && ExpressionNodes::leavesLocals(*value_);
}

Completion WriteField::executeVoid(Frame& frame) const {
  if (receiverInPlace_) {
    // The local holds the object until the write is over. Anything else
    // there takes the general path, which reads the local as before.
    const Value* place = receiverAccess_.peek(frame);
    if (auto* object = place ? place->as<values::ObjectValue>() : nullptr) {
      Value value = value_->execute(frame);
      writer_.execute(*object, field_, value, frame.state());
      return Completion::NORMAL;
    }
  }
  // The receiver is evaluated before the value, and the local `receiver` holds the object through
  // both the evaluation and the write.
  Value receiver = receiver_->execute(frame);
  auto* object = receiver.as<values::ObjectValue>();
  if (!object) internalError("field write receiver is not an object");
  Value value = value_->execute(frame);
  writer_.execute(*object, field_, value, frame.state());
  return Completion::NORMAL;
}

WriteLocal::WriteLocal(NodePlace place, FrameBinding binding, ExpressionPtr value)
    : StatementNode(std::move(place)), binding_(std::move(binding)), value_(std::move(value)) {
  if (!value_) throw core::NullPointerFailure("value");
  operand_ = ExpressionNodes::FastOperand(*value_);
  // i = i + 1 over Int, Long or Double locals is written unboxed.
  using Scalar = ExpressionNodes::FastOperand::Scalar;
  const Scalar scalar = operand_.scalar();
  // The kind of the result must equal the kind of the slot. Int arithmetic assigned to a Long
  // local does not fit and takes the general path.
  const bool fits = (scalar == Scalar::INT && binding_.kind() == SlotKind::Int) ||
                    (scalar == Scalar::LONG && binding_.kind() == SlotKind::Long) ||
                    (scalar == Scalar::DOUBLE && binding_.kind() == SlotKind::Double);
  // A comparison of two Ints works on Int operands but answers a Boolean, which must not be
  // written as an Int.
  if (fits && !operand_.comparison()) scalar_ = scalar;
}

Completion WriteLocal::executeVoid(Frame& frame) const {
  using Scalar = ExpressionNodes::FastOperand::Scalar;
  switch (scalar_) {
    case Scalar::NONE: break;
    case Scalar::INT:
      // A false answer means no scalar result was produced. Nothing has been written by then, so
      // the general path below can evaluate the whole expression.
      if (std::int32_t result; operand_.scalarArithmetic(frame, result)) {
        // The check comes before the write, while the operands still hold their old values. For i
        // = i + 1 with i at 4, the answer 5 is checked while i is still 4.
        if constexpr (kCheckFastPaths) operand_.checkAnswer(frame, Value::integer(result));
        writeScalar(frame, binding_.slot(), result);
        return Completion::NORMAL;
      }
      break;
    case Scalar::LONG:
      if (std::int64_t result; operand_.scalarArithmetic(frame, result)) {
        if constexpr (kCheckFastPaths) operand_.checkAnswer(frame, Value::longValue(result));
        writeScalar(frame, binding_.slot(), result);
        return Completion::NORMAL;
      }
      break;
    case Scalar::DOUBLE:
      if (double result; operand_.scalarArithmetic(frame, result)) {
        if constexpr (kCheckFastPaths) operand_.checkAnswer(frame, Value::doubleValue(result));
        writeScalar(frame, binding_.slot(), result);
        return Completion::NORMAL;
      }
      break;
  }
  Value value = operand_.evaluate(frame);
  // Only heap values need a copy to keep the local apart from the source; others are moved in as
  // they are.
  if (value.isHeap()) value = values::copy(value);
  writeValue(frame, binding_, std::move(value));
  return Completion::NORMAL;
}

IntrinsicWrite::IntrinsicWrite(NodePlace place, values::IntrinsicOperationPtr operation, ExpressionPtr receiver,
                               Expressions arguments)
    : StatementNode(std::move(place)),
      operation_(std::move(operation)),
      receiver_(std::move(receiver)),
      arguments_(std::move(arguments)) {
  if (!operation_) throw core::NullPointerFailure("operation");
  if (!receiver_) throw core::NullPointerFailure("receiver");
  // Resolved once here, so that executing the statement needs no lookup.
  call_ = &intrinsicCall(operation_);
}

// Evaluates the receiver first, then the arguments from left to right, all before the operation
// starts; a failure in any of them means it is not called. Its result is discarded, as this is a
// statement.
Completion IntrinsicWrite::executeVoid(Frame& frame) const {
  Value receiver = receiver_->execute(frame);
  StackBlock<Value> arguments(arguments_.size());
  for (std::size_t i = 0; i < arguments_.size(); ++i) arguments[i] = arguments_[i]->execute(frame);
  (void)call_->execute(receiver, arguments.items(), nullptr, this, frame.state());
  return Completion::NORMAL;
}

}  // namespace StatementNodes
}  // namespace vesk::interpreter
