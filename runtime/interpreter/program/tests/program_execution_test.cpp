/*
 * Builds small guest programs as IR, runs them through ExecutableProgram and checks the result,
 * the failure or the calls seen by the test doubles defined here. Most program tests follow one
 * path: a fresh Library supplies shared guest definitions, withMain adds the entry function and
 * prepares the program, and setup() and context() supply what a run needs. Failing runs mostly go
 * through runFailingProgram, which hands back the execution failure so its code, message, position
 * and frames can be compared. The last tests leave out the full run and drive the program tables,
 * context bindings, class literal cache and frame state lookup directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/ids/content_hash.hpp"

#include "runtime/core/execution/error_codes.hpp"
#include "runtime/interpreter/program/program_execution.hpp"
#include "runtime/interpreter/program/testing/ir_builder.hpp"
#include "runtime/interpreter/program/testing/run_support.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/model/state_access.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::execution::ExecutionContext;
using core::execution::VeskExecutionException;
using Op = ir::CoreBinaryOperator;
using Role = ir::CoreDefinitionRole;

// Drops the text it is given and counts flushes, so a test can tell how often a run flushed its
// output.
class CountingWriter final : public core::execution::TextWriter {
 public:
  void write(std::string_view) override {}
  void flush() override { ++flushes; }
  int flushes = 0;
};

// The message thrown here differs from the one the tests expect, which is built from the name the
// resource was registered under.
class FailingResource final : public HostResource {
 public:
  void close() override { throw core::IoFailure("disk gone"); }
};

// An intrinsic that registers a resource whose close fails with the run.
class RegisterFailingResource final : public IntrinsicCall {
 public:
  Value execute(const Value&, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation*,
                const values::RunServices* state) const override {
    // The reference cast throws std::bad_cast if the services passed in are not an ExecutionState.
    // The state must also be non-null, since it is dereferenced first.
    const auto& run = dynamic_cast<const ExecutionState&>(*state);
    // The name "file" reappears in the expected message "failed to close file".
    run.resources()->registerResource("file", std::make_shared<FailingResource>());
    return Value::null();
  }
};

// These are base lines, not the lines of failing nodes. The nodes of a body are numbered from the
// base in the order they nest, so the division, third node of divide, is expected at 60 + 3 = 63.
// Keep the bases far enough apart that the bodies' lines do not overlap.
constexpr std::int32_t kExecutionMainLine = 10;
constexpr std::int32_t kDivideLine = 60;
constexpr std::int32_t kSumLine = 110;

// The library every test program shares: an Exception class, a Shape class
// with a method `area` (7) and its subclass Square overriding it (9), and the
// functions divide(x) = 10 / x and sum(n) = 0 + 1 + ... + (n - 1).
struct Library {
  IrProgram ir;
  // Placeholder that gives each id field a value until the constructor body assigns the real one.
  // All the fields share the same placeholder, so an id must not be used before its group has been
  // added.
  static DefinitionId unset() { return DefinitionId(DefinitionGroupId(core::ids::ContentHash({})), 0); }
  DefinitionId exception = unset(), exceptionConstructor = unset();
  DefinitionId shape = unset(), shapeConstructor = unset(), shapeArea = unset();
  DefinitionId square = unset(), squareConstructor = unset(), squareArea = unset();
  DefinitionId divide = unset(), sum = unset();

  Library() {
    {
      // A definition's position in the list given to ir.group is its index. Inside the group
      // member(0) is the aggregate and member(1) its constructor; outside it the same two are
      // DefinitionId(group, 0) and DefinitionId(group, 1). Reordering the list means changing both
      // forms. In the constructor, local 0 is the receiver and local 1 the message.
      auto self = userType(member(0));
      auto group = ir.group({aggregate("std.core", "Exception", {{"message", textType()}}, {}, {member(1)}),
                             callable(self, {{"message", textType()}}, voidType(),
                                      block({setField(local(0, self), member(0), 0, local(1, textType()))}))});
      exception = DefinitionId(group, 0);
      exceptionConstructor = DefinitionId(group, 1);
      auto type = ir.type(exception, "std.core", "Exception");
      ir.member(exceptionConstructor, type, Role::CONSTRUCTOR, "Exception", 200);
    }
    {
      // The dispatch entry maps area, member(2), to itself, so a virtual call on a plain Shape
      // ends in the body that returns 7.
      auto self = userType(member(0));
      auto group = ir.group(
          {aggregate("app", "Shape", {}, {ir::CoreMethodDispatch(member(2), member(2), self)}, {member(1)}),
           callable(self, {}, voidType(), block({})), callable(self, {}, integerType(), block({ret(integer(7))}))});
      shape = DefinitionId(group, 0);
      shapeConstructor = DefinitionId(group, 1);
      shapeArea = DefinitionId(group, 2);
      auto type = ir.type(shape, "app", "Shape");
      ir.member(shapeConstructor, type, Role::CONSTRUCTOR, "Shape", 210);
      ir.member(shapeArea, type, Role::METHOD, "area", 220);
    }
    {
      // Square needs two dispatch entries. The first maps Shape's area, named with external()
      // because it belongs to another group, to Square's own body; the second maps Square's area
      // to itself. Shape's group has to be added before this one, because shapeArea and shape are
      // read here.
      auto self = userType(member(0));
      auto group = ir.group({aggregate("app", "Square", {},
                                       {ir::CoreMethodDispatch(external(shapeArea), member(2), self),
                                        ir::CoreMethodDispatch(member(2), member(2), self)},
                                       {member(1)}, userType(external(shape))),
                             callable(self, {}, voidType(), block({})),
                             callable(self, {}, integerType(), block({ret(integer(9))}))});
      square = DefinitionId(group, 0);
      squareConstructor = DefinitionId(group, 1);
      squareArea = DefinitionId(group, 2);
      auto type = ir.type(square, "app", "Square");
      ir.member(squareConstructor, type, Role::CONSTRUCTOR, "Square", 230);
      ir.member(squareArea, type, Role::METHOD, "area", 240);
    }
    // block 1, return 2, division 3, literal 4, local 5
    divide = DefinitionId(ir.group({callable(std::nullopt, {{"x", integerType()}}, integerType(),
                                             block({ret(binary(integer(10), Op::DIVIDE, local(0)))}))}),
                          0);
    // divide has no receiver, so its parameter x is local 0. Calling it with 0 is how the tests
    // provoke a failure at a known position.
    ir.function(divide, "app", "divide", kDivideLine);
    // locals: 0 n, 1 i, 2 total
    sum = DefinitionId(ir.group({callable(std::nullopt, {{"n", integerType()}}, integerType(),
                                          block({declare(1, integer(0)), declare(2, integer(0)),
                                                 loop(binary(local(1), Op::LESS, local(0), builtin("std.core.Boolean")),
                                                      {assign(2, binary(local(2), Op::ADD, local(1))),
                                                       assign(1, binary(local(1), Op::ADD, integer(1)))}),
                                                 ret(local(2))}),
                                          {integerType(), integerType()})}),
                       0);
    // The total is updated before i is incremented, so n itself is never added: sum(5) takes the
    // total through 0, 1, 3, 6 and 10. For n of zero or less the condition is false at once and
    // the result is 0.
    ir.function(sum, "app", "sum", kSumLine);
  }

  // Adds qorvex.cli.main with `body` and prepares the program.
  std::shared_ptr<const PreparedProgram> withMain(std::vector<CoreStatementPtr> body,
                                                  ProgramBuilder::Options options = {}) {
    // Adds to the library's own ir, so a second call on the same Library would add a second main.
    // Tests therefore create a new Library for each program and reuse the prepared program when
    // they need several runs.
    auto main = DefinitionId(ir.group({callable(std::nullopt, {}, integerType(), block(std::move(body)))}), 0);
    ir.function(main, "qorvex.cli", "main", kExecutionMainLine);
    return ProgramBuilder::build(ir.build(), std::move(options));
  }
};

// Runs the program and returns a copy of the execution failure, which stays usable after the
// handler has ended. Exceptions of other types pass through to the caller.
VeskExecutionException runFailingProgram(const std::shared_ptr<const PreparedProgram>& prepared) {
  ExecutableProgram program(prepared, setup());
  try {
    program.execute(context());
  } catch (const VeskExecutionException& failure) {
    return failure;
  }
  // ADD_FAILURE only records the failure and lets execution go on. The throw below is still
  // needed, because there is no failure object to return on this path.
  ADD_FAILURE() << "the run did not fail with an execution failure";
  throw core::IllegalStateFailure("no failure");
}

// The writer is held by the test as well as the context, so its count can be read after the run.
// Exactly one flush is expected, not merely at least one.
TEST(ProgramExecution, MainThatReturnsEndsTheRunAndFlushesTheOutput) {
  Library library;
  auto output = std::make_shared<CountingWriter>();
  ExecutableProgram program(library.withMain({ret(nullptr)}), setup());
  program.execute(context(output));
  EXPECT_EQ(output->flushes, 1);
}

// Covers argument passing, local variables and the loop together: sum(5) is 0 + 1 + 2 + 3 + 4 =
// 10.
TEST(ProgramExecution, MainCallsAFunctionWithArgumentsAndALoop) {
  Library library;
  ExecutableProgram program(library.withMain({ret(callFunction(library.sum, {integer(5)}))}), setup());
  Value result = program.execute(context());
  ASSERT_TRUE(result.isInteger());
  EXPECT_EQ(result.asInteger(), 10);
}

// The failure's own position equals that of its first frame. The caller's frame carries the
// position of the call, main's third node, at 10 + 3 = 13, rather than the start of main.
TEST(ProgramExecution, UncaughtDivisionByZeroLeavesWithPositionAndFramesInnermostFirst) {
  Library library;
  // main: block 1, return 2, call 3, literal 4
  VeskExecutionException failure =
      runFailingProgram(library.withMain({ret(callFunction(library.divide, {integer(0)}))}));
  EXPECT_EQ(core::execution::code(failure.code()), "VESK-RUNTIME-0004");
  EXPECT_EQ(failure.message(), std::optional<std::string>("division by zero"));
  EXPECT_EQ(failure.uri().text(), kSourceUri);
  EXPECT_EQ(failure.line(), kDivideLine + 3);
  EXPECT_EQ(failure.column(), kColumn);
  ASSERT_EQ(failure.frames().size(), 2u);
  EXPECT_EQ(failure.frames()[0].name(), "divide");
  EXPECT_EQ(failure.frames()[0].line(), kDivideLine + 3);
  EXPECT_EQ(failure.frames()[1].name(), "main");
  EXPECT_EQ(failure.frames()[1].line(), kExecutionMainLine + 3);
  EXPECT_EQ(failure.frames()[1].column(), kColumn);
}

// The position is that of the throw, at 10 + 2 = 12, not of the construct expression on the next
// line. The exception's constructor has returned by then, so main is the only frame.
TEST(ProgramExecution, UncaughtThrownExceptionLeavesWithItsMessage) {
  Library library;
  // main: block 1, throw 2, construct 3, literal 4
  VeskExecutionException failure = runFailingProgram(
      library.withMain({raise(construct(library.exception, library.exceptionConstructor, {text("boom")}))}));
  EXPECT_EQ(core::execution::code(failure.code()), "VESK-RUNTIME-0007");
  EXPECT_EQ(failure.message(), std::optional<std::string>("boom"));
  EXPECT_EQ(failure.line(), kExecutionMainLine + 2);
  ASSERT_EQ(failure.frames().size(), 1u);
  EXPECT_EQ(failure.frames()[0].name(), "main");
}

TEST(ProgramExecution, LoopsReadTheCancellationSignalAndStopWhenItReportsOne) {
  Library library;
  // sum(1000) runs its loop until the run's signal reports a cancellation.
  auto prepared = library.withMain({ret(callFunction(library.sum, {integer(1000)}))});
  // The three values stop the loop at different places: check 1 comes before the loop, check 2
  // opens the first iteration and check 50 opens the 49th. The expected top frame is sum in each
  // case, so even the first check belongs to the function with the loop.
  for (int reportAt : {1, 2, 50}) {
    // The prepared program is shared by all the runs, while the counter and the ExecutableProgram
    // are new for each, so no count carries over from an earlier run.
    auto checks = std::make_shared<int>(0);
    ExecutableProgram program(prepared, setup());
    try {
      program.execute(countingCancellation(checks, reportAt));
      ADD_FAILURE() << "the run was not cancelled at check " << reportAt;
    } catch (const VeskExecutionException& failure) {
      EXPECT_EQ(core::execution::code(failure.code()), "VESK-RUNTIME-0005");
      EXPECT_EQ(failure.message(), std::optional<std::string>("Vesk execution was cancelled"));
      ASSERT_FALSE(failure.frames().empty());
      EXPECT_EQ(failure.frames()[0].name(), "sum");
    }
    // Read before the loop starts and once at the start of every iteration.
    EXPECT_EQ(*checks, reportAt);
  }
  // A signal that never reports one is read as often and changes nothing.
  auto checks = std::make_shared<int>(0);
  ExecutableProgram program(prepared, setup());
  // A reportAt of 0 never cancels. The sum 0 + 1 + ... + 999 is 999 * 1000 / 2 = 499500. The loop
  // body runs 1000 times, but the start of the iteration whose condition turns out false is
  // counted too, which gives 1001 checks plus the one before the loop.
  EXPECT_EQ(program.execute(countingCancellation(checks, 0)).asInteger(), 499500);
  EXPECT_EQ(*checks, 1 + 1001);
}

// Both cases call through the id of Shape's area, so only the receiver's class can account for the
// different results.
TEST(ProgramExecution, MethodsAreDispatchedThroughTheReceiversTable) {
  struct Case {
    const char* receiver;
    std::int32_t expected;
  };
  for (const Case& c : {Case{"Shape", 7}, Case{"Square", 9}}) {
    Library library;
    const bool square = std::string(c.receiver) == "Square";
    auto receiver = square ? construct(library.square, library.squareConstructor, {})
                           : construct(library.shape, library.shapeConstructor, {});
    ExecutableProgram program(library.withMain({ret(callVirtual(library.shapeArea, receiver))}), setup());
    Value result = program.execute(context());
    ASSERT_TRUE(result.isInteger()) << c.receiver;
    EXPECT_EQ(result.asInteger(), c.expected) << c.receiver;
  }
}

// Both programs register the failing resource first. In the first, the division failure must win
// and carry the close failure along; in the second, nothing else fails, so the close failure
// itself leaves the run.
TEST(ProgramExecution, ResourceClosingFailureIsSuppressedByTheRunsFailureAndLeavesOtherwise) {
  ProgramBuilder::Options withResource;
  auto table = std::make_shared<IntrinsicTable>();
  // Replaces the behaviour of IO_USE for programs built with these options. The options are passed
  // as an lvalue and so copied, which lets both programs below use the same table.
  table->add(core::abi::IntrinsicId::IO_USE, std::make_shared<const RegisterFailingResource>());
  withResource.intrinsics = table;
  {
    Library library;
    auto failure = runFailingProgram(library.withMain(
        {evaluate(intrinsic(core::abi::IntrinsicId::IO_USE, {})), ret(callFunction(library.divide, {integer(0)}))},
        withResource));
    EXPECT_EQ(core::execution::code(failure.code()), "VESK-RUNTIME-0004");
    ASSERT_TRUE(failure.cause());
    // The close failure is attached to the cause of the execution failure, not to the execution
    // failure itself.
    ASSERT_EQ(failure.cause()->suppressed().size(), 1u);
    EXPECT_EQ(failure.cause()->suppressed()[0]->message(), std::optional<std::string>("failed to close file"));
  }
  {
    Library library;
    ExecutableProgram program(
        library.withMain({evaluate(intrinsic(core::abi::IntrinsicId::IO_USE, {})), ret(nullptr)}, withResource),
        setup());
    EXPECT_THROW(program.execute(context()), ResourceCloseException);
  }
}

// Building the program and creating the ExecutableProgram happen outside the try block, so an
// intrinsic without an implementation must be accepted until it is executed. The failure is
// expected as an UnsupportedOperationFailure, not wrapped in a VeskExecutionException.
TEST(ProgramExecution, UnregisteredIntrinsicFailsNamingIt) {
  Library library;
  ExecutableProgram program(library.withMain({evaluate(intrinsic(core::abi::IntrinsicId::PRINT_LINE, {text("hi")}))}),
                            setup());
  try {
    program.execute(context());
    FAIL() << "expected a failure";
  } catch (const core::UnsupportedOperationFailure& failure) {
    EXPECT_EQ(failure.message(), std::optional<std::string>("intrinsic PRINT_LINE is not available"));
  }
}

TEST(ProgramExecution, MissingEntryFunctionIsRefused) {
  Library library;
  // Building without a main must succeed, since this call is outside the try block. The refusal is
  // expected from the ExecutableProgram constructor, before anything is executed.
  auto prepared = ProgramBuilder::build(library.ir.build(), {});
  try {
    ExecutableProgram program(prepared, setup());
    FAIL() << "expected a failure";
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.message(), std::optional<std::string>("guest entry function qorvex.cli.main is absent"));
  }
}

// A trace recorder that counts the frames it records.
class CountingRecorder final : public GuestTraceRecorder {
 public:
  void leaveRoot(const values::VeskGuestException& failure, const RuntimeLocation* root,
                 const std::string* rootName) const override {
    // Counts first and then hands over to the base class, so the inherited recording still takes
    // place and the failure's frames can be checked beside the count.
    ++frames;
    GuestTraceRecorder::leaveRoot(failure, root, rootName);
  }
  // Mutable because leaveRoot is a const member.
  mutable int frames = 0;
};

// Migration support that logs the roots its transactions include.
class IncludeLog final : public values::StateMigrationSupport {
 public:
  void prepare(values::RuntimeStateTransaction&, values::ObjectValue&, const values::AggregateInfoPtr&) override {}
  void prepareField(values::RuntimeStateTransaction&, values::ObjectValue&, const values::FieldPlan&) override {}
  void include(values::RuntimeStateTransaction&, const std::vector<Value>& roots) override {
    // Assumes integer roots, which is what the test passes in. Each root adds one entry, so a root
    // included twice would show up twice in the log.
    for (const Value& root : roots) log += "include " + std::to_string(root.asInteger()) + ";";
  }
  void transform(values::RuntimeStateTransaction&, const Value&) override {}
  std::vector<Value> children(values::RuntimeStateTransaction&, const Value&) override { return {}; }
  std::string log;
};

// Two programs prepared in one process, each with its own recorder and
// migration support: A fails in divide(0); B calls a method reference to
// Meter.ratio(0), which fails the same way.
TEST(ProgramExecution, TwoProgramsRunSideBySideWithTheirOwnTraceAndStateServices) {
  // Keeps the program together with the recorder and migration support it was built with.
  // options() shares these objects with the program, so the test can read their counts and log
  // after a run.
  struct Prepared {
    std::shared_ptr<CountingRecorder> trace = std::make_shared<CountingRecorder>();
    std::shared_ptr<IncludeLog> migration = std::make_shared<IncludeLog>();
    std::shared_ptr<const PreparedProgram> program;
    ProgramBuilder::Options options() const {
      ProgramBuilder::Options options;
      options.traceRecorder = trace;
      options.migration = migration;
      return options;
    }
  };
  Prepared a;
  Library first;
  a.program = first.withMain({ret(callFunction(first.divide, {integer(0)}))}, a.options());

  Prepared b;
  Library second;
  {
    // ratio is an instance method, so local 0 is the receiver and x is local 1. That is why the
    // division reads local(1) here while the one in divide reads local(0).
    auto self = userType(member(0));
    auto group = second.ir.group(
        {aggregate("app", "Meter", {}, {ir::CoreMethodDispatch(member(2), member(2), self)}, {member(1)}),
         callable(self, {}, voidType(), block({})),
         callable(self, {{"x", integerType()}}, integerType(),
                  block({ret(binary(integer(10), Op::DIVIDE, local(1)))}))});
    const DefinitionId meter(group, 0), constructor(group, 1), ratio(group, 2);
    auto type = second.ir.type(meter, "app", "Meter");
    second.ir.member(constructor, type, Role::CONSTRUCTOR, "Meter", 250);
    second.ir.member(ratio, type, Role::METHOD, "ratio", 260);
    // The closure goes into main, which is in a group of its own, so ratio has to be named with
    // external() and not member(2). Its receiver is a newly constructed Meter, and invoke then
    // supplies only the integer argument.
    auto reference = std::make_shared<const CoreExpression::Closure>(
        0, external(ratio), construct(meter, constructor, {}), std::vector<CoreExpressionPtr>{},
        std::vector<ir::CoreRuntimeType>{}, std::vector<ir::CoreRuntimeType>{}, true,
        functionType({integerType()}, integerType()));
    b.program = second.withMain({ret(invoke(reference, {integer(0)}))}, b.options());
  }

  // Both runs at once: each one's transactions use its own program's support.
  ExecutableProgram runA(a.program, setup());
  ExecutableProgram runB(b.program, setup());
  // Both states are open on this thread at the same time, so migration support kept per thread or
  // per process instead of per program would mix up the two logs.
  auto stateA = runA.execution(context());
  auto stateB = runB.execution(context());
  for (const auto& [state, root] : {std::pair{stateA.get(), 1}, std::pair{stateB.get(), 2}}) {
    // Each state gets a different root, 1 for A and 2 for B, so an entry in the wrong log is
    // recognisable. One entry per log also shows that commit and close do not include the root
    // again.
    values::StateTransactionAccess& opened = values::prepareState({Value::integer(root)}, state);
    opened.commit();
    opened.close();
  }
  stateB->close(nullptr);
  stateA->close(nullptr);
  EXPECT_EQ(a.migration->log, "include 1;");
  EXPECT_EQ(b.migration->log, "include 2;");

  // Failures, one program after the other: each is traced by its own recorder.
  VeskExecutionException failureA = runFailingProgram(a.program);
  ASSERT_EQ(failureA.frames().size(), 2u);
  EXPECT_EQ(failureA.frames()[0].name(), "divide");
  // One count for each frame left: divide and main. B's recorder must still be at zero, although
  // both programs are already prepared.
  EXPECT_EQ(a.trace->frames, 2);
  EXPECT_EQ(b.trace->frames, 0);

  VeskExecutionException failureB = runFailingProgram(b.program);
  // One frame more than A: the method reference has its own nameless frame between ratio and main,
  // so B's recorder counts 3.
  ASSERT_EQ(failureB.frames().size(), 3u);
  EXPECT_EQ(failureB.frames()[0].name(), "ratio");
  EXPECT_EQ(failureB.frames()[1].name(), "") << "the method reference's own frame";
  EXPECT_EQ(failureB.frames()[2].name(), "main");
  EXPECT_EQ(b.trace->frames, 3);
  EXPECT_EQ(a.trace->frames, 2);
}

// A host call made while one of the run's state transactions is open on the
// execution thread refuses other threads' callbacks with the value model's
// migration failure; once the transaction is closed they run again.
TEST(ProgramExecution, HostCallInsideAMigrationRefusesOtherThreadsCallbacks) {
  Library library;
  ExecutableProgram run(library.withMain({ret(nullptr)}), setup());
  auto state = run.execution(context());
  GuestCallbackScheduler& scheduler = *state->callbacks();
  // Holds this thread inside a host call while a second thread tries to call back, then returns
  // either "ran" or the text of the refusal. The exception has to be caught on the second thread,
  // because one that escapes a std::thread function ends the process.
  auto callFromAnotherThread = [&] {
    std::string outcome;
    scheduler.hostCall([&] {
      std::thread other([&] {
        try {
          scheduler.invoke([&] { outcome = "ran"; });
        } catch (const values::StateMigrationFailure& failure) {
          outcome = failure.message().value_or("");
        }
      });
      // Joining keeps the host call open until the callback has been accepted or refused, and
      // orders the write to outcome before the read below.
      other.join();
    });
    return outcome;
  };

  // With no roots and nothing retained, the open transaction does not block callbacks. This is the
  // baseline for the refusal checked next.
  values::StateTransactionAccess& opened = values::prepareState({}, state.get());
  EXPECT_EQ(callFromAnotherThread(), "ran") << "plain field preparation is no migration";
  // Retained values to carry make it one (closed below without a commit).
  static_cast<values::RuntimeStateTransaction&>(opened).queueRetained(Value::integer(1));
  EXPECT_EQ(callFromAnotherThread(), "Asynchronous guest callbacks are not allowed during state migration");
  // The migrating thread itself may still call back from inside its host call.
  EXPECT_EQ(scheduler.hostCall([&] { return scheduler.invoke([] { return 5; }); }), 5);
  // Closing without a commit is enough to lift the refusal, which the next call confirms.
  opened.close();
  EXPECT_EQ(callFromAnotherThread(), "ran");
  state->close(nullptr);
}

TEST(RuntimeProgramTables, LookupsAcceptCurrentIdsAndRuntimeIdentities) {
  Library library;
  auto prepared = library.withMain({ret(nullptr)});
  const RuntimeProgram& tables = *prepared->program();
  // The runtime identity is a second id for the same definition. The check that the two ids differ
  // matters: if they were equal, the lookups below would not exercise two kinds of key.
  const DefinitionId shapeIdentity = tables.identity().id(library.shape);
  EXPECT_NE(shapeIdentity, library.shape);
  auto byId = tables.structure(library.shape);
  auto byIdentity = tables.structure(shapeIdentity);
  ASSERT_TRUE(byId && byIdentity);
  EXPECT_EQ(*byId, *byIdentity);

  auto area = tables.callable(library.shapeArea);
  ASSERT_TRUE(area);
  // The receiver is reported apart from the parameters, so area has a receiver type and an empty
  // parameter list.
  EXPECT_TRUE(area->receiverType().has_value());
  EXPECT_TRUE(area->parameters().empty());
  auto sum = tables.callable(library.sum);
  ASSERT_TRUE(sum);
  EXPECT_EQ(sum->parameters(), std::vector<RuntimeProgram::Parameter>{RuntimeProgram::Parameter("n", integerType())});
  EXPECT_EQ(sum->hash(), tables.callable(library.sum)->hash());

  // An id of the wrong kind gives an empty result from structure and callable. annotationPolicy
  // differs: for an aggregate that is no annotation it throws.
  EXPECT_FALSE(tables.structure(library.shapeArea));
  EXPECT_FALSE(tables.callable(library.shape));
  try {
    (void)tables.annotationPolicy(library.shape);
    FAIL() << "expected a failure";
  } catch (const core::InvalidArgumentFailure& failure) {
    EXPECT_EQ(failure.message(), std::optional<std::string>("annotation policy requires an annotation aggregate"));
  }
}

// with() binds a value while its body runs and takes the binding away afterwards, also when the
// body throws. The nested calls check that an inner binding leaves other keys alone and hides an
// outer one for the same key only for its own duration.
TEST(ExecutionContexts, BindingsAreScopedToTheirCallTree) {
  ExecutionContexts contexts;
  const CoreTypePtr key = values::builtinDeclared("std.core.Integer", {}, core::ir::CoreValueCategory::VALUE);
  const CoreTypePtr sameKey = values::builtinDeclared("std.core.Integer", {}, core::ir::CoreValueCategory::VALUE);
  const CoreTypePtr otherKey = values::builtinDeclared("std.core.String", {}, core::ir::CoreValueCategory::VALUE);
  EXPECT_TRUE(contexts.get(key).isNull());
  contexts.with(key, Value::integer(1), [&] {
    EXPECT_EQ(contexts.get(key).asInteger(), 1);
    // Found by an equal type, not by another one.
    EXPECT_EQ(contexts.get(sameKey).asInteger(), 1);
    EXPECT_TRUE(contexts.get(otherKey).isNull());
    contexts.with(otherKey, Value::integer(3), [&] {
      EXPECT_EQ(contexts.get(key).asInteger(), 1);
      EXPECT_EQ(contexts.get(otherKey).asInteger(), 3);
      return 0;
    });
    EXPECT_TRUE(contexts.get(otherKey).isNull());
    EXPECT_THROW(contexts.with(key, Value::integer(2),
                               [&]() -> int {
                                 // The inner value 2 hides the outer 1. This body only throws, so
                                 // its deduced return type would be void; the explicit int matches
                                 // the other bodies.
                                 EXPECT_EQ(contexts.get(key).asInteger(), 2);
                                 throw core::IllegalStateFailure("inner");
                               }),
                 core::IllegalStateFailure);
    EXPECT_EQ(contexts.get(key).asInteger(), 1);
    // The contexts object is shared with the new thread, yet the binding is not seen there, since
    // it belongs to the thread that called with().
    std::thread other([&] { EXPECT_TRUE(contexts.get(key).isNull()); });
    other.join();
    return 0;
  });
  EXPECT_TRUE(contexts.get(key).isNull());
}

TEST(ExecutionState, ClassLiteralSitesThatShareAKnownSetKeepTheirOwnValues) {
  ExecutionState state(context(), nullptr, std::make_shared<const PlainValues>(), ResourceScope::create(), nullptr,
                       std::make_shared<ExecutionContexts>(), std::make_shared<ApplicationLogSession>());
  // Sites 256 bytes apart fall into one set of the known literals; three of
  // them, met in turn, are more than the set's two ways hold.
  alignas(256) static const char sites[3 * 256] = {};
  const CoreTypePtr type = values::builtinDeclared("std.core.Integer", {}, core::ir::CoreValueCategory::VALUE);
  const CoreTypePtr other = values::builtinDeclared("std.core.String", {}, core::ir::CoreValueCategory::VALUE);
  // Each site's value is its own number, so a lookup that returned another site's literal would be
  // noticed.
  for (int site = 0; site < 3; ++site) {
    state.rememberClassLiteral(&sites[site * 256], type.get(), Value::integer(site));
  }
  // A second type at site 0 adds a fourth literal with the same address, so the address alone
  // cannot serve as the key.
  state.rememberClassLiteral(&sites[0], other.get(), Value::integer(10));
  for (int round = 0; round < 3; ++round) {
    // The order makes the sites compete: 0 and 1 can fill both ways, 2 then needs one of them, and
    // 1 is asked for twice in a row. A literal pushed out of the set must still be found with its
    // own value, and repeating the rounds starts from whatever the previous one left behind.
    for (int site : {0, 1, 0, 2, 1, 1}) {
      const Value* known = state.classLiteral(&sites[site * 256], type.get());
      ASSERT_NE(known, nullptr);
      EXPECT_EQ(known->asInteger(), site);
    }
    // The same site with another type is another literal.
    ASSERT_NE(state.classLiteral(&sites[0], other.get()), nullptr);
    EXPECT_EQ(state.classLiteral(&sites[0], other.get())->asInteger(), 10);
    // Site 1 was remembered with the first type only, so asking with the other type must give null
    // rather than a near match.
    EXPECT_EQ(state.classLiteral(&sites[256], other.get()), nullptr);
  }
}

// Tries an empty argument list and one whose only argument is an ordinary integer. Both must be
// refused with the same message, so a value of another kind is treated like a missing state.
TEST(ExecutionContextAccess, FramesWithoutTheStateAreRefused) {
  std::vector<values::FrameArguments> frames;
  frames.emplace_back();
  frames.push_back({FrameArgument(Value::integer(1))});
  for (const auto& arguments : frames) {
    try {
      (void)ExecutionContextAccess::state(arguments);
      // Records the failure without leaving the test, so the remaining argument list is still
      // tried.
      ADD_FAILURE() << "expected a failure";
    } catch (const core::IllegalStateFailure& failure) {
      EXPECT_EQ(failure.message(), std::optional<std::string>("execution state argument is absent"));
    }
  }
}

}  // namespace
}  // namespace vesk::interpreter::testing
