/*
 * Evaluates the expression nodes of the interpreter: arithmetic and comparison, equality, boolean
 * logic, concatenation, let bindings and field reads. Numeric nodes fetch their operands through
 * withOperands, which reads locals and literals in place where it can, then use a typed fast path
 * or fall back to the boxed kernels. FastOperand goes a step further and works out at construction
 * whether a simple numeric node can run on unboxed scalars. Field reads use a per-site cache first
 * and teach it after a general read. Broken operand kinds are internal errors, whereas failures of
 * the guest program are raised as guest exceptions.
 */
#include "runtime/interpreter/nodes/expressions.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "runtime/interpreter/nodes/calls.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/text/runtime_text.hpp"

namespace vesk::interpreter::ExpressionNodes {

namespace {

[[noreturn, gnu::cold]] void notANumber() { internalError("numeric operand is not a number"); }

// One range test covers all four numeric kinds, which holds only while INTEGER, LONG, FLOAT and
// DOUBLE have consecutive tags; the assertion stops the build if they are reordered. An absent
// value is let through so that the kernel can report it with its own message.
inline void requireNumberOrAbsent(const Value& v) {
  static_assert(static_cast<int>(Value::Tag::FLOAT) == static_cast<int>(Value::Tag::LONG) + 1 &&
                static_cast<int>(Value::Tag::LONG) == static_cast<int>(Value::Tag::INTEGER) + 1 &&
                static_cast<int>(Value::Tag::DOUBLE) == static_cast<int>(Value::Tag::FLOAT) + 1);
  const Value::Tag tag = v.tag();
  if (tag != Value::Tag::ABSENT && (tag < Value::Tag::INTEGER || tag > Value::Tag::DOUBLE)) [[unlikely]]
    notANumber();
}

using kernels::box;
using kernels::javaDiv;
using kernels::javaRem;
using kernels::wrapAdd;
using kernels::wrapMul;
using kernels::wrapSub;

// Unpacks two operands of the same kind, applies f to the raw numbers and boxes the result.
// Nothing is promoted: an INTEGER with a LONG fails, so conversions have to happen before this
// point. Since f is instantiated per kind, its result type decides what box makes, a number for
// arithmetic and a truth value for comparisons.
template <class F>
Value kernel(const Value& left, const Value& right, F&& f) {
  if (left.isAbsent()) internalError("numeric operand is absent");
  if (right.isAbsent()) internalError("numeric operand is absent");
  switch (left.tag()) {
    case Value::Tag::INTEGER:
      if (!right.isInteger()) internalError("numeric operands are of different kinds");
      return box(f(left.asInteger(), right.asInteger()));
    case Value::Tag::LONG:
      if (!right.isLong()) internalError("numeric operands are of different kinds");
      return box(f(left.asLong(), right.asLong()));
    case Value::Tag::FLOAT:
      if (!right.isFloat()) internalError("numeric operands are of different kinds");
      return box(f(left.asFloat(), right.asFloat()));
    case Value::Tag::DOUBLE:
      if (!right.isDouble()) internalError("numeric operands are of different kinds");
      return box(f(left.asDouble(), right.asDouble()));
    default: throw core::IllegalStateFailure("unsupported numeric value");
  }
}

// Floating zeros are left out on purpose, since dividing by 0.0 follows floating-point rules and
// raises no guest error.
bool isIntegerZero(const Value& v) noexcept {
  return (v.isInteger() && v.asInteger() == 0) || (v.isLong() && v.asLong() == 0);
}

}  // namespace

Value add(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) {
    // Integers go through the wrapping helper because overflow of a signed + is undefined in C++.
    // Floating operands have no such problem and use the plain operator. Subtraction and
    // multiplication split the same way.
    if constexpr (std::is_integral_v<decltype(a)>)
      return wrapAdd(a, b);
    else
      return a + b;
  });
}
Value subtract(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) {
    if constexpr (std::is_integral_v<decltype(a)>)
      return wrapSub(a, b);
    else
      return a - b;
  });
}
Value multiply(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) {
    if constexpr (std::is_integral_v<decltype(a)>)
      return wrapMul(a, b);
    else
      return a * b;
  });
}
Value divide(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) {
    if constexpr (std::is_integral_v<decltype(a)>) {
      // Numeric::execute turns an integer zero divisor into a guest exception before it gets here,
      // so a zero at this point means a caller skipped that test.
      if (b == 0) internalError("integer division by zero reached the kernel");
      return javaDiv(a, b);
    } else {
      return a / b;
    }
  });
}
Value remainder(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) {
    if constexpr (std::is_integral_v<decltype(a)>) {
      if (b == 0) internalError("integer division by zero reached the kernel");
      return javaRem(a, b);
    } else {
      // fmod is the remainder of truncating division (sign of the dividend).
      return static_cast<decltype(a)>(std::fmod(a, b));
    }
  });
}
// The comparisons follow C++ rules for floating operands: with a NaN on either side all four
// answer false, so one of them cannot be replaced by the negation of another.
Value less(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) { return a < b; });
}
Value lessEqual(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) { return a <= b; });
}
Value greater(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) { return a > b; });
}
Value greaterEqual(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) { return a >= b; });
}

