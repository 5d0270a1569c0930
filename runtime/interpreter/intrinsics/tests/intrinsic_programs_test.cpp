// Small guest programs that reach the standard intrinsics through prepared
// call sites, as the compiled program does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/execution/error_codes.hpp"
#include "runtime/interpreter/intrinsics/standard_intrinsics.hpp"
#include "runtime/interpreter/program/program_execution.hpp"
#include "runtime/interpreter/program/testing/ir_builder.hpp"
#include "runtime/interpreter/program/testing/run_support.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::abi::IntrinsicId;
using core::execution::ExecutionContext;
using core::execution::VeskExecutionException;
using Op = ir::CoreBinaryOperator;

// The position given to main; the failure test expects its line relative to this.
constexpr std::int32_t kMainLine = 10;
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kLongMin = std::numeric_limits<std::int64_t>::min();

CoreTypePtr builderType() { return builtin("std.core.StringBuilder"); }
CoreTypePtr longType() { return ir::WellKnownTypes::longType(); }
CoreTypePtr doubleType() { return ir::WellKnownTypes::doubleType(); }

CoreExpressionPtr longLiteral(std::int64_t value) {
  return std::make_shared<const CoreExpression::Literal>(0, ir::CoreLiteralValue::ofLong(value), longType());
}
CoreExpressionPtr doubleLiteral(double value) {
  return std::make_shared<const CoreExpression::Literal>(0, ir::CoreLiteralValue::ofDouble(value), doubleType());
}
CoreExpressionPtr booleanLiteral(bool value) {
  return std::make_shared<const CoreExpression::Literal>(0, ir::CoreLiteralValue::ofBoolean(value),
                                                         builtin("std.core.Boolean"));
}

// A member intrinsic on `receiver`; `runtimeType` is the site's type argument.
CoreExpressionPtr member(IntrinsicId id, CoreExpressionPtr receiver, std::vector<CoreExpressionPtr> values,
                         CoreTypePtr type, std::optional<CoreTypePtr> runtimeType = std::nullopt) {
  std::optional<ir::CoreRuntimeType> site;
  // Without a type argument the site stays empty. In these programs only the construction of the
  // builder passes one.
  if (runtimeType) site.emplace(*runtimeType, std::vector<ir::CoreTypeCapture>{});
  return std::make_shared<const CoreExpression::Intrinsic>(0, id, std::move(receiver), arguments(std::move(values)),
                                                           std::move(site), std::vector<CoreTypePtr>{}, false,
                                                           std::move(type));
}
CoreExpressionPtr toText(CoreExpressionPtr receiver) {
  return member(IntrinsicId::TO_STRING, std::move(receiver), {}, textType());
}
// require(condition, message): no value at all when it passes.
CoreExpressionPtr require(bool condition, const std::string& message) {
  return member(IntrinsicId::REQUIRE_ARGUMENT, nullptr, {booleanLiteral(condition), text(message)}, voidType());
}

// Prepares a program of a single function, main, which takes nothing and answers a text. `locals`
// gives the types of the slots by index, so a body that declares local 0 needs at least one entry.
// The standard intrinsics are set in the options before the build, which prepares the call sites.
std::shared_ptr<const PreparedProgram> program(std::vector<CoreStatementPtr> body,
                                               std::vector<CoreTypePtr> locals = {}) {
  IrProgram ir;
  auto main =
      DefinitionId(ir.group({callable(std::nullopt, {}, textType(), block(std::move(body)), std::move(locals))}), 0);
  ir.function(main, "qorvex.cli", "main", kMainLine);
  ProgramBuilder::Options options;
  options.intrinsics = standardIntrinsics();
  return ProgramBuilder::build(ir.build(), std::move(options));
}

// Runs a body to its end and answers its text. A result that is no text is thrown as a failure, so
// it cannot be mistaken for an empty answer.
std::string runText(std::vector<CoreStatementPtr> body, std::vector<CoreTypePtr> locals = {}) {
  ExecutableProgram executable(program(std::move(body), std::move(locals)), setup());
  Value result = executable.execute(ExecutionContext::Builder().build());
  if (!result.isString()) throw core::IllegalStateFailure("main did not answer a text");
  return result.asString().toUtf8();
}

// Answers the execution failure a body ends with. Other exceptions are not caught here and fail
// the test that called.
VeskExecutionException runFailing(std::vector<CoreStatementPtr> body) {
  ExecutableProgram executable(program(std::move(body)), setup());
  try {
    executable.execute(ExecutionContext::Builder().build());
  } catch (const VeskExecutionException& failure) {
    return failure;
  }
  ADD_FAILURE() << "the run did not fail with an execution failure";
  // ADD_FAILURE records the failure but does not leave the function, and there is no failure value
  // to return, so a throw ends the test.
  throw core::IllegalStateFailure("no failure");
}

