#pragma once
// What the value model needs of the layers built on it. The interpreter, the
// annotation runtime and the state transactions live above this library; they
// implement these interfaces and hand them in, so the value model never names
// their classes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/values/value.hpp"

namespace vesk::core::identity {
class CoreStateMigrationProtocol;
class CoreTypeRelations;
}  // namespace vesk::core::identity

// The interpreter's own implementations of the interfaces below. The value
// model never uses them; it only answers them, so that the interpreter finds
// its own objects without asking their class.
namespace vesk::interpreter {
class ExecutionState;
class InterpreterState;
class ProgramAnnotationRuntime;
}  // namespace vesk::interpreter

namespace vesk::values {

class AggregateInfo;
class AnnotationRuntime;
class ConstructionArguments;
class MethodReferenceFactory;
class StateTransactionOpener;
using AggregateInfoPtr = std::shared_ptr<const AggregateInfo>;
using ConstructionArgumentsPtr = std::shared_ptr<const ConstructionArguments>;

// The per-run state as the value model sees it (the interpreter's run state
// derives from it). Frame argument 0 of every guest call.
class RunServices {
 public:
  virtual ~RunServices() = default;
  // The program's annotation runtime; absent only in tools without a program.
  virtual const AnnotationRuntime* annotations() const noexcept = 0;
  // The identity of the run's callback scheduler (compared, never used).
  virtual const void* callbackScheduler() const noexcept = 0;
  // What the run makes the dispatching roots of method references with
  // (closure.hpp); nullptr in tools and tests that run without a program.
  virtual const MethodReferenceFactory* methodReferences() const noexcept { return nullptr; }
  // What the run opens state transactions with (state_access.hpp); nullptr
  // where the run has none.
  virtual const StateTransactionOpener* stateTransactions() const noexcept { return nullptr; }
  // What the run's collections learn of the guest values that host objects
  // (shells, function objects) hold (heap.hpp); nullptr where the run has
  // no host objects of that kind.
  virtual const HostReferences* hostReferences() const noexcept { return nullptr; }
  // This state as the interpreter's run state, or nullptr (tools and tests
  // that run value-model code on states of their own).
  virtual const interpreter::InterpreterState* interpreterState() const noexcept { return nullptr; }
  // This state as a compiled program's run, or nullptr.
  virtual const interpreter::ExecutionState* programRun() const noexcept { return nullptr; }
};

namespace detail {
// The calling thread's current execution state (see RuntimeValueExecution).
// Constant-initialised, so reading it is one thread-local load.
extern constinit thread_local const RunServices* currentExecution;
}  // namespace detail

// The current execution state of the calling thread, or nullptr.
inline const RunServices* currentRunServices() noexcept { return detail::currentExecution; }

// One frame argument of a guest call: the run's state (argument 0), a guest
// value, a reified type argument or the argument record of a constructor.
using FrameArgument = std::variant<const RunServices*, Value, core::ir::CoreTypePtr, ConstructionArgumentsPtr>;
using FrameArguments = std::vector<FrameArgument>;

// Something a call runs: a function root, a method reference root, or a root
// made at run time around a host action.
class CallTarget {
 public:
  virtual ~CallTarget() = default;
  // Runs one call with the given frame arguments and answers its result
  // (the absent value for none). Failures pass out unchanged.
  virtual Value call(std::span<const FrameArgument> arguments) const = 0;
};
using CallTargetPtr = std::shared_ptr<const CallTarget>;

// A type's fingerprint in a state schema: fields keep their cell across two
// schemas exactly when their fingerprints are equal. The annotation runtime
// supplies full fingerprints (type plus the contracts it reaches); without
// one a bare fingerprint of the type alone is used.
class TypeFingerprint {
 public:
  virtual ~TypeFingerprint() = default;
  virtual const core::ir::CoreTypePtr& type() const noexcept = 0;
  virtual bool equals(const TypeFingerprint& other) const = 0;
  virtual std::size_t hash() const noexcept = 0;
  virtual std::string toString() const = 0;
};
using TypeFingerprintPtr = std::shared_ptr<const TypeFingerprint>;

// The type alone, with an empty contract map.
class BareTypeFingerprint final : public TypeFingerprint {
 public:
  explicit BareTypeFingerprint(core::ir::CoreTypePtr type);
  const core::ir::CoreTypePtr& type() const noexcept override { return type_; }
  bool equals(const TypeFingerprint& other) const override;
  std::size_t hash() const noexcept override;
  // "TypeFingerprint[type=..., contracts={}]"
  std::string toString() const override;

