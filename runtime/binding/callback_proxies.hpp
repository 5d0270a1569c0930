#pragma once
// Guest functions handed to host code as host functional objects.
//
// When guest code passes a function for a callback parameter, the callback
// adapter makes a proxy: a host object of the declared interface's class that
// implements the C++ interface of that host interface below, and that on
// every call classifies the host arguments with the callback's result
// adapters, hands the classified arguments to the guest function's
// JarBindingCallback (invokeClassified, which takes the execution lock
// itself) and converts the function's result back with the
// callback's argument adapter. Host facades take a callback argument by
// casting its object to the C++ interface.
//
// One guest function passed again for an equal callback type gives the same
// proxy for as long as host code keeps the first one, so a listener added and
// later removed is one object. The cache of the class catalog is weak on both
// sides: it holds the proxy weakly, and only the proxy holds the callback
// (and so the function whose identity the key names). A proxy that outlives
// its run fails on every call with "JAR binding runtime is closed".

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/binding/conversion.hpp"
#include "runtime/binding/java_types.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/jar_binding_runtime.hpp"

namespace vesk::binding {

// java.lang.Runnable
class HostRunnable {
 public:
  virtual ~HostRunnable() = default;
  virtual void run() = 0;
};

// java.util.function.Consumer
class HostConsumer {
 public:
  virtual ~HostConsumer() = default;
  virtual void accept(const core::execution::HostValue& value) = 0;
};

// java.util.function.Function
class HostFunction {
 public:
  virtual ~HostFunction() = default;
  virtual core::execution::HostValue apply(const core::execution::HostValue& value) = 0;
};

// java.util.function.BiFunction
class HostBiFunction {
 public:
  virtual ~HostBiFunction() = default;
  virtual core::execution::HostValue apply(const core::execution::HostValue& first,
                                           const core::execution::HostValue& second) = 0;
};

// java.util.Comparator
class HostComparator {
 public:
  virtual ~HostComparator() = default;
  virtual std::int32_t compare(const core::execution::HostValue& left, const core::execution::HostValue& right) = 0;
};

// javafx.event.EventHandler
class HostEventHandler {
 public:
  virtual ~HostEventHandler() = default;
  virtual void handle(const core::execution::HostValue& event) = 0;
};

// javafx.beans.InvalidationListener
class HostInvalidationListener {
 public:
  virtual ~HostInvalidationListener() = default;
  virtual void invalidated(const core::execution::HostValue& observable) = 0;
};

class ClassCatalog;

// A callback that also takes host scalars as they are. A proxy whose every
// argument of a call its result adapter keeps as a scalar (nearly every call
// of a comparator, a fold or a listener of numbers) hands them over this way
// instead of classifying each as a Scalar result first; the callback answers
// and fails as invokeClassified would with those Scalars.
class ScalarArgumentsCallback {
 public:
  virtual core::execution::HostValue invokeScalars(std::span<const core::execution::HostValue* const> arguments) = 0;

 protected:
  ~ScalarArgumentsCallback() = default;
};

// What every call of a proxy does, fixed when the proxy is made.
class CallbackHandler {
 public:
  CallbackHandler(std::string interfaceName, std::vector<ResultAdapterPtr> parameters, ArgumentAdapterPtr returned,
                  bool returnsVoid, std::shared_ptr<ClassCatalog> catalog,
                  std::shared_ptr<core::execution::JarBindingCallback> callback);

  // Fails with "JAR binding runtime is closed" once the catalog is cleared,
  // and with "Java callback expected N arguments but received M" when the
  // host operation passes another number of arguments than declared.
  core::execution::HostValue invoke(std::span<const core::execution::HostValue> arguments) const;
  // The same for arguments that lie apart (an operation's parameters), so
  // that they need not be copied into one sequence first.
  core::execution::HostValue invoke(std::span<const core::execution::HostValue* const> arguments) const;
  const std::string& interfaceName() const noexcept { return interfaceName_; }

 private:
  // The body of both: `argument(i)` is the i-th of `count` arguments.
  template <class Argument>
  core::execution::HostValue invokeWith(std::size_t count, Argument&& argument) const;
  // Whether the arguments go to scalars_: it is there and every argument is
  // a scalar its adapter keeps as it is. Their addresses are then in
  // `scalars`, which has room for four.
  template <class Argument>
  bool takesScalars(std::size_t count, Argument& argument, const core::execution::HostValue** scalars) const;
  // Classifies every argument with its adapter and calls invokeClassified.
  template <class Argument>
  core::execution::HostValue invokeClassified(std::size_t count, Argument& argument) const;

  std::string interfaceName_;
  std::vector<ResultAdapterPtr> parameters_;
  ArgumentAdapterPtr returned_;
  bool returnsVoid_;
  std::shared_ptr<ClassCatalog> catalog_;
  std::shared_ptr<core::execution::JarBindingCallback> callback_;
  // callback_ when it takes scalars as they are, else nullptr.
  ScalarArgumentsCallback* scalars_;
};

// The host object of a guest function for one host interface. Equal only to
// itself; its text is "Vesk function as " and the interface's name.
class CallbackProxy : public core::execution::HostObject {
 public:
  CallbackProxy(core::execution::HostClassPtr interfaceClass, std::shared_ptr<const CallbackHandler> handler)
      : interfaceClass_(std::move(interfaceClass)), handler_(std::move(handler)) {}

  core::execution::HostClassPtr hostClass() const override { return interfaceClass_; }
  std::string toString() const override { return "Vesk function as " + handler_->interfaceName(); }

 protected:
  core::execution::HostValue call(std::span<const core::execution::HostValue> arguments) const {
    return handler_->invoke(arguments);
  }
  core::execution::HostValue call(std::span<const core::execution::HostValue* const> arguments) const {
    return handler_->invoke(arguments);
  }

 private:
  core::execution::HostClassPtr interfaceClass_;
  std::shared_ptr<const CallbackHandler> handler_;
};

// The live proxies by (callback identity, callback type).
class CallbackCache {
 public:
  // The live proxy of an equal key, else the one `make` makes, remembered.
  // The lock is held for the lookup, the making and the insertion only.
  core::execution::HostObjectPtr proxyFor(const void* identity, const JavaTypePtr& type,
                                          const std::function<core::execution::HostObjectPtr()>& make);
  void clear();

 private:
  struct Key {
    const void* identity;
    JavaTypePtr type;
    bool operator==(const Key& other) const noexcept { return identity == other.identity && *type == *other.type; }
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept {
      return 31 * std::hash<const void*>{}(key.identity) + key.type->hash();
    }
  };

  std::mutex lock_;
  std::unordered_map<Key, std::weak_ptr<core::execution::HostObject>, KeyHash> entries_;
  std::size_t sweepAt_ = 64;
};

// The argument adapter of a declared callback type: the host interface must
// be one of the interfaces above with its operation's name, else the table is
// refused when built.
ArgumentAdapterPtr callbackAdapter(const JavaTypePtr& type, const std::string& member);

}  // namespace vesk::binding
