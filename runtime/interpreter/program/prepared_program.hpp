#pragma once
// The prepared program: everything the interpreter runs, built once at
// start-up from the core program and its authoring map and never changed:
// one function root per authored callable occurrence with its frame layout
// and node tree, the aggregate infos (field plans, dispatch tables,
// ancestors), the source map of every node, the run-time program tables and
// the intrinsic operations of every intrinsic call site.
//
// Preparation choices:
//  - every node has a virtual execute; frame slots of the five primitive
//    kinds are typed from the locals' static types (non-null Integer, Long,
//    Float, Double, Boolean), so their reads and writes stay unboxed;
//  - field keys and method slot identities are computed once here and shared
//    by every node that names them;
//  - intrinsic call sites take their operation from one registry; an
//    intrinsic without a registered operation is prepared as an operation
//    that fails, when it runs, with an unsupported-operation failure naming
//    the intrinsic.
//  - every type a node carries (type descriptors, field plans, dispatch
//    targets, patterns) is written in runtime-identity form, the form of the
//    program's type relations, so run-time types of values, binding patterns
//    and state schemas compare with one another;
//  - the reference and copy kinds of the core IR (address of a local or a
//    field, dereference, object copy, reference assignment), which have no
//    run-time meaning in this system, make the preparation fail with an
//    illegal-state failure naming the kind and the definition, rather than
//    a failure in the middle of a run;
//  - the annotation runtime's tables (aggregate infos, nominal types,
//    applications, call targets, constructor layouts) are complete before
//    the program is handed out;
//  - every prepared program has its own trace recorder, method reference
//    factory and state transactions (with the migration support it was
//    prepared with), which its runs' states hand to the layers below; two
//    programs prepared in one process share none of them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/identity/runtime_identity.hpp"
#include "runtime/core/identity/type_relations.hpp"
#include "runtime/core/ir/authoring.hpp"
#include "runtime/interpreter/nodes/calls.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"
#include "runtime/interpreter/program/guest_trace.hpp"
#include "runtime/interpreter/program/runtime_program.hpp"
#include "runtime/interpreter/source_map.hpp"
#include "runtime/values/model/metadata.hpp"
#include "runtime/values/state/state_transaction.hpp"

namespace vesk::interpreter {

// Where intrinsic call sites find their operations.
class IntrinsicRegistry {
 public:
  virtual ~IntrinsicRegistry() = default;
  // The operation for `intrinsic`, or nullptr when none is registered.
  virtual IntrinsicCallPtr find(core::abi::IntrinsicId intrinsic) const = 0;
};

// A registry filled before the program is prepared.
class IntrinsicTable final : public IntrinsicRegistry {
 public:
  // Replaces an earlier operation for the same intrinsic; a null-pointer
  // failure "operation" when it is absent.
  void add(core::abi::IntrinsicId intrinsic, IntrinsicCallPtr operation);
  IntrinsicCallPtr find(core::abi::IntrinsicId intrinsic) const override;

 private:
  std::map<core::abi::IntrinsicId, IntrinsicCallPtr> operations_;
};

// The operation of an intrinsic that has none registered: fails when it runs
// with an unsupported-operation failure "intrinsic <NAME> is not available".
class UnavailableIntrinsic final : public IntrinsicCall {
 public:
  explicit UnavailableIntrinsic(core::abi::IntrinsicId intrinsic) noexcept : intrinsic_(intrinsic) {}
  core::abi::IntrinsicId intrinsic() const noexcept { return intrinsic_; }
  Value execute(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr& resultType,
                const RuntimeLocation* node, const values::RunServices* state) const override;

 private:
  core::abi::IntrinsicId intrinsic_;
};

class PreparedProgram {
 public:
  using Targets = std::unordered_map<DefinitionId, std::shared_ptr<const TracedRoot>, core::ir::DefinitionIdHash>;

  PreparedProgram(const PreparedProgram&) = delete;
  PreparedProgram& operator=(const PreparedProgram&) = delete;
  // Drops the body of every root. The node tree holds counted references in
  // circles (a method that makes an object of its own aggregate holds the
  // aggregate's info, whose dispatch table holds the method's root; caches of
  // call and field sites do the same), which would otherwise keep the tree.
  ~PreparedProgram();

