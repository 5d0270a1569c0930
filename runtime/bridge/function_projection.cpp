// The application dispatch's crossings of functions: a guest function handed
// to host code becomes a function proxy of its shape, a host functional
// object handed to guest code a guest function whose call runs the host
// object with the execution lock released.

#include <typeindex>
#include <utility>

#include "runtime/bridge/application_dispatch.hpp"
#include "runtime/bridge/java_value_adapter.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_failure.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_value.hpp"

namespace vesk::bridge {

namespace {

using core::ir::CoreType;
using core::ir::CoreTypePtr;
using values::Value;

// closureResult also raises this for a closure whose type is absent or is not a function type, so
// the message does not by itself mean too many parameters.
[[noreturn]] void unsupportedArity() {
  throw core::InvalidArgumentFailure(std::string("Java function arity is unsupported"));
}

bool isVoidResult(const CoreType::Function& function) {
  const auto* special = function.returnType()->as<CoreType::Special>();
  return special && special->specialKind() == CoreType::SpecialKind::VOID;
}

// Only the parameter count and the void result decide the shape; the parameter types play no part.
// (Int, Int) -> Int gives BI_FUNCTION, (Int) -> void gives CONSUMER, and three parameters have no
// shape and throw.
JavaFunctionShape shapeOf(const CoreType::Function& function) {
  std::optional<JavaFunctionShape> shape =
      JavaFunctionShapes::of(static_cast<std::int32_t>(function.parameterTypes().size()), isVoidResult(function));
  if (!shape) unsupportedArity();
  return *shape;
}

// The entry of a closure's adapter cache for one shape: the host object that
// stands for the closure in that shape. Held weakly where the object holds
// the closure (a proxy), so neither keeps the other alive.
struct ShapeSlot {
  std::weak_ptr<HostObject> object;
};

// The C++ type of the interface is the cache key, so each of the six shapes gets its own slot in a
// closure's adapter cache.
std::type_index slotKey(JavaFunctionShape shape) {
  switch (shape) {
    case JavaFunctionShape::ACTION: return typeid(HostRunnable);
    case JavaFunctionShape::SUPPLIER: return typeid(HostSupplier);
    case JavaFunctionShape::CONSUMER: return typeid(HostConsumer);
    case JavaFunctionShape::FUNCTION: return typeid(HostFunction);
    case JavaFunctionShape::BI_CONSUMER: return typeid(HostBiConsumer);
    case JavaFunctionShape::BI_FUNCTION: return typeid(HostBiFunction);
  }
  return typeid(HostRunnable);
}

// Creates the slot on first use. The reference stays valid only while the closure's cache holds
// the slot, since the local shared pointer ends with this call.
ShapeSlot& slotOf(const values::Closure& closure, JavaFunctionShape shape) {
  std::shared_ptr<void> slot = closure.adapters().get(
      slotKey(shape), [] { return std::static_pointer_cast<void>(std::make_shared<ShapeSlot>()); });
  return *static_cast<ShapeSlot*>(slot.get());
}

// The host run-time failure a thrown guest exception carries, or nullptr.
core::FailurePtr carriedHostFailure(const interpreter::VeskThrownException& thrown) {
  const auto* object = thrown.value().as<values::ObjectValue>();
  const auto* carried =
      object ? dynamic_cast<const core::execution::HostFailure*>(object->carriedFailure().get()) : nullptr;
  // Only a run-time failure counts. For any other carried failure the answer is nullptr, and
  // callFromHost then lets the guest exception itself through.
  if (!carried || !dynamic_cast<const core::RuntimeFailure*>(carried->failure().get())) return nullptr;
  return carried->failure();
}

}  // namespace

// The call target of a guest function made from a host functional object.
class JavaApplicationDispatch::HostFunctionRoot final : public values::CallTarget {
 public:
  HostFunctionRoot(CoreTypePtr functionType, JavaFunctionShape shape, HostObjectPtr target,
                   std::weak_ptr<JavaApplicationDispatch> dispatch)
      : functionType_(std::move(functionType)),
        shape_(shape),
        target_(std::move(target)),
        dispatch_(std::move(dispatch)) {}

  // Frame: [execution state, argument 1, ..., argument n].
  Value call(std::span<const values::FrameArgument> arguments) const override {
    // The guest function does not keep its dispatch alive. Once the dispatch is gone, a call fails
    // here, before the host object is touched.
    std::shared_ptr<JavaApplicationDispatch> dispatch = dispatch_.lock();
    if (!dispatch) throw core::IllegalStateFailure(std::string("Vesk execution is closed"));
    const auto& function = *functionType_->as<CoreType::Function>();
    Crossing crossing;
    std::vector<HostValue> host;
    // Entry 0 is the execution state, so a two-parameter function reads entries 1 and 2. A shorter
    // frame yields fewer host arguments, which JavaFunctionShapes::invoke rejects by their count.
    for (std::size_t i = 1; i <= function.parameterTypes().size() && i < arguments.size(); ++i) {
      const Value* argument = std::get_if<Value>(&arguments[i]);
      host.push_back(dispatch->javaResult(argument ? *argument : Value(), crossing));
    }
    HostValue result;
    try {
      result = dispatch->callbacks_->hostCall([&] { return JavaFunctionShapes::invoke(shape_, target_, host); });
    } catch (const core::RuntimeFailure& failure) {
      // Only run-time failures of the host object turn into guest exceptions; other kinds of
      // failure pass through unchanged.
      throw dispatch->execution_.values()->javaException(dispatch->execution_, failure, nullptr);
    }
    if (isVoidResult(function)) return Value::null();
    return dispatch->javaValue(function.returnType(), result, crossing);
  }

