#pragma once
// The guest value factory of a prepared program: every guest value that host
// code hands to guest code is made here. It builds objects of the program's
// classes and value types (by a constructor, or bare for the host bridge to
// fill), values of its enums, opaque values and resource values around host
// objects, and the entries of the service provider table.
//
// Everything the factory knows is fixed when it is made: one plan per class
// and value type (its aggregate info, declared type, reified type count and
// constructors), one per enum (its variants), and the aggregate info of
// every other type that has one. One factory serves every run of its
// program; the tables never change, so any thread may read them, while the
// operations that make values run on the thread holding the run's execution
// lock (they run constructors and register resources).
//
// Failures of the lookups are illegal-state failures:
//   "runtime nominal type is absent: <package>.<name>"
//   "runtime opaque type is not an external nominal type"
//   "runtime aggregate is absent: <definition id>"
//   "runtime host type is absent: <definition id>"
//   "runtime aggregate field ABI is inconsistent: <nominal key>.<field>"
//   "runtime aggregate type argument count is inconsistent"
//   "runtime aggregate constructor is not uniquely identified by parameter count"
//   "enum result is not a user enum type", "enum variant is unavailable: <variant>"
//   "runtime enum variant is absent: <enum>.<variant>"
//
// Host member calls and field writes go to the application bridge's handler
// for the run's application class loader (the application dispatch); a run
// without the linked binding runtime has none ("Vesk Java application bridge
// is not installed"). Of the host forms of guest values handed to host code, the
// factory gives that of enum values; guest objects (and guest exceptions
// among them) have none yet. An opaque value of std.core.Any has neither an
// owner nor an info.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/interpreter/nodes/storing_constructor.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"
#include "runtime/values/model/metadata.hpp"

namespace vesk::bridge {

using interpreter::CoreTypePtr;
using interpreter::Value;
using Key = interpreter::GuestValueFactory::Key;

// One constructor of a class or value type.
struct Initializer {
  std::shared_ptr<const values::CallTarget> target;
  core::ir::CoreConstructorParameters parameters;
  // Set when the constructor only stores its parameters: it then builds
  // what the constructor would make without running it, where it can.
  std::shared_ptr<const interpreter::StoringConstructor> stores;
};

struct AggregatePlan {
  core::ir::CoreNominalTypeKey nominal;
  values::AggregateInfoPtr info;
  // The type's own declared type: its type parameters as arguments.
  CoreTypePtr type;
  std::int32_t reifiedTypeCount = 0;
  std::vector<Initializer> initializers;
};

struct EnumPlan {
  core::ir::CoreNominalTypeKey nominal;
  // The enum's runtime identity.
  core::ids::DefinitionId definition;
  CoreTypePtr type;
  std::vector<std::string> variants;
};

// What the runtime expects of one standard exception type before it makes
// one: the intrinsics its module serves, and the fields at their layout
// positions (inherited fields first).
struct FieldContract {
  std::int32_t ordinal;
  std::string name;
};

struct ExceptionContract {
  Key type;
  std::vector<std::string> intrinsics;
  std::vector<FieldContract> fields;

  static const ExceptionContract& http();
  static const ExceptionContract& webSocket();
  static const ExceptionContract& time();
  static const ExceptionContract& json();
  static const ExceptionContract& xml();
  static const ExceptionContract& yaml();
};

class GuestValues : public interpreter::GuestValueFactory {
 public:
  // The implementations of each service interface, in the order the
  // providers operation lists them; keyed by the interface's definition id
  // (either form).
  using Providers =
      std::unordered_map<core::ids::DefinitionId, std::vector<core::ids::DefinitionId>, core::ir::DefinitionIdHash>;

  // Builds the plans of `program`. Null-pointer failure "program".
  explicit GuestValues(std::shared_ptr<const interpreter::PreparedProgram> program, Providers providers = {});

