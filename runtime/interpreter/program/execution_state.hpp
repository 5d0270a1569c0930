#pragma once
// The per-run execution state, frame argument 0 of every guest call, and the
// two access paths through which nodes and intrinsics reach it: the state of
// a frame, and the typed execution contexts of the running call tree.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/core/execution/context.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/jar_binding_result.hpp"
#include "runtime/core/execution/platform.hpp"
#include "runtime/interpreter/callback_scheduler.hpp"
#include "runtime/interpreter/execution/application_logs.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/nodes/frame.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"
#include "runtime/values/model/byte_sequence.hpp"

namespace vesk::interpreter {

class ExecutionState;

// The host bridge's value factory as a run needs it: guest values made from
// host data and host failures, and the host members guest code reaches. One
// instance serves every run of its program and is never changed, so any
// thread may ask it; the operations that make values run on the thread that
// holds the run's execution lock.
//
// Only the first four members are required. The others have a body that
// fails with an unsupported-operation failure naming the operation, for the
// factories of tools and tests that never make such values; the host
// bridge's factory gives all of them.
class GuestValueFactory {
 public:
  // The coordinates of a guest type: module name and version, package, simple
  // name. The standard library is module "std", version 1.
  struct Key {
    std::string module;
    std::int32_t version = 0;
    std::string packageName;
    std::string name;

    bool operator==(const Key&) const = default;
    std::size_t hash() const noexcept;
    // "Key[module=std, version=1, packageName=std.core, name=Exception]"
    std::string toString() const;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept { return key.hash(); }
  };

  virtual ~GuestValueFactory() = default;
  // Throws the guest exception made from a host failure.
  [[noreturn]] virtual void throwAsGuest(const ExecutionState& state, const core::Failure& failure,
                                         const RuntimeLocation* node) const = 0;
  // The guest value of one payload-free case of an enum type.
  virtual Value enumValue(const ExecutionState& state, const CoreTypePtr& enumType,
                          std::string_view caseName) const = 0;
  virtual Value invokeHost(const ExecutionState& state, const values::HostObject& receiver, const Value& plainReceiver,
                           const std::string& member, std::span<const Value> arguments, const CoreTypePtr& receiverType,
                           std::span<const CoreTypePtr> typeArguments) const = 0;
  virtual void writeHostField(const ExecutionState& state, const values::HostObject& instance, const std::string& field,
                              const Value& value) const = 0;

  // A new object of a class or value type, no constructor run and no field set.
  virtual Value allocate(const CoreTypePtr& type) const;
  // A new object built by the one constructor that takes `arguments` (the
  // omitted parameters take their defaults); the constructor's failures pass
  // out unchanged.
  virtual Value construct(const ExecutionState& state, const CoreTypePtr& type, std::span<const Value> arguments) const;
  // The same for the type named by `key`, at the type's own declared type.
  virtual Value construct(const ExecutionState& state, const Key& key, std::span<const Value> arguments) const;
  // construct(state, type, arguments) for arguments the caller gives up: they
  // are left moved from or null. By default the arguments are copied as
  // construct copies them.
  virtual Value constructReleasing(const ExecutionState& state, const CoreTypePtr& type,
                                   std::span<Value> arguments) const;
  // A value of one variant of a user enum type, with its payload.
  virtual Value enumValue(const CoreTypePtr& type, std::string_view variant, std::span<const Value> payload) const;
  // A payload-free variant of the enum named by `key`.
  virtual Value enumValue(const Key& key, std::string_view variant) const;
  // A guest value wrapping a host object the guest owns.
  virtual Value opaque(const CoreTypePtr& type, values::HostObject value, std::string displayName) const;
  // The standard library's Bytes value (std.io BytesValue, shown as "Bytes")
  // over `sequence`, comparing by content.
  virtual Value bytes(const ExecutionState& state, std::shared_ptr<values::ByteSequence> sequence) const;
  // A guest value wrapping a host object that `owner` lends.
  virtual Value borrowedOpaque(const CoreTypePtr& type, values::HostObject value, std::string displayName,
                               const Value& owner) const;
  // A resource value owned by the run: `value` is registered in the run's
  // resource scope, which closes it at the end of the run.
  virtual Value resource(const ExecutionState& state, const CoreTypePtr& type, const HostResourcePtr& value,
                         std::string displayName) const;
  // A resource value that `owner` lends; the run never closes it.
  virtual Value borrowedResource(const ExecutionState& state, const CoreTypePtr& type, const HostResourcePtr& value,
                                 std::string displayName, const Value& owner) const;
  // The registered implementations of the service interface that the class
  // value `service` reflects, as a list of `resultType` of provider entries.
  virtual Value providers(const ExecutionState& state, const Value& service, const CoreTypePtr& resultType) const;
  // The host form of a guest enum value handed to host code: its enum's
  // nominal name and its variant.
  virtual core::execution::JarBindingEnumValue javaEnumArgument(const Value& value) const;

