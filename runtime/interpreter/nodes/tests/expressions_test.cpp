/*
 * Runs expression nodes on small inputs and checks their answers, their failures and the order in
 * which they evaluate operands, together with the frame slots and segmented stacks beneath them.
 * Single nodes go through evaluate, which gives them a fresh frame; the in-place operator test
 * instead wraps statements in a function root and runs it with callWith. Answers are mostly
 * compared with sameInstance, which is stricter than guest equality, and otherwise by their text
 * form. The frame and stack tests work on slots and blocks directly, and there the order of
 * writes, marks and releases is part of what is checked.
 */
#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include <limits>

#include "runtime/interpreter/nodes/tests/node_builder.hpp"

namespace vesk::interpreter::testing {
namespace {

// The minimum has no positive counterpart in two's complement, so negating it or dividing it by -1
// overflows. The tables below use it to reach that edge for both widths.
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kLongMin = std::numeric_limits<std::int64_t>::min();

// Evaluates a node in a frame of `slots` slots with the fake state.
Value evaluate(const ExpressionNode& node, const FakeState& state, std::int32_t slots = 4) {
  // The run state travels as a frame argument; a frame built without it fails once state() is
  // asked for. The block is declared before the frame because the frame works on its slots, so it
  // must be destroyed after it.
  values::FrameArguments arguments{static_cast<const values::RunServices*>(&state)};
  StackBlock<FrameSlot> block(static_cast<std::size_t>(slots));
  Frame frame(arguments, block.items());
  return node.execute(frame);
}

// One row of the arithmetic table. The node is built by a function, since a node type cannot be
// stored in a row, and that function takes ownership of both operand expressions.
struct NumericCase {
  const char* name;
  std::function<ExpressionPtr(ExpressionPtr, ExpressionPtr)> make;
  Value left;
  Value right;
  Value expected;
};

// Turns a node type into a plain function value, so that different operators fit in one table and
// the loops can build a fresh node for each use.
template <class Node>
std::function<ExpressionPtr(ExpressionPtr, ExpressionPtr)> op() {
  return [](ExpressionPtr l, ExpressionPtr r) { return binary<Node>(std::move(l), std::move(r)); };
}

TEST(NumericNodes, FollowJavaArithmetic) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Wrapping is modulo the width: 2147483647 + 1 gives -2147483648, and 2^62 * 2 gives 2^63, which
  // reads back as the long minimum. Division truncates toward zero, so -7 / 2 is -3 and the
  // remainder is -7 - (-3 * 2) = -1. A comparison with NaN on either side is false, even NaN <=
  // NaN.
  const std::vector<NumericCase> cases = {
      {"int add wraps", op<Add>(), Value::integer(2147483647), Value::integer(1), Value::integer(kIntMin)},
      {"long multiply wraps", op<Multiply>(), Value::longValue(4611686018427387904LL), Value::longValue(2),
       Value::longValue(kLongMin)},
      {"int subtract wraps", op<Subtract>(), Value::integer(kIntMin), Value::integer(1), Value::integer(2147483647)},
      {"MIN / -1", op<Divide>(), Value::integer(kIntMin), Value::integer(-1), Value::integer(kIntMin)},
      {"MIN % -1", op<Remainder>(), Value::integer(kIntMin), Value::integer(-1), Value::integer(0)},
      {"long MIN / -1", op<Divide>(), Value::longValue(kLongMin), Value::longValue(-1), Value::longValue(kLongMin)},
      {"long MIN % -1", op<Remainder>(), Value::longValue(kLongMin), Value::longValue(-1), Value::longValue(0)},
      {"-7 / 2 truncates", op<Divide>(), Value::integer(-7), Value::integer(2), Value::integer(-3)},
      {"-7 % 2 has the dividend's sign", op<Remainder>(), Value::integer(-7), Value::integer(2), Value::integer(-1)},
      {"double -7.5 % 2.0", op<Remainder>(), Value::doubleValue(-7.5), Value::doubleValue(2.0),
       Value::doubleValue(-1.5)},
      {"float 5.5 % 2", op<Remainder>(), Value::floatValue(5.5f), Value::floatValue(2.0f), Value::floatValue(1.5f)},
      {"1.0 / 0.0", op<Divide>(), Value::doubleValue(1.0), Value::doubleValue(0.0),
       Value::doubleValue(std::numeric_limits<double>::infinity())},
      {"NaN < 1", op<Less>(), Value::doubleValue(nan), Value::doubleValue(1.0), Value::boolean(false)},
      {"NaN <= NaN", op<LessEqual>(), Value::doubleValue(nan), Value::doubleValue(nan), Value::boolean(false)},
      {"NaN >= NaN", op<GreaterEqual>(), Value::doubleValue(nan), Value::doubleValue(nan), Value::boolean(false)},
      {"NaN > 1", op<Greater>(), Value::doubleValue(nan), Value::doubleValue(1.0), Value::boolean(false)},
      {"signed long compare", op<Less>(), Value::longValue(-1), Value::longValue(1), Value::boolean(true)},
      {"int >= equal", op<GreaterEqual>(), Value::integer(3), Value::integer(3), Value::boolean(true)},
  };
  FakeState state;
  for (const auto& c : cases) {
    auto node = c.make(lit(c.left), lit(c.right));
    Value result = evaluate(*node, state);
    // The expected value fixes the kind as well as the number: an int 0 where a long 0 is due
    // would be a different answer.
    EXPECT_TRUE(result.sameInstance(c.expected)) << c.name << ": " << values::textForm(result);
  }
}

// The nodes that compute an operator over locals and literals in place (a
// local write, unboxed for Int, Long and Double locals; a return; a
// condition) answer exactly what the operator node answers, and leave every
// other case to it.
TEST(NumericNodes, OperatorsComputedInPlaceAnswerWhatTheNodeAnswers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A kind of local and the values to put in it. Each value is paired with every value of the same
  // row, itself included, in both orders.
  struct Kind {
    SlotKind slot;
    std::vector<Value> values;
  };
  // The integer rows sit at the limits so that +, - and * wrap. The double row has NaN, negative
  // zero and infinity, where a shortcut could easily differ from the node, for instance by losing
  // the sign of zero.
  const std::vector<Kind> kinds = {
      {SlotKind::Int, {Value::integer(2147483647), Value::integer(kIntMin), Value::integer(-1), Value::integer(7)}},
      {SlotKind::Long,
       {Value::longValue(std::numeric_limits<std::int64_t>::max()), Value::longValue(kLongMin), Value::longValue(-1),
        Value::longValue(3)}},
      {SlotKind::Double,
       {Value::doubleValue(nan), Value::doubleValue(-0.0), Value::doubleValue(1.5), Value::doubleValue(inf)}},
      {SlotKind::Float, {Value::floatValue(1.5f), Value::floatValue(-2.0f)}},
      // Object locals holding numbers take the boxed in-place path.
      {SlotKind::Object, {Value::longValue(kLongMin), Value::doubleValue(2.5), Value::doubleValue(-2.5)}},
  };
  struct Operator {
    const char* name;
    std::function<ExpressionPtr(ExpressionPtr, ExpressionPtr)> make;
    // A comparison answers a boolean whatever its operands are, so it needs a Boolean result slot,
    // and it can also stand as the condition of an If.
    bool comparison;
  };
  const std::vector<Operator> operators = {
      {"+", op<Add>(), false},          {"-", op<Subtract>(), false},  {"*", op<Multiply>(), false},
      {"<", op<Less>(), true},          {"<=", op<LessEqual>(), true}, {">", op<Greater>(), true},
      {">=", op<GreaterEqual>(), true},
  };
  FakeState state;
  for (const auto& kind : kinds) {
    for (const auto& a : kind.values) {
      for (const auto& b : kind.values) {
        // Only the Object row mixes tags: of its nine pairs, the four that join the long with a
        // double are skipped. Mixed operands fail instead of answering, and are checked after the
        // loop.
        if (a.tag() != b.tag()) continue;
        for (const auto& o : operators) {
          const std::string name = values::textForm(a) + " " + o.name + " " + values::textForm(b) + " in a " +
                                   std::string(enumName(kind.slot)) + " local";
          // The reference answer comes from executing the operator node itself over two literals,
          // outside any assignment, return or condition.
          const Value expected = evaluate(*o.make(lit(a), lit(b)), state);
          // A primitive slot refuses a value of another kind, so storing the boolean of a
          // comparison in an Int local would fail before anything was compared.
          const SlotKind result = o.comparison ? SlotKind::Boolean : kind.slot;

          // Slots 0 and 1 hold the operands and slot 2 receives the result, so the operator reads
          // two locals and its answer passes through a typed slot before it is returned.
          auto written = root("f", 0, 3,
                              block(statements(assign(0, lit(a), kind.slot), assign(1, lit(b), kind.slot),
                                               assign(2, o.make(local(0, kind.slot), local(1, kind.slot)), result),
                                               ret(local(2, result)))));
          EXPECT_TRUE(callWith(*written, state, {}).sameInstance(expected)) << "local write: " << name;

          // Here the left operand is a local and the right one a literal, and the answer is
          // returned without being stored.
          auto returned = root(
              "g", 0, 1, block(statements(assign(0, lit(a), kind.slot), ret(o.make(local(0, kind.slot), lit(b))))));
          EXPECT_TRUE(callWith(*returned, state, {}).sameInstance(expected)) << "return: " << name;

          if (o.comparison) {
            // The operands change sides: the literal is on the left and the local holds b. The
            // answer is seen only through the branch taken; for 7 < -1 the If is skipped and the
            // final return gives false.
            auto tested = root("h", 0, 1,
                               block(statements(assign(0, lit(b), kind.slot),
                                                std::make_unique<S::If>(at(0), o.make(lit(a), local(0, kind.slot)),
                                                                        ret(lit(Value::boolean(true))), block({})),
                                                ret(lit(Value::boolean(false))))));
            EXPECT_TRUE(callWith(*tested, state, {}).sameInstance(expected)) << "condition: " << name;
          }
        }
      }
    }
  }

  // Mixed kinds and unset locals still fail as the node fails.
  auto mixed = root("m", 0, 2,
                    block(statements(assign(0, lit(Value::longValue(1)), SlotKind::Long),
                                     assign(1, binary<Add>(local(0, SlotKind::Long), integer(1)), SlotKind::Long))));
  // There is no widening: a long 1 plus an int 1 fails rather than giving a long 2.
  EXPECT_THROW(callWith(*mixed, state, {}), core::IllegalStateFailure);
  auto unset = root(
      "u", 0, 2,
      block(statements(assign(1, binary<Add>(local(0, SlotKind::Long), lit(Value::longValue(1))), SlotKind::Long))));
  // Slot 0 is never assigned, so reading it as a Long must fail rather than yield a zero.
  EXPECT_THROW(callWith(*unset, state, {}), core::IllegalStateFailure);
}

TEST(NumericNodes, IntegerZeroDivisorIsTheGuestFailureAndFloatingZeroIsNot) {
  FakeState state;
  for (auto zero : {Value::integer(0), Value::longValue(0)}) {
    // The dividend has to match the divisor's kind; otherwise the mixed-kind failure would come
    // instead of the division failure.
    Value one = zero.isInteger() ? Value::integer(1) : Value::longValue(1);
    for (auto make : {op<Divide>(), op<Remainder>()}) {
      auto node = make(lit(one), lit(zero, 7));
      // The two handlers tell apart an exception that guest code can catch from a guest failure
      // that it cannot. FAIL returns from the test, so the first wrong outcome ends it.
      try {
        evaluate(*node, state);
        FAIL() << "no failure";
      } catch (const VeskThrownException&) {
        FAIL() << "division by zero must not be catchable";
      } catch (const values::VeskGuestException& failure) {
        EXPECT_EQ(failure.messageText(), "division by zero");
        EXPECT_EQ(failure.code(), core::execution::RuntimeErrorCode::DIVISION_BY_ZERO);
        // The failure points at the division node, not at the zero literal that caused it.
        EXPECT_EQ(failure.location(), node.get());
      }
    }
  }
  // A floating remainder by zero answers NaN instead of failing. NaN is unequal to itself, hence
  // isnan rather than a comparison.
  auto floating = binary<Remainder>(lit(Value::doubleValue(1.0)), lit(Value::doubleValue(0.0)));
  EXPECT_TRUE(std::isnan(evaluate(*floating, state).asDouble()));
}

TEST(NumericNodes, MixedOrNonNumericOperandsAreInternalErrors) {
  FakeState state;
  auto mixed = binary<Add>(integer(1), lit(Value::longValue(1)));
  EXPECT_THROW(evaluate(*mixed, state), core::IllegalStateFailure);
  // A non-number left operand fails before the right one is evaluated.
  auto text = binary<Add>(str("a"), std::make_unique<Failing>());
  try {
    evaluate(*text, state);
    FAIL();
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.messageText(), "numeric operand is not a number");
  }
  // Calling add directly skips the node's own operand check, so the failure comes from the
  // arithmetic and carries a different message from the one above.
  EXPECT_THROW(add(Value::codePoint(65), Value::codePoint(66)), core::IllegalStateFailure);
  try {
    add(Value::codePoint(65), Value::codePoint(66));
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.messageText(), "unsupported numeric value");
  }
}