  // ---- Lookups
  const AggregatePlan& requireAggregate(const Key& key) const;
  const EnumPlan& requireEnum(const Key& key) const;
  // The plan of a user type referenced by an absolute reference.
  const AggregatePlan& requireAggregate(const CoreTypePtr& type) const;
  // The aggregate info of a type with or without a plan (interfaces).
  values::AggregateInfoPtr requireHostObjectInfo(const CoreTypePtr& type) const;
  // The plan's field at `index` (inherited fields first) must be `name`.
  static void requireField(const AggregatePlan& plan, std::int32_t index, std::string_view name);
  // Declared, function and parameter types made non-null; others unchanged.
  static CoreTypePtr nonNullable(const CoreTypePtr& type);
  // The plan under `key`, or nullptr.
  const AggregatePlan* findAggregate(const Key& key) const;

  const interpreter::PreparedProgram& program() const noexcept { return *program_; }
  const values::AnnotationRuntime* annotations() const noexcept { return &program_->annotations(); }

  // Checks the program's declaration of a contract's exception type: every
  // intrinsic named (an invalid-argument failure for an unknown one), the
  // type ("runtime nominal type is absent: ..."), each field in order
  // ("runtime aggregate field ABI is inconsistent: ..."). A prebuilt
  // contract is checked once, when an exception of its type is first made,
  // and the verdict (the failure too) is kept: the program never changes.
  void validate(const ExceptionContract& contract) const;

  // ---- GuestValueFactory
  // The wrapped host failure (javaException), or the thrown guest exception
  // itself when that is the failure; in a program without the
  // standard Exception, which no guest code could catch, the failure stays
  // the host failure it is.
  [[noreturn]] void throwAsGuest(const interpreter::ExecutionState& state, const core::Failure& failure,
                                 const interpreter::RuntimeLocation* node) const override;
  Value enumValue(const interpreter::ExecutionState& state, const CoreTypePtr& enumType,
                  std::string_view caseName) const override;
  Value invokeHost(const interpreter::ExecutionState& state, const values::HostObject& receiver,
                   const Value& plainReceiver, const std::string& member, std::span<const Value> arguments,
                   const CoreTypePtr& receiverType, std::span<const CoreTypePtr> typeArguments) const override;
  void writeHostField(const interpreter::ExecutionState& state, const values::HostObject& instance,
                      const std::string& field, const Value& value) const override;

  Value allocate(const CoreTypePtr& type) const override;
  Value construct(const interpreter::ExecutionState& state, const CoreTypePtr& type,
                  std::span<const Value> arguments) const override;
  Value construct(const interpreter::ExecutionState& state, const Key& key,
                  std::span<const Value> arguments) const override;
  Value constructReleasing(const interpreter::ExecutionState& state, const CoreTypePtr& type,
                           std::span<Value> arguments) const override;
  Value enumValue(const CoreTypePtr& type, std::string_view variant, std::span<const Value> payload) const override;
  Value enumValue(const Key& key, std::string_view variant) const override;
  Value opaque(const CoreTypePtr& type, values::HostObject value, std::string displayName) const override;
  Value borrowedOpaque(const CoreTypePtr& type, values::HostObject value, std::string displayName,
                       const Value& owner) const override;
  // Of the declared type of std.io BytesValue: "runtime nominal type is
  // absent: std.io.BytesValue" in a program without it.
  Value bytes(const interpreter::ExecutionState& state, std::shared_ptr<values::ByteSequence> sequence) const override;
  // A registration that fails (the run has no resource scope, or it is
  // closed) closes `value`; a failure of that close is attached to the
  // registration failure as suppressed, and the registration failure leaves.
  Value resource(const interpreter::ExecutionState& state, const CoreTypePtr& type,
                 const interpreter::HostResourcePtr& value, std::string displayName) const override;
  // `owner` must carry a host object (an opaque value, a resource value or an
  // object with a host instance), which the borrowed record follows; nothing
  // is closed on failure.
  Value borrowedResource(const interpreter::ExecutionState& state, const CoreTypePtr& type,
                         const interpreter::HostResourcePtr& value, std::string displayName,
                         const Value& owner) const override;
  Value providers(const interpreter::ExecutionState& state, const Value& service,
                  const CoreTypePtr& resultType) const override;
  // "JAR enum argument is unavailable" for a value that is no enum value of
  // the program, or names a variant its enum does not have.
  core::execution::JarBindingEnumValue javaEnumArgument(const Value& value) const override;