  // ---- Guest exceptions from host failures. Each answers the thrown guest
  // exception for its caller to raise, attributed to `location`. A failure to
  // build it (the standard library lacks the exception type, or declares it
  // otherwise than the runtime expects) leaves in its place.

  // The located failure of a data-format reader or writer: its stable code,
  // message, the path of the value concerned, and where it is (a 0-based
  // offset, a 1-based line and column).
  struct DataFailure {
    std::string code;
    std::string message;
    std::string path;
    std::int32_t offset = 0;
    std::int32_t line = 0;
    std::int32_t column = 0;
  };

  // The standard Exception standing for a host failure: the failure's
  // message, else the name of its host type. A thrown guest exception that
  // passed through host code is its own guest object.
  virtual Value javaExceptionValue(const ExecutionState& state, const core::Failure& failure) const;
  virtual VeskThrownException javaException(const ExecutionState& state, const core::Failure& failure,
                                            const RuntimeLocation* location) const;
  // The standard HttpException, WebSocketException and TimeException of a
  // platform failure, with its operation, reason and stable code.
  virtual VeskThrownException httpException(const ExecutionState& state,
                                            const core::execution::PlatformHttpException& failure,
                                            const RuntimeLocation* location) const;
  virtual VeskThrownException webSocketException(const ExecutionState& state,
                                                 const core::execution::PlatformWebSocketException& failure,
                                                 const RuntimeLocation* location) const;
  virtual VeskThrownException timeException(const ExecutionState& state,
                                            const core::execution::PlatformTimeException& failure,
                                            const RuntimeLocation* location) const;
  // The standard JsonException, XmlException and YamlException.
  virtual VeskThrownException jsonException(const ExecutionState& state, const DataFailure& failure,
                                            const RuntimeLocation* location) const;
  virtual VeskThrownException xmlException(const ExecutionState& state, const DataFailure& failure,
                                           const RuntimeLocation* location) const;
  virtual VeskThrownException yamlException(const ExecutionState& state, const DataFailure& failure,
                                            const RuntimeLocation* location) const;
};

// Holds one scoped (per call tree) binding of context types to guest values.
// A binding made by `with` is seen by the call tree of its action on the
// thread that runs it, and by nothing else. Types compare as whole types:
// a value bound under a type is found by an equal type only.
//
// The bindings of a call tree form a chain of links that live in the frames
// of the `with` calls that made them, innermost first: binding adds a link in
// front and lookups take the first link of an equal type, so an inner
// binding of a type hides the outer one for as long as it lasts, and nothing
// is allocated or copied per binding.
class ExecutionContexts {
 public:
  ExecutionContexts() = default;
  ExecutionContexts(const ExecutionContexts&) = delete;
  ExecutionContexts& operator=(const ExecutionContexts&) = delete;

  // The value bound for `type`, or the guest null value.
  Value get(const CoreTypePtr& type) const;

  // Runs `action` with `type` bound to `value` on top of the current
  // bindings and answers its result; the earlier bindings are seen again
  // afterwards, also when the action fails.
  template <class Action>
  decltype(auto) with(const CoreTypePtr& type, const Value& value, Action&& action) const {
    Binding binding(*this, type, value);
    return std::forward<Action>(action)();
  }

 private:
  struct Link {
    const CoreTypePtr& type;
    const Value& value;
    const Link* outer;
  };
  class Binding {
   public:
    Binding(const ExecutionContexts& owner, const CoreTypePtr& type, const Value& value);
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    ~Binding();

   private:
    const ExecutionContexts* owner_;
    Link link_;
  };
  const Link* current() const noexcept;
};

// How the host calls of a run meet the host objects that stand for guest
// objects (the shells of the application's classes and enums) under the
// linked binding runtime's application class loader. The answers here are
// those of a run without shells: no host object has a guest counterpart,
// and a guest value has no host object of its own. The application bridge
// gives the real answers once it registers the shells of a run.
class ApplicationCounterparts {
 public:
  virtual ~ApplicationCounterparts() = default;

  // The guest value that `value` stands for under `loader`, or the absent
  // value when it stands for none. For a shell of a guest object this also
  // copies the shell's public fields, which host code may have changed, back
  // into the guest object; the host-call operation relies on that after
  // every call.
  virtual Value fromHost(const core::execution::HostValue& value,
                         const core::execution::ClassRegistryPtr& loader) const;
  // The host object that stands for the guest object or enum value `value`
  // under `loader`, or nothing when the guest value is handed on as it is.
  virtual std::optional<core::execution::HostValue> toHost(const Value& value,
                                                           const core::execution::ClassRegistryPtr& loader) const;