TEST(LogicNodes, ShortCircuitAndCoalesce) {
  FakeState state;
  // The right operand is one that fails when evaluated, so a plain answer proves that it was
  // skipped: false decides And, and true decides Or.
  EXPECT_FALSE(evaluate(*binary<And>(lit(Value::boolean(false)), std::make_unique<Failing>()), state).asBoolean());
  EXPECT_TRUE(evaluate(*binary<Or>(lit(Value::boolean(true)), std::make_unique<Failing>()), state).asBoolean());
  EXPECT_TRUE(evaluate(*binary<And>(lit(Value::boolean(true)), lit(Value::boolean(true))), state).asBoolean());
  // Operands must be booleans; an int 1 does not count as true.
  EXPECT_THROW(evaluate(*binary<And>(integer(1), lit(Value::boolean(true))), state), core::IllegalStateFailure);

  struct Case {
    Value left;
    bool selectsRight;
  };
  // Only null selects the right side. The empty string, zero, false and even the absent value are
  // kept, so absent and null must not be treated alike here.
  for (const auto& c : std::vector<Case>{{Value::string(""), false},
                                         {Value::integer(0), false},
                                         {Value::boolean(false), false},
                                         {Value(), false},
                                         {Value::null(), true}}) {
    Value result = evaluate(*binary<Coalesce>(lit(c.left), str("right")), state);
    if (c.selectsRight) {
      EXPECT_EQ(values::textForm(result), "right");
    } else {
      EXPECT_TRUE(result.sameInstance(c.left)) << values::textForm(c.left);
    }
  }
}