 private:
  core::ir::CoreTypePtr type_;
};

// The program's run-time view of its declarations, one per program; lives
// as long as the program, so values hold it by plain pointer and compare it
// by identity.
class AnnotationRuntime {
 public:
  virtual ~AnnotationRuntime() = default;
  // The aggregate information stored under the runtime identity of the
  // definition, or nullptr; never fails. The answer for a definition stays
  // the same for as long as the runtime lives: call and field sites cache it.
  virtual AggregateInfoPtr aggregateInfo(const core::ids::DefinitionId& definition) const = 0;
  // aggregateInfo of the info's definition ("info" when absent). An
  // implementation may answer an info it has seen before by its address.
  virtual AggregateInfoPtr aggregateInfoOf(const AggregateInfoPtr& info) const;
  // What aggregateInfoOf answers for `info`, when the runtime keeps that
  // answer itself: a pointer to it (null when the runtime has no info for the
  // definition) that stays valid for as long as the runtime lives, so a
  // caller reads it without taking a count. nullptr when the runtime keeps
  // no answer for it (yet): aggregateInfoOf then gives it.
  virtual const AggregateInfoPtr* keptAggregateInfo(const AggregateInfo& info) const noexcept {
    (void)info;
    return nullptr;
  }
  // The parameter layout of a constructor occurrence, or nothing.
  virtual std::optional<core::ir::CoreConstructorParameters> constructorParameters(
      const core::ids::DefinitionOccurrenceId& occurrence) const = 0;
  // The display text of a declared type ("List<Integer>?").
  virtual std::string displayName(const core::ir::CoreTypePtr& type) const = 0;
  // The fingerprint of a type (cached by the implementation).
  virtual TypeFingerprintPtr typeFingerprint(const core::ir::CoreTypePtr& type) const = 0;
  // The program's type relations, or nullptr.
  virtual const core::identity::CoreTypeRelations* typeRelations() const noexcept = 0;
  // A user enum as migration reads it: its name, its type parameters, and
  // each variant's payload types, which name types by runtime identity and
  // speak of the enum's own type parameters.
  struct EnumShape {
    std::string name;
    std::vector<core::ir::CoreTypeParameter> typeParameters;
    std::vector<std::pair<std::string, std::vector<core::ir::CoreTypePtr>>> variants;
    // The payload types of the variant `key`, or nullptr.
    const std::vector<core::ir::CoreTypePtr>* variant(const std::string& key) const;
  };
  // The enum of that runtime identity, or nullptr when the runtime knows no
  // enum of it.
  virtual std::shared_ptr<const EnumShape> enumShape(const core::ids::DefinitionId& enumeration) const {
    (void)enumeration;
    return nullptr;
  }
  // The type parameters of the contract of a user type (by runtime
  // identity), or nullptr when the runtime keeps no contract for it.
  virtual const std::vector<core::ir::CoreTypeParameter>* typeParameters(
      const core::ids::DefinitionId& definition) const {
    (void)definition;
    return nullptr;
  }
  // The program's state converter declarations (its StateMigration
  // annotation and MigrationState class), or nullptr when it declares
  // none. A malformed declaration fails here, each time it is asked.
  virtual const core::identity::CoreStateMigrationProtocol* stateMigrationProtocol() const { return nullptr; }
  // The run's object of the annotation `annotationType` on the declared
  // type `type`, or the guest null value when the type carries none.
  virtual Value typeAnnotation(const core::ir::CoreTypePtr& type, const core::ir::CoreTypePtr& annotationType,
                               const RunServices& run) const {
    (void)type;
    (void)annotationType;
    (void)run;
    return Value::null();
  }
  // This runtime as a compiled program's, or nullptr (tools and tests that
  // describe declarations of their own).
  virtual const interpreter::ProgramAnnotationRuntime* programRuntime() const noexcept { return nullptr; }
};

// The operation object of one intrinsic call site (implemented by the
// intrinsics layer); the value model only carries it in dispatch targets.
class IntrinsicOperation {
 public:
  virtual ~IntrinsicOperation() = default;
};
using IntrinsicOperationPtr = std::shared_ptr<const IntrinsicOperation>;

// A host object handed to guest code, compared by identity.
using HostObject = core::execution::HostObjectPtr;

}  // namespace vesk::values
