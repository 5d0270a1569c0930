#pragma once
// The binding runtime through which guest code calls host code, the table of
// the application's own host-callable members, and the guest callbacks that
// host code calls back.

#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "runtime/core/execution/host_call_failures.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/jar_binding_result.hpp"

namespace vesk::core::execution {

// A prebuilt host-call stub: one host member, called with the receiver first
// for instance members.
class JavaDirectCall {
 public:
  virtual ~JavaDirectCall() = default;
  virtual HostValue invoke(std::span<const HostValue> arguments) const = 0;
  // By default "JavaDirectCall@" and the stub's address in hexadecimal.
  virtual std::string toString() const;
};

using JavaDirectCallPtr = std::shared_ptr<const JavaDirectCall>;

// The application's host linkage: the stub of every guest member implemented
// by host code, keyed by the member's runtime-identity text, and the qualified
// names of the guest types that have host shells.
class JavaApplicationLinkage {
 public:
  // Both are copied; an absent stub fails with a message-less NullPointerFailure.
  JavaApplicationLinkage(std::map<std::string, JavaDirectCallPtr> calls, std::set<std::string> types);

  // No calls and no types: what the binding runtime holds before it is given
  // the application's linkage and after it is closed.
  static const JavaApplicationLinkage& empty();

  const std::map<std::string, JavaDirectCallPtr>& calls() const noexcept { return calls_; }
  const std::set<std::string>& types() const noexcept { return types_; }

  // Stubs compare by identity, as host objects without an equality of their own.
  bool operator==(const JavaApplicationLinkage& other) const noexcept = default;
  std::size_t hash() const noexcept;
  // "JavaApplicationLinkage[calls={key=stub, ...}, types=[...]]"
  std::string toString() const;

 private:
  std::map<std::string, JavaDirectCallPtr> calls_;
  std::set<std::string> types_;
};

class JarBindingRuntime {
 public:
  virtual ~JarBindingRuntime() = default;

  // Releases what the runtime owns; a runtime that owns nothing does nothing.
  virtual void close() {}

  // Whether the call named by `key` closes its receiver resource.
  virtual bool closesResource(std::string_view key) const { return false; }

  // Performs the host call named by `key` with `arguments` (receiver first for
  // instance members) and describes its result.
  virtual JarBindingResultPtr invoke(std::string_view key, std::span<const HostValue> arguments) = 0;

  // Describes a host object that reaches the guest outside a direct call: by
  // default a Reference with the value's host class name and no candidates.
  // The host null fails with NullPointerFailure "value".
  virtual JarBindingResultPtr referenceResult(const HostValue& value) const;

  // True for the linked runtime of a program with host calls: its calls made
  // by the execution thread run on a binding thread, and the value conversion
  // asks it for its enums, its class loader and the application's shells.
  virtual bool linked() const noexcept { return false; }

  // The application class loader of the linked runtime, the loader of every
  // linked host class. A closed linked runtime fails with
  // JarBindingRuntimeException(JAR_BINDING, "JAR binding runtime is closed");
  // a runtime without linked classes has none.
  virtual ClassRegistryPtr applicationClassLoader() const { return nullptr; }

  // Whether the linked class table maps the guest enum that `reference` names
  // to host enumeration constants. A runtime without linked classes maps none.
  virtual bool bindsEnum(const JarBindingClassReference& reference) const { return false; }

  // The runtime of a run without host calls: every invoke fails with
  // JarBindingRuntimeException(JAR_BINDING, "JAR binding runtime is unavailable").
  // One shared, stateless instance.
  static const std::shared_ptr<JarBindingRuntime>& unavailable();
};

// A guest function handed to host code. invoke runs it under the run's
// execution lock from any thread; the argument count is checked against the
// function's parameters, and a guest failure comes out as JarBindingCallbackException.
class JarBindingCallback {
 public:
  virtual ~JarBindingCallback() = default;
  virtual HostValue invoke(std::span<const HostValue> arguments) = 0;

  // The same with the host arguments already classified by the result
  // adapters of a declared callback type, as a proxy calls it: the guest
  // function then sees an owned resource as a resource, an object under its
  // declared display name, and so on. By default the classified host values
  // go to invoke (a class reference as its first candidate). The results are
  // lent for the call: a proxy may hand a scalar it owns none of (no count to
  // share), so a callee that keeps one past its return keeps a copy.
  virtual HostValue invokeClassified(std::span<const JarBindingResultPtr> arguments);

  // The identity of what the callback stands for: two callbacks made for one
  // guest function answer the same, so host code that is handed one function
  // twice can be given one host object for it. By default the callback itself.
  virtual const void* identity() const noexcept { return this; }
};

}  // namespace vesk::core::execution
