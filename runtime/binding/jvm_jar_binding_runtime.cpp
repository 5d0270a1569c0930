// Failures of a host call, by step:
//
//   no bound call for the key      "unknown JAR binding call " + key
//   wrong number of arguments      "JAR binding call expected N arguments but received M"
//   closed runtime                 "JAR binding runtime is closed"
//   then, while the call runs:
//   a guest callback failed        the failure it carries, unchanged
//   a refusal of the runtime       unchanged (compatibility, ranges, callbacks)
//   anything else                  JarBindingInvocationException
//                                  "JAR binding call failed: " + description, caused by it
//
// The refusals are JarBindingRuntimeException with code JAR_BINDING, but a
// value of another linkage, which has JAVA_MIGRATION_REQUIRED.

#include "runtime/binding/jvm_jar_binding_runtime.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "runtime/binding/adapters.hpp"
#include "runtime/binding/binding_failure.hpp"
#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/inline_sequence.hpp"
#include "runtime/core/execution/host_call_failures.hpp"

namespace vesk::binding {

using core::FailurePtr;
using core::execution::ClassRegistryPtr;
using core::execution::ContextClassLoaderScope;
using core::execution::HostClassPtr;
using core::execution::HostValue;
using core::execution::JarBindingCallbackException;
using core::execution::JarBindingInvocationException;
using core::execution::JarBindingResult;
using core::execution::JarBindingResultPtr;
using core::execution::JarBindingRuntimeException;
using core::execution::JavaApplicationLinkage;
using core::execution::RuntimeErrorCode;

namespace {

// The argument array of one call: in place for as many values as the
// binding intrinsics pass (at most seven).
using Slots = core::InlineSequence<HostValue, 8>;

[[noreturn]] void refuseClosed() { refuseJarBinding("JAR binding runtime is closed"); }

// Points at the shared empty linkage without owning it: the aliasing constructor with an empty
// owner gives a non-null pointer that frees nothing. linkage_ can therefore be dereferenced before
// the real linkage arrives as well as after close.
std::shared_ptr<const JavaApplicationLinkage> emptyLinkage() {
  return std::shared_ptr<const JavaApplicationLinkage>(std::shared_ptr<const JavaApplicationLinkage>{},
                                                       &JavaApplicationLinkage::empty());
}

bool isArrayKind(JavaCallableKind kind) noexcept {
  return kind == JavaCallableKind::ArrayLength || kind == JavaCallableKind::ArrayGet ||
         kind == JavaCallableKind::ArraySet;
}

// A result that the guest holds for itself, re-made with the same components.
template <class Result>
JarBindingResultPtr rewrapped(const core::execution::JarBindingObjectResult& object) {
  return std::make_shared<const Result>(object.value(), object.displayName(), object.candidates());
}

}  // namespace

// The providers capture the parameters by reference and move out of them. That holds because the
// constructor runs each provider at most once and returns before these parameters end.
std::shared_ptr<JvmJarBindingRuntime> JvmJarBindingRuntime::closedWorld(LinkedCalls calls, LinkedJavaClasses classes,
                                                                        JavaApplicationLinkage applicationCalls,
                                                                        ClassRegistryPtr loader) {
  return std::make_shared<JvmJarBindingRuntime>([&calls] { return std::move(calls); }, std::move(loader),
                                                [&classes] { return std::move(classes); },
                                                [&applicationCalls] { return std::move(applicationCalls); });
}

JvmJarBindingRuntime::JvmJarBindingRuntime(const std::function<LinkedCalls()>& calls, ClassRegistryPtr loader,
                                           const std::function<LinkedJavaClasses()>& classes,
                                           const std::function<JavaApplicationLinkage()>& applicationCalls,
                                           const ResourceDiscovery& resources)
    : loader_(std::move(loader)), registry_(loader_), linkage_(emptyLinkage()) {
  if (!loader_) throw core::NullPointerFailure("loader");
  try {
    ContextClassLoaderScope scope(loader_);
    // The catalog comes first, because bind looks target classes up through its loader.
    catalog_ = std::make_shared<ClassCatalog>(loader_, classes());
    LinkedCalls table = calls();
    callIndex_.reserve(table.size());
    calls_.reserve(table.size());
    for (const auto& entry : table) {
      // The index and calls_ grow in step, so the key of the third entry and its bound call both
      // sit at position 2; boundCall relies on that. A duplicate stops the build before its call
      // is linked.
      if (!callIndex_.add(entry.key)) throw core::InvalidArgumentFailure("duplicate JAR binding call " + entry.key);
      calls_.push_back(bind(link(entry)));
    }
    auto linkage = std::make_shared<const JavaApplicationLinkage>(applicationCalls());
    {
      std::lock_guard guard(stateLock_);
      linkage_ = std::move(linkage);
    }
    if (resources) {
      for (auto& resource : resources(loader_)) {
        if (resource) resources_.push_back(std::move(resource));
      }
    }
  } catch (...) {
    // The first failure is captured before close runs, as close can fail too; that second failure
    // is only attached as suppressed. The cleanup has to happen here, because C++ does not run the
    // destructor of an object whose constructor throws.
    FailurePtr failure = core::currentFailure();
    if (FailurePtr closing = core::failureOf([&] { close(); })) {
      std::const_pointer_cast<core::Failure>(failure)->addSuppressed(closing);
    }
    if (dynamic_cast<const core::InvalidArgumentFailure*>(failure.get())) {
      throw JarBindingRuntimeException(RuntimeErrorCode::JAR_BINDING, failure->messageText(), failure);
    }
    failure->raise();
  }
}

// Closes no application resources; it only releases the members, so the owner has to call close
// first.
JvmJarBindingRuntime::~JvmJarBindingRuntime() = default;

// Finds the target class once per call. An unknown class is no failure here: targetClass stays
// null and invoke repeats the lookup, so only a program that makes the call sees it fail.
JvmJarBindingRuntime::BoundCall JvmJarBindingRuntime::bind(LinkedCall call) const {
  HostClassPtr targetClass;
  if (call.receiver()) {
    const JavaBindingCallable& declaration = call.declaration();
    if (isArrayKind(declaration.kind)) {
      std::string name = declaration.owner;
      std::replace(name.begin(), name.end(), '/', '.');
      targetClass = catalog_->loader()->find(name);
    } else {
      targetClass = catalog_->loader()->find(declaration.owner);
    }
  }
  return {std::move(call), std::move(targetClass)};
}

// Returns its own reference, taken under the lock, so the loader outlives a close that resets
// loader_ right afterwards.
ClassRegistryPtr JvmJarBindingRuntime::applicationClassLoader() const {
  std::lock_guard guard(stateLock_);
  if (!loader_) refuseClosed();
  return loader_;
}

// Calls applicationClassLoader only for its refusal. The reference stays valid after a later
// close, which clears the catalog but keeps the object.
ClassCatalog& JvmJarBindingRuntime::openCatalog() const {
  applicationClassLoader();
  return *catalog_;
}

bool JvmJarBindingRuntime::bindsEnum(const core::execution::JarBindingClassReference& reference) const {
  return openCatalog().bindsEnum(reference);
}

std::map<std::string, core::execution::JavaDirectCallPtr> JvmJarBindingRuntime::applicationCalls() const {
  std::lock_guard guard(stateLock_);
  if (!loader_) refuseClosed();
  return linkage_->calls();
}

std::set<std::string> JvmJarBindingRuntime::applicationTypes() const {
  std::lock_guard guard(stateLock_);
  if (!loader_) refuseClosed();
  return linkage_->types();
}

const JvmJarBindingRuntime::BoundCall* JvmJarBindingRuntime::boundCall(std::string_view key) const noexcept {
  const std::size_t position = callIndex_.find(key);
  return position == LinkedCallIndex::kAbsent ? nullptr : &calls_[position];
}

// Tests for a closed runtime before the key, so after close the message names the closed runtime,
// while invoke then answers with an unknown call.
bool JvmJarBindingRuntime::closesResource(std::string_view key) const {
  applicationClassLoader();
  const BoundCall* found = boundCall(key);
  if (!found) refuseJarBinding("Unknown JAR binding call: " + std::string(key));
  return found->call.closesResource();
}

JarBindingResultPtr JvmJarBindingRuntime::referenceResult(const HostValue& value) const {
  ClassCatalog& catalog = openCatalog();
  if (value.isNull()) throw core::NullPointerFailure("value");
  return dynamicResult(catalog, value);
}

HostClassPtr JvmJarBindingRuntime::arrayClass(const JavaBindingCallable& declaration, const ClassRegistryPtr& loader) {
  std::string name = declaration.owner;
  std::replace(name.begin(), name.end(), '/', '.');
  ClassRegistryPtr registry = loader ? loader : core::execution::contextClassLoader();
  if (registry) {
    if (HostClassPtr found = registry->find(name)) return found;
  }
  throw ClassNotFoundFailure(name);
}

JarBindingResultPtr JvmJarBindingRuntime::invoke(std::string_view key, std::span<const HostValue> arguments) {
  // The acquire load pairs with the release store in close. A runtime seen as closed gets no
  // lookup and fails like an unknown key.
  const BoundCall* found = closed_.load(std::memory_order_acquire) ? nullptr : boundCall(key);
  if (!found) refuseJarBinding("unknown JAR binding call " + std::string(key));
  const LinkedCall& call = found->call;
  const JavaBindingCallable& declaration = call.declaration();
  // The receiver counts as an argument but has no adapter: a member with a receiver and two
  // parameters expects 3 arguments, one without a receiver 2.
  const std::size_t offset = call.receiver() ? 1 : 0;
  const std::size_t expected = call.parameters().size() + offset;
  if (arguments.size() != expected) {
    refuseJarBinding("JAR binding call expected " + std::to_string(expected) + " arguments but received " +
                     std::to_string(arguments.size()));
  }
  // Closed since the lookup: the close published closed_ before it let the loader go.
  if (closed_.load(std::memory_order_acquire)) refuseClosed();
  ContextClassLoaderScope scope(registry_, ContextClassLoaderScope::Borrowed{});
  ClassCatalog& catalog = *catalog_;
  try {
    // The stub takes the caller's arguments themselves while every one passes
    // as it is; the first that must change moves the call to its own copies.
    Slots slots(expected);
    bool copied = false;
    // Must be called in ascending order of index, as it only appends. With four arguments of which
    // the third changes, place(2, &changed) first copies arguments 0 and 1, then moves the changed
    // value in; place(3, nullptr) copies the last. Until something changes it does nothing.
    auto place = [&](std::size_t index, HostValue* changed) {
      if (!copied && !changed) return;
      if (!copied) {
        copied = true;
        for (std::size_t i = 0; i < index; ++i) slots.push(arguments[i]);
      }
      if (changed) {
        slots.push(std::move(*changed));
      } else {
        slots.push(arguments[index]);
      }
    };
    if (offset == 1) {
      // Declared outside the if so that a class looked up now lives as long as the reference
      // targetClass to it.
      HostClassPtr looked;
      if (!found->targetClass) {
        looked =
            isArrayKind(declaration.kind) ? arrayClass(declaration, catalog.loader()) : catalog.load(declaration.owner);
      }
      const core::execution::HostClass& targetClass = found->targetClass ? *found->targetClass : *looked;
      if (ClassCatalog::resolves(arguments[0])) {
        HostValue target = catalog.argument(arguments[0]);
        // The check has to precede place, which moves the value out of `target`.
        compatible(targetClass, target);
        place(0, &target);
      } else {
        // No place call is needed: at index 0 nothing has been copied yet, and a later change
        // copies this argument along.
        compatible(targetClass, arguments[0]);
      }
    }
    for (std::size_t i = 0; i < call.parameters().size(); ++i) {
      const ArgumentAdapter& adapter = *call.parameters()[i];
      const HostValue& given = arguments[offset + i];
      if (adapter.passes(catalog, given)) {
        place(offset + i, nullptr);
      } else {
        HostValue adapted = adapter.apply(catalog, given);
        place(offset + i, &adapted);
      }
    }
    const std::span<const HostValue> passed = copied ? slots.view() : arguments;
    // Decided on the value the stub will receive, so a resolved target counts rather than what the
    // caller passed. The && leaves passed[0] unread when the call closes nothing.
    const bool closesTarget = call.closesResource() && closable(passed[0]);
    HostValue hostResult = call.target()->invoke(passed);
    if (closesTarget) return JarBindingResult::ResourceClosed::instance();
    JarBindingResultPtr result = call.result()->apply(catalog, hostResult);
    const auto kind = result->kind();
    // Only these two kinds are wrapped below, and the static_cast relies on this test; every other
    // kind goes back as it is.
    const bool object = kind == JarBindingResult::Kind::Reference || kind == JarBindingResult::Kind::ResourceReference;
    if (object && declaration.ownership == JavaResourceOwnership::Borrowed) {
      return rewrapped<JarBindingResult::BorrowedReference>(
          static_cast<const core::execution::JarBindingObjectResult&>(*result));
    }
    if (object && declaration.kind == JavaCallableKind::ArrayGet) {
      return std::make_shared<const JarBindingResult::ReceiverAlias>(std::move(result));
    }
    return result;
  } catch (const JarBindingCallbackException& failed) {
    // Throws the guest's failure itself. The handlers below cannot wrap it, because a throw inside
    // one handler is not caught by the others of the same try.
    failed.failure()->raise();
    throw;  // raise does not return
  } catch (const JarBindingRuntimeException&) {
    throw;
  } catch (...) {
    // The try opens before the target lookup, so failures of lookups and adapters arrive here as
    // well as the stub's, unless a handler above has taken them.
    throw JarBindingInvocationException("JAR binding call failed: " + call.description(), core::currentFailure());
  }
}

void JvmJarBindingRuntime::close() {
  {
    // The lock covers only the change of state: the first caller makes it, and a later or
    // overlapping one returns at once, possibly while resources are still being closed. Resources
    // close outside the lock, so one that asks the runtime for its loader is refused instead of
    // locking stateLock_ a second time.
    std::lock_guard guard(stateLock_);
    if (!loader_) return;
    loader_ = nullptr;
    linkage_ = emptyLinkage();
    closed_.store(true, std::memory_order_release);
  }
  // Null when the constructor failed before it had a catalog.
  if (catalog_) catalog_->clear();
  std::vector<FailurePtr> failures;
  for (auto resource = resources_.rbegin(); resource != resources_.rend(); ++resource) {
    // Failures are collected so that one does not keep the remaining resources open. With A, B and
    // C registered, C closes first; if C and A fail, C's failure leads and A's is attached to it.
    if (FailurePtr failure = core::failureOf([&] { (*resource)->close(); })) failures.push_back(std::move(failure));
  }
  resources_.clear();
  if (failures.empty()) return;
  auto first = std::const_pointer_cast<core::Failure>(failures.front());
  for (std::size_t i = 1; i < failures.size(); ++i) first->addSuppressed(failures[i]);
  if (dynamic_cast<const core::OutOfMemoryFailure*>(first.get())) first->raise();
  throw JarBindingRuntimeException(RuntimeErrorCode::JAR_BINDING, "cannot close application resources", first);
}

}  // namespace vesk::binding
