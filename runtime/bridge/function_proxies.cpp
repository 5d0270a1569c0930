/*
 * Lets a guest function stand as a host object of one of six Java functional interfaces, and calls
 * host objects through the same interfaces. For the first, adapt puts the guest value and an
 * invoker into a shared handler and picks the proxy class. A host call on the proxy packs its
 * arguments into an array and hands them, with the proxy itself, to the invoker, which can read
 * the guest value back from the proxy. For the second, invoke checks the argument count, casts the
 * target and calls it. Composed objects chain two host objects and hold no guest value.
 */
#include "runtime/bridge/function_proxies.hpp"

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"

namespace vesk::bridge {

namespace {

using core::execution::HostClass;

HostClassPtr declareInterface(const char* name) { return HostClass::declare(name, HostClass::Kind::Interface); }

// The shared state of one proxy: its guest value and its invoker.
struct ProxyHandler {
  // Atomic, so a reader on one thread can load while another stores. The value behind the pointer
  // is const: a change swaps in a new one, and a reader that loaded the old pointer keeps the old
  // value alive.
  std::atomic<std::shared_ptr<const values::Value>> state;
  FunctionInvoker invoker;
  JavaFunctionShape shape;
};

// Runs the invoker; failures other than run-time failures and errors leave
// wrapped in a run-time failure without a message.
HostValue call(ProxyHandler& handler, JavaApplicationObject& proxy, std::span<const HostValue> arguments) {
  // Handlers are tried in order, so the two that rethrow must stay above the general one, which
  // would otherwise wrap run-time failures and errors too.
  try {
    return handler.invoker(proxy, arguments);
  } catch (const core::RuntimeFailure&) {
    throw;
  } catch (const core::ErrorFailure&) {
    throw;
  } catch (const core::Failure& failure) {
    // Cloned because the wrapper outlives this handler, while the caught reference need not.
    // Exceptions that are not a core::Failure pass through without a wrapper.
    throw core::RuntimeFailure(std::nullopt, failure.clone());
  }
}

// The part of every proxy that does not depend on its interface.
class ProxyCore {
 public:
  explicit ProxyCore(std::shared_ptr<ProxyHandler> handler) : handler_(std::move(handler)) {
    if (!handler_) throw core::NullPointerFailure();
  }
  virtual ~ProxyCore() = default;
  // Public, unlike readState, so that heldState can reach the value without knowing which
  // interface the proxy implements.
  std::shared_ptr<const values::Value> state() const { return handler_->state.load(); }

 protected:
  std::shared_ptr<ProxyHandler> handler_;
};

// What every proxy class shares: the handler, the state slot, the root
// object operations.
template <class Interface>
class FunctionProxy : public JavaApplicationObject, public ProxyCore, public Interface {
 public:
  explicit FunctionProxy(std::shared_ptr<ProxyHandler> handler) : ProxyCore(std::move(handler)) {}

  HostClassPtr hostClass() const override { return proxyClass(); }
  // Identity only: two proxies made for the same guest function are not equal. Repeated crossings
  // compare equal only when the caller hands out the same proxy again, as closureResult does while
  // the earlier one lives.
  bool equals(const HostObject& other) const noexcept override {
    return &other == static_cast<const HostObject*>(this);
  }
  std::size_t hashCode() const noexcept override {
    // Hashes the address of the same HostObject base that equals compares, so equal objects hash
    // alike. The shift drops four low bits, which alignment tends to leave zero, and the mask
    // keeps 31 bits, so the result fits a non-negative Java int. Address 0x7f0012345670 shifts to
    // 0x7f001234567 and is masked to 0x1234567.
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(static_cast<const HostObject*>(this)) >> 4) &
           0x7fffffffU;
  }
  std::string toString() const override {
    char hash[32];
    // The mask in hashCode limits the text to "@" and eight hex digits, well inside the buffer.
    // The name put before it is that of the interface, not of the proxy class that hostClass
    // reports: java.lang.Runnable@1234567, for example.
    std::snprintf(hash, sizeof hash, "@%zx", hashCode());
    return Interface::interfaceClass()->binaryName() + hash;
  }

 protected:
  // Answers a copy, so the caller's value is unaffected by a later writeState.
  values::Value readState() const override {
    std::shared_ptr<const values::Value> held = handler_->state.load();
    return held ? *held : values::Value();
  }
  void writeState(values::Value value) override {
    handler_->state.store(std::make_shared<const values::Value>(std::move(value)));
  }
  // Passes the proxy itself along with the arguments, because the invoker gets no guest value
  // directly: callFromHost reads it from the proxy's state.
  HostValue callGuest(std::span<const HostValue> arguments) { return call(*handler_, *this, arguments); }