  Value javaExceptionValue(const interpreter::ExecutionState& state, const core::Failure& failure) const override;
  interpreter::VeskThrownException javaException(const interpreter::ExecutionState& state, const core::Failure& failure,
                                                 const interpreter::RuntimeLocation* location) const override;
  // A failure kind or operation without a row in the exception tables is an
  // invalid-argument failure ("unknown http failure TIMEOUT2", ...).
  interpreter::VeskThrownException httpException(const interpreter::ExecutionState& state,
                                                 const core::execution::PlatformHttpException& failure,
                                                 const interpreter::RuntimeLocation* location) const override;
  interpreter::VeskThrownException webSocketException(const interpreter::ExecutionState& state,
                                                      const core::execution::PlatformWebSocketException& failure,
                                                      const interpreter::RuntimeLocation* location) const override;
  interpreter::VeskThrownException timeException(const interpreter::ExecutionState& state,
                                                 const core::execution::PlatformTimeException& failure,
                                                 const interpreter::RuntimeLocation* location) const override;
  interpreter::VeskThrownException jsonException(const interpreter::ExecutionState& state, const DataFailure& failure,
                                                 const interpreter::RuntimeLocation* location) const override;
  interpreter::VeskThrownException xmlException(const interpreter::ExecutionState& state, const DataFailure& failure,
                                                const interpreter::RuntimeLocation* location) const override;
  interpreter::VeskThrownException yamlException(const interpreter::ExecutionState& state, const DataFailure& failure,
                                                 const interpreter::RuntimeLocation* location) const override;

 private:
  using PlanIds = std::unordered_map<core::ids::DefinitionId, const AggregatePlan*, core::ir::DefinitionIdHash>;
  using EnumIds = std::unordered_map<core::ids::DefinitionId, const EnumPlan*, core::ir::DefinitionIdHash>;

  Value construct(const interpreter::ExecutionState& state, const AggregatePlan& plan, const CoreTypePtr& type,
                  std::span<const Value> arguments) const;
  // The construction with the arguments' copies already taken; they are
  // left moved from.
  Value constructFrom(const interpreter::ExecutionState& state, const AggregatePlan& plan, const CoreTypePtr& type,
                      std::span<Value> copies) const;
  // The parts of a typed platform exception, before they are guest values.
  struct PlatformParts {
    std::string code;
    std::string message;
    std::string operationEnum;
    std::string operation;
    std::string reasonEnum;
    std::string reason;
    std::optional<std::string> uri;
  };
  interpreter::VeskThrownException platformException(const interpreter::ExecutionState& state,
                                                     const ExceptionContract& contract, const PlatformParts& parts,
                                                     const interpreter::RuntimeLocation* location) const;
  interpreter::VeskThrownException dataException(const interpreter::ExecutionState& state,
                                                 const ExceptionContract& contract, const DataFailure& failure,
                                                 const interpreter::RuntimeLocation* location) const;
  void checkContract(const ExceptionContract& contract) const;

  // The runtime identity of the user definition `type` names, or nothing.
  std::optional<core::ids::DefinitionId> userDefinition(const CoreTypePtr& type) const;

  std::shared_ptr<const interpreter::PreparedProgram> program_;
  Providers providers_;
  // Plans live in the lists; the maps point into them.
  std::vector<std::unique_ptr<const AggregatePlan>> aggregatePlans_;
  std::vector<std::unique_ptr<const EnumPlan>> enumPlans_;
  std::unordered_map<Key, const AggregatePlan*, KeyHash> aggregatesByKey_;
  PlanIds aggregatesById_;
  std::unordered_map<core::ids::DefinitionId, values::AggregateInfoPtr, core::ir::DefinitionIdHash> hostObjects_;
  std::unordered_map<Key, const EnumPlan*, KeyHash> enumsByKey_;
  EnumIds enumsById_;
  // The kept verdicts of the prebuilt contracts: null when it holds.
  mutable std::mutex verdictsMutex_;
  mutable std::map<const ExceptionContract*, core::FailurePtr> verdicts_;
};

}  // namespace vesk::bridge
