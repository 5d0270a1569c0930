/*
 * Turns a guest function into a host object that host code can call through one of a fixed set of
 * functional interfaces. callbackAdapter matches the declared type against a table and returns an
 * adapter, which asks the catalog's CallbackCache for a proxy and builds one only when no live
 * proxy exists. A call on the proxy runs through its CallbackHandler, which passes the arguments
 * on as plain scalars or as classified results and converts the answer back.
 */
#include "runtime/binding/callback_proxies.hpp"

#include <algorithm>

#include "runtime/binding/adapters.hpp"
#include "runtime/binding/binding_failure.hpp"
#include "runtime/binding/class_catalog.hpp"
#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/inline_sequence.hpp"
#include "runtime/core/execution/host_call_failures.hpp"

namespace vesk::binding {

using core::execution::HostClassPtr;
using core::execution::HostObjectPtr;
using core::execution::HostValue;
using core::execution::JarBindingCallback;
using core::execution::JarBindingResult;
using core::execution::JarBindingResultPtr;
using core::execution::JarBindingRuntimeException;
using core::execution::RuntimeErrorCode;

namespace {

using Handler = std::shared_ptr<const CallbackHandler>;

constexpr std::size_t kInlineArguments = 4;

class RunnableProxy final : public CallbackProxy, public HostRunnable {
 public:
  using CallbackProxy::CallbackProxy;
  void run() override { call(std::span<const HostValue>()); }
};

class ConsumerProxy final : public CallbackProxy, public HostConsumer {
 public:
  using CallbackProxy::CallbackProxy;
  void accept(const HostValue& value) override { call(std::span(&value, 1)); }
};

class FunctionProxy final : public CallbackProxy, public HostFunction {
 public:
  using CallbackProxy::CallbackProxy;
  HostValue apply(const HostValue& value) override { return call(std::span(&value, 1)); }
};

class BiFunctionProxy final : public CallbackProxy, public HostBiFunction {
 public:
  using CallbackProxy::CallbackProxy;
  HostValue apply(const HostValue& first, const HostValue& second) override {
    // The parameters are separate objects, so their addresses are collected; the array selects the
    // pointer overload of call and neither value is copied.
    const HostValue* const arguments[] = {&first, &second};
    return call(arguments);
  }
};

class ComparatorProxy final : public CallbackProxy, public HostComparator {
 public:
  using CallbackProxy::CallbackProxy;
  std::int32_t compare(const HostValue& left, const HostValue& right) override {
    const HostValue* const arguments[] = {&left, &right};
    return unboxInt(call(arguments));
  }
};

class EventHandlerProxy final : public CallbackProxy, public HostEventHandler {
 public:
  using CallbackProxy::CallbackProxy;
  void handle(const HostValue& event) override { call(std::span(&event, 1)); }
};

class InvalidationListenerProxy final : public CallbackProxy, public HostInvalidationListener {
 public:
  using CallbackProxy::CallbackProxy;
  void invalidated(const HostValue& observable) override { call(std::span(&observable, 1)); }
};

using ProxyMaker = HostObjectPtr (*)(HostClassPtr, Handler);

template <class Proxy>
HostObjectPtr makeProxy(HostClassPtr interfaceClass, Handler handler) {
  return std::make_shared<Proxy>(std::move(interfaceClass), std::move(handler));
}

struct ProxyKind {
  std::string_view interfaceName;
  std::string_view operation;
  ProxyMaker make;
};

// An interface name may occur in one row only: callbackAdapter stops at the first row whose name
// matches, even when the operation differs.
constexpr ProxyKind kProxyKinds[] = {
    {"java.lang.Runnable", "run", &makeProxy<RunnableProxy>},
    {"java.util.function.Consumer", "accept", &makeProxy<ConsumerProxy>},
    {"java.util.function.Function", "apply", &makeProxy<FunctionProxy>},
    {"java.util.function.BiFunction", "apply", &makeProxy<BiFunctionProxy>},
    {"java.util.Comparator", "compare", &makeProxy<ComparatorProxy>},
    {"javafx.event.EventHandler", "handle", &makeProxy<EventHandlerProxy>},
    {"javafx.beans.InvalidationListener", "invalidated", &makeProxy<InvalidationListenerProxy>},
};

class CallbackArgument final : public ArgumentAdapter {
 public:
  CallbackArgument(JavaTypePtr type, ProxyMaker make, std::vector<ResultAdapterPtr> parameters,
                   ArgumentAdapterPtr returned)
      : type_(std::move(type)), make_(make), parameters_(std::move(parameters)), returned_(std::move(returned)) {}

