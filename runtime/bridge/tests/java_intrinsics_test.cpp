// What guest programs cannot show of the host-call operation: on which
// thread the host member runs, that a binding thread's end wakes the waiting
// execution thread at once, that a closing call reaches no host member, that
// the arguments are synchronised after a failed call too, and how each kind
// of failure leaves.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/bridge/java_value_adapter.hpp"
#include "runtime/bridge/run_intrinsics.hpp"
#include "runtime/core/base/threads.hpp"
#include "runtime/core/execution/context_streams.hpp"
#include "runtime/core/execution/host_call_failures.hpp"
#include "runtime/core/execution/jar_binding_runtime.hpp"
#include "runtime/interpreter/binding_thread.hpp"
#include "runtime/interpreter/callback_scheduler.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/intrinsics/testing/intrinsic_test_support.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/program/testing/ir_builder.hpp"
#include "runtime/log/dependency_logs.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::execution::HostValue;
using core::execution::JarBindingResult;
using core::execution::JarBindingResultPtr;
using core::execution::RuntimeErrorCode;

using Answer = std::function<JarBindingResultPtr(std::string_view key, std::span<const HostValue> arguments)>;

// A binding runtime that records each call and answers what the test says.
class FakeRuntime final : public core::execution::JarBindingRuntime {
 public:
  // Taken on the thread that runs the host member, so the fields tell where and under what
  // conditions it ran. A hostCallDepth of -1 means that no scheduler was set.
  struct Call {
    std::string key;
    std::vector<HostValue> arguments;
    std::string thread;
    int hostCallDepth;
    bool logsBound;
  };

  JarBindingResultPtr invoke(std::string_view key, std::span<const HostValue> arguments) override {
    {
      // The call is recorded before the answer runs, so one that then throws still counts. The
      // lock ends with this block because the answer may call back into the guest, and a nested
      // call here would otherwise block on the same mutex.
      std::lock_guard guard(mutex_);
      calls_.push_back({std::string(key), std::vector<HostValue>(arguments.begin(), arguments.end()),
                        core::currentThreadName(), scheduler ? scheduler->hostCallDepth() : -1,
                        log::DependencyLogs::bound() != nullptr});
    }
    if (answer) return answer(key, arguments);
    return JarBindingResult::Void::instance();
  }
  bool closesResource(std::string_view key) const override { return closing.contains(std::string(key)); }
  bool linked() const noexcept override { return isLinked; }

  std::vector<Call> calls() const {
    // Returns a copy made under the lock, so a test can read it while binding threads still add
    // calls.
    std::lock_guard guard(mutex_);
    return calls_;
  }

  // These settings are read without the lock. A test has to set them before it makes the call they
  // are meant for, not while one is running.
  bool isLinked = false;
  std::set<std::string> closing;
  Answer answer;
  GuestCallbackScheduler* scheduler = nullptr;

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

// Stands for the standard Exception the factory makes of a host failure.
class CaughtHostFailure final : public core::FailureKind<CaughtHostFailure, core::RuntimeFailure> {
 public:
  using FailureKind::FailureKind;
};

class Values final : public HostlessTestValues {
 public:
  Value resource(const ExecutionState& state, const CoreTypePtr& type, const HostResourcePtr& value,
                 std::string displayName) const override {
    // Registers the resource with the run's own scope, which is what lets the tests check
    // openCount after a closing call or a returned shell.
    return Value(values::makeRef<values::OpaqueResource>(type, state.resources()->registerResource(displayName, value),
                                                         Value(), displayName, nullptr));
  }
  VeskThrownException javaException(const ExecutionState&, const core::Failure& failure,
                                    const RuntimeLocation* location) const override {
    // The operation must hand on the call site it was given, by address; otherwise a guest
    // exception would point at the wrong place.
    EXPECT_EQ(location, &callSite());
    // Throws instead of returning, so the tests can catch a type of their own and tell a converted
    // host failure from a guest exception that passed through untouched. Without a message the
    // text is the host type's name, such as "java.io.IOException".
    throw CaughtHostFailure(failure.message().value_or(std::string(failure.hostTypeName())));
  }
};

// Records every host object the operation hands back to the run's counterparts.
class RecordingCounterparts final : public ApplicationCounterparts {
 public:
  // An absent value means that the host object stands for nothing in the guest. Until a test sets
  // shell and guest, both branches give an absent value, so recording alone does not change what a
  // call returns.
  Value fromHost(const HostValue& value, const core::execution::ClassRegistryPtr&) const override {
    seen.push_back(value);
    return value == shell ? guest : Value();
  }
  mutable std::vector<HostValue> seen;
  // The one host object that stands for a guest value here.
  HostValue shell;
  Value guest;
};

// A guest function implemented here: it answers what `body` makes of its arguments.
class HostBody final : public values::CallTarget {
 public:
  explicit HostBody(std::function<Value(std::vector<Value>)> body) : body_(std::move(body)) {}
  Value call(std::span<const values::FrameArgument> arguments) const override {
    std::vector<Value> values;
    // The frame also carries entries that are not guest values, such as the run's services. Only
    // the values are kept, so index 0 in a test's body is the first guest argument.
    for (const values::FrameArgument& argument : arguments) {
      if (const auto* value = std::get_if<Value>(&argument)) values.push_back(*value);
    }
    return body_(std::move(values));
  }