TEST(EqualityNodes, CompareByGuestValue) {
  FakeState state;
  EXPECT_TRUE(evaluate(*binary<Equal>(str("ab"), str("ab")), state).asBoolean());
  EXPECT_FALSE(evaluate(*binary<NotEqual>(str("ab"), str("ab")), state).asBoolean());
  // Equality takes the kind into account, so an int 1 and a long 1 are not equal.
  EXPECT_TRUE(evaluate(*binary<NotEqual>(integer(1), lit(Value::longValue(1))), state).asBoolean());
}

TEST(StringConcatNode, SpellsAbsentAndValueOperands) {
  FakeState state;
  struct Case {
    Value left;
    Value right;
    const char* expected;
  };
  // An absent operand is spelled by its side: "null" on the left and "Void" on the right, which
  // gives "nullVoid". Doubles use Java's spelling, so 1e7 becomes 1.0E7.
  const std::vector<Case> cases = {
      {Value(), Value(), "nullVoid"},
      {Value::string("a"), Value::integer(1), "a1"},
      {Value::string("x="), Value::doubleValue(1e7), "x=1.0E7"},
      {Value::string("n="), Value::null(), "n=null"},
      {Value::string("b"), Value::boolean(true), "btrue"},
  };
  for (const auto& c : cases) {
    Value result = evaluate(*binary<StringConcat>(lit(c.left), lit(c.right)), state);
    EXPECT_EQ(values::textForm(result), c.expected);
  }
  // Concatenation does not convert its left operand: an int there fails, although the same int on
  // the right is spelled out.
  EXPECT_THROW(evaluate(*binary<StringConcat>(integer(1), str("a")), state), core::IllegalStateFailure);
}