  // The answers above, shared by every run without its own.
  static const ApplicationCounterparts& none();
};

// What a prepared program lends each of its runs, owned by the program: the
// recorder of its failures' traces, the factory of its method references,
// the opener of its state transactions, the counterparts of its host
// objects and what its collections learn of the guest values host objects
// hold. Absent members: the run has none (no counterparts: none()).
struct ProgramServices {
  const GuestTraceHooks* trace = nullptr;
  const values::MethodReferenceFactory* methodReferences = nullptr;
  const values::StateTransactionOpener* stateTransactions = nullptr;
  const ApplicationCounterparts* counterparts = nullptr;
  const values::HostReferences* hostReferences = nullptr;
};

// The state of one run, made once per run and never reused.
class ExecutionState final : public InterpreterState {
 public:
  // Checks only the value factory: a null-pointer failure "values".
  ExecutionState(std::shared_ptr<const core::execution::ExecutionContext> context,
                 const values::AnnotationRuntime* annotations, std::shared_ptr<const GuestValueFactory> values,
                 std::shared_ptr<ResourceScope> resources, std::shared_ptr<GuestCallbackScheduler> callbacks,
                 std::shared_ptr<ExecutionContexts> contexts, std::shared_ptr<ApplicationLogSession> logs,
                 ProgramServices services = {});
  // Its look-up caches point into its own tables.
  ExecutionState(const ExecutionState&) = delete;
  ExecutionState& operator=(const ExecutionState&) = delete;

  const std::shared_ptr<const core::execution::ExecutionContext>& executionContext() const noexcept { return context_; }
  const std::shared_ptr<const GuestValueFactory>& values() const noexcept { return values_; }
  const std::shared_ptr<ResourceScope>& resources() const noexcept { return resources_; }
  const std::shared_ptr<GuestCallbackScheduler>& callbacks() const noexcept { return callbacks_; }
  const std::shared_ptr<ExecutionContexts>& contexts() const noexcept { return contexts_; }
  const std::shared_ptr<ApplicationLogSession>& logs() const noexcept { return logs_; }

  // Closes the resources, then the scheduler (which gives up the owner's
  // hold for good). A resource-closing failure is attached to `primary` (the
  // run's failure) as suppressed when there is one, else it leaves; the
  // scheduler is closed in every case.
  void close(core::Failure* primary) const;

  // Lets callbacks of other threads run on the execution lock until
  // `condition` holds. Must be called by the thread holding the lock.
  void runCallbacksUntil(const std::function<bool()>& condition) const;

  // The annotation objects of this run (made empty with the state).
  AnnotationExecution& annotationExecution() const noexcept { return annotationExecution_; }

  // The class value a class literal site made in this run for the type
  // object `reflected`, or nullptr. A class value never changes, so a site
  // that names one type answers the same value every time; the values belong
  // to this run (they are guest heap values) and are used under its lock.
  // The site met last in its set is answered in place.
  const Value* classLiteral(const void* site, const core::ir::CoreType* reflected) const {
    const KnownClassLiteral& known = knownClassLiterals_[knownSet(site) * 2];
    if (known.key.site == site && known.key.reflected == reflected) return known.value;
    return findClassLiteral(site, reflected);
  }
  void rememberClassLiteral(const void* site, const core::ir::CoreType* reflected, const Value& value) const;

  // The field list this run made for the type object `reflected`, typed by
  // `listType` (null when the site gives none), through the annotation
  // source `source`, or nullptr. Its Field values never change, so the list
  // is made once and handed out as copies sharing its contents (a copy that
  // is changed takes contents of its own). Values of this run, used under
  // its lock. The entry holds the reflected type and the list its list type,
  // so the addresses stay theirs (a list without fields holds no field that
  // would keep the reflected type alive).
  const Value* reflectedFields(const void* source, const core::ir::CoreType* reflected,
                               const core::ir::CoreType* listType) const;
  void rememberReflectedFields(const void* source, const CoreTypePtr& reflected, const core::ir::CoreType* listType,
                               const Value& list) const;

  // The storage of the last JSON document this run read (its bytes) and
  // wrote (its text), reused by the next one: a large document then takes no
  // new memory. A user takes the string and gives it back afterwards, so a
  // use inside another (a constructor that decodes) finds it empty.
  std::string& spareDocumentBytes() const noexcept { return spareDocumentBytes_; }
  std::string& spareDocumentText() const noexcept { return spareDocumentText_; }

  // The program's type relations (binding patterns and type tests ask them).
  const core::identity::CoreTypeRelations* typeRelations() const noexcept {
    return annotations_ ? annotations_->typeRelations() : nullptr;
  }

