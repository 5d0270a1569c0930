// The task operations as host code sees them: where started work runs, the
// refusal of values that are no tasks, which guest code never causes, and
// tasks over host completion stages with values guest code cannot make.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/bridge/java_intrinsic_dispatcher.hpp"
#include "runtime/bridge/run_intrinsics.hpp"
#include "runtime/bridge/task_intrinsic_dispatcher.hpp"
#include "runtime/core/base/threads.hpp"
#include "runtime/core/execution/host_completion_future.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/execution/tasks.hpp"
#include "runtime/interpreter/intrinsics/testing/intrinsic_test_support.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/heap.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::execution::ExecutionContext;
namespace ir = core::ir;

// Supplies the two kinds of value the task operations need here, without a prepared program behind
// them.
class TaskValues final : public HostlessTestValues {
 public:
  // Registers the host object with the run's scope and puts the resulting handle into the value,
  // so closing the scope reaches it. The state must have a resource scope.
  Value resource(const ExecutionState& state, const CoreTypePtr& type, const HostResourcePtr& value,
                 std::string displayName) const override {
    return Value(values::makeRef<values::OpaqueResource>(type, state.resources()->registerResource(displayName, value),
                                                         Value(), displayName, nullptr));
  }
  Value opaque(const CoreTypePtr& type, values::HostObject value, std::string displayName) const override {
    return Value(
        values::makeRef<values::OpaqueValue>(Value(), type, std::move(value), std::move(displayName), nullptr));
  }
};

// Ignores its frame arguments and runs the body on the calling thread. One target can be called
// from several task threads at once, so a body that touches shared data has to lock it itself.
class WorkTarget final : public values::CallTarget {
 public:
  explicit WorkTarget(std::function<Value()> body) : body_(std::move(body)) {}
  Value call(std::span<const values::FrameArgument>) const override { return body_(); }

 private:
  std::function<Value()> body_;
};

// A guest function value without parameters over a C++ body.
Value taskWork(std::function<Value()> body) {
  auto type = std::make_shared<const ir::CoreType::Function>(
      ir::WellKnownTypes::anyType(), std::vector<ir::CoreTypePtr>{}, ir::CoreNullability::NON_NULL);
  return Value(values::Closure::make(nullptr, std::make_shared<const WorkTarget>(std::move(body)), std::nullopt,
                                     std::nullopt, false, Value(), {}, {}, {}, type, nullptr));
}

// Task threads drop their copies of the work's closure once the lock is let
// go, as in a run, so the heap's lock discipline is on as a run has it: a
// release off the lock is queued, and the queue is drained once every task
// thread has ended.
struct TaskIntrinsicRun {
  // The comma expression switches the discipline on and yields true. `discipline` is the first
  // member, and members are initialised in declaration order, so the switch comes before any other
  // member is made.
  TaskIntrinsicRun()
      : discipline((values::GuestHeap::setLockDiscipline(true), true)),
        context(ExecutionContext::Builder().build()),
        scheduler(std::make_shared<GuestCallbackScheduler>()),
        resources(ResourceScope::create()),
        state(context, nullptr, std::make_shared<const TaskValues>(), resources, scheduler,
              std::make_shared<ExecutionContexts>(), std::make_shared<ApplicationLogSession>()) {}
  // The drain comes last, since closing the scope and the scheduler may still cause releases that
  // end up in the queue. Tests declare the run before their values, so those values are gone by
  // the time this runs.
  ~TaskIntrinsicRun() {
    resources->close();
    scheduler->close();
    values::GuestHeap::drainReleases();
  }

  // Calls one operation through the run's registry, with an empty Value as receiver and the any
  // type as expected result.
  Value run(IntrinsicId id, const std::vector<Value>& arguments) {
    return callIn(*bridge::runIntrinsics(), id, Value(), arguments, ir::WellKnownTypes::anyType(), &state);
  }

  bool discipline;
  std::shared_ptr<const ExecutionContext> context;
  std::shared_ptr<GuestCallbackScheduler> scheduler;
  std::shared_ptr<ResourceScope> resources;
  // Declared last because its constructor takes the context, scope and scheduler above; it is also
  // destroyed first, while they still exist.
  ExecutionState state;
};