TEST(IntrinsicPrograms, NumbersReadTheHostWay) {
  struct Case {
    const char* label;
    CoreExpressionPtr number;
    const char* expected;
  };
  // In C++ itself the overflowing integer cases are undefined, so the operations cannot simply use
  // the plain operators. MIN / -1 would be 2147483648, one more than MAX, and wraps back to MIN;
  // the remainder is then 0. For -7.5 and 2.0 the quotient -3.75 is cut to -3, and -7.5 + 6.0
  // leaves -1.5, with the sign of the left operand.
  const std::vector<Case> cases = {
      {"MIN / -1", binary(integer(kIntMin), Op::DIVIDE, integer(-1)), "-2147483648"},
      {"MIN % -1", binary(integer(kIntMin), Op::REMAINDER, integer(-1)), "0"},
      {"MAX + 1 wraps", binary(integer(kIntMax), Op::ADD, integer(1)), "-2147483648"},
      {"MIN * -1 wraps", binary(integer(kIntMin), Op::MULTIPLY, integer(-1)), "-2147483648"},
      {"Long MIN / -1", binary(longLiteral(kLongMin), Op::DIVIDE, longLiteral(-1), longType()), "-9223372036854775808"},
      {"Long MIN - 1 wraps", binary(longLiteral(kLongMin), Op::SUBTRACT, longLiteral(1), longType()),
       "9223372036854775807"},
      {"ten million", doubleLiteral(1.0e7), "1.0E7"},
      {"smallest double", doubleLiteral(std::numeric_limits<double>::denorm_min()), "4.9E-324"},
      {"truncating remainder", binary(doubleLiteral(-7.5), Op::REMAINDER, doubleLiteral(2.0), doubleType()), "-1.5"},
  };
  // main has to answer a text, so the number goes through TO_STRING, which also puts its text form
  // under test.
  for (const Case& c : cases) EXPECT_EQ(runText({ret(toText(c.number))}), c.expected) << c.label;
}

