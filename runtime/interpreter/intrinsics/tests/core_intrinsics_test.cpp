/*
 * Runs the argument check, application directory, context, delay and application log operations
 * against a real execution state and checks their results and failures. A GuestRun builds the
 * state and passes it to the operation under test; the last test leaves it out to show the
 * refusal. Closures over host lambdas play the guest functions, so a callback handed to an
 * operation can make its own checks while that operation is still in progress. The log test also
 * stacks ActiveCall objects in nested scopes to imitate a guest call stack.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/base/interruption.hpp"
#include "runtime/interpreter/intrinsics/testing/intrinsic_test_support.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/text/runtime_text.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::execution::ExecutionContext;
using core::execution::RuntimeErrorCode;
namespace ir = core::ir;

using Values = RejectingValues;

// One run with a fresh scheduler, context store, resource scope and log session, so a context or
// log binding made in one test is not there in the next.
struct GuestRun {
  explicit GuestRun(ExecutionContext::Builder builder = {})
      : context(builder.build()),
        scheduler(std::make_shared<GuestCallbackScheduler>()),
        state(context, nullptr, std::make_shared<const Values>(), ResourceScope::create(), scheduler,
              std::make_shared<ExecutionContexts>(), std::make_shared<ApplicationLogSession>()) {}
  // The destructor body runs before the members are destroyed, so the scheduler is closed while
  // the state built on it still exists.
  ~GuestRun() { scheduler->close(); }

  Value call(IntrinsicId id, const std::vector<Value>& arguments) const {
    // The namespace is spelled out because the member named call hides the free function of that
    // name.
    return testing::call(id, Value(), arguments, nullptr, &state);
  }

  // Members are initialised in the order they are declared, and state is built from context and
  // scheduler, so it has to stay below both.
  std::shared_ptr<const ExecutionContext> context;
  std::shared_ptr<GuestCallbackScheduler> scheduler;
  ExecutionState state;
};

// A guest function whose body is a host function.
class HostBody final : public values::CallTarget {
 public:
  explicit HostBody(std::function<Value()> body) : body_(std::move(body)) {}
  // The frame arguments are dropped, so a body can work only with what its lambda captured.
  Value call(std::span<const FrameArgument>) const override { return body_(); }

 private:
  std::function<Value()> body_;
};

// The closure's type is always a function without parameters that returns void, whatever the body
// returns. The body's value still comes through: the context test gets 42 back from such a
// function.
Value function(std::function<Value()> body) {
  auto type = std::make_shared<const ir::CoreType::Function>(ir::WellKnownTypes::voidType(), std::vector<CoreTypePtr>{},
                                                             ir::CoreNullability::NON_NULL);
  return Value(values::makeRef<values::Closure>(std::make_shared<HostBody>(std::move(body)), std::nullopt, false,
                                                Value(), std::vector<Value>{}, std::vector<CoreTypePtr>{},
                                                std::vector<CoreTypePtr>{}, type, nullptr));
}

CoreTypePtr listOf(const CoreTypePtr& element) {
  return values::builtinDeclared("std.core.List", {element}, ir::CoreValueCategory::VALUE);
}

// The Class value of `type`, with or without a reflection binding.
Value classOf(const CoreTypePtr& type, bool frozen = false) {
  // Calling this twice with one type and different `frozen` flags gives two Class values that name
  // the same type, which the context test uses to show that the binding plays no part in the
  // lookup.
  auto classType = values::builtinDeclared("std.core.Class", {type}, ir::CoreValueCategory::VALUE);
  return Value(values::makeRef<values::ClassValue>(classType, type, values::ReflectionBinding(nullptr, frozen)));
}

TEST(CoreIntrinsics, RequireReturnsOrRaisesTheInvalidArgumentCode) {
  GuestRun run;
  // When the condition holds, the message argument has no effect and the result is the absent
  // value.
  EXPECT_TRUE(run.call(IntrinsicId::REQUIRE_ARGUMENT, {Value::boolean(true), text("unused")}).isAbsent());
  expectGuestFailure(
      [&] {
        run.call(IntrinsicId::REQUIRE_ARGUMENT, {Value::boolean(false), text("maximumBytes must not be negative")});
      },
      RuntimeErrorCode::INVALID_ARGUMENT, "maximumBytes must not be negative", "require");
}

TEST(CoreIntrinsics, ApplicationDirectoryIsTheContextsOrAnInternalError) {
  ExecutionContext::Builder withDirectory;
  withDirectory.applicationDirectory("/opt/qorvex/bin");
  GuestRun run(withDirectory);
  EXPECT_EQ(run.call(IntrinsicId::APPLICATION_DIRECTORY, {}).asString().toUtf8(), "/opt/qorvex/bin");

  GuestRun without;
  // Makes sure a default builder leaves the directory unset; otherwise the failure expected below
  // would prove nothing.
  ASSERT_FALSE(without.context->applicationDirectory());
  try {
    without.call(IntrinsicId::APPLICATION_DIRECTORY, {});
    FAIL() << "expected a failure";
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.message(), std::optional<std::string>("Application directory is unavailable"));
  }
}

// Bindings are keyed by the full type, last until the action ends and nest: the innermost one for
// a type wins, and the outer one is back once the inner action returns or throws.
TEST(CoreIntrinsics, TypedContextsAreScopedAndFoundByTheirExactType) {
  GuestRun run;
  // Two instances of the same declared type that differ only in the type argument, so a lookup by
  // the declared name alone would mix them up.
  const CoreTypePtr integers = listOf(ir::WellKnownTypes::integerType());
  const CoreTypePtr texts = listOf(values::RuntimeText::stringType());
  auto current = [&](const CoreTypePtr& type) { return run.call(IntrinsicId::CONTEXT_CURRENT, {classOf(type)}); };
  auto with = [&](const Value& value, const CoreTypePtr& type, std::function<Value()> action) {
    return run.call(IntrinsicId::CONTEXT_WITH, {value, classOf(type), function(std::move(action))});
  };

  EXPECT_TRUE(current(integers).isNull());
  Value result = with(text("outer"), integers, [&] {
    EXPECT_EQ(values::textForm(current(integers)), "outer");
    EXPECT_TRUE(current(texts).isNull()) << "another type argument is another type";
    // A class value with another reflection binding names the same type.
    EXPECT_EQ(values::textForm(run.call(IntrinsicId::CONTEXT_CURRENT, {classOf(integers, true)})), "outer");
    // Binding the same type again hides "outer" inside this action only; the check after the
    // throwing action finds "outer" again.
    with(text("inner"), integers, [&] {
      EXPECT_EQ(values::textForm(current(integers)), "inner");
      return Value();
    });
    // A binding for the other type leaves the one for `integers` visible, so both can be read side
    // by side.
    with(text("other"), texts, [&] {
      EXPECT_EQ(values::textForm(current(integers)), "outer");
      EXPECT_EQ(values::textForm(current(texts)), "other");
      return Value();
    });
    // The lambda names its return type because a body that only throws would be deduced as void,
    // which does not convert to a function returning Value. The failure must pass through the
    // operation unchanged and still remove the "failing" binding.
    EXPECT_THROW(with(text("failing"), integers, []() -> Value { throw core::IoFailure("action failed"); }),
                 core::IoFailure);
    EXPECT_EQ(values::textForm(current(integers)), "outer");
    return Value::integer(42);
  });
  // The action's own result is the result of the whole operation.
  EXPECT_EQ(result.asInteger(), 42);
  EXPECT_TRUE(current(integers).isNull());
}

TEST(CoreIntrinsics, DelayWaitsWithTheLockGivenUp) {
  GuestRun run;
  EXPECT_TRUE(run.call(IntrinsicId::DELAY, {Value::longValue(0), Value::integer(0)}).isAbsent());
  // The steady clock never runs backwards, so a change of the system time cannot upset the
  // measurement. The second argument counts nanoseconds: 150,000,000 of them are 150 ms.
  const auto start = std::chrono::steady_clock::now();
  run.call(IntrinsicId::DELAY, {Value::longValue(0), Value::integer(150'000'000)});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));

  // The execution thread holds the lock except inside a delay: a callback
  // from another thread can only run while one is in progress.
  std::atomic<bool> served{false};
  // The flag is atomic because this thread writes it while the execution thread polls it in the
  // loop below.
  std::thread callback([&] { run.scheduler->invoke([&] { served = true; }); });
  // One delay may end before the other thread has even started, so short ones are repeated until
  // the callback ran. With 500 rounds of 10 ms the loop waits for about 5 seconds at the most.
  for (int i = 0; i < 500 && !served; ++i)
    run.call(IntrinsicId::DELAY, {Value::longValue(0), Value::integer(10'000'000)});
  callback.join();
  EXPECT_TRUE(served);
  // A count of 1 shows that the delays took the lock back as often as they gave it up.
  EXPECT_EQ(run.scheduler->holdCount(), 1) << "the execution thread holds the lock again";
}

// Even a delay of zero looks at the cancellation, which this context reports from the start.
TEST(CoreIntrinsics, CancelledDelayIsThrownAsAGuestExceptionWithTheInterruptKept) {
  ExecutionContext::Builder cancelled;
  cancelled.cancellation([] { return true; });
  GuestRun run(cancelled);
  try {
    run.call(IntrinsicId::DELAY, {Value::longValue(0), Value::integer(0)});
    FAIL() << "expected a failure";
  } catch (const GuestRejection& failure) {
    EXPECT_EQ(failure.message(), std::optional<std::string>("delay cancelled"));
  }
  // The interrupt has to be pending still after the exception was caught, so that a catch in the
  // guest does not lose the cancellation.
  EXPECT_TRUE(core::interruption::testAndClear());
}

TEST(CoreIntrinsics, ApplicationLogsBindOnce) {
  GuestRun run;
  Value emit = function([] { return Value(); });
  Value close = function([] { return Value(); });
  EXPECT_TRUE(run.call(IntrinsicId::BIND_APPLICATION_LOGS, {emit, close}).isAbsent());
  // Identity is compared, not content: the session must hold the very closures that were bound.
  EXPECT_TRUE(run.state.logs()->emitter().sameInstance(emit));
  EXPECT_TRUE(run.state.logs()->closeFunction().sameInstance(close));
  try {
    // A new emitter with the old close function is refused as a whole, and the check after the
    // catch shows that the emitter was not replaced on the way to the failure.
    run.call(IntrinsicId::BIND_APPLICATION_LOGS, {function([] { return Value(); }), close});
    FAIL() << "expected a failure";
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.message(), std::optional<std::string>("application logs already active"));
  }
  EXPECT_TRUE(run.state.logs()->emitter().sameInstance(emit)) << "the first binding stays";
}

// A guest function that keeps the arguments of every call.
class RecordingBody final : public values::CallTarget {
 public:
  // Only a reference is kept, so the vector has to outlive the calls made through this body.
  explicit RecordingBody(std::vector<std::vector<Value>>& calls) : calls_(calls) {}
  Value call(std::span<const FrameArgument> arguments) const override {
    // The entry is added before the arguments are looked at, so a call without arguments is
    // recorded too, as an empty list.
    std::vector<Value>& received = calls_.emplace_back();
    for (const auto& argument : arguments) {
      // Frame arguments that hold something other than a Value are left out, so positions in a
      // record match the call only if all of its arguments are Values.
      if (const Value* value = std::get_if<Value>(&argument)) received.push_back(*value);
    }
    return Value();
  }

 private:
  std::vector<std::vector<Value>>& calls_;
};

TEST(CoreIntrinsics, GuestLogRecordsCarryThePackageOfTheFunctionThatLogged) {
  GuestRun run;
  std::vector<std::vector<Value>> records;
  auto type = std::make_shared<const ir::CoreType::Function>(ir::WellKnownTypes::voidType(), std::vector<CoreTypePtr>{},
                                                             ir::CoreNullability::NON_NULL);
  // Built by hand because the function() helper makes closures that discard their arguments, and
  // these are what the test looks at.
  Value emit(values::makeRef<values::Closure>(std::make_shared<RecordingBody>(records), std::nullopt, false, Value(),
                                              std::vector<Value>{}, std::vector<CoreTypePtr>{},
                                              std::vector<CoreTypePtr>{}, type, nullptr));
  run.call(IntrinsicId::BIND_APPLICATION_LOGS, {emit, function([] { return Value(); })});
  const Value level = Value::string("Info");
  const Value start = function([] { return Value(); });
  const std::string cli = "qorvex.cli";
  const std::string logging = "std.logging";
  const std::string other = "other";
  // Returns a copy of the newest record, which stays valid when later calls make the outer vector
  // grow.
  auto emitRecord = [&](const char* message) {
    run.call(IntrinsicId::EMIT_APPLICATION_LOG, {level, Value::string(message), start});
    return records.back();
  };
  {
    // No guest call at all, then only the logging library's own frame.
    EXPECT_EQ(emitRecord("none")[1].asString().toUtf8(), "");
    // With this single frame the innermost one is skipped and none remains, so the package is
    // empty, just as without any frame.
    ActiveCall library(&logging);
    EXPECT_EQ(emitRecord("library only")[1].asString().toUtf8(), "");
  }
  {
    // other -> qorvex.cli -> a root that is no guest function -> std.logging:
    // the innermost frame is skipped, the non-guest root passed over.
    ActiveCall outer(&other);
    ActiveCall caller(&cli);
    ActiveCall bridge(nullptr);
    ActiveCall library(&logging);
    std::vector<Value> record = emitRecord("hello");
    // The emitter gets the level, the package and the message in this order; the start function
    // given to the operation is not among them.
    ASSERT_EQ(record.size(), 3u);
    EXPECT_TRUE(record[0].sameInstance(level)) << "the level is handed on unchanged";
    EXPECT_EQ(record[1].asString().toUtf8(), "qorvex.cli");
    EXPECT_EQ(record[2].asString().toUtf8(), "hello");
  }
  // The ActiveCall objects of both blocks are gone by now, and each has taken its frame off again.
  EXPECT_EQ(innermostActiveCall(), nullptr);
}

// No state is passed here, and the operations must answer with an internal failure instead of
// using a null state.
TEST(CoreIntrinsics, OperationsThatNeedTheRunRefuseToRunWithoutIt) {
  EXPECT_THROW(call(IntrinsicId::CONTEXT_CURRENT, Value(), {classOf(values::RuntimeText::stringType())}),
               core::IllegalStateFailure);
  EXPECT_THROW(call(IntrinsicId::DELAY, Value(), {Value::longValue(0), Value::integer(0)}), core::IllegalStateFailure);
}

}  // namespace
}  // namespace vesk::interpreter::testing