// Starts the same work twice, so the two calls may overlap, and awaits both before looking at what
// they recorded.
TEST(TaskIntrinsicsTest, StartedWorkRunsOnItsOwnVeskTaskThreadAndIsAwaited) {
  TaskIntrinsicRun run;
  // Guards `names`, which both task threads append to. The work refers to both locals by
  // reference, so they must outlive the tasks.
  std::mutex mutex;
  std::vector<std::string> names;
  auto work = taskWork([&] {
    std::lock_guard guard(mutex);
    names.push_back(core::currentThreadName());
    return Value::integer(7);
  });
  const Value none = Value::null();
  Value first = run.run(IntrinsicId::TASK_START, {work, none, none, none, none});
  Value second = run.run(IntrinsicId::TASK_START, {work, none, none, none, none});
  ASSERT_NE(first.as<values::OpaqueResource>(), nullptr);
  EXPECT_EQ(first.as<values::OpaqueResource>()->displayName(), "Vesk Task");
  EXPECT_EQ(run.run(IntrinsicId::JAR_TASK_AWAIT, {first}).asInteger(), 7);
  EXPECT_EQ(run.run(IntrinsicId::JAR_TASK_AWAIT, {second}).asInteger(), 7);
  EXPECT_TRUE(run.run(IntrinsicId::JAR_TASK_COMPLETED, {first}).asBoolean());
  std::lock_guard guard(mutex);
  // Both entries are equal, so the check does not depend on which task ran first.
  EXPECT_EQ(names, (std::vector<std::string>{"vesk-task", "vesk-task"}));
}

// Mixes up the two kinds of handle in both directions, a completion given where a task is wanted
// and a task where a completion is wanted, and adds a plain integer for each side. One message
// covers all five refusals.
TEST(TaskIntrinsicsTest, ValuesThatAreNoTasksOrCompletionsAreRefused) {
  TaskIntrinsicRun run;
  Value completion = run.run(IntrinsicId::COMPLETION_CREATE, {});
  Value task = run.run(IntrinsicId::COMPLETION_TASK, {completion});
  Value plain = Value::integer(1);
  const std::vector<std::pair<IntrinsicId, Value>> cases{
      {IntrinsicId::JAR_TASK_AWAIT, plain},      {IntrinsicId::JAR_TASK_CANCEL, completion},
      {IntrinsicId::JAR_TASK_CLOSE, completion}, {IntrinsicId::COMPLETION_SUCCEED, task},
      {IntrinsicId::COMPLETION_TASK, plain},
  };
  for (const auto& [id, value] : cases) {
    // The extra argument is the value COMPLETION_SUCCEED would deliver; the other operations are
    // given it too, which keeps the loop uniform.
    core::FailurePtr failure = core::failureOf([&] { run.run(id, {value, Value::integer(2)}); });
    ASSERT_NE(failure, nullptr) << enumName(id);
    EXPECT_EQ(failure->messageText(), "JAR task resource host value is unavailable") << enumName(id);
  }
}

using core::execution::HostCompletionFuture;

// Wraps a future directly as an opaque value, the form in which a host stage reaches the task
// operations, without going through the run's value factory.
Value hostStageValue(std::shared_ptr<HostCompletionFuture> future) {
  return Value(values::makeRef<values::OpaqueValue>(Value(), ir::WellKnownTypes::anyType(), std::move(future), "stage",
                                                    nullptr));
}

// Follows a cancellation made on the host side back through the chain: from the future to the
// task, and from the task to the completion it was made from.
TEST(TaskIntrinsicsTest, ATasksCompletionFutureIsAHostFutureWhoseCancellationCancelsTheTask) {
  TaskIntrinsicRun run;
  Value completion = run.run(IntrinsicId::COMPLETION_CREATE, {});
  Value task = run.run(IntrinsicId::COMPLETION_TASK, {completion});
  Value future = run.run(IntrinsicId::TASK_JAVA_COMPLETION, {task});
  const auto* opaque = future.as<values::OpaqueValue>();
  ASSERT_NE(opaque, nullptr);
  EXPECT_EQ(opaque->displayName(), "Task completion future");
  // Recovers the future from the opaque value's host object; null would mean the object is no host
  // completion stage.
  auto host = HostCompletionFuture::stageOf(core::execution::HostValue(opaque->value()));
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->hostClassName(), "java.util.concurrent.CompletableFuture");
  // Taken before the cancel, so the true answer after it can only come from the cancellation.
  EXPECT_FALSE(run.run(IntrinsicId::JAR_TASK_COMPLETED, {task}).asBoolean());
  EXPECT_TRUE(host->cancel(true));
  EXPECT_TRUE(run.run(IntrinsicId::JAR_TASK_COMPLETED, {task}).asBoolean());
  // A false answer means the value was not accepted, because the completion had already been
  // settled by the cancel.
  EXPECT_FALSE(run.run(IntrinsicId::COMPLETION_SUCCEED, {completion, Value::integer(1)}).asBoolean())
      << "the completion behind the task was cancelled too";
}

