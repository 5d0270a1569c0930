#pragma once
// The handler of the application bridge for one run: it resolves runtime
// identities to guest callables, runs shell requests as guest calls, binds
// shells and guest objects to each other and converts values both ways.
//
// Every request runs through the run's callback scheduler on the execution
// lock (from any thread; the lock is reentrant), with the thread's context
// class loader set to the application class loader and the run's state
// current for value operations; both are put back afterwards, also when the
// request fails.
//
// A shell and its guest object are bound by `attach`: the shell's state is
// the object, the object's host value is the shell (set once, never
// replaced), and the object's host-dispatch flag says whether the shell is
// an instance of a host class derived from the shell class, whose overrides
// guest calls then reach through the member's application stub. The object
// owns its shell; host code gets handles sharing the object's count.
//
// Failures (invalid-argument unless marked):
//   "Java application target is not callable"
//   "Java application argument count does not match"
//   "generic or captured Java application callables are not supported"
//   "Java application constructor is not a method"
//   "Java constructors require concrete receiver types"
//   "Java application allocation is not an aggregate"
//   "Java receiver does not implement the method owner"
//   "Java host target is not an instance method"
//   "Java host methods cannot capture locals"
//   "Java host call does not match its signature"
//   "Java application value is unexpectedly null"
//   "Java application value is not a List"
//   "Java function arity is unsupported"
//   "Java callback does not match the function signature"
//   illegal-state:
//   "Java application receiver has no Vesk object"
//   "Vesk application callable is absent"
//   "Generated Java application object has no runtime state"
//   "Vesk application host type is absent" (the lookup failure as cause)
//   "Vesk application result is not an aggregate"
//   "Vesk application result cannot be materialized" (cause kept)
//   "Java host method is absent: <identity>"
//   "Vesk enum result has no enum definition"
//   "Vesk enum result cannot be materialized" (cause kept)
//   "Projected enum type is not a Java enum"
//   "Projected enum constant is absent: <variant>"
//   "Vesk application field cannot be read" / "... cannot be written" (cause kept)
// A guest exception out of `invoke` (or out of a guest function called
// through its proxy) that carries a host run-time failure leaves as that
// host failure.
//
// Conversions (value_projection.cpp, function_projection.cpp), guest to
// host: a guest object its shell (made when missing, its public fields
// refreshed) or, without a shell, itself; a payload-free enum with a shell
// its constant, whose state becomes the variant; a list an unmodifiable
// ProjectedList; a function the proxy of its shape; an opaque value or resource
// its host object; scalars their host scalars; anything else itself. Host to
// guest: a shell's guest object (its fields copied in first), a proxy's
// function, a host object that crossed before its guest value, a ProjectedList
// by the declared element type, a host functional object a guest function
// that calls it, a host reference through the run's binding runtime, a
// scalar by the declared type.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/bridge/application_bridge.hpp"
#include "runtime/bridge/function_proxies.hpp"
#include "runtime/core/execution/jar_binding_runtime.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"
#include "runtime/interpreter/program/program_execution.hpp"
#include "runtime/values/model/closure.hpp"

