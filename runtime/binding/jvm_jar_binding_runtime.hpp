#pragma once
// The closed-world binding runtime: every host member the program can call is
// linked ahead of time with its adapters and its stub, and a host call is one
// probe of the bound calls by the whole key, the adapters and the stub.
//
// The runtime also owns what the rest of the bridge needs from the run: the
// application class loader, the application linkage (the stubs of guest
// members that host shells implement, and the guest types that have shells)
// and the application resources closed when the run ends. The launcher makes
// one runtime per run with closedWorld and closes it after the run.
//
// Threads: invoke and the accessors may run on many threads at once; they
// only read the bound calls and the immutable tables, and the catalog guards
// its own. The bound calls never change after construction: close marks the
// runtime closed instead of emptying them, so a host call that a callback
// thread makes while the run ends finds no entry ("unknown JAR binding call")
// or a cleared catalog, never a freed one; callbacks that host code still
// holds afterwards are refused with "JAR binding runtime is closed".

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/binding/class_catalog.hpp"
#include "runtime/binding/linked_call.hpp"
#include "runtime/binding/linked_call_index.hpp"
#include "runtime/binding/linked_calls.hpp"
#include "runtime/binding/linked_classes.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/jar_binding_runtime.hpp"

namespace vesk::binding {

// A closable resource of the application, closed when the runtime closes.
class JavaApplicationResource {
 public:
  virtual ~JavaApplicationResource() = default;
  virtual void close() = 0;
};

using JavaApplicationResourcePtr = std::shared_ptr<JavaApplicationResource>;

// Finds the application resources registered for a class loader, in their
// order of registration.
using ResourceDiscovery =
    std::function<std::vector<JavaApplicationResourcePtr>(const core::execution::ClassRegistryPtr&)>;

class JvmJarBindingRuntime final : public core::execution::JarBindingRuntime {
 public:
  // The runtime of a program run over the program's application class loader.
  // A program registers no application resources.
  static std::shared_ptr<JvmJarBindingRuntime> closedWorld(LinkedCalls calls, LinkedJavaClasses classes,
                                                           core::execution::JavaApplicationLinkage applicationCalls,
                                                           core::execution::ClassRegistryPtr loader);

  // Calls each provider once, with the thread's context class loader set to
  // `loader`: the class catalog, then the bound calls, the application
  // linkage and the discovered resources. A failure closes what was built; an
  // InvalidArgumentFailure leaves as JarBindingRuntimeException(JAR_BINDING)
  // with its message and itself as cause, any other failure unchanged.
  JvmJarBindingRuntime(const std::function<LinkedCalls()>& calls, core::execution::ClassRegistryPtr loader,
                       const std::function<LinkedJavaClasses()>& classes,
                       const std::function<core::execution::JavaApplicationLinkage()>& applicationCalls,
                       const ResourceDiscovery& resources = {});
  ~JvmJarBindingRuntime() override;

  JvmJarBindingRuntime(const JvmJarBindingRuntime&) = delete;
  JvmJarBindingRuntime& operator=(const JvmJarBindingRuntime&) = delete;

  // Idempotent. Empties the bound calls and the catalog, then closes the owned
  // resources last first; their failures leave as one JarBindingRuntimeException
  // "cannot close application resources" caused by the first, the others
  // suppressed (an OutOfMemoryFailure first leaves unchanged).
  void close() override;
  bool closesResource(std::string_view key) const override;
  core::execution::JarBindingResultPtr invoke(std::string_view key,
                                              std::span<const core::execution::HostValue> arguments) override;
  core::execution::JarBindingResultPtr referenceResult(const core::execution::HostValue& value) const override;
  bool linked() const noexcept override { return true; }
  core::execution::ClassRegistryPtr applicationClassLoader() const override;
  bool bindsEnum(const core::execution::JarBindingClassReference& reference) const override;

  std::map<std::string, core::execution::JavaDirectCallPtr> applicationCalls() const;
  std::set<std::string> applicationTypes() const;

  // The host array class an array-kind declaration operates on: the class of
  // its owner, the array descriptor with "." ("[Ljava.lang.String;"). None
  // fails with ClassNotFoundFailure and that name.
  static core::execution::HostClassPtr arrayClass(const JavaBindingCallable& declaration,
                                                  const core::execution::ClassRegistryPtr& loader);

 private:
  // A linked call and the class of its target, found once: the class
  // registry never changes, so neither does the class a name finds. Absent
  // for a call without a target, and when the registry has no such class
  // (the call then fails as it did when looking it up).
  struct BoundCall {
    LinkedCall call;
    core::execution::HostClassPtr targetClass;
  };

  // The catalog of an open runtime; fails with "JAR binding runtime is closed" once closed.
  ClassCatalog& openCatalog() const;
  BoundCall bind(LinkedCall call) const;

  mutable std::mutex stateLock_;  // guards loader_ and linkage_
  core::execution::ClassRegistryPtr loader_;
  // The loader_ of the open runtime, kept for the calls, which check closed_
  // instead of taking stateLock_.
  const core::execution::ClassRegistryPtr registry_;
  std::shared_ptr<const core::execution::JavaApplicationLinkage> linkage_;
  // The bound calls at the positions of their keys in callIndex_. Filled once
  // by the constructor, then only read; a closed runtime answers as if it had
  // no entries.
  const BoundCall* boundCall(std::string_view key) const noexcept;
  LinkedCallIndex callIndex_;
  std::vector<BoundCall> calls_;
  std::atomic<bool> closed_{false};
  std::shared_ptr<ClassCatalog> catalog_;
  std::vector<JavaApplicationResourcePtr> resources_;
};

}  // namespace vesk::binding