TEST(NonNullNode, ThrowsACatchableGuestException) {
  FakeState state;
  NonNull passes(at(0), str("v"));
  EXPECT_EQ(values::textForm(evaluate(passes, state)), "v");
  // Only null fails the assertion; an absent value passes through unchanged.
  NonNull absentPasses(at(0), lit(Value()));
  EXPECT_TRUE(evaluate(absentPasses, state).isAbsent());
  NonNull fails(at(3), std::make_unique<NullLiteral>(at(0)));
  try {
    evaluate(fails, state);
    FAIL();
  } catch (const VeskThrownException& thrown) {
    EXPECT_EQ(thrown.messageText(), "non-null assertion failed");
    EXPECT_EQ(thrown.location(), &fails);
    EXPECT_EQ(thrown.code(), core::execution::RuntimeErrorCode::UNCAUGHT_EXCEPTION);
  }
}

TEST(LetNode, BindsACopyAndAnswersTheBody) {
  FakeState state;
  auto listType = values::builtinDeclared("std.core.List", {core::ir::WellKnownTypes::integerType()},
                                          core::ir::CoreValueCategory::VALUE);
  Value list(values::newList(listType, {Value::integer(1)}));
  // The let stores the list in slot 0 and its body reads that slot back. The answer must be equal
  // to the list yet another instance, because a list of the VALUE category is copied when bound.
  Let node(at(0), slot(0), lit(list), local(0));
  Value bound = evaluate(node, state);
  EXPECT_TRUE(values::equal(bound, list));
  EXPECT_FALSE(bound.sameInstance(list));
}