// A conservative test: true for operands readable in place, and for field reads and numeric nodes
// built from such operands. Any other node answers false, even if it would in fact leave the
// locals alone, so a new node type is handled correctly before it is listed here.
bool leavesLocals(const ExpressionNode& node) {
  if (OperandAccess(node).pure()) return true;
  if (const auto* read = dynamic_cast<const ReadField*>(&node)) return leavesLocals(read->receiver());
  if (const auto* numeric = dynamic_cast<const NumericNode*>(&node)) {
    return leavesLocals(numeric->left()) && leavesLocals(numeric->right());
  }
  return false;
}

// Keeps pointers to the literal's value or the local's binding inside the node, so the node must
// outlive this access. For any other node neither pointer is set and the operand has to be
// executed.
OperandAccess::OperandAccess(const ExpressionNode& node) {
  if (const auto* literal = dynamic_cast<const Literal*>(&node)) literal_ = &literal->value();
  if (const auto* local = dynamic_cast<const ReadLocal*>(&node)) local_ = &local->binding();
}

// Runs the node a second time to compare, so it suits only operands whose evaluation has no
// effects. The comparison is by instance, which is stricter than equal contents.
void FastOperand::checkAnswer(Frame& frame, const Value& answer) const {
  checkFastPath(answer.sameInstance(node_->execute(frame)), "operand in place");
}

void FastOperand::checkTruth(Frame& frame, bool truth) const {
  checkFastPath(truth == node_->executeBoolean(frame), "operand in place");
}

// Decides in two stages. Early returns leave the operand on the ordinary path; once numeric_ and
// op_ are set, a later return still keeps the boxed shortcut and merely leaves scalar_ untouched.
// Division and remainder are excluded, as they can raise the guest's division by zero, which is
// done in Numeric::execute.
FastOperand::FastOperand(const ExpressionNode& node) : node_(&node), access_(node) {
  const auto* numeric = dynamic_cast<const NumericNode*>(&node);
  if (!numeric || numeric->op() == NumericOperator::DIVIDE || numeric->op() == NumericOperator::REMAINDER ||
      !numeric->leftAccess().pure() || !numeric->rightAccess().pure()) {
    return;
  }
  numeric_ = numeric;
  op_ = numeric->op();
  // Unboxed when every operand is a local of one primitive kind or a
  // literal of its scalar, and at least one is a local (two literals are
  // left to the boxed path, whose kind comes from the literals themselves).
  // Both operands are read in place, so each is a local or a literal.
  struct Side {
    ScalarSide scalar;
    std::optional<SlotKind> local;
    std::optional<Value::Tag> literal;
  };
  auto describe = [](const ExpressionNode& operand) {
    Side side;
    if (const auto* read = dynamic_cast<const ReadLocal*>(&operand)) {
      side.scalar.slot = read->binding().slot();
      side.local = read->binding().kind();
    } else if (const auto* constant = dynamic_cast<const Literal*>(&operand)) {
      side.scalar.literal = constant->value();
      side.literal = constant->value().tag();
    }
    return side;
  };
  Side left = describe(numeric_->left());
  Side right = describe(numeric_->right());
  // The kind comes from whichever side is a local, and two locals must agree. For an Int local
  // plus the INTEGER literal 1 the kind is Int and the scalar INT; with a LONG literal instead,
  // the tag test below fails and the operand stays boxed.
  const std::optional<SlotKind> kind = left.local ? left.local : right.local;
  if (!kind || (left.local && right.local && *left.local != *right.local)) return;
  Scalar scalar = Scalar::NONE;
  Value::Tag tag = Value::Tag::ABSENT;
  switch (*kind) {
    case SlotKind::Int:
      scalar = Scalar::INT;
      tag = Value::Tag::INTEGER;
      break;
    case SlotKind::Long:
      scalar = Scalar::LONG;
      tag = Value::Tag::LONG;
      break;
    case SlotKind::Double:
      scalar = Scalar::DOUBLE;
      tag = Value::Tag::DOUBLE;
      break;
    // Slots of other kinds, floats among them, have no unboxed form here.
    default: return;
  }
  if ((left.literal && *left.literal != tag) || (right.literal && *right.literal != tag)) return;
  // Both sides and the scalar kind are stored together, after the last test, so a set scalar_
  // implies that left_ and right_ are filled in.
  left_ = std::move(left.scalar);
  right_ = std::move(right.scalar);
  scalar_ = scalar;
}