 private:
  static const HostClassPtr& proxyClass() {
    // A static in a member of a template exists once per Interface, so all proxies of one
    // interface share a class, and those of different interfaces do not. For HostSupplier the name
    // ends in $java.util.function.Supplier.
    static const HostClassPtr proxy = HostClass::declare(
        "vesk.bridge.FunctionProxy$" + Interface::interfaceClass()->binaryName(), HostClass::Kind::Class,
        core::execution::host_classes::object(), {Interface::interfaceClass()});
    return proxy;
  }
};

class RunnableProxy final : public FunctionProxy<HostRunnable> {
 public:
  using FunctionProxy::FunctionProxy;
  // The invoker's answer is dropped, as Runnable has no result; failures still reach the caller.
  void run() override { (void)callGuest({}); }
};

class SupplierProxy final : public FunctionProxy<HostSupplier> {
 public:
  using FunctionProxy::FunctionProxy;
  HostValue get() override { return callGuest({}); }
};

class ConsumerProxy final : public FunctionProxy<HostConsumer> {
 public:
  using FunctionProxy::FunctionProxy;
  void accept(const HostValue& value) override {
    // The array lives on this stack frame, so the span is valid only during the call. An invoker
    // that needs the arguments later must copy them, which holds for the other proxies with
    // parameters too.
    const HostValue arguments[] = {value};
    (void)callGuest(arguments);
  }
};

class FunctionValueProxy final : public FunctionProxy<HostFunction> {
 public:
  using FunctionProxy::FunctionProxy;
  HostValue apply(const HostValue& value) override {
    const HostValue arguments[] = {value};
    return callGuest(arguments);
  }
};

class BiConsumerProxy final : public FunctionProxy<HostBiConsumer> {
 public:
  using FunctionProxy::FunctionProxy;
  void accept(const HostValue& first, const HostValue& second) override {
    // Array order is parameter order: callFromHost matches arguments to the guest function's
    // parameters by index.
    const HostValue arguments[] = {first, second};
    (void)callGuest(arguments);
  }
};

class BiFunctionProxy final : public FunctionProxy<HostBiFunction> {
 public:
  using FunctionProxy::FunctionProxy;
  HostValue apply(const HostValue& first, const HostValue& second) override {
    const HostValue arguments[] = {first, second};
    return callGuest(arguments);
  }
};

// ---- Composed objects (the interfaces' default operations)

class ComposedConsumer final : public HostConsumer {
 public:
  ComposedConsumer(std::shared_ptr<HostConsumer> first, std::shared_ptr<HostConsumer> second)
      : first_(std::move(first)), second_(std::move(second)) {}
  // Composed objects declare no class of their own and report the bare interface.
  HostClassPtr hostClass() const override { return interfaceClass(); }
  void accept(const HostValue& value) override {
    // If the first consumer throws, the second does not run.
    first_->accept(value);
    second_->accept(value);
  }

 private:
  std::shared_ptr<HostConsumer> first_, second_;
};

class ComposedFunction final : public HostFunction {
 public:
  ComposedFunction(std::shared_ptr<HostFunction> inner, std::shared_ptr<HostFunction> outer)
      : inner_(std::move(inner)), outer_(std::move(outer)) {}
  HostClassPtr hostClass() const override { return interfaceClass(); }
  // The inner function runs first and its result is the outer one's argument. With inner adding 1
  // and outer doubling, 3 gives 8.
  HostValue apply(const HostValue& value) override { return outer_->apply(inner_->apply(value)); }

 private:
  std::shared_ptr<HostFunction> inner_, outer_;
};

class ComposedBiConsumer final : public HostBiConsumer {
 public:
  ComposedBiConsumer(std::shared_ptr<HostBiConsumer> first, std::shared_ptr<HostBiConsumer> second)
      : first_(std::move(first)), second_(std::move(second)) {}
  HostClassPtr hostClass() const override { return interfaceClass(); }
  void accept(const HostValue& a, const HostValue& b) override {
    // Both receive the same two arguments, and a throw from the first skips the second.
    first_->accept(a, b);
    second_->accept(a, b);
  }

 private:
  std::shared_ptr<HostBiConsumer> first_, second_;
};

class ComposedBiFunction final : public HostBiFunction {
 public:
  ComposedBiFunction(std::shared_ptr<HostBiFunction> inner, std::shared_ptr<HostFunction> outer)
      : inner_(std::move(inner)), outer_(std::move(outer)) {}
  HostClassPtr hostClass() const override { return interfaceClass(); }
  // The outer part is a one-argument function because the inner one yields a single value.
  HostValue apply(const HostValue& a, const HostValue& b) override { return outer_->apply(inner_->apply(a, b)); }