  const std::shared_ptr<const core::ir::CoreArtifact>& artifact() const noexcept { return artifact_; }
  const core::identity::CoreRuntimeIdentity& identity() const noexcept { return *identity_; }
  const std::shared_ptr<const RuntimeProgram>& program() const noexcept { return program_; }
  const std::shared_ptr<const RuntimeSourceMap>& locations() const noexcept { return locations_; }
  // The program's annotation runtime: its declarations as runs read them.
  const ProgramAnnotationRuntime& annotations() const noexcept { return *annotations_; }
  // One call target per callable definition (its first authored occurrence):
  // what the host bridge's dispatch calls.
  const Targets& bridgeTargets() const noexcept { return targets_; }

  // The call target of the top-level function `name` of package
  // `packageName`, or nullptr.
  std::shared_ptr<const TracedRoot> function(std::string_view packageName, std::string_view name) const;
  // The call target of an authored callable occurrence, or nullptr.
  std::shared_ptr<const TracedRoot> root(const DefinitionOccurrenceId& occurrence) const;
  // The targets of virtual calls on builtin values, shared by every dispatch
  // node: the iteration members of the standard Iterable and Iterator
  // interfaces, by builtin type.
  const BuiltinDispatchPtr& builtinDispatch() const noexcept { return builtinDispatch_; }

  // What the program lends each of its runs (see ProgramServices).
  const GuestTraceRecorder& traceRecorder() const noexcept { return *traceRecorder_; }
  const values::MethodReferenceFactory& methodReferences() const noexcept { return methodReferences_; }
  const values::RuntimeStateTransactions& stateTransactions() const noexcept { return *stateTransactions_; }

 private:
  friend class ProgramBuilder;
  PreparedProgram() = default;

  std::shared_ptr<const core::ir::CoreArtifact> artifact_;
  std::shared_ptr<const core::identity::CoreRuntimeIdentity> identity_;
  std::shared_ptr<const RuntimeProgram> program_;
  std::shared_ptr<const RuntimeSourceMap> locations_;
  std::shared_ptr<ProgramAnnotationRuntime> annotations_;
  std::unordered_map<DefinitionOccurrenceId, std::shared_ptr<const TracedRoot>, core::ir::DefinitionOccurrenceIdHash>
      roots_;
  Targets targets_;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<const TracedRoot>, std::less<>> functions_;
  std::vector<std::shared_ptr<const values::CallTarget>> keepAlive_;
  BuiltinDispatchPtr builtinDispatch_;
  // Places of nodes that are not expressions or statements themselves (the
  // repeated elements of collection literals), for the failures of their loops.
  std::vector<std::unique_ptr<const PlacedNode>> places_;
  std::shared_ptr<const GuestTraceRecorder> traceRecorder_;
  TracedMethodReferences methodReferences_;
  std::shared_ptr<const values::RuntimeStateTransactions> stateTransactions_;
};

// Builds the prepared program from the artifact: every expression, statement,
// pattern and collection element kind of the core IR is lowered into its
// node, except the reference and copy kinds (see the top of this header).
class ProgramBuilder {
 public:
  struct Options {
    // The intrinsic operations; absent: every intrinsic is unavailable.
    std::shared_ptr<const IntrinsicRegistry> intrinsics;
    // The annotation aggregates' policies (ids in either form).
    RuntimeProgram::Policies policies;
    // Constructor parameter layouts by constructor occurrence; a constructor
    // without one takes all its parameters, none defaulted.
    ProgramAnnotationRuntime::Layouts constructorLayouts;
    // The stored annotation applications (annotation types and declarations
    // by runtime identity), in the artifact's order.
    std::vector<core::encoding::AnnotationApplication> applications;
    // Records the traces of the failures of the program's runs; absent: the
    // program gets a recorder of its own.
    std::shared_ptr<const GuestTraceRecorder> traceRecorder;
    // What the program's state transactions lay objects out anew and carry
    // retained values with; absent: the program's own ProgramStateMigration.
    std::shared_ptr<values::StateMigrationSupport> migration;
    // The program ids of an earlier revision with their type identities,
    // which the program's identity answers as well (an update's link: what
    // values made under that revision name, its runs find here).
    core::identity::CoreRuntimeIdentity::IdTable linkedIdentities;
  };

  // Null-pointer failure "artifact"; the identity tables' failures pass out.
  static std::shared_ptr<const PreparedProgram> build(std::shared_ptr<const core::ir::CoreArtifact> artifact,
                                                      Options options);

 private:
  class Work;
};

}  // namespace vesk::interpreter