Binary::Binary(NodePlace place, ExpressionPtr left, ExpressionPtr right)
    : ExpressionNode(std::move(place)), left_(std::move(left)), right_(std::move(right)) {
  if (!left_) throw core::NullPointerFailure("left");
  if (!right_) throw core::NullPointerFailure("right");
  // Built after the null checks because the accesses look into the operand nodes, and from the
  // members because the parameters have been moved from.
  leftAccess_ = OperandAccess(*left_);
  rightAccess_ = OperandAccess(*right_);
}

namespace {

using kernels::apply;

}  // namespace

// Evaluates left, then right, and passes both to done by reference. The references may point to
// locals of this function or to frame slots, so done must not keep them. Take x + (let x = 5 in x)
// with x at 2: the right side is not pure, so the left value 2 is copied out before the slot
// changes.
template <NumericOperator Op>
template <class Done>
auto Numeric<Op>::withOperands(Frame& frame, Done&& done) const {
  // The left operand is read in place only when evaluating the right one
  // cannot change it.
  Value leftValue;
  const Value* left = rightAccess_.pure() ? leftAccess_.peek(frame) : nullptr;
  if (!left) {
    leftValue = left_->execute(frame);
    left = &leftValue;
  }
  // Checked before the right operand runs, so a left operand of the wrong kind fails before the
  // right one can have any effect.
  requireNumberOrAbsent(*left);
  Value rightValue;
  // Peeked after the left operand has run, so the right one sees whatever the left wrote to the
  // frame.
  const Value* right = rightAccess_.peek(frame);
  if (!right) {
    rightValue = right_->execute(frame);
    right = &rightValue;
  }
  requireNumberOrAbsent(*right);
  return done(*left, *right);
}

namespace {

// Op is a template constant, so the switch picks one boxed operation per instantiation. A new
// operator needs a case here, otherwise it ends in the failure below.
template <NumericOperator Op>
Value generic(const Value& l, const Value& r) {
  switch (Op) {
    case NumericOperator::ADD: return add(l, r);
    case NumericOperator::SUBTRACT: return subtract(l, r);
    case NumericOperator::MULTIPLY: return multiply(l, r);
    case NumericOperator::DIVIDE: return divide(l, r);
    case NumericOperator::REMAINDER: return remainder(l, r);
    case NumericOperator::LESS: return less(l, r);
    case NumericOperator::LESS_EQUAL: return lessEqual(l, r);
    case NumericOperator::GREATER: return greater(l, r);
    case NumericOperator::GREATER_EQUAL: return greaterEqual(l, r);
  }
  throw core::NoMatchingCaseFailure("unknown numeric operator");
}

using kernels::compare;

}  // namespace

template <NumericOperator Op>
Value Numeric<Op>::execute(Frame& frame) const {
  return withOperands(frame, [this](const Value& l, const Value& r) -> Value {
    if constexpr (Op == NumericOperator::DIVIDE || Op == NumericOperator::REMAINDER) {
      // Tested ahead of both the fast paths and the kernel, because this is where the guest gets
      // an exception it can see, with this node as its place.
      if (isIntegerZero(r)) {
        throw values::VeskGuestException(core::execution::RuntimeErrorCode::DIVISION_BY_ZERO, "division by zero", this);
      }
    }
    // Fast paths for operands of one kind: the common case avoids the
    // generic kernel dispatch. Mixed or absent operands take the kernel,
    // which fails.
    if (l.tag() == r.tag()) {
      switch (l.tag()) {
        case Value::Tag::INTEGER: return apply<Op>(l.asInteger(), r.asInteger());
        case Value::Tag::LONG: return apply<Op>(l.asLong(), r.asLong());
        case Value::Tag::DOUBLE: return apply<Op>(l.asDouble(), r.asDouble());
        // Two FLOAT operands also leave the switch here and are computed by the kernel.
        default: break;
      }
    }
    return generic<Op>(l, r);
  });
}