 private:
  std::shared_ptr<HostBiFunction> inner_;
  std::shared_ptr<HostFunction> outer_;
};

template <class T>
T& require(const std::shared_ptr<T>& pointer) {
  if (!pointer) throw core::NullPointerFailure();
  return *pointer;
}

template <class Interface>
Interface& targetAs(const HostObjectPtr& target) {
  // Null is tested first so that it is reported as a null pointer and not as a failed cast. The
  // reference returned does not own the object; the caller's pointer must outlive its use.
  if (!target) throw core::NullPointerFailure();
  auto* typed = dynamic_cast<Interface*>(target.get());
  if (!typed) {
    throw core::ClassCastFailure(target->hostClassName() + " cannot be cast to " +
                                 Interface::interfaceClass()->binaryName());
  }
  return *typed;
}

}  // namespace

// ---- Interfaces

const HostClassPtr& HostRunnable::interfaceClass() {
  // Declared once, on the first call, and shared from then on; initialization of a function-local
  // static is thread-safe. The other five interfaces follow the same pattern.
  static const HostClassPtr type = declareInterface("java.lang.Runnable");
  return type;
}
const HostClassPtr& HostSupplier::interfaceClass() {
  static const HostClassPtr type = declareInterface("java.util.function.Supplier");
  return type;
}
const HostClassPtr& HostConsumer::interfaceClass() {
  static const HostClassPtr type = declareInterface("java.util.function.Consumer");
  return type;
}
const HostClassPtr& HostFunction::interfaceClass() {
  static const HostClassPtr type = declareInterface("java.util.function.Function");
  return type;
}
const HostClassPtr& HostBiConsumer::interfaceClass() {
  static const HostClassPtr type = declareInterface("java.util.function.BiConsumer");
  return type;
}
const HostClassPtr& HostBiFunction::interfaceClass() {
  static const HostClassPtr type = declareInterface("java.util.function.BiFunction");
  return type;
}

// A null follower fails here, when the chain is built, and not at the first accept. The receiver
// comes as a shared pointer so the composed object can co-own it; it is stored without a test and
// must not be null.
std::shared_ptr<HostConsumer> HostConsumer::andThen(std::shared_ptr<HostConsumer> self,
                                                    std::shared_ptr<HostConsumer> after) {
  (void)require(after);
  return std::make_shared<ComposedConsumer>(std::move(self), std::move(after));
}

std::shared_ptr<HostFunction> HostFunction::andThen(std::shared_ptr<HostFunction> self,
                                                    std::shared_ptr<HostFunction> after) {
  (void)require(after);
  return std::make_shared<ComposedFunction>(std::move(self), std::move(after));
}

std::shared_ptr<HostFunction> HostFunction::compose(std::shared_ptr<HostFunction> self,
                                                    std::shared_ptr<HostFunction> before) {
  (void)require(before);
  // The arguments swap places compared with andThen, as the other function runs before this one.
  // If self doubles and the other adds 1, compose turns 3 into 8, while andThen turns it into 7.
  return std::make_shared<ComposedFunction>(std::move(before), std::move(self));
}

std::shared_ptr<HostBiConsumer> HostBiConsumer::andThen(std::shared_ptr<HostBiConsumer> self,
                                                        std::shared_ptr<HostBiConsumer> after) {
  (void)require(after);
  return std::make_shared<ComposedBiConsumer>(std::move(self), std::move(after));
}

std::shared_ptr<HostBiFunction> HostBiFunction::andThen(std::shared_ptr<HostBiFunction> self,
                                                        std::shared_ptr<HostFunction> after) {
  (void)require(after);
  return std::make_shared<ComposedBiFunction>(std::move(self), std::move(after));
}

// ---- Shapes

std::optional<JavaFunctionShape> JavaFunctionShapes::of(std::int32_t parameterCount, bool voidResult) noexcept {
  // Counts outside 0 to 2, negative ones included, have no shape; shapeOf turns the empty answer
  // into a failure.
  switch (parameterCount) {
    case 0: return voidResult ? JavaFunctionShape::ACTION : JavaFunctionShape::SUPPLIER;
    case 1: return voidResult ? JavaFunctionShape::CONSUMER : JavaFunctionShape::FUNCTION;
    case 2: return voidResult ? JavaFunctionShape::BI_CONSUMER : JavaFunctionShape::BI_FUNCTION;
    default: return std::nullopt;
  }
}

// Must agree with the counts in the mapping above, since invoke relies on it before indexing the
// arguments.
std::int32_t JavaFunctionShapes::parameterCount(JavaFunctionShape shape) noexcept {
  switch (shape) {
    case JavaFunctionShape::ACTION:
    case JavaFunctionShape::SUPPLIER: return 0;
    case JavaFunctionShape::CONSUMER:
    case JavaFunctionShape::FUNCTION: return 1;
    case JavaFunctionShape::BI_CONSUMER:
    case JavaFunctionShape::BI_FUNCTION: return 2;
  }
  return 0;
}

