#pragma once
// Guest functions as host functional objects, and host functional objects
// called by guest code.
//
// Host code takes functions as objects of six functional interfaces:
//
//   shape        interface                     operation       void
//   ACTION       java.lang.Runnable            run()           yes
//   SUPPLIER     java.util.function.Supplier   get()           no
//   CONSUMER     java.util.function.Consumer   accept(a)       yes
//   FUNCTION     java.util.function.Function   apply(a)        no
//   BI_CONSUMER  java.util.function.BiConsumer accept(a, b)    yes
//   BI_FUNCTION  java.util.function.BiFunction apply(a, b)     no
//
// A function proxy implements one of them and JavaApplicationObject: its
// guest state is the guest function it stands for, held in an atomic slot
// (replaced from any thread, read by any later call), and every call of its
// operation goes to its invoker, which runs the guest function on the
// execution lock. The composition operations (andThen, compose) make new
// host objects that call the proxy later; they run nothing of the guest.
// equals is identity, hashCode the identity hash, toString the interface
// name, "@" and the hash in lower-case hexadecimal.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "runtime/bridge/application_bridge.hpp"

namespace vesk::bridge {

class HostRunnable : public virtual HostObject {
 public:
  static const HostClassPtr& interfaceClass();
  virtual void run() = 0;
};

class HostSupplier : public virtual HostObject {
 public:
  static const HostClassPtr& interfaceClass();
  virtual HostValue get() = 0;
};

class HostConsumer : public virtual HostObject {
 public:
  static const HostClassPtr& interfaceClass();
  virtual void accept(const HostValue& value) = 0;
  // Calls `self`, then `after`, with the same argument. A null `after` is a
  // NullPointerFailure.
  static std::shared_ptr<HostConsumer> andThen(std::shared_ptr<HostConsumer> self, std::shared_ptr<HostConsumer> after);
};

class HostFunction : public virtual HostObject {
 public:
  static const HostClassPtr& interfaceClass();
  virtual HostValue apply(const HostValue& value) = 0;
  // `after` applied to the result of `self`; `compose`: `self` applied to
  // the result of `before`.
  static std::shared_ptr<HostFunction> andThen(std::shared_ptr<HostFunction> self, std::shared_ptr<HostFunction> after);
  static std::shared_ptr<HostFunction> compose(std::shared_ptr<HostFunction> self,
                                               std::shared_ptr<HostFunction> before);
};

class HostBiConsumer : public virtual HostObject {
 public:
  static const HostClassPtr& interfaceClass();
  virtual void accept(const HostValue& first, const HostValue& second) = 0;
  static std::shared_ptr<HostBiConsumer> andThen(std::shared_ptr<HostBiConsumer> self,
                                                 std::shared_ptr<HostBiConsumer> after);
};

class HostBiFunction : public virtual HostObject {
 public:
  static const HostClassPtr& interfaceClass();
  virtual HostValue apply(const HostValue& first, const HostValue& second) = 0;
  static std::shared_ptr<HostBiFunction> andThen(std::shared_ptr<HostBiFunction> self,
                                                 std::shared_ptr<HostFunction> after);
};

enum class JavaFunctionShape { ACTION, SUPPLIER, CONSUMER, FUNCTION, BI_CONSUMER, BI_FUNCTION };

// Runs the guest function of a proxy: the proxy and the host arguments in,
// the host result out. Failures that are run-time failures or errors leave
// the proxy's operation unchanged; any other failure leaves as a run-time
// failure without a message whose cause it is.
using FunctionInvoker = std::function<HostValue(JavaApplicationObject& proxy, std::span<const HostValue> arguments)>;

class JavaFunctionShapes {
 public:
  JavaFunctionShapes() = delete;

  // The shape for a parameter count and result kind, or none (a count other
  // than 0, 1 and 2).
  static std::optional<JavaFunctionShape> of(std::int32_t parameterCount, bool voidResult) noexcept;
  static std::int32_t parameterCount(JavaFunctionShape shape) noexcept;
  static const HostClassPtr& hostInterface(JavaFunctionShape shape);
  // Whether `target` implements the shape's interface.
  static bool implements(JavaFunctionShape shape, const HostObject* target) noexcept;

  // A new function proxy of the shape whose state is `state`.
  static HostObjectPtr adapt(JavaFunctionShape shape, values::Value state, FunctionInvoker invoker);
  // The state a function proxy holds now (one count of that guest value),
  // or nullptr when `object` is no function proxy.
  static std::shared_ptr<const values::Value> heldState(const HostObject& object);

  // Calls the host functional object with the arguments; the host null for
  // a void shape. An argument count other than the shape's fails with
  // InvalidArgumentFailure "Java function argument count does not match"
  // (before the target is looked at); a null target with a
  // NullPointerFailure; a target of another interface with a class-cast
  // failure. The operation's own failures pass unchanged.
  static HostValue invoke(JavaFunctionShape shape, const HostObjectPtr& target, std::span<const HostValue> arguments);
};

}  // namespace vesk::bridge