namespace vesk::bridge {

// What the dispatch needs of one shell class, by its binary name.
struct ShellType {
  // A shell made without a guest object (its token constructor): how a
  // guest-made object gets its shell.
  std::function<HostObjectPtr()> make;
  // Of an enum shell: its constant of that name, or nullptr.
  std::function<HostObjectPtr(std::string_view)> constant;
};
using ShellMakers = std::map<std::string, ShellType, std::less<>>;

// What the run's linked binding runtime gives the dispatch.
struct ApplicationLinks {
  ClassRegistryPtr loader;
  // Runtime identity text -> application stub.
  std::map<std::string, core::execution::JavaDirectCallPtr> calls;
  // Binary names of the host classes that stand for guest types.
  std::set<std::string> types;
};

class JavaApplicationDispatch final : public JavaApplicationBridge::Handler,
                                      public std::enable_shared_from_this<JavaApplicationDispatch> {
 public:
  // `program` and `execution` outlive the dispatch (the run holds both).
  JavaApplicationDispatch(const interpreter::PreparedProgram& program, const interpreter::ExecutionState& execution,
                          ApplicationLinks links, std::shared_ptr<const ShellMakers> makers);

  // ---- Handler
  HostObjectPtr construct(const std::string& constructorIdentity, std::vector<HostValue> arguments,
                          const HostObjectPtr& shell) override;
  HostObjectPtr allocate(const std::string& typeIdentity, const HostObjectPtr& shell) override;
  HostValue invoke(const ShellMember& member, JavaApplicationObject* receiver,
                   std::span<const HostValue> arguments) override;
  values::Value invokeHost(const std::string& memberIdentity, const HostObjectPtr& receiver,
                           std::vector<values::Value> arguments, const core::ir::CoreTypePtr& receiverType,
                           std::vector<core::ir::CoreTypePtr> typeArguments) override;
  HostValue toJava(const values::Value& value) override;
  values::Value fromJava(const HostValue& value) override;
  void writeField(const HostObjectPtr& receiver, const std::string& fieldName, const values::Value& value) override;

  const ClassRegistryPtr& applicationClassLoader() const noexcept { return links_.loader; }

  // The host binary name of the shell of a guest type with this nominal key.
  static std::string binaryName(const core::ir::CoreNominalTypeKey& nominal);

 private:
  // The guest objects whose fields were already mirrored one way in a
  // crossing. Most crossings meet a few objects (a receiver, an argument), so
  // the first few are kept in place and a set is made only past them.
  class Visited {
   public:
    // True when `object` was not in it yet.
    bool insert(const values::HeapValue* object);

   private:
    static constexpr std::size_t kInPlace = 4;
    // Only the first count_ are set: clearing them all made every call
    // clear a block of the stack.
    const values::HeapValue* inPlace_[kInPlace];
    std::size_t count_ = 0;
    std::unique_ptr<std::unordered_set<const values::HeapValue*>> spilled_;
  };
  // One crossing of values between the two sides: the guest objects whose
  // fields were already mirrored in it, so a cycle of shells linked through
  // their public fields is mirrored once and ends.
  struct Crossing {
    Visited toHost;
    Visited fromHost;
  };
  // A payload-free guest enum whose shell exists.
  struct ProjectedEnum {
    core::ir::CoreTypePtr type;
  };

  // Runs a request on the execution lock (see the top of this header).
  template <class Request>
  auto dispatch(Request&& request) -> decltype(request()) {
    return callbacks_->invoke([&]() -> decltype(request()) {
      // The dispatch holds its loader, unchanged, for as long as it serves.
      core::execution::ContextClassLoaderScope loader(links_.loader,
                                                      core::execution::ContextClassLoaderScope::Borrowed{});
      values::RuntimeValueExecution::Scope current = values::RuntimeValueExecution::enter(&execution_);
      return request();
    });
  }

  // ---- Guest calls
  // What an identity text names in this run, parsed and looked up on its
  // first request: the shells and stubs pass the same constant texts on every
  // call. The lookups are kept as found (absent or not) and fail where a
  // request needs them, so a failure stays the same on every call.
  // The type arguments of the member's owner as seen from the last receiver
  // type it was called on (the run's type relations answer the same for the
  // same type). For an owner without type parameters, also the declared type
  // of the last receiver found to implement it: a receiver of that very type
  // needs no look at its current type (its class is the same).
  //
  // Also which parameters are declared Integer (learned on the first call):
  // a host int passed to one becomes the guest Integer without the general
  // conversion, which would find the same.
  struct ReceiverView {
    core::ir::CoreTypePtr actual;
    std::vector<core::ir::CoreTypePtr> arguments;
    core::ir::CoreTypePtr declared;
    std::vector<bool> integerParameters;
  };
  struct Member {
    core::ids::DefinitionId id;
    bool resolved = false;
    std::optional<interpreter::RuntimeProgram::Callable> callable;
    const interpreter::TracedRoot* target = nullptr;
    ReceiverView view;
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
  };
  // A malformed text fails here and is not kept: it fails again next time.
  Member& member(std::string_view text);
  const core::ids::DefinitionId& parsedIdentity(std::string_view text) { return member(text).id; }
  // The member with its callable and bridge target looked up; a numbered
  // shell constant finds it by its number after the first call.
  Member& resolvedMember(const ShellMember& shellMember);
  interpreter::RuntimeProgram::Callable callable(const core::ids::DefinitionId& id) const;
  static void requireJavaCallable(const interpreter::RuntimeProgram::Callable& callable, std::size_t arguments);
  // `Any?` `count` times: the type arguments of an erased generic.
  static std::vector<core::ir::CoreTypePtr> erasedArguments(std::size_t count);
  values::Value invokeGuest(const core::ids::DefinitionId& id, const interpreter::RuntimeProgram::Callable& callable,
                            const interpreter::TracedRoot* target, values::Value receiver,
                            std::span<const HostValue> arguments, bool construct, Crossing& crossing,
                            ReceiverView* view = nullptr);
  const interpreter::TracedRoot* bridgeTarget(const core::ids::DefinitionId& id) const;
  std::vector<core::ir::CoreTypePtr> receiverTypeArguments(const core::ir::CoreTypePtr& receiverType,
                                                           const core::ir::CoreTypePtr& actualType,
                                                           const core::ids::DefinitionId& id) const;
  values::Value invokeHostMethod(const std::string& memberIdentity, const HostObjectPtr& receiver,
                                 const std::vector<values::Value>& arguments, const core::ir::CoreTypePtr& receiverType,
                                 const std::vector<core::ir::CoreTypePtr>& typeArguments);

  // ---- Shells
  // Binds `shell` to `object`; answers the shell's handle.
  HostObjectPtr attach(const HostObjectPtr& shell, const values::Value& object);
  bool hostDispatchRequired(const values::ObjectValue& object, const HostObject& host) const;
  HostObjectPtr materialize(const values::Value& object);
  // The aggregate definition of a guest object, or nullptr.
  const core::ir::CoreDefinition::Aggregate* aggregateOf(const values::ObjectValue& object) const;

  // ---- Conversions (value_projection.cpp)
  HostValue javaResult(const values::Value& value, Crossing& crossing);
  HostValue enumResult(const values::Value& value);
  // The function proxy of a guest function (one per function and shape
  // while host code holds it), and the guest function of a host one.
  HostValue closureResult(const values::Value& value);
  values::Value hostFunction(const core::ir::CoreTypePtr& type, const HostObjectPtr& target);
  HostValue callFromHost(JavaApplicationObject& proxy, std::span<const HostValue> arguments);
  class HostFunctionRoot;
  values::Value javaValue(const core::ir::CoreTypePtr& type, const HostValue& value, Crossing& crossing);
  values::Value fromJavaValue(const HostValue& value, Crossing& crossing);
  void synchronizeFromHost(JavaApplicationObject& shell, values::ObjectValue& object, Crossing& crossing);
  void synchronizeToHost(values::ObjectValue& object, JavaApplicationObject& shell, Crossing& crossing);
  void mirrorField(const HostObjectPtr& receiver, const std::string& fieldName, const values::Value& value);

  // ---- hostObjects
  // The guest value that a host object other than a shell stands for, or
  // the absent value.
  values::Value remembered(const HostObject& host);
  void remember(const HostObjectPtr& host, const values::Value& value);
  // Forgets the entries whose host object is gone or whose guest value only
  // this table still holds.
  void sweepHostObjects();

  const interpreter::PreparedProgram& program_;
  const interpreter::ExecutionState& execution_;
  // Kept so that a request after the run ended is refused by it.
  std::shared_ptr<interpreter::GuestCallbackScheduler> callbacks_;
  ApplicationLinks links_;
  std::shared_ptr<const ShellMakers> makers_;
  // By the binary name of the enum's shell.
  std::map<std::string, ProjectedEnum, std::less<>> projectedEnums_;
  // Host object -> guest value, by identity, touched only on the execution
  // lock: the host objects of opaque values and resources that crossed to
  // host code and host objects converted through the binding runtime, so
  // that such a host object comes back as the same guest value. The host
  // side is held weakly (a freed address taken by a new object finds
  // nothing); the guest heap has no weak references, so the guest side is
  // held counted and an entry is dropped once that count is the only one
  // left, at the sweep that runs whenever the table has doubled.
  struct HostEntry {
    std::weak_ptr<HostObject> host;
    values::Value value;
  };
  std::unordered_map<const HostObject*, HostEntry> hostObjects_;
  // Identity text -> what it names, touched only on the execution lock.
  std::unordered_map<std::string, Member, TextHash, std::equal_to<>> identities_;
  // By the number of a shell's member constant: what its text names (the
  // map's entries never move), or nullptr before its first call in this run.
  std::vector<Member*> numbered_;
  std::size_t sweepAt_ = 64;
};

// Installs one dispatch per run whose binding runtime is the linked one, for
// its application class loader, and gives the run's host calls the
// counterparts of their host objects through the bridge.
class ApplicationBridgeInstaller final : public interpreter::BridgeInstaller {
 public:
  explicit ApplicationBridgeInstaller(std::shared_ptr<const ShellMakers> makers = nullptr);

  std::unique_ptr<interpreter::BridgeRegistration> install(const interpreter::ExecutionState& state,
                                                           const interpreter::PreparedProgram& program) const override;
  const interpreter::ApplicationCounterparts* counterparts() const noexcept override { return &counterparts_; }
  const values::HostReferences* hostReferences() const noexcept override;

 private:
  class Counterparts final : public interpreter::ApplicationCounterparts {
   public:
    values::Value fromHost(const HostValue& value, const ClassRegistryPtr& loader) const override;
    std::optional<HostValue> toHost(const values::Value& value, const ClassRegistryPtr& loader) const override;
  };

  std::shared_ptr<const ShellMakers> makers_;
  Counterparts counterparts_;
};

}  // namespace vesk::bridge