 private:
  CoreTypePtr functionType_;
  JavaFunctionShape shape_;
  // Owned, so that the weak slot which hostFunction fills for this target does not expire while
  // the root lives.
  HostObjectPtr target_;
  std::weak_ptr<JavaApplicationDispatch> dispatch_;
};

HostValue JavaApplicationDispatch::closureResult(const Value& value) {
  const auto* closure = value.as<values::Closure>();
  const CoreTypePtr type = closure->functionType() ? nonNullable(closure->functionType()) : nullptr;
  const auto* function = type ? type->as<CoreType::Function>() : nullptr;
  if (!function) unsupportedArity();
  const JavaFunctionShape shape = shapeOf(*function);
  ShapeSlot& slot = slotOf(*closure, shape);
  // While somebody still holds the earlier proxy, the same object goes out again, so the host sees
  // one identity per function and shape. After the last holder lets go, the next crossing makes a
  // new proxy.
  if (HostObjectPtr known = slot.object.lock()) return HostValue(std::move(known));
  // Captured weakly, because host code may hold the proxy for longer than the run and must not
  // keep the dispatch alive through it.
  std::weak_ptr<JavaApplicationDispatch> self = weak_from_this();
  HostObjectPtr proxy =
      JavaFunctionShapes::adapt(shape, value, [self](JavaApplicationObject& target, std::span<const HostValue> input) {
        std::shared_ptr<JavaApplicationDispatch> dispatch = self.lock();
        if (!dispatch) throw core::IllegalStateFailure(std::string("Vesk execution is closed"));
        return dispatch->callFromHost(target, input);
      });
  slot.object = proxy;
  return HostValue(std::move(proxy));
}

HostValue JavaApplicationDispatch::callFromHost(JavaApplicationObject& proxy, std::span<const HostValue> arguments) {
  try {
    return dispatch([&] {
      const Value state = JavaApplicationState::get(proxy);
      const auto* closure = state.as<values::Closure>();
      if (!closure) throw core::IllegalStateFailure(std::string("Java function object has no Vesk function"));
      // Relies on closureResult having refused closures without a function type before it made the
      // proxy.
      const CoreTypePtr type = nonNullable(closure->functionType());
      const auto& function = *type->as<CoreType::Function>();
      // Must come before the conversion loop, which indexes the parameter types by argument
      // position.
      if (function.parameterTypes().size() != arguments.size()) {
        throw core::InvalidArgumentFailure(std::string("Java function argument count does not match"));
      }
      Crossing crossing;
      std::vector<Value> guest;
      guest.reserve(arguments.size());
      for (std::size_t i = 0; i < arguments.size(); ++i) {
        guest.push_back(javaValue(function.parameterTypes()[i], arguments[i], crossing));
      }
      const Value result = values::RuntimeInvocation::invoke(&execution_, closure, guest);
      return javaResult(result, crossing);
    });
  } catch (const interpreter::VeskThrownException& thrown) {
    // A run-time failure that began in host code and crossed the guest as an exception leaves as
    // the carried failure again, so handlers in the calling host code can match its own type.
    if (core::FailurePtr carried = carriedHostFailure(thrown)) carried->raise();
    throw;
  }
}

// The type must be a function type, nullable or not: its cast is dereferenced without a test.
Value JavaApplicationDispatch::hostFunction(const CoreTypePtr& type, const HostObjectPtr& target) {
  const CoreTypePtr functionType = nonNullable(type);
  const JavaFunctionShape shape = shapeOf(*functionType->as<CoreType::Function>());
  // Refuses a null target as well, since a dynamic_cast of null answers null.
  if (!JavaFunctionShapes::implements(shape, target.get())) {
    throw core::InvalidArgumentFailure(std::string("Java callback does not match the function signature"));
  }
  auto root = std::make_shared<const HostFunctionRoot>(functionType, shape, target, weak_from_this());
  Value closure(values::Closure::make(nullptr, std::move(root), std::nullopt, std::nullopt, false, Value(), {}, {}, {},
                                      functionType, nullptr));
  remember(target, closure);
  // The guest function handed back in this shape is the host object again.
  slotOf(*closure.as<values::Closure>(), shape).object = target;
  return closure;
}

}  // namespace vesk::bridge