// Comparisons answer a bare bool, which spares conditions the boxing and unboxing of a Value.
// Arithmetic operators have no truth value of their own and defer to the base class.
template <NumericOperator Op>
bool Numeric<Op>::executeBoolean(Frame& frame) const {
  if constexpr (Op == NumericOperator::LESS || Op == NumericOperator::LESS_EQUAL || Op == NumericOperator::GREATER ||
                Op == NumericOperator::GREATER_EQUAL) {
    return withOperands(frame, [](const Value& l, const Value& r) -> bool {
      if (l.tag() == r.tag()) {
        switch (l.tag()) {
          case Value::Tag::INTEGER: return compare<Op>(l.asInteger(), r.asInteger());
          case Value::Tag::LONG: return compare<Op>(l.asLong(), r.asLong());
          case Value::Tag::DOUBLE: return compare<Op>(l.asDouble(), r.asDouble());
          default: break;
        }
      }
      return generic<Op>(l, r).asBoolean();
    });
  } else {
    return ExpressionNode::executeBoolean(frame);
  }
}

// The member templates are defined in this source file, so each operator must be instantiated here
// for other files to link against it.
template class Numeric<NumericOperator::ADD>;
template class Numeric<NumericOperator::SUBTRACT>;
template class Numeric<NumericOperator::MULTIPLY>;
template class Numeric<NumericOperator::DIVIDE>;
template class Numeric<NumericOperator::REMAINDER>;
template class Numeric<NumericOperator::LESS>;
template class Numeric<NumericOperator::LESS_EQUAL>;
template class Numeric<NumericOperator::GREATER>;
template class Numeric<NumericOperator::GREATER_EQUAL>;

bool truthValue(const Value& value) {
  if (!value.isBoolean()) internalError("operand is not a truth value");
  return value.asBoolean();
}

// Both sides are executed into values of their own, left first, so evaluating the right one cannot
// alter the left result already taken.
Value Equal::execute(Frame& frame) const {
  Value l = left_->execute(frame);
  Value r = right_->execute(frame);
  return Value::boolean(values::equal(l, r));
}

Value NotEqual::execute(Frame& frame) const {
  Value l = left_->execute(frame);
  Value r = right_->execute(frame);
  return Value::boolean(!values::equal(l, r));
}

Value And::execute(Frame& frame) const { return Value::boolean(executeBoolean(frame)); }
// The right operand runs only if the left is true, and its effects are skipped otherwise. Or below
// does the same for a left operand that is false.
bool And::executeBoolean(Frame& frame) const { return left_->executeBoolean(frame) && right_->executeBoolean(frame); }

Value Or::execute(Frame& frame) const { return Value::boolean(executeBoolean(frame)); }
bool Or::executeBoolean(Frame& frame) const { return left_->executeBoolean(frame) || right_->executeBoolean(frame); }

// The left operand is evaluated once and its value reused; the right one runs only when that value
// is guest null.
Value Coalesce::execute(Frame& frame) const {
  Value l = left_->execute(frame);
  if (l.isNull()) return right_->execute(frame);
  return l;
}

// The left operand must be a string or absent, and this is checked before the right one runs. The
// right operand may be of any kind: a string is taken as it is, anything else present is first
// turned into its text form. An absent side is passed on as an empty optional, leaving its meaning
// to concatenate.
Value StringConcat::execute(Frame& frame) const {
  Value l = left_->execute(frame);
  if (!l.isAbsent() && !l.isString()) internalError("left operand of a concatenation is not a string");
  Value r = right_->execute(frame);
  std::optional<values::GuestString> left;
  if (l.isString()) left = l.asString();
  std::optional<values::GuestString> rightText;
  if (r.isString()) {
    rightText = r.asString();
  } else if (!r.isAbsent()) {
    rightText = values::GuestString::fromUtf8(values::textForm(r));
  }
  return Value::string(values::RuntimeText::concatenate(left, rightText));
}

Unary::Unary(NodePlace place, ExpressionPtr operand) : ExpressionNode(std::move(place)), operand_(std::move(operand)) {
  if (!operand_) throw core::NullPointerFailure("operand");
}

Value Not::execute(Frame& frame) const { return Value::boolean(!operand_->executeBoolean(frame)); }
bool Not::executeBoolean(Frame& frame) const { return !operand_->executeBoolean(frame); }

Value NonNull::execute(Frame& frame) const {
  Value v = operand_->execute(frame);
  if (!v.isNull()) return v;
  interpreterState(frame).throwAsGuest(core::NullPointerFailure("non-null assertion failed"), this);
  // The line above is expected to throw. This one keeps control from running off the end should
  // the conversion ever return.
  internalError("guest exception conversion returned");
}

