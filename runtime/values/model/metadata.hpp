#pragma once
// Aggregate metadata: the run-time description of every aggregate of the
// program (its fields, method dispatch table and supertypes), built with the
// program and never changed, plus the key that names a field at run time.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/values/model/runtime_interfaces.hpp"

namespace vesk::values {

// Names a field everywhere at run time: the declaring aggregate's
// representative definition and the field name. A parent's field and a
// same-named field of a child have different owners, hence different cells.
class FieldKey {
 public:
  FieldKey(core::ids::DefinitionId owner, std::string name) : owner_(owner), name_(std::move(name)) {}

  const core::ids::DefinitionId& owner() const noexcept { return owner_; }
  const std::string& name() const noexcept { return name_; }

  bool operator==(const FieldKey&) const = default;
  std::size_t hash() const noexcept;
  // "FieldKey[owner=<identity text>, name=<name>]"
  std::string toString() const;

 private:
  core::ids::DefinitionId owner_;
  std::string name_;
};

struct FieldKeyHash {
  std::size_t operator()(const FieldKey& key) const noexcept { return key.hash(); }
};

class FieldPlan;
class ObjectValue;

// One write interceptor of a field, prepared with the program: what runs
// around each store of the field through the field-write path. The
// interpreter implements it over the guest interceptor's annotation object.
class FieldInterceptor {
 public:
  virtual ~FieldInterceptor() = default;
  // The value to store in place of `value`; a failure stops the store.
  virtual Value before(const RunServices* state, const ObjectValue& object, const FieldPlan& field,
                       const Value& value) const = 0;
  // Told after the store, or after a later interceptor or the store failed
  // (`succeeded` false), once for each `before` that returned.
  virtual void after(const RunServices* state, const ObjectValue& object, const FieldPlan& field,
                     bool succeeded) const = 0;
  // The interceptor's annotation type, for the plan's text.
  virtual std::string toString() const = 0;
};
using FieldInterceptorPtr = std::shared_ptr<const FieldInterceptor>;

// One stored field of an aggregate, inherited fields included.
class FieldPlan {
 public:
  FieldPlan(core::ids::DefinitionOccurrenceId owner, std::string name, std::int32_t index, bool publicField,
            std::vector<FieldInterceptorPtr> interceptors, core::ir::CoreTypePtr type, CallTargetPtr initializer);

  const core::ids::DefinitionOccurrenceId& owner() const noexcept { return owner_; }
  const std::string& name() const noexcept { return name_; }
  std::int32_t index() const noexcept { return index_; }
  bool publicField() const noexcept { return publicField_; }
  // The field's write interceptors in application order; a field with any
  // is never stored by a direct path.
  const std::vector<FieldInterceptorPtr>& interceptors() const noexcept { return interceptors_; }
  const core::ir::CoreTypePtr& type() const noexcept { return type_; }
  // The initializer's call target, or nullptr.
  const CallTargetPtr& initializer() const noexcept { return initializer_; }

  // The key of the representative definition of `owner` and `name`.
  FieldKey key() const { return FieldKey(owner_.representative(), name_); }

  bool operator==(const FieldPlan& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  core::ids::DefinitionOccurrenceId owner_;
  std::string name_;
  std::int32_t index_;
  bool publicField_;
  std::vector<FieldInterceptorPtr> interceptors_;
  core::ir::CoreTypePtr type_;
  CallTargetPtr initializer_;
};

// Calls an initializer function with frame arguments 0 and 1 only (the run's
// state and the object): the type arguments a caller appends are dropped.
class InitializerAdapter final : public CallTarget {
 public:
  // "initializer" when the target is absent.
  InitializerAdapter(CallTargetPtr initializer, std::vector<std::int32_t> typeArgumentPositions);
  Value call(std::span<const FrameArgument> arguments) const override;
  const std::vector<std::int32_t>& typeArgumentPositions() const noexcept { return positions_; }

 private:
  CallTargetPtr initializer_;
  std::vector<std::int32_t> positions_;
};

// What a dispatched method call runs.
class DispatchTarget {
 public:
  enum class Kind : std::uint8_t { CALLABLE, HOST_METHOD, INTRINSIC };
  class Callable;
  class HostMethod;
  class Intrinsic;

  virtual ~DispatchTarget() = default;
  Kind kind() const noexcept { return kind_; }
  bool operator==(const DispatchTarget& other) const;
  virtual std::size_t hash() const noexcept = 0;
  virtual std::string toString() const = 0;

  template <class Case>
  const Case* as() const noexcept {
    return kind_ == Case::kKind ? static_cast<const Case*>(this) : nullptr;
  }

 protected:
  explicit DispatchTarget(Kind kind) noexcept : kind_(kind) {}

