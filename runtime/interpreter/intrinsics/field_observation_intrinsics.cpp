#include "runtime/interpreter/intrinsics/field_observation_intrinsics.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/contents.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/state/field_observations.hpp"

namespace vesk::interpreter {

namespace {

using core::abi::IntrinsicId;
namespace take = intrinsic_values;

// Calls the guest's `read` and `changed` functions with the field's index.
class GuestFieldCallbacks final : public values::FieldObservations::Handlers {
 public:
  GuestFieldCallbacks(const values::ExecutionState* state, Value read, Value changed)
      : state_(state), read_(std::move(read)), changed_(std::move(changed)) {}

  void read(std::int32_t field) override { call(read_, field); }
  void changed(const values::FieldObservations::Change& change) override { call(changed_, change.field); }
  void forEachChild(const values::ChildVisitor& visit) const override {
    values::visitValue(read_, visit);
    values::visitValue(changed_, visit);
  }
  void dropChildren() override {
    read_ = Value();
    changed_ = Value();
  }

 private:
  void call(const Value& function, std::int32_t field) const {
    const auto* closure = function.as<values::Closure>();
    if (!closure) return;  // taken apart by the collector
    values::RuntimeInvocation::invoke(state_, closure, {Value::integer(field)});
  }

  const values::ExecutionState* state_;
  Value read_;
  Value changed_;
};

// The subscription as a resource of the run.
class ObservationResource final : public HostResource {
 public:
  explicit ObservationResource(values::Ref<values::FieldObservations::Subscription> subscription)
      : subscription_(std::move(subscription)) {}
  void close() override {
    if (auto subscription = std::move(subscription_)) subscription->close();
  }

 private:
  values::Ref<values::FieldObservations::Subscription> subscription_;
};

// The body of the release function: closes the registered resource.
class ReleaseObservation final : public values::CallTarget {
 public:
  explicit ReleaseObservation(ManagedResourcePtr resource) : resource_(std::move(resource)) {}
  Value call(std::span<const values::FrameArgument>) const override {
    resource_->close();
    return Value();
  }

 private:
  ManagedResourcePtr resource_;
};

Value releaseFunction(ManagedResourcePtr resource) {
  static const CoreTypePtr type = std::make_shared<const core::ir::CoreType::Function>(
      core::ir::WellKnownTypes::voidType(), std::vector<CoreTypePtr>{}, core::ir::CoreNullability::NON_NULL);
  return Value(values::makeRef<values::Closure>(std::make_shared<const ReleaseObservation>(std::move(resource)),
                                                std::nullopt, false, Value(), std::vector<Value>{},
                                                std::vector<CoreTypePtr>{}, std::vector<CoreTypePtr>{}, type, nullptr));
}

Value observeFields(const IntrinsicInvocation& call) {
  const ExecutionState& run = call.run();
  auto* object = call.argument(0).as<values::ObjectValue>();
  if (!object) run.throwAsGuest(core::InvalidArgumentFailure("field observation requires a Vesk object"), call.node());
  (void)take::function(call.argument(1), "read callback");
  (void)take::function(call.argument(2), "changed callback");
  ResourceScope* resources = run.resources().get();
  if (!resources) internalError("the run has no resource scope");

  values::AggregateInfoPtr info = object->info(&run);
  object->ensureLayout(info, &run);
  values::FieldObservations& record = values::FieldObservations::of(*object);
  auto subscription = record.subscribe(std::nullopt, info,
                                       std::make_unique<GuestFieldCallbacks>(&run, call.argument(1), call.argument(2)));
  ManagedResourcePtr registered;
  try {
    registered = resources->registerResource("field observation", std::make_shared<ObservationResource>(subscription));
  } catch (...) {
    subscription->close();
    throw;
  }
  return releaseFunction(std::move(registered));
}

Value observe(IntrinsicId intrinsic, const IntrinsicInvocation& call) {
  if (intrinsic == IntrinsicId::OBSERVE_FIELDS) return observeFields(call);
  internalError("field observation does not serve " + std::string(enumName(intrinsic)));
}

}  // namespace

IntrinsicCallPtr FieldObservationIntrinsics::resolve(IntrinsicId intrinsic) {
  if (intrinsic != IntrinsicId::OBSERVE_FIELDS) return nullptr;
  return std::make_shared<const IdHoldingIntrinsic>(intrinsic, &observe);
}

void FieldObservationIntrinsics::registerAll(IntrinsicTable& table) {
  registerServed(table, kServed, &resolve, "field observation");
}

}  // namespace vesk::interpreter