TEST(FrameBindings, PrimitiveSlotsRequireTheirKind) {
  FakeState state;
  values::FrameArguments arguments{static_cast<const values::RunServices*>(&state)};
  StackBlock<FrameSlot> block(2);
  Frame frame(arguments, block.items());
  FrameBinding intSlot(0, SlotKind::Int);
  EXPECT_THROW(writeValue(frame, intSlot, Value::longValue(1)), core::IllegalStateFailure);
  EXPECT_THROW(writeValue(frame, intSlot, Value()), core::IllegalStateFailure);
  // Both refused writes must have left the slot unset, so reading it still fails. Only the
  // matching write below makes it readable.
  EXPECT_THROW(readValue(frame, intSlot), core::IllegalStateFailure);
  writeValue(frame, intSlot, Value::integer(5));
  EXPECT_EQ(readValue(frame, intSlot).asInteger(), 5);
  FrameBinding objectSlot(1, SlotKind::Object);
  // Unlike a primitive slot, an Object slot that was never written reads as absent, the same as
  // one to which absent was written.
  EXPECT_TRUE(readValue(frame, objectSlot).isAbsent());
  writeValue(frame, objectSlot, Value());
  EXPECT_TRUE(readValue(frame, objectSlot).isAbsent());
  EXPECT_EQ(FrameBinding(3, SlotKind::Boolean).toString(), "FrameBinding[slot=3, kind=Boolean, identity=null]");
}

TEST(FrameBindings, FrameWithoutStateFails) {
  values::FrameArguments none;
  // Building a frame without arguments is allowed; the failure comes only when the state is asked
  // for.
  Frame frame(none, {});
  try {
    frame.state();
    FAIL();
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.messageText(), "execution state argument is absent");
  }
}

TEST(SegmentedStacks, BlocksStayValidAcrossSegments) {
  SegmentedStack<Value> stack;
  auto mark = stack.mark();
  auto first = stack.push(10);
  first[9] = Value::integer(9);
  auto big = stack.push(20000);  // needs a new segment
  big[0] = Value::string("x");
  // Growing the stack adds a segment and must not move earlier blocks, since callers keep spans
  // into them.
  EXPECT_EQ(first[9].asInteger(), 9);
  stack.release(mark);
  // Release resets the values but keeps the memory, so the old span can still be read here, and
  // the next push of the same size starts at the same address.
  EXPECT_TRUE(first[9].isAbsent());
  auto again = stack.push(10);
  EXPECT_EQ(again.data(), first.data());
}

TEST(SegmentedStacks, SmallBlocksFillGrowingSegmentsAndComeBackAfterRelease) {
  // Enough blocks to pass through every growing segment into full-sized ones.
  SegmentedStack<Value> stack;
  auto mark = stack.mark();
  std::vector<std::span<Value>> blocks;
  for (int i = 0; i < 6000; ++i) {
    blocks.push_back(stack.push(7));
    // The last element of each block is marked with the block's number. An overlap or a wrong
    // block size would overwrite a mark, which the loop after all the pushes then finds.
    blocks.back()[6] = Value::integer(i);
  }
  for (int i = 0; i < 6000; ++i) ASSERT_EQ(blocks[static_cast<std::size_t>(i)][6].asInteger(), i) << i;
  // Marks nest: releasing the inner one drops only the block pushed after it, and the 6000 outer
  // blocks keep their values.
  auto inner = stack.mark();
  stack.push(3)[0] = Value::integer(-1);
  stack.release(inner);
  EXPECT_EQ(blocks.back()[6].asInteger(), 5999);
  stack.release(mark);
  for (const auto& block : blocks) ASSERT_TRUE(block[6].isAbsent());
  // After the full release the stack starts again from its first segment, so the same size gives
  // back the very first block.
  EXPECT_EQ(stack.push(7).data(), blocks.front().data());
}

}  // namespace
}  // namespace vesk::interpreter::testing