 protected:
  HostValue adapt(ClassCatalog& catalog, const HostValue& value) const override {
    const auto* callback = value.getIf<HostValue::Callback>();
    if (!callback) refuseJarBinding("JAR callback argument is not a Vesk function");
    HostClassPtr interfaceClass = catalog.load(type_->binaryName);
    if (!interfaceClass->isInterface())
      refuseJarBinding("Java callback type is not an interface: " + type_->binaryName);
    const std::shared_ptr<JarBindingCallback>& function = *callback;
    // The lambda runs inside proxyFor, so the captured references stay valid. It runs under the
    // cache's non-recursive mutex, so it must not ask the same cache for another proxy.
    return catalog.callbacks().proxyFor(function->identity(), type_, [&] {
      // The handler shares ownership of the catalog, which must therefore itself be held by a
      // shared_ptr. This makes no ownership cycle, because the catalog's cache holds the proxy
      // weakly.
      auto handler = std::make_shared<const CallbackHandler>(
          type_->binaryName, parameters_, returned_, type_->inner->isVoid(), catalog.shared_from_this(), function);
      return make_(interfaceClass, std::move(handler));
    });
  }

 private:
  JavaTypePtr type_;
  ProxyMaker make_;
  std::vector<ResultAdapterPtr> parameters_;
  ArgumentAdapterPtr returned_;
};

}  // namespace

// scalars_ is taken from the member callback_, since the parameter has been moved from by then.
// This relies on callback_ being declared before scalars_.
CallbackHandler::CallbackHandler(std::string interfaceName, std::vector<ResultAdapterPtr> parameters,
                                 ArgumentAdapterPtr returned, bool returnsVoid, std::shared_ptr<ClassCatalog> catalog,
                                 std::shared_ptr<JarBindingCallback> callback)
    : interfaceName_(std::move(interfaceName)),
      parameters_(std::move(parameters)),
      returned_(std::move(returned)),
      returnsVoid_(returnsVoid),
      catalog_(std::move(catalog)),
      callback_(std::move(callback)),
      scalars_(dynamic_cast<ScalarArgumentsCallback*>(callback_.get())) {}

HostValue CallbackHandler::invoke(std::span<const HostValue> arguments) const {
  return invokeWith(arguments.size(), [&](std::size_t i) -> const HostValue& { return arguments[i]; });
}

HostValue CallbackHandler::invoke(std::span<const HostValue* const> arguments) const {
  return invokeWith(arguments.size(), [&](std::size_t i) -> const HostValue& { return *arguments[i]; });
}

template <class Argument>
HostValue CallbackHandler::invokeWith(std::size_t count, Argument&& argument) const {
  if (catalog_->cleared()) refuseJarBinding("JAR binding runtime is closed");
  // Both paths below index parameters_ by argument position, so the counts must agree first. A
  // type with two parameters called through run() fails with "expected 2 arguments but received
  // 0".
  if (count != parameters_.size()) {
    refuseJarBinding("Java callback expected " + std::to_string(parameters_.size()) + " arguments but received " +
                     std::to_string(count));
  }
  // Left uninitialised: entries are read only after takesScalars returned true, when it has filled
  // the first `count` of them with addresses of the caller's arguments.
  const HostValue* scalars[kInlineArguments];
  HostValue result = takesScalars(count, argument, scalars)
                         ? scalars_->invokeScalars(std::span<const HostValue* const>(scalars, count))
                         : invokeClassified(count, argument);
  // A void callback may return anything: its result is dropped before returned_ could refuse or
  // convert it.
  if (returnsVoid_) return {};
  // A result the declared type takes as it is leaves as it came, not copied.
  if (returned_->passes(*catalog_, result)) return result;
  return returned_->apply(*catalog_, result);
}

template <class Argument>
bool CallbackHandler::takesScalars(std::size_t count, Argument& argument, const HostValue** scalars) const {
  // The size test must precede the loop, which writes one pointer per argument. With scalars_ set,
  // zero arguments give true and the callback receives an empty span.
  if (!scalars_ || count > kInlineArguments) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const HostValue& value = argument(i);
    // One argument that fails this test sends the whole call down the classified path; pointers
    // already stored for earlier arguments are then ignored.
    if (!parameters_[i]->scalarAsIs(value)) return false;
    scalars[i] = &value;
  }
  return true;
}