 private:
  std::function<Value(std::vector<Value>)> body_;
};

class CountingResource final : public HostResource {
 public:
  void close() override { ++closes; }
  int closes = 0;
};

// The state keeps pointers into this object, to counterparts among others, so the object must stay
// where it was built. The unique_ptr member rules out copying, and the declared destructor means
// that no move is generated.
struct HostCallRun {
  explicit HostCallRun(std::chrono::nanoseconds pollPeriod = kCallbackPollPeriod)
      : scheduler(std::make_shared<GuestCallbackScheduler>(SchedulerBindings{}, pollPeriod)) {
    // Lets the fake record the host-call depth. The pointer does not own the scheduler; this run
    // keeps it alive.
    runtime->scheduler = scheduler.get();
    core::execution::ExecutionContext::Builder builder;
    builder.jarBindingRuntime(runtime);
    builder.error(std::make_shared<core::execution::DiscardingWriter>());
    context = builder.build();
    ProgramServices services;
    services.counterparts = &counterparts;
    state = std::make_unique<ExecutionState>(context, nullptr, std::make_shared<const Values>(),
                                             ResourceScope::create(), scheduler, std::make_shared<ExecutionContexts>(),
                                             std::make_shared<ApplicationLogSession>(), services);
  }
  // The body of a destructor runs before the members go, so the scheduler is closed while the
  // state, the context and the counterparts are still there.
  ~HostCallRun() { scheduler->close(); }

  Value invoke(const char* key, std::vector<Value> arguments = {}, const CoreTypePtr& type = nullptr) const {
    // The intrinsic expects the binding key as its first argument, in front of the host member's
    // own. The vector is a copy, so the caller's list is not changed and can be used again.
    arguments.insert(arguments.begin(), text(key));
    // Giving a result type picks the call that returns a value; leaving it out picks the void one.
    // A test that wants a result must therefore pass a type.
    return callIn(*bridge::runIntrinsics(), type ? IntrinsicId::JAR_INVOKE : IntrinsicId::JAR_INVOKE_VOID, Value(),
                  arguments, type, state.get());
  }

