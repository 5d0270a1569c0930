#include "runtime/interpreter/intrinsics/field_observation_intrinsics.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>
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

// One guest function called with a field's index, again and again. Unless
// it is entered directly (its frame is the state and the argument alone) or
// takes its arguments otherwise (an unbound method, a constructor), its frame
// arguments are laid out at the first call and kept: later calls change only
// the index, and a call made while one is running (a callback that writes an
// observed field again) lays out its own, as every call did before.
class FieldCallback {
 public:
  explicit FieldCallback(Value function) : function_(std::move(function)) {}

  void call(const values::RunServices* state, std::int32_t field) {
    const auto* closure = function_.as<values::Closure>();
    if (!closure) return;  // taken apart by the collector
    if (laid_ == Layout::UNKNOWN) layOut(state, *closure);
    if (laid_ != Layout::KEPT || busy_) {
      values::RuntimeInvocation::invoke(state, closure, {Value::integer(field)});
      return;
    }
    std::get<Value>(frame_.arguments[index_]) = Value::integer(field);
    Busy busy(busy_);
    // The frame holds the target for the call.
    frame_.target->call(frame_.arguments);
  }

  void forEachChild(const values::ChildVisitor& visit) const {
    values::visitValue(function_, visit);
    for (const auto& argument : frame_.arguments) {
      if (const Value* value = std::get_if<Value>(&argument)) values::visitValue(*value, visit);
    }
  }
  void dropChildren() {
    function_ = Value();
    frame_ = values::PreparedInvocation{};
    laid_ = Layout::PER_CALL;
  }

 private:
  enum class Layout : std::uint8_t { UNKNOWN, PER_CALL, KEPT };

  class Busy {
   public:
    explicit Busy(bool& flag) noexcept : flag_(flag) { flag_ = true; }
    ~Busy() { flag_ = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    bool& flag_;
  };

  // Asks what invoke asks before laying out a frame, in its order, so that
  // a failure of the questions comes from the same call.
  void layOut(const values::RunServices* state, const values::Closure& closure) {
    laid_ = Layout::PER_CALL;
    if (closure.unbound() || closure.constructs()) return;
    const Value placeholder = Value::integer(0);
    values::PreparedInvocation prepared =
        values::RuntimeInvocation::prepareInvocation(state, &closure, std::span<const Value>(&placeholder, 1));
    // The argument is the last value of the frame: only type arguments follow.
    std::size_t index = prepared.arguments.size();
    while (index > 0 && !std::holds_alternative<Value>(prepared.arguments[index - 1])) --index;
    if (index < 2 || prepared.arguments.size() == 2) return;  // entered directly, or no room for the argument
    frame_ = std::move(prepared);
    index_ = index - 1;
    laid_ = Layout::KEPT;
  }

  Value function_;
  values::PreparedInvocation frame_;
  std::size_t index_ = 0;
  Layout laid_ = Layout::UNKNOWN;
  bool busy_ = false;
};

// Calls the guest's `read` and `changed` functions with the field's index.
class GuestFieldCallbacks final : public values::FieldObservations::Handlers {
 public:
  GuestFieldCallbacks(const values::RunServices* state, Value read, Value changed)
      : state_(state), read_(std::move(read)), changed_(std::move(changed)) {}

  void read(std::int32_t field) override { read_.call(state_, field); }
  void changed(const values::FieldObservations::Change& change) override { changed_.call(state_, change.field); }
  void forEachChild(const values::ChildVisitor& visit) const override {
    read_.forEachChild(visit);
    changed_.forEachChild(visit);
  }
  void dropChildren() override {
    read_.dropChildren();
    changed_.dropChildren();
  }

 private:
  const values::RunServices* state_;
  FieldCallback read_;
  FieldCallback changed_;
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