Let::Let(NodePlace place, FrameBinding binding, ExpressionPtr initializer, ExpressionPtr body)
    : ExpressionNode(std::move(place)),
      binding_(std::move(binding)),
      initializer_(std::move(initializer)),
      body_(std::move(body)) {
  if (!initializer_) throw core::NullPointerFailure("initializer");
  if (!body_) throw core::NullPointerFailure("body");
}

Value Let::execute(Frame& frame) const {
  // The copy gives the binding its own value, separate from the one the initializer read. The
  // write comes before the body, which may read the slot.
  writeValue(frame, binding_, values::copy(initializer_->execute(frame)));
  return body_->execute(frame);
}

ReadField::ReadField(NodePlace place, bool nullSafe, ExpressionPtr receiver, values::FieldKey field)
    : ExpressionNode(std::move(place)), nullSafe_(nullSafe), receiver_(std::move(receiver)), field_(std::move(field)) {
  if (!receiver_) throw core::NullPointerFailure("receiver");
  receiverAccess_ = OperandAccess(*receiver_);
}

// The general read of an unobserved field answers the cell's very value,
// and copies exactly when the cache copies.
void ReadField::checkCachedRead(values::ObjectValue& object, const values::RunServices* state,
                                const FieldSiteEntry& entry, const Value& stored) const {
  // Works out the copy rule from the object's type as the general path in execute does, so the two
  // must stay in step. Comparing by instance also catches a cache that answers a different cell
  // with equal contents.
  const core::ir::CoreTypePtr type = object.type();
  const auto* declared = type ? type->as<core::ir::CoreType::Declared>() : nullptr;
  const bool copies = declared && declared->category() == core::ir::CoreValueCategory::VALUE;
  checkFastPath(object.readField(field_, state).sameInstance(stored) && copies == entry.copyOnRead, "field site cache");
}

// Tries the site cache first and falls back to the general read when there is no cell or the cell
// holds no value yet. Values of the VALUE category are copied on both paths, so that changing the
// result cannot reach into the object; others are returned shared.
Value ReadField::execute(Frame& frame) const {
  Value held;
  // A receiver that is a local or literal is used where it lies. Otherwise held owns the result,
  // and it must live until the end because object points into it.
  const Value* place = receiverAccess_.peek(frame);
  if (!place) {
    held = receiver_->execute(frame);
    place = &held;
  }
  const Value& receiver = *place;
  auto* object = receiver.as<values::ObjectValue>();
  if (!object) {
    // `receiver?.field` on guest null answers guest null, like a null-safe call.
    if (nullSafe_ && receiver.isNull()) return Value::null();
    internalError("field read receiver is not an object");
  }
  const values::RunServices* state = frame.state();
  const FieldSiteEntry* entry = nullptr;
  const bool observed = object->observations() != nullptr;
  if (values::StateCell* cell = cache_.cell(*object, state, &entry, observed)) {
    const Value& stored = cell->stored().value;
    // An absent cell means the field was never initialized. The general path below deals with that
    // and raises the guest's error.
    if (!stored.isAbsent()) {
      if (!observed) {
        if constexpr (kCheckFastPaths) checkCachedRead(*object, state, *entry, stored);
        return entry->copyOnRead ? values::copy(stored) : stored;
      }
      // The observers learn of it as from the general path: the cell's
      // layout is the run's info for the object, and no transaction is
      // open. A field that holds a value keeps one.
      Value value = object->readObservedCell(field_, entry->info, *cell);
      return entry->copyOnRead ? values::copy(value) : value;
    }
  }
  Value value = object->readField(field_, state);
  // Taught after the general read, so the next execution at this site can find the cell directly.
  // This happens even when the value is absent, which the test above allows for.
  cache_.learn(*object, field_, state);
  if (value.isAbsent()) {
    interpreterState(frame).throwAsGuest(core::IllegalStateFailure("field has not been initialized"), this);
  }
  core::ir::CoreTypePtr type = object->type();
  const auto* declared = type ? type->as<core::ir::CoreType::Declared>() : nullptr;
  if (declared && declared->category() == core::ir::CoreValueCategory::VALUE) return values::copy(value);
  return value;
}

// Asks the frame's construction arguments whether the parameter was supplied, without looking at
// its value.
Value ParameterProvided::execute(Frame& frame) const {
  return Value::boolean(constructionArguments(frame).isProvided(parameter_));
}

}  // namespace vesk::interpreter::ExpressionNodes