template <class Argument>
HostValue CallbackHandler::invokeClassified(std::size_t count, Argument& argument) const {
  // The host interfaces take at most two arguments: no allocation for the
  // list. A scalar that its adapter keeps as it is, nearly every argument, is
  // lent from here for the call instead of made on the heap and counted.
  core::InlineSequence<JarBindingResult::Scalar, kInlineArguments> lent(count);
  // Declared after lent so that it is destroyed first, as its entries may point into lent.
  core::InlineSequence<JarBindingResultPtr, kInlineArguments> converted(count);
  for (std::size_t i = 0; i < count; ++i) {
    const HostValue& value = argument(i);
    const ResultAdapter& adapter = *parameters_[i];
    if (adapter.scalarAsIs(value)) {
      lent.push(value);
      // The empty owner gives a pointer that owns nothing, so a copy of it does not keep the
      // scalar alive after this method returns.
      converted.push(JarBindingResultPtr(JarBindingResultPtr(), &lent.view().back()));
    } else {
      converted.push(adapter.apply(*catalog_, value));
    }
  }
  return callback_->invokeClassified(converted.view());
}

HostObjectPtr CallbackCache::proxyFor(const void* identity, const JavaTypePtr& type,
                                      const std::function<HostObjectPtr()>& make) {
  std::lock_guard guard(lock_);
  Key key{identity, type};
  if (auto found = entries_.find(key); found != entries_.end()) {
    // lock() tests and takes ownership in one step, so the proxy cannot die in between. An expired
    // entry falls through and is replaced.
    if (HostObjectPtr live = found->second.lock()) return live;
  }
  HostObjectPtr proxy = make();
  // An expired entry with an equal key may still be here, and emplace would leave its dead pointer
  // in place. If make throws, the table is unchanged.
  entries_.insert_or_assign(std::move(key), proxy);
  // Expired entries are removed in bulk, and the next sweep waits until the table has doubled.
  // With 64 entries of which 40 survive, it comes at 80; with 10 survivors it stays at 64. The new
  // entry survives because the local proxy still owns its object.
  if (entries_.size() >= sweepAt_) {
    std::erase_if(entries_, [](const auto& entry) { return entry.second.expired(); });
    sweepAt_ = std::max<std::size_t>(64, entries_.size() * 2);
  }
  return proxy;
}

void CallbackCache::clear() {
  std::lock_guard guard(lock_);
  entries_.clear();
}

ArgumentAdapterPtr callbackAdapter(const JavaTypePtr& type, const std::string& member) {
  for (const ProxyKind& kind : kProxyKinds) {
    if (kind.interfaceName != type->binaryName) continue;
    if (kind.operation != type->methodName) break;
    std::vector<ResultAdapterPtr> parameters;
    // Adapter i converts argument i, and the number of adapters is the argument count that the
    // handler demands.
    for (const auto& parameter : type->arguments) parameters.push_back(resultAdapter(parameter, member));
    return std::make_shared<const CallbackArgument>(type, kind.make, std::move(parameters),
                                                    argumentAdapter(type->inner, member));
  }
  refuseJarBinding("JAR binding has no callback proxy for " + type->binaryName + "." + type->methodName + " of " +
                   member);
}

}  // namespace vesk::binding
