/*
 * Subscribes guest callbacks to the fields of an object and checks what they are told and how long
 * they stay subscribed. OBSERVE_FIELDS takes the object, a read callback and a change callback,
 * registers the subscription in the run's resource scope and returns a function that releases it.
 * The tests then read and write fields directly on the object and compare a call count or a text
 * log. A subscription ends through its release function or when the scope is closed, whichever
 * comes first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/interpreter/callback_scheduler.hpp"
#include "runtime/interpreter/intrinsics/testing/intrinsic_test_support.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/program/testing/run_support.hpp"
#include "runtime/values/heap.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/state/field_observations.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::execution::ExecutionContext;
namespace ir = core::ir;

// Holds the execution lock as a run does, the heap's side too: once any run
// of the process turned the lock discipline on, a release on a thread the
// heap does not know as the holder waits in the release queue.
SchedulerBindings heapLock() {
  SchedulerBindings bindings;
  // The two hooks belong together: a hold that is taken but not given back on the heap's side
  // would leave the heap with a holder that no longer has the lock.
  bindings.holdTaken = [] { values::GuestHeap::enterLock(); };
  bindings.holdReleased = [] { values::GuestHeap::exitLock(); };
  return bindings;
}

// A run whose resource scope is also kept as a member, so that a test can count the open
// subscriptions and end them itself.
struct ObservedRun {
  ObservedRun()
      : context(ExecutionContext::Builder().build()),
        scheduler(std::make_shared<GuestCallbackScheduler>(heapLock())),
        resources(ResourceScope::create()),
        state(context, nullptr, std::make_shared<const PlainValues>(), resources, scheduler,
              std::make_shared<ExecutionContexts>(), std::make_shared<ApplicationLogSession>()) {}
  // Only the scheduler is closed here. Tests close `resources` themselves at the point where the
  // run is meant to end, because they check the state after it.
  ~ObservedRun() { scheduler->close(); }

  std::shared_ptr<const ExecutionContext> context;
  std::shared_ptr<GuestCallbackScheduler> scheduler;
  std::shared_ptr<ResourceScope> resources;
  ExecutionState state;
};

// A guest function that counts its calls.
class Counting final : public values::CallTarget {
 public:
  // The counter belongs to the test and must outlive the closure; two closures may share one, as
  // the subscription test does.
  explicit Counting(int& calls) : calls_(&calls) {}
  Value call(std::span<const values::FrameArgument>) const override {
    ++*calls_;
    return Value();
  }

 private:
  int* calls_;
};

// The type has one integer parameter for the field's index, though the body ignores its arguments.
Value counting(int& calls) {
  auto type = std::make_shared<const ir::CoreType::Function>(
      ir::WellKnownTypes::voidType(), std::vector<CoreTypePtr>{ir::WellKnownTypes::integerType()},
      ir::CoreNullability::NON_NULL);
  return Value(values::makeRef<values::Closure>(std::make_shared<Counting>(calls), std::nullopt, false, Value(),
                                                std::vector<Value>{}, std::vector<CoreTypePtr>{},
                                                std::vector<CoreTypePtr>{}, type, nullptr));
}

// Makes an object with two fields and no interceptors, "count" at position 0 and "total" at
// position 1. These positions are the indexes the change callback reports.
values::Ref<values::ObjectValue> counter() {
  core::ids::ContentHash::Bytes bytes{};
  bytes.fill(5);
  core::ids::DefinitionId definition(core::ids::DefinitionGroupId(core::ids::ContentHash(bytes)), 0);
  std::vector<values::FieldPlan> plans;
  plans.emplace_back(core::ids::DefinitionOccurrenceId(definition, 0), "count", 0, true,
                     std::vector<values::FieldInterceptorPtr>{}, ir::WellKnownTypes::dynamicType(), nullptr);
  plans.emplace_back(core::ids::DefinitionOccurrenceId(definition, 0), "total", 1, true,
                     std::vector<values::FieldInterceptorPtr>{}, ir::WellKnownTypes::dynamicType(), nullptr);
  auto info = std::make_shared<const values::AggregateInfo>(
      definition, "Counter", std::move(plans), std::map<core::ids::DefinitionId, values::DispatchTargetPtr>{},
      std::set<core::ids::DefinitionId>{}, nullptr);
  return values::ObjectValue::create(info, ir::WellKnownTypes::anyType());
}

// A guest function of one capture: logs "<index>" per call, "!" when the
// capture it was given is not `expected`, and calls `nested` once from
// inside its first call.
class Logging final : public values::CallTarget {
 public:
  Logging(std::string& log, const values::HeapObject* expected, std::function<void()> nested)
      : log_(&log), expected_(expected), nested_(std::move(nested)) {}
  Value call(std::span<const values::FrameArgument> arguments) const override {
    // The capture arrives in slot 1 and the call's own argument, the index, in slot 2, so captures
    // come before arguments in the frame.
    const Value& capture = std::get<Value>(arguments[1]);
    *log_ += (capture.heap() == expected_ ? "" : "!") + std::to_string(std::get<Value>(arguments[2]).asInteger()) + ";";
    // The function is taken out of the member before it runs. The write it makes calls this body
    // again, which then finds nothing to run, so the recursion stops after one level.
    if (auto nested = std::exchange(nested_, nullptr)) nested();
    return Value();
  }

 private:
  std::string* log_;
  const values::HeapObject* expected_;
  // Mutable because call is const but has to use up the function on its first run.
  mutable std::function<void()> nested_;
};

Value logging(std::string& log, Value capture, std::function<void()> nested) {
  auto type = std::make_shared<const ir::CoreType::Function>(
      ir::WellKnownTypes::voidType(), std::vector<CoreTypePtr>{ir::WellKnownTypes::integerType()},
      ir::CoreNullability::NON_NULL);
  // Read before the capture is moved into the closure below, since a moved-from value could no
  // longer be asked for its object. The pointer is only compared and does not keep the object
  // alive.
  const values::HeapObject* expected = capture.heap();
  return Value(values::makeRef<values::Closure>(std::make_shared<Logging>(log, expected, std::move(nested)),
                                                std::nullopt, false, Value(), std::vector<Value>{std::move(capture)},
                                                std::vector<CoreTypePtr>{}, std::vector<CoreTypePtr>{}, type, nullptr));
}

// A callback is called again and again, from inside itself too, with its
// captures and each call's own index; what it holds for that goes with it.
TEST(FieldObservationIntrinsics, CallbacksGetTheirCapturesAndIndexOnEveryCall) {
  // Taken before anything is allocated. The inner block destroys the run, the object and the
  // closures, so the count after it shows whether a subscription kept something alive.
  std::int64_t before = values::GuestHeap::liveObjects();
  std::string log;
  {
    ObservedRun run;
    auto object = counter();
    // Stores a value the way a field write does: the old value has to be read before it is
    // overwritten, and the change is reported once the new one is in place. The raw pointer avoids
    // holding a further reference to the object.
    auto write = [&, target = object.get()](std::size_t field, int value) {
      const values::FieldKey key = target->info()->fields()[field].key();
      Value previous = target->rawField(key, target->info());
      target->writeRawField(key, Value::integer(value), target->info());
      target->fieldChanged(key, target->info(), std::move(previous));
    };
    int reads = 0;
    // The callback captures the very object it observes, and its first call writes field 0 from
    // inside the notification.
    Value changed = logging(log, Value(object), [&] { write(0, 2); });
    (void)call(IntrinsicId::OBSERVE_FIELDS, Value(), {Value(object), counting(reads), changed}, nullptr, &run.state);
    // Logs "1;" for this write and then "0;" for the nested write of 2 to field 0. The next write
    // replaces 2 by 3 and logs "0;", its repetition changes nothing, and the last one logs "1;".
    write(1, 1);
    write(0, 3);
    write(0, 3);
    write(1, 4);
    // Ends the subscription while the run still exists, before the heap count is compared.
    run.resources->close();
  }
  EXPECT_EQ(log, "1;0;0;1;") << "the nested write is reported inside the first call, the equal one not at all";
  EXPECT_EQ(values::GuestHeap::liveObjects(), before);
}

TEST(FieldObservationIntrinsics, SubscriptionsAreResourcesOfTheRun) {
  ObservedRun run;
  auto object = counter();
  int reads = 0;
  int changes = 0;
  // Both subscriptions watch the same object and share both counters, so one read reported to both
  // would count twice.
  Value released = call(IntrinsicId::OBSERVE_FIELDS, Value(), {Value(object), counting(reads), counting(changes)},
                        nullptr, &run.state);
  Value kept = call(IntrinsicId::OBSERVE_FIELDS, Value(), {Value(object), counting(reads), counting(changes)}, nullptr,
                    &run.state);
  auto& record = values::FieldObservations::of(*object);
  EXPECT_EQ(record.subscriptionCount(), 2u);
  EXPECT_EQ(run.resources->openCount(), 2u) << "each subscription is registered with the run";

  const auto* release = released.as<values::Closure>();
  ASSERT_TRUE(release);
  values::RuntimeInvocation::invoke(&run.state, release, {});
  // Releasing again must neither fail nor take away the other subscription, which is why the count
  // below is 1 and not 0.
  values::RuntimeInvocation::invoke(&run.state, release, {});
  EXPECT_EQ(record.subscriptionCount(), 1u) << "the release function closes its subscription once";
  EXPECT_EQ(run.resources->openCount(), 1u);

  (void)object->readField(object->info()->fields().front().key(), object->info(), &run.state);
  // Two open subscriptions would have made this 2.
  EXPECT_EQ(reads, 1) << "the open subscription still reports";

  run.resources->close();
  EXPECT_EQ(record.subscriptionCount(), 0u) << "the run's end closes what the guest left open";
  // The scope has already closed this subscription, so its release function finds nothing left to
  // do, and the read after it is reported to nobody.
  values::RuntimeInvocation::invoke(&run.state, kept.as<values::Closure>(), {});
  (void)object->readField(object->info()->fields().front().key(), object->info(), &run.state);
  EXPECT_EQ(reads, 1);
  // Stays 0 because the test reads the field but does not write it.
  EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace vesk::interpreter::testing