TEST(IntrinsicPrograms, ConcatenationWritesAbsentOperandsAsNullAndVoid) {
  struct Case {
    const char* label;
    CoreExpressionPtr left;
    CoreExpressionPtr right;
    const char* expected;
  };
  // A passing require leaves no value, and its side decides the text: "null" on the left, "Void"
  // on the right. Doubles show where the exponent form begins to be used: 100.5 is written
  // plainly, while 1.0e7 and 0.0001 get an exponent.
  const std::vector<Case> cases = {
      {"both absent", require(true, ""), require(true, ""), "nullVoid"},
      {"boolean", text("x"), booleanLiteral(true), "xtrue"},
      {"ten million", text("n="), doubleLiteral(1.0e7), "n=1.0E7"},
      {"fraction", text("n="), doubleLiteral(100.5), "n=100.5"},
      {"small", text("n="), doubleLiteral(0.0001), "n=1.0E-4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runText({ret(binary(c.left, Op::STRING_CONCAT, c.right, textType()))}), c.expected) << c.label;
  }
}

TEST(IntrinsicPrograms, BuilderCollectsTheTextFormsOfItsAppends) {
  // local 0: the builder
  auto builder = [] { return local(0, builderType()); };
  // The value of each append is dropped and the next one reads local 0 again, so the result is
  // complete only if the appends change the one builder held there.
  auto append = [&](CoreExpressionPtr value) {
    return evaluate(member(IntrinsicId::BUILDER_APPEND, builder(), {std::move(value)}, builderType()));
  };
  // The pieces are "a", "1", "Void" and "2.0": an absent value is appended as "Void", just as on
  // the right of a concatenation.
  std::string result =
      runText({declare(0, member(IntrinsicId::STRING_BUILDER_CONSTRUCT, nullptr, {}, builderType(), builderType())),
               append(text("a")), append(integer(1)), append(require(true, "")), append(doubleLiteral(2.0)),
               ret(member(IntrinsicId::BUILDER_TO_STRING, builder(), {}, textType()))},
              {builderType()});
  EXPECT_EQ(result, "a1Void2.0");
}

TEST(IntrinsicPrograms, GuestFailuresLeaveWithTheirCodeMessageAndPosition) {
  struct Case {
    CoreExpressionPtr failing;
    const char* code;
    const char* message;
  };
  // "abc" has code point positions 0 to 3, where 3 is the end. A slice from 4 to 4 would be empty
  // but still fails, because its start is checked against that range.
  const std::vector<Case> cases = {
      {require(false, "module version must be positive"), "VESK-RUNTIME-0006", "module version must be positive"},
      {member(IntrinsicId::STRING_SLICE_CODE_POINTS, text("abc"), {integer(4), integer(4)}, textType()),
       "VESK-RUNTIME-0001", "code point index 4 is outside 0..3"},
      {member(IntrinsicId::STRING_SPLIT, text("abc"), {text("")}, textType()), "VESK-RUNTIME-0006",
       "string separator must not be empty"},
      {member(IntrinsicId::STRING_REPLACE, text("abc"), {text(""), text("x")}, textType()), "VESK-RUNTIME-0006",
       "replace target must not be empty"},
  };
  for (const Case& c : cases) {
    // main: block 1, expression statement 2, intrinsic 3
    VeskExecutionException failure = runFailing({evaluate(c.failing), ret(text("not reached"))});
    EXPECT_EQ(core::execution::code(failure.code()), c.code) << c.message;
    EXPECT_EQ(failure.message(), std::optional<std::string>(c.message));
    EXPECT_EQ(failure.line(), kMainLine + 3) << c.message;
    // Stops the test here when the count is wrong, so the next line never reads from an empty list
    // of frames.
    ASSERT_EQ(failure.frames().size(), 1u);
    EXPECT_EQ(failure.frames()[0].name(), "main");
  }
}

// main builds a List nested `depth` deep one level at a time (next = [];
// next.add(v); v = next), then walks back down by index reads (v = v[0])
// and answers how many levels it found.
std::shared_ptr<const PreparedProgram> nestedLists(std::int32_t depth) {
  // Local 0 is v, 1 counts the levels built, 2 is the new list and 3 counts the levels found. For
  // a depth of 2, v goes from [] to [[]] to [[[]]]; the walk down then finds a list of size 1
  // twice, meets the empty one and answers "2".
  const CoreTypePtr lists = listOf(builtin("std.core.Any"));
  auto v = [&] { return local(0, lists); };
  return program(
      {declare(0, listLiteral({}, lists)), declare(1, integer(0)),
       loop(binary(local(1), Op::LESS, integer(depth), booleanType()),
            {declare(2, listLiteral({}, lists)),
             evaluate(member(IntrinsicId::LIST_ADD, local(2, lists), {v()}, voidType())), assign(0, local(2, lists)),
             assign(1, binary(local(1), Op::ADD, integer(1)))}),
       declare(3, integer(0)),
       loop(binary(member(IntrinsicId::SIZE, v(), {}, integerType()), Op::GREATER, integer(0), booleanType()),
            {assign(0, indexRead(v(), integer(0), lists)), assign(3, binary(local(3), Op::ADD, integer(1)))}),
       ret(toText(local(3)))},
      {lists, integerType(), lists, integerType()});
}

// The processor time the process spends in one run, in seconds (time spent
// waiting for a core while other processes run does not count); checks what
// the run answers.
double processorTimeOf(const std::shared_ptr<const PreparedProgram>& prepared, const std::string& expected) {
  const auto now = [] {
    timespec at{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &at);
    return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) * 1e-9;
  };
  // The executable is set up before the clock is read and the answer is checked after it, so only
  // the run itself is measured.
  ExecutableProgram executable(prepared, setup());
  const double start = now();
  Value result = executable.execute(ExecutionContext::Builder().build());
  const double took = now() - start;
  // An answer that is no text is compared as "", which matches no expected depth and so fails the
  // check.
  EXPECT_EQ(result.isString() ? result.asString().toUtf8() : "", expected);
  return took;
}

// Eight times the depth takes about eight times as long when each level
// costs the same; re-copying the whole nesting at every level takes 64. The
// two depths run alternately and the fastest run of each counts, so that a
// busy machine slows both alike.
TEST(IntrinsicPrograms, BuildingANestedListTakesTimeInProportionToItsDepth) {
  // Both programs are prepared once, and every round runs them in a new executable.
  const auto shallowProgram = nestedLists(2000);
  const auto deepProgram = nestedLists(16000);
  // Starting from infinity lets the first round always set the minimum.
  double shallow = std::numeric_limits<double>::infinity();
  double deep = std::numeric_limits<double>::infinity();
  for (int round = 0; round < 5; ++round) {
    shallow = std::min(shallow, processorTimeOf(shallowProgram, "2000"));
    deep = std::min(deep, processorTimeOf(deepProgram, "16000"));
  }
  // The bound of 24 lies between the two expected ratios: three times the 8 of steady cost per
  // level, to allow for noise, and well below the 64 of copying the nesting at each level.
  EXPECT_LT(deep / shallow, 24.0) << "2000 levels: " << shallow << " s, 16000 levels: " << deep << " s";
}

}  // namespace
}  // namespace vesk::interpreter::testing