  // InterpreterState
  const values::AnnotationRuntime* annotations() const noexcept override { return annotations_; }
  const void* callbackScheduler() const noexcept override { return callbacks_.get(); }
  const core::execution::ExecutionContext* context() const noexcept override { return context_.get(); }
  const GuestTraceHooks* traceHooks() const noexcept override { return services_.trace; }
  const values::MethodReferenceFactory* methodReferences() const noexcept override {
    return services_.methodReferences;
  }
  const values::StateTransactionOpener* stateTransactions() const noexcept override {
    return services_.stateTransactions;
  }
  const values::HostReferences* hostReferences() const noexcept override { return services_.hostReferences; }
  const ExecutionState* programRun() const noexcept override { return this; }
  // The run's counterparts, ApplicationCounterparts::none() when it has none.
  const ApplicationCounterparts& counterparts() const noexcept {
    return services_.counterparts ? *services_.counterparts : ApplicationCounterparts::none();
  }
  [[noreturn]] void throwAsGuest(const core::Failure& failure, const RuntimeLocation* node) const override;
  Value invokeHost(const values::HostObject& receiver, const Value& plainReceiver, const std::string& member,
                   std::span<const Value> arguments, const CoreTypePtr& receiverType,
                   std::span<const CoreTypePtr> typeArguments) const override;
  void writeHostField(const values::HostObject& instance, const std::string& field, const Value& value) const override;

 private:
  std::shared_ptr<const core::execution::ExecutionContext> context_;
  const values::AnnotationRuntime* annotations_;
  std::shared_ptr<const GuestValueFactory> values_;
  std::shared_ptr<ResourceScope> resources_;
  std::shared_ptr<GuestCallbackScheduler> callbacks_;
  std::shared_ptr<ExecutionContexts> contexts_;
  std::shared_ptr<ApplicationLogSession> logs_;
  ProgramServices services_;
  mutable AnnotationExecution annotationExecution_;
  struct ClassLiteralSite {
    const void* site;
    const core::ir::CoreType* reflected;
    bool operator==(const ClassLiteralSite&) const = default;
  };
  struct ClassLiteralSiteHash {
    std::size_t operator()(const ClassLiteralSite& key) const noexcept {
      return std::hash<const void*>{}(key.site) * 31 + std::hash<const void*>{}(key.reflected);
    }
  };
  static constexpr std::size_t kRememberedClassLiterals = 4096;
  // The value keeps its reflected type alive, so the address stays its own.
  mutable std::unordered_map<ClassLiteralSite, Value, ClassLiteralSiteHash> classLiterals_;
  // The class literals found last, two per set of sites' addresses: a site
  // met again finds its value without hashing. The entries point into
  // classLiterals_, which never lets go of a value.
  struct KnownClassLiteral {
    ClassLiteralSite key{nullptr, nullptr};
    const Value* value = nullptr;
  };
  static constexpr std::size_t kKnownClassLiteralSets = 8;
  static std::size_t knownSet(const void* site) noexcept {
    return (reinterpret_cast<std::uintptr_t>(site) >> 4) % kKnownClassLiteralSets;
  }
  mutable KnownClassLiteral knownClassLiterals_[kKnownClassLiteralSets * 2];
  const Value* findClassLiteral(const void* site, const core::ir::CoreType* reflected) const;
  struct ReflectedFieldsKey {
    const void* source;
    const core::ir::CoreType* reflected;
    const core::ir::CoreType* listType;
    bool operator==(const ReflectedFieldsKey&) const = default;
  };
  struct ReflectedFieldsKeyHash {
    std::size_t operator()(const ReflectedFieldsKey& key) const noexcept {
      std::hash<const void*> hash;
      return (hash(key.source) * 31 + hash(key.reflected)) * 31 + hash(key.listType);
    }
  };
  static constexpr std::size_t kRememberedFieldLists = 1024;
  struct ReflectedFieldList {
    Value list;
    CoreTypePtr reflected;
  };
  mutable std::unordered_map<ReflectedFieldsKey, ReflectedFieldList, ReflectedFieldsKeyHash> reflectedFields_;
  mutable std::string spareDocumentBytes_;
  mutable std::string spareDocumentText_;
};

class ExecutionContextAccess {
 public:
  ExecutionContextAccess() = delete;
  // Frame argument 0 as the run's state; an illegal-state failure
  // "execution state argument is absent" when the frame has no arguments or
  // argument 0 is something else.
  static const ExecutionState& state(std::span<const FrameArgument> arguments);
  static const ExecutionState& state(const Frame& frame) { return state(frame.arguments()); }
};

}  // namespace vesk::interpreter