 private:
  Kind kind_;
};
using DispatchTargetPtr = std::shared_ptr<const DispatchTarget>;
std::string_view enumName(DispatchTarget::Kind kind);

class DispatchTarget::Callable final : public DispatchTarget {
 public:
  static constexpr Kind kKind = Kind::CALLABLE;
  // "target" when absent; the type list is copied (an absent element fails).
  Callable(CallTargetPtr target, std::vector<core::ir::CoreTypePtr> receiverTypeArguments,
           bool specializedReceiverTypeArguments);
  const CallTargetPtr& target() const noexcept { return target_; }
  const std::vector<core::ir::CoreTypePtr>& receiverTypeArguments() const noexcept { return receiverTypeArguments_; }
  bool specializedReceiverTypeArguments() const noexcept { return specialized_; }
  bool operator==(const Callable& other) const;
  std::size_t hash() const noexcept override;
  std::string toString() const override;

 private:
  CallTargetPtr target_;
  std::vector<core::ir::CoreTypePtr> receiverTypeArguments_;
  bool specialized_;
};

class DispatchTarget::HostMethod final : public DispatchTarget {
 public:
  static constexpr Kind kKind = Kind::HOST_METHOD;
  explicit HostMethod(core::ids::DefinitionId definition) : DispatchTarget(kKind), definition_(definition) {}
  const core::ids::DefinitionId& definition() const noexcept { return definition_; }
  bool operator==(const HostMethod& other) const noexcept { return definition_ == other.definition_; }
  std::size_t hash() const noexcept override;
  std::string toString() const override;

 private:
  core::ids::DefinitionId definition_;
};

class DispatchTarget::Intrinsic final : public DispatchTarget {
 public:
  static constexpr Kind kKind = Kind::INTRINSIC;
  // "operation" when absent.
  Intrinsic(core::abi::IntrinsicId intrinsic, IntrinsicOperationPtr operation);
  core::abi::IntrinsicId intrinsic() const noexcept { return intrinsic_; }
  const IntrinsicOperationPtr& operation() const noexcept { return operation_; }
  bool operator==(const Intrinsic& other) const noexcept {
    return intrinsic_ == other.intrinsic_ && operation_ == other.operation_;
  }
  std::size_t hash() const noexcept override;
  std::string toString() const override;

 private:
  core::abi::IntrinsicId intrinsic_;
  IntrinsicOperationPtr operation_;
};

class StateSchema;
using StateSchemaPtr = std::shared_ptr<const StateSchema>;
class ViewMap;

// The per-aggregate cache of state schemas by concrete type, and the views
// retired from objects of the aggregate. Safe for concurrent use.
class StateViewLeases {
 public:
  // The one schema of the aggregate for `type`, built on first request
  // (exactly once per type, also under concurrent first requests).
  StateSchemaPtr schema(const AggregateInfoPtr& info, const core::ir::CoreTypePtr& type);
  // Lists, weakly, a view that was published and then replaced (its state
  // keeps it while the state lives).
  void retire(const std::shared_ptr<ViewMap>& view);
  std::size_t schemaCount() const;
  // The retired views still alive.
  std::size_t retiredCount() const;

 private:
  mutable std::mutex mutex_;
  core::ir::CoreTypeMap<StateSchemaPtr> schemas_;
  std::vector<std::weak_ptr<ViewMap>> retired_;
  // Dead entries are dropped when the list reaches this size, which then
  // doubles the live count: retiring stays amortized constant.
  std::size_t pruneAt_ = 16;
};

// The run-time description of one aggregate.
class AggregateInfo {
 public:
  // Checks: "fields" elements present, every plan at position i has index i
  // ("aggregate field plans must be in layout order"), dispatch targets
  // present ("dispatch"), and `ancestors` gets `definition` added.
  AggregateInfo(core::ids::DefinitionId definition, std::string name, std::vector<FieldPlan> fields,
                std::map<core::ids::DefinitionId, DispatchTargetPtr> dispatch,
                std::set<core::ids::DefinitionId> ancestors, const AnnotationRuntime* annotations);

  const core::ids::DefinitionId& definition() const noexcept { return definition_; }
  const std::string& name() const noexcept { return name_; }
  std::int32_t fieldCount() const noexcept { return static_cast<std::int32_t>(fields_.size()); }
  const std::vector<FieldPlan>& fields() const noexcept { return fields_; }
  const std::map<core::ids::DefinitionId, DispatchTargetPtr>& dispatch() const noexcept { return dispatch_; }
  const std::set<core::ids::DefinitionId>& ancestors() const noexcept { return ancestors_; }
  const AnnotationRuntime* annotations() const noexcept { return annotations_; }
  StateViewLeases& stateViews() const noexcept { return *stateViews_; }

  // The dispatch target at a method slot, or nullptr.
  const DispatchTarget* target(const core::ids::DefinitionId& slot) const;

  // Whether a store into the field runs interceptors, which no direct path
  // (a site's cell cache, a storing constructor, a reflective cell copy) may
  // skip.
  bool intercepts(const FieldKey& field) const;

  bool operator==(const AggregateInfo& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  core::ids::DefinitionId definition_;
  std::string name_;
  std::vector<FieldPlan> fields_;
  std::map<core::ids::DefinitionId, DispatchTargetPtr> dispatch_;
  std::set<core::ids::DefinitionId> ancestors_;
  const AnnotationRuntime* annotations_;
  std::shared_ptr<StateViewLeases> stateViews_;
};

}  // namespace vesk::values