const HostClassPtr& JavaFunctionShapes::hostInterface(JavaFunctionShape shape) {
  switch (shape) {
    case JavaFunctionShape::ACTION: return HostRunnable::interfaceClass();
    case JavaFunctionShape::SUPPLIER: return HostSupplier::interfaceClass();
    case JavaFunctionShape::CONSUMER: return HostConsumer::interfaceClass();
    case JavaFunctionShape::FUNCTION: return HostFunction::interfaceClass();
    case JavaFunctionShape::BI_CONSUMER: return HostBiConsumer::interfaceClass();
    case JavaFunctionShape::BI_FUNCTION: return HostBiFunction::interfaceClass();
  }
  return HostRunnable::interfaceClass();
}

// Tests the C++ interface, not the declared host class, so an object qualifies only by deriving
// from the interface type. An object that derives from several fits several shapes, and null fits
// none.
bool JavaFunctionShapes::implements(JavaFunctionShape shape, const HostObject* target) noexcept {
  switch (shape) {
    case JavaFunctionShape::ACTION: return dynamic_cast<const HostRunnable*>(target);
    case JavaFunctionShape::SUPPLIER: return dynamic_cast<const HostSupplier*>(target);
    case JavaFunctionShape::CONSUMER: return dynamic_cast<const HostConsumer*>(target);
    case JavaFunctionShape::FUNCTION: return dynamic_cast<const HostFunction*>(target);
    case JavaFunctionShape::BI_CONSUMER: return dynamic_cast<const HostBiConsumer*>(target);
    case JavaFunctionShape::BI_FUNCTION: return dynamic_cast<const HostBiFunction*>(target);
  }
  return false;
}

HostObjectPtr JavaFunctionShapes::adapt(JavaFunctionShape shape, values::Value state, FunctionInvoker invoker) {
  auto handler = std::make_shared<ProxyHandler>();
  // The state is stored before any proxy exists, so a proxy never shows an empty handler to host
  // code.
  handler->state.store(std::make_shared<const values::Value>(std::move(state)));
  handler->invoker = std::move(invoker);
  handler->shape = shape;
  switch (shape) {
    case JavaFunctionShape::ACTION: return std::make_shared<RunnableProxy>(std::move(handler));
    case JavaFunctionShape::SUPPLIER: return std::make_shared<SupplierProxy>(std::move(handler));
    case JavaFunctionShape::CONSUMER: return std::make_shared<ConsumerProxy>(std::move(handler));
    case JavaFunctionShape::FUNCTION: return std::make_shared<FunctionValueProxy>(std::move(handler));
    case JavaFunctionShape::BI_CONSUMER: return std::make_shared<BiConsumerProxy>(std::move(handler));
    case JavaFunctionShape::BI_FUNCTION: return std::make_shared<BiFunctionProxy>(std::move(handler));
  }
  // Reached only by a value outside the six enumerators, for which there is no proxy class.
  return nullptr;
}

std::shared_ptr<const values::Value> JavaFunctionShapes::heldState(const HostObject& object) {
  // A cast across to the interface-independent base recognizes any of the six proxy classes. Other
  // objects, composed ones included, answer null.
  const auto* proxy = dynamic_cast<const ProxyCore*>(&object);
  return proxy ? proxy->state() : nullptr;
}

HostValue JavaFunctionShapes::invoke(JavaFunctionShape shape, const HostObjectPtr& target,
                                     std::span<const HostValue> arguments) {
  // Must precede the switch, which reads arguments[0] and arguments[1] without a test. A wrong
  // count is therefore reported even when the target is also null or of the wrong type.
  if (static_cast<std::int32_t>(arguments.size()) != parameterCount(shape)) {
    throw core::InvalidArgumentFailure(std::string("Java function argument count does not match"));
  }
  switch (shape) {
    // Shapes without a result answer an empty HostValue, which HostFunctionRoot ignores for void
    // functions.
    case JavaFunctionShape::ACTION: targetAs<HostRunnable>(target).run(); return HostValue();
    case JavaFunctionShape::SUPPLIER: return targetAs<HostSupplier>(target).get();
    case JavaFunctionShape::CONSUMER: targetAs<HostConsumer>(target).accept(arguments[0]); return HostValue();
    case JavaFunctionShape::FUNCTION: return targetAs<HostFunction>(target).apply(arguments[0]);
    case JavaFunctionShape::BI_CONSUMER:
      targetAs<HostBiConsumer>(target).accept(arguments[0], arguments[1]);
      return HostValue();
    case JavaFunctionShape::BI_FUNCTION: return targetAs<HostBiFunction>(target).apply(arguments[0], arguments[1]);
  }
  return HostValue();
}

}  // namespace vesk::bridge