TEST(TaskIntrinsicsTest, ATaskOverAHostStageGivesItsObjectAsAReferenceAndNullAsNull) {
  TaskIntrinsicRun run;
  const Value none = Value::null();
  // Still pending when the task is made from it, so the task has to pick up the result when it
  // arrives later.
  auto stage = HostCompletionFuture::create();
  Value task = run.run(IntrinsicId::TASK_FROM_COMPLETION_STAGE, {hostStageValue(stage), none, none, none, none});
  ASSERT_NE(task.as<values::OpaqueResource>(), nullptr);
  EXPECT_EQ(task.as<values::OpaqueResource>()->displayName(), "Vesk Task");
  // Serves merely as some host object to be the stage's result; it is never completed itself.
  auto carried = HostCompletionFuture::create();
  stage->complete(core::execution::HostValue(core::execution::HostObjectPtr(carried)));
  // Goes to the registration behind the task value to read the host-side result, where the
  // Reference kind is visible, instead of awaiting it as a guest value.
  auto registration = std::dynamic_pointer_cast<TaskRegistration>(task.as<values::OpaqueResource>()->host());
  ASSERT_NE(registration, nullptr);
  core::execution::JarBindingResultPtr result = registration->completion()->get();
  // Has to stop the test on a mismatch, since the static_cast below is valid only for a Reference.
  ASSERT_EQ(result->kind(), core::execution::JarBindingResult::Kind::Reference);
  EXPECT_EQ(static_cast<const core::execution::JarBindingResult::Reference&>(*result).value(),
            core::execution::HostValue(core::execution::HostObjectPtr(carried)));

  auto empty = HostCompletionFuture::create();
  Value nullTask = run.run(IntrinsicId::TASK_FROM_COMPLETION_STAGE, {hostStageValue(empty), none, none, none, none});
  // A default HostValue stands for null on the host side, and awaiting the task gives guest null,
  // not a reference to nothing.
  empty->complete(core::execution::HostValue());
  EXPECT_TRUE(run.run(IntrinsicId::JAR_TASK_AWAIT, {nullTask}).isNull());
}

// Four ways to miss: null, a plain integer, a task instead of a stage, and an opaque value of the
// right shape around the wrong object. The last shows that the wrapped object decides, not the
// wrapper.
TEST(TaskIntrinsicsTest, StagesThatAreNoHostCompletionStagesAreRefused) {
  TaskIntrinsicRun run;
  const Value none = Value::null();
  Value completion = run.run(IntrinsicId::COMPLETION_CREATE, {});
  Value task = run.run(IntrinsicId::COMPLETION_TASK, {completion});
  auto otherObject = std::make_shared<bridge::CompletionSource>();
  Value otherOpaque = Value(
      values::makeRef<values::OpaqueValue>(Value(), ir::WellKnownTypes::anyType(), otherObject, "other", nullptr));
  for (const Value& stage : {none, Value::integer(3), task, otherOpaque}) {
    core::FailurePtr failure = core::failureOf([&] {
      run.run(IntrinsicId::TASK_FROM_COMPLETION_STAGE, {stage, none, none, none, none});
    });
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->messageText(), "stage is not a host completion stage");
  }
}

// The run's registry serves the standard operations and, on top of them,
// the host calls and tasks, which the standard one alone lacks.
TEST(RunIntrinsics, AddTheHostCallsAndTasksToTheStandardOperations) {
  auto registry = bridge::runIntrinsics();
  // Two calls answer the same registry, so it is shared between runs and must hold no state of a
  // single one.
  EXPECT_EQ(registry, bridge::runIntrinsics());
  for (IntrinsicId id : bridge::JavaIntrinsicDispatcher::kServed) {
    EXPECT_TRUE(registry->find(id)) << enumName(id);
    // The negative check keeps the two sets apart: an id served by a bridge dispatcher must not
    // also be found in the standard registry.
    EXPECT_FALSE(standardIntrinsics()->find(id)) << enumName(id);
  }
  for (IntrinsicId id : bridge::TaskIntrinsicDispatcher::kServed) {
    EXPECT_TRUE(registry->find(id)) << enumName(id);
    EXPECT_FALSE(standardIntrinsics()->find(id)) << enumName(id);
  }
  // A sample of operations outside the two served lists checked above, showing that the additions
  // did not hide what was there.
  for (IntrinsicId id : {IntrinsicId::LIST_ADD, IntrinsicId::CLASS_LITERAL, IntrinsicId::JSON_FUNCTION_INVOKE}) {
    EXPECT_TRUE(registry->find(id)) << enumName(id);
  }
}

}  // namespace
}  // namespace vesk::interpreter::testing