  Value function(std::size_t parameters, std::function<Value(std::vector<Value>)> body) const {
    std::vector<CoreTypePtr> types(parameters, integerType());
    return Value(values::Closure::make(state.get(), std::make_shared<HostBody>(std::move(body)), std::nullopt,
                                       std::nullopt, false, Value(), {}, {}, {}, functionType(types, integerType()),
                                       nullptr));
  }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // state goes before the context, the scheduler and the counterparts that it was built with.
  std::shared_ptr<FakeRuntime> runtime = std::make_shared<FakeRuntime>();
  RecordingCounterparts counterparts;
  std::shared_ptr<GuestCallbackScheduler> scheduler;
  std::shared_ptr<const core::execution::ExecutionContext> context;
  std::unique_ptr<ExecutionState> state;
};

// The first callback argument of a host call.
std::shared_ptr<core::execution::JarBindingCallback> callbackIn(std::span<const HostValue> arguments) {
  for (const HostValue& argument : arguments) {
    if (const auto* callback = argument.getIf<HostValue::Callback>()) return *callback;
  }
  // Fails loudly when the operation passed no callback on, instead of giving the caller a null
  // pointer to invoke.
  throw core::IllegalStateFailure(std::string("no callback argument"));
}

TEST(HostCalls, TheThreadACallRunsOnFollowsTheRuntimeTheCallbacksAndTheCaller) {
  const std::string main = core::currentThreadName();
  struct Case {
    const char* label;
    bool linked;
    bool withCallback;
    bool fromCallbackThread;
    bool onBindingThread;
  };
  // The rule behind the table: a call goes to a binding thread when the runtime is linked or an
  // argument is a callback, unless the caller is itself a callback thread. In the other cases the
  // host member runs in place, on the caller's thread.
  for (const Case& c : {
           Case{"linked, from main", true, false, false, true},
           Case{"unlinked with a callback, from main", false, true, false, true},
           Case{"unlinked without callbacks, from main", false, false, false, false},
           Case{"linked, from a callback thread", true, false, true, false},
           Case{"unlinked with a callback, from a callback thread", false, true, true, false},
       }) {
    SCOPED_TRACE(c.label);
    // A new run for each case keeps the record to one call, which the size check below relies on.
    HostCallRun run;
    run.runtime->isLinked = c.linked;
    std::vector<Value> arguments;
    if (c.withCallback) arguments.push_back(run.function(0, [](std::vector<Value>) { return Value::integer(0); }));
    std::string caller = main;
    if (c.fromCallbackThread) {
      // Another thread that borrows the execution while this one waits with the lock given up.
      run.scheduler->hostCall([&] {
        std::thread callbackThread([&] {
          // Entering through the scheduler gives this thread the execution. The main thread has
          // given it up by being inside hostCall, and without that the two would wait for each
          // other.
          run.scheduler->invoke([&] {
            caller = core::currentThreadName();
            run.invoke("k", arguments);
          });
        });
        // The join has to happen inside hostCall, so that the execution stays free until the other
        // thread is done. It also makes the thread name written to caller safe to read afterwards.
        callbackThread.join();
      });
    } else {
      run.invoke("k", arguments);
    }
    const auto calls = run.runtime->calls();
    ASSERT_EQ(calls.size(), 1u);
    if (c.onBindingThread) {
      EXPECT_EQ(calls[0].thread, kBindingThreadName);
      EXPECT_TRUE(calls[0].logsBound) << "library logs reach the run's log session";
    } else {
      EXPECT_EQ(calls[0].thread, caller);
      // In place, the member runs inside a host call: the lock is given up.
      EXPECT_EQ(calls[0].hostCallDepth, 1);
    }
  }
}

TEST(HostCalls, TheEndOfABindingThreadWakesTheWaitAtOnce) {
  // A poll far longer than the test may take: only the wake-up can end the wait in time.
  HostCallRun run(std::chrono::minutes(10));
  // Linked, so that even a call without callbacks goes to a binding thread and there is a wait to
  // end.
  run.runtime->isLinked = true;
  const auto started = std::chrono::steady_clock::now();
  // Three rounds, because a wake-up that works once could still be missed on a later call. Each
  // missed one would cost up to the ten-minute poll, far beyond the sixty seconds allowed below.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(run.invoke("k").isAbsent()) << "a Void result gives no value";
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  ASSERT_EQ(run.runtime->calls().size(), 3u);
  EXPECT_TRUE(run.runtime->calls()[0].arguments.empty()) << "the key alone: no host arguments";
}

TEST(HostCalls, ACallbackRunsUnderTheLockWhileTheHostMemberRunsOnTheBindingThread) {
  HostCallRun run;
  std::string ranOn;
  const Value doubled = run.function(1, [&](std::vector<Value> arguments) {
    ranOn = core::currentThreadName();
    // The callback holds the execution exactly once: it was taken for the callback, and no hold is
    // left over from the waiting thread.
    EXPECT_EQ(run.scheduler->holdCount(), 1);
    return Value::integer(arguments.at(0).asInteger() * 2);
  });
  // The host member passes 21 to the guest callback and returns what it gets. The function doubles
  // it, so 42 can only appear if the argument and the result both made the trip between host and
  // guest.
  run.runtime->answer = [](std::string_view, std::span<const HostValue> arguments) -> JarBindingResultPtr {
    const HostValue argument[1] = {HostValue(std::int32_t{21})};
    return std::make_shared<const JarBindingResult::Scalar>(callbackIn(arguments)->invoke(argument));
  };
  const Value result = run.invoke("apply", {doubled}, integerType());
  ASSERT_TRUE(result.isInteger());
  EXPECT_EQ(result.asInteger(), 42);
  // The callback runs on the thread that called it. The runtime is not linked here, so it is the
  // callback argument that sends the call to a binding thread.
  EXPECT_EQ(ranOn, kBindingThreadName);
}

TEST(HostCalls, AClosingCallClosesTheResourceItselfAndCallsNoHostMember) {
  HostCallRun run;
  run.runtime->closing.insert("close");
  auto host = std::make_shared<CountingResource>();
  // Registered directly through the factory, so that no host call is on record before the closing
  // one. The resource type plays no part in closing, and an integer type serves as filler.
  const Value resource = run.state->values()->resource(*run.state, integerType(), host, "file");
  ASSERT_EQ(run.state->resources()->openCount(), 1u);

  EXPECT_TRUE(run.invoke("close", {resource}).isAbsent());
  EXPECT_TRUE(run.runtime->calls().empty());
  EXPECT_EQ(host->closes, 1);
  // Closing also takes the resource out of the run's scope, so the scope does not count it as open
  // any more.
  EXPECT_EQ(run.state->resources()->openCount(), 0u);
  // Closed, the resource is not closed a second time by a later closing call.
  run.invoke("close", {resource});
  EXPECT_EQ(host->closes, 1);
  EXPECT_TRUE(run.runtime->calls().empty());
}

TEST(HostCalls, FailuresLeaveAsTheGuestSeesThem) {
  HostCallRun run;
  // One answer serves all the keys, each standing for one way a call can fail. A key that matches
  // none of the first four goes on to the callback part and needs a callback among its arguments.
  run.runtime->answer = [](std::string_view key, std::span<const HostValue> arguments) -> JarBindingResultPtr {
    if (key == "unknown") {
      throw core::execution::JarBindingRuntimeException(RuntimeErrorCode::JAR_BINDING,
                                                        "unknown JAR binding call unknown");
    }
    if (key == "other-linkage") {
      throw core::execution::JarBindingRuntimeException(RuntimeErrorCode::JAVA_MIGRATION_REQUIRED, "other linkage");
    }
    if (key == "throws") {
      throw core::execution::JarBindingInvocationException(
          "JAR binding call failed: throws", std::make_shared<const core::IoFailure>(std::string("disk full")));
    }
    if (key == "throws-bare") {
      throw core::execution::JarBindingInvocationException("JAR binding call failed: throws-bare",
                                                           std::make_shared<const core::IoFailure>());
    }
    // A callback whose guest failure the runtime leaves wrapped, or unwraps as it should.
    try {
      // What the guest function throws reaches the host wrapped in a JarBindingCallbackException.
      // One key raises the inner failure, the other lets the wrapper go on, and the guest must see
      // the same in both cases.
      callbackIn(arguments)->invoke({});
    } catch (const core::execution::JarBindingCallbackException& failure) {
      if (key == "callback-unwrapped") failure.failure()->raise();
      throw;
    }
    return JarBindingResult::Void::instance();
  };

  // Failures of the binding runtime itself keep their own code and message. They do not pass
  // through javaException, which would have turned them into a CaughtHostFailure.
  expectGuestFailure([&] { run.invoke("unknown"); }, RuntimeErrorCode::JAR_BINDING, "unknown JAR binding call unknown",
                     "unknown key");
  expectGuestFailure([&] { run.invoke("other-linkage"); }, RuntimeErrorCode::JAVA_MIGRATION_REQUIRED, "other linkage",
                     "another linkage");

  // Here the host member itself failed, so the guest is told the cause and not the wrapper: "disk
  // full" rather than "JAR binding call failed: throws". A cause without a message is named by its
  // type.
  const struct {
    const char* key;
    const char* message;
  } hostFailures[] = {{"throws", "disk full"}, {"throws-bare", "java.io.IOException"}};
  for (const auto& c : hostFailures) {
    SCOPED_TRACE(c.key);
    try {
      run.invoke(c.key);
      ADD_FAILURE() << "no failure";
    } catch (const CaughtHostFailure& failure) {
      EXPECT_EQ(failure.messageText(), c.message);
    }
  }

  const Value throwing = run.function(0, [](std::vector<Value>) -> Value {
    // Thrown without a location on purpose. If the operation made a new failure for its call site,
    // the null check at the end would show it.
    throw values::VeskGuestException(RuntimeErrorCode::INVALID_ARGUMENT, "thrown in the callback", nullptr);
  });
  for (const char* key : {"callback-wrapped", "callback-unwrapped"}) {
    SCOPED_TRACE(key);
    try {
      run.invoke(key, {throwing});
      ADD_FAILURE() << "no failure";
    } catch (const values::VeskGuestException& failure) {
      EXPECT_EQ(failure.code(), RuntimeErrorCode::INVALID_ARGUMENT);
      EXPECT_EQ(failure.messageText(), "thrown in the callback");
      EXPECT_EQ(failure.location(), nullptr) << "the callback's own failure, not one of the call site";
    }
  }
}

TEST(HostCalls, TheLinkedRuntimesArgumentsAreSynchronisedAfterSuccessAndFailure) {
  HostCallRun run;
  run.runtime->isLinked = true;
  run.runtime->answer = [](std::string_view key, std::span<const HostValue>) -> JarBindingResultPtr {
    if (key == "fails") {
      throw core::execution::JarBindingInvocationException(
          "JAR binding call failed", std::make_shared<const core::IoFailure>(std::string("failed")));
    }
    return JarBindingResult::Void::instance();
  };
  // Three arguments go in and two are recorded, since null has no host object to bring up to date.
  // The failing call adds one more, which makes the three counted below.
  run.invoke("works", {Value::integer(1), Value::null(), text("a")});
  // The host member may have changed its arguments before it failed, so they are handed back on
  // this path too. Doing it only after a normal return would leave the count at two.
  EXPECT_THROW(run.invoke("fails", {Value::integer(2)}), CaughtHostFailure);
  ASSERT_EQ(run.counterparts.seen.size(), 3u) << "the guest null is not handed on";
  EXPECT_EQ(run.counterparts.seen[0], HostValue(std::int32_t{1}));
  EXPECT_EQ(run.counterparts.seen[1], HostValue("a"));
  EXPECT_EQ(run.counterparts.seen[2], HostValue(std::int32_t{2}));

  // Another runtime is left alone.
  run.runtime->isLinked = false;
  run.invoke("works", {Value::integer(3)});
  EXPECT_EQ(run.counterparts.seen.size(), 3u);
}

TEST(HostCalls, AReturnedShellIsTheGuestValueItStandsFor) {
  HostCallRun run;
  run.runtime->isLinked = true;
  // The shell is itself a host resource, so an operation that did not ask the counterparts first
  // could register it. The open count of 0 at the end rules that out.
  auto shell = std::make_shared<CountingResource>();
  run.counterparts.shell = HostValue(core::execution::HostObjectPtr(shell));
  run.counterparts.guest = text("the guest object");
  run.runtime->answer = [&](std::string_view, std::span<const HostValue>) -> JarBindingResultPtr {
    return std::make_shared<const JarBindingResult::Reference>(
        run.counterparts.shell, "Shell", std::vector<core::execution::JarBindingClassReferencePtr>{});
  };
  // The integer type is there only to choose the call that returns a value. The result is a text,
  // the guest value the shell stands for, and it comes back as the same instance.
  const Value result = run.invoke("shell", {}, integerType());
  EXPECT_TRUE(result.sameInstance(run.counterparts.guest)) << "not an opaque value or resource of the shell";
  EXPECT_EQ(run.state->resources()->openCount(), 0u);
}

}  // namespace
}  // namespace vesk::interpreter::testing
