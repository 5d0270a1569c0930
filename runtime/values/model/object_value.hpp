#pragma once
// The instance of a guest class or value type. Its fields live in its
// per-object state (cells and views); reads and writes go through the
// thread's state transaction, and an object whose layout no longer matches
// its aggregate is laid out anew before a field is touched.

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "runtime/values/model/metadata.hpp"
#include "runtime/values/model/object_state.hpp"
#include "runtime/values/model/runtime_interfaces.hpp"
#include "runtime/values/model/state_access.hpp"
#include "runtime/values/value.hpp"

namespace vesk::values {

// Field values held outside the cells, in insertion order.
class ConfigurationMap {
 public:
  ConfigurationMap() = default;
  ConfigurationMap(const ConfigurationMap&) = default;
  ConfigurationMap(ConfigurationMap&&) noexcept = default;
  ConfigurationMap& operator=(const ConfigurationMap&) = default;
  ConfigurationMap& operator=(ConfigurationMap&&) noexcept = default;
  // Tells the current transaction, if any, to drop what it staged for this map.
  ~ConfigurationMap();
  const Value* find(const FieldKey& key) const;
  void put(const FieldKey& key, Value value);
  void remove(const FieldKey& key);
  const std::vector<std::pair<FieldKey, Value>>& entries() const noexcept { return entries_; }
  bool empty() const noexcept { return entries_.empty(); }
  void clear() noexcept { entries_.clear(); }

 private:
  std::vector<std::pair<FieldKey, Value>> entries_;
};

// The field-observation record of an object (made by the observation
// intrinsic); observers may hold closures, so it reports its children.
class FieldObservationRecord {
 public:
  virtual ~FieldObservationRecord() = default;
  virtual void read(const FieldKey& key, const AggregateInfoPtr& info) = 0;
  virtual void bind(const FieldKey& key, const AggregateInfoPtr& info) = 0;
  virtual void changed(const FieldKey& key, const AggregateInfoPtr& info, const Value& previous,
                       const Value& current) = 0;
  // What follows a write once it has committed: the field is bound again and,
  // when its value now differs from `previous`, reported as changed.
  virtual void written(ObjectValue& object, const FieldKey& key, const AggregateInfoPtr& info, const Value& previous);
  // The same for a write made outside a state transaction by a caller that
  // knows what the field now holds: `current` is what a raw read of the
  // field through `info` would answer, so it need not be read again.
  virtual void stored(ObjectValue& object, const FieldKey& key, const AggregateInfoPtr& info, const Value& previous,
                      const Value& current);
  virtual void forEachChild(const ChildVisitor& visit) const { (void)visit; }
  virtual void dropChildren() {}
};

// Whether the field of `plan` in `view` still needs a value: its cell holds
// none, or, for a field with an initializer, holds the absent value that a
// new object's cells start with (its constructor did not assign it).
bool fieldUnset(const ViewMap& view, const FieldPlan& plan);

class ObjectValue final : public HeapValue {
 public:
  static constexpr HeapKind kKind = HeapKind::OBJECT;

  // A new object of `info` at `type` with every field present and absent.
  // An absent info fails with a message-less null-pointer failure.
  static Ref<ObjectValue> create(AggregateInfoPtr info, core::ir::CoreTypePtr type);
  // A new object outside a state transaction whose cells are those of
  // RuntimeObjectState::createFilled: what create(info, type) and then one
  // store of values[sources[p]] into the cell at each position p of `schema`
  // (the schema of `info` at `type`) would leave.
  static Ref<ObjectValue> createFilled(AggregateInfoPtr info, core::ir::CoreTypePtr type, const StateSchemaPtr& schema,
                                       std::span<Value> values, std::span<const std::uint32_t> sources);
  // Whether this object, once the last reference but the caller's is gone,
  // may stand for its own copy: a settled value object alone with its
  // state, whose info and declared type are its layout's, without host
  // instance, carried failure or field observers. Its copy would differ
  // from it in nothing but identity.
  bool isOwnCopy() const;
  // The copy of a value object settled at `view` (settledView): what
  // copyObject answers, made by position in one allocation.
  static Ref<ObjectValue> copySettled(const ViewMap& view);
  // Over the initial field values, or sharing the state of `sharedView`.
  static Ref<ObjectValue> create(AggregateInfoPtr info, core::ir::CoreTypePtr type,
                                 const std::vector<std::pair<FieldKey, Value>>& fields, ConfigurationMap configuration,
                                 const ViewMapPtr& sharedView = nullptr);

  const AggregateInfoPtr& info() const noexcept { return info_; }
  const core::ir::CoreTypePtr& declaredType() const noexcept { return type_; }
  RuntimeObjectState& state() const noexcept { return *state_; }
  // The state, or nullptr once the collector has taken the object apart.
  const RuntimeObjectState* stateOrNull() const noexcept { return state_.get(); }
  // Outside a state transaction, an object whose state registers no value
  // type and whose declared type is not one is no value object, whatever
  // info applies: isValueObject's first answer, which callers on a hot path
  // may ask in place. False means isValueObject must look closer.
  bool plainlyNoValueObject() const noexcept {
    if (!state_ || state_->registeredValueType()) return false;
    const auto* declared = type_->as<core::ir::CoreType::Declared>();
    return !(declared && declared->category() == core::ir::CoreValueCategory::VALUE) && !currentStateTransaction();
  }
  const ConfigurationMap& configuration() const noexcept { return configuration_; }
  // The map itself, for a state transaction's journal of it.
  ConfigurationMap& configuration() noexcept { return configuration_; }
  // The host instance: the object's shell, or what host code made it for.
  const HostObject& host() const noexcept { return host_; }
  const AggregateInfoPtr& hostInfo() const noexcept { return hostInfo_; }
  // The host failure a guest exception made from one carries (see
  // core::execution::HostFailure): the cause of its thrown forms and what a
  // host call gets back for it. Kept apart from the host instance, so such an
  // exception still gets a shell of its own.
  const HostObject& carriedFailure() const noexcept { return carriedFailure_; }
  FieldObservationRecord* observations() const noexcept { return observations_.get(); }
  void setObservations(std::unique_ptr<FieldObservationRecord> record) { observations_ = std::move(record); }
  bool hostDispatch() const noexcept { return hostDispatch_; }
  void setHostDispatch(bool value) noexcept { hostDispatch_ = value; }

  // The info for a run: what its annotation runtime holds for the
  // definition, else the one the object was made with.
  AggregateInfoPtr info(const RunServices* execution) const;
  // The same without a count taken where the run's annotation runtime keeps
  // the answer (valid while this object and that runtime live); otherwise
  // the answer is kept in `held`, which then owns it.
  const AggregateInfo* info(const RunServices* execution, AggregateInfoPtr& held) const;
  AggregateInfoPtr selectedInfo() const;
  // The current declared type (the applicable schema's type).
  core::ir::CoreTypePtr type() const;
  ViewMapPtr cells() const;
  ConfigurationMap configurationFor(const AggregateInfoPtr& info) const;

  void ensureLayout(const AggregateInfoPtr& info, const RunServices* execution);
  // "object field is absent: <key>" when neither a cell nor the configuration
  // has it. A field that holds no value yet and has an initializer gets the
  // initializer's value first (see initializeUnsetFields).
  Value readField(const FieldKey& key, const AggregateInfoPtr& info, const RunServices* execution);
  Value readField(const FieldKey& key, const RunServices* execution) {
    return readField(key, info(execution), execution);
  }
  Value rawField(const FieldKey& key, const AggregateInfoPtr& info) const;
  Value rawField(const FieldKey& key) const { return rawField(key, selectedInfo()); }
  // The first declared field.
  Value rawField() const;
  void writeRawField(const FieldKey& key, Value value, const AggregateInfoPtr& info);
  void writeRawField(const FieldKey& key, Value value) { writeRawField(key, std::move(value), selectedInfo()); }
  void fieldChanged(const FieldKey& key, const AggregateInfoPtr& info, Value previous);
  // fieldChanged for a store made outside a state transaction, which leaves
  // `current` in the field: the observers are told at once.
  void fieldStored(const FieldKey& key, const AggregateInfoPtr& info, const Value& previous, const Value& current) {
    if (observations_) observations_->stored(*this, key, info, previous, current);
  }

  // Field initializers of a new object. A new object's cells all start
  // without a value; a field with an initializer (`var x = 0`) that no
  // constructor assigned gets its initializer's value (the state
  // transaction's field preparation, StateTransactionAccess::prepareField)
  //  - at its first read, when that comes first (a constructor body, or a
  //    method it calls, reading the field), and
  //  - otherwise right after the constructor returns: object construction
  //    calls this, which runs the remaining initializers in field order.
  // So an assignment by the constructor wins, and the initializer of such a
  // field never runs; every other initializer runs exactly once, after the
  // constructor stored its parameters, so an initializer may read the fields
  // the constructor set. An initializer is called with the run's state, the
  // object and the type arguments of its declared type, and its result is
  // copied. A read of a field whose initializer is running (a cycle between
  // initializers) finds it still without a value. All the initializers run
  // here share one transaction, committed when the last one returns.
  void initializeUnsetFields(const RunServices* execution);

  // The direct path of field access. Outside a state transaction, on an
  // object without field observers or configuration values whose published
  // view has `schema` and every cell set, reading or writing a field is
  // reading or writing its cell: the layout is current, no transaction stages
  // anything and nobody is notified. Answers that cell (at the field's
  // position in the schema), else nullptr for the general path.
  StateCell* publishedCell(const StateSchema* schema, std::size_t position) const noexcept {
    return observations_ ? nullptr : observedCell(schema, position);
  }
  // The same for an object that may have field observers: the caller tells
  // them what it did (a write site calls fieldChanged).
  StateCell* observedCell(const StateSchema* schema, std::size_t position) const noexcept {
    if (!configuration_.empty() || currentStateTransaction()) return nullptr;
    const ViewMap* view = state_->published().view.get();
    if (!view || view->schema().get() != schema || !view->complete()) return nullptr;
    return view->cells()[position].get();
  }
  // The direct path of a read of a field with observers, at the cell that
  // observedCell answered for it, which holds a value: the observers are
  // told at once (no transaction is open), then the cell is read, as
  // readField does.
  Value readObservedCell(const FieldKey& key, const AggregateInfoPtr& info, const StateCell& cell);
  // The published view's schema (what publishedCell compares), or nullptr.
  const StateSchema* publishedSchema() const noexcept {
    const ViewMap* view = state_ ? state_->published().view.get() : nullptr;
    return view ? view->schema().get() : nullptr;
  }
  // What type() answers, without its lookups, when `execution` is the
  // thread's current state, no transaction is open and the published schema
  // belongs to `info` (the object's info for that state); else nullptr.
  const core::ir::CoreTypePtr* publishedType(const AggregateInfo* info, const RunServices* execution) const noexcept;

  // "value" when absent; "runtime object already has a host value" for a second one.
  void attachHost(HostObject host);
  // "failure" when absent; "runtime object already carries a host failure"
  // for a second one.
  void carryFailure(HostObject failure);
  // Structural equality of value objects. Two objects settled at one schema
  // (settledView) compare their cells by position; every other pair goes
  // through their views (sameValueByViews), which answers the same for
  // settled ones (a Debug build checks it on every positional comparison).
  bool sameValue(const ObjectValue& other) const;
  // The general path of sameValue: types, then the key sets of cells(), then
  // the raw fields in the view's order.
  bool sameValueByViews(const ObjectValue& other) const;
  // The published view when it is all that equality, hashing and raw reads
  // of this object see: no state transaction is open, no configuration value
  // stands in for a cell, every cell holds a value, and the view belongs to
  // the info that applies (the run's info for the object, or without a run
  // the view's own). cells() then answers this view, type() its schema's
  // type and rawField(key) the value of the key's cell. Else nullptr.
  const ViewMap* settledView() const;

  void forEachChild(const ChildVisitor& visit) const override;
  // An object that alone holds a state of an acyclic layout, with no
  // configuration values, host instance or field observers, holds nothing a
  // cycle could pass through: the collector neither lists it as a possible
  // root nor walks it. (What it holds is freed with it.)
  bool mayHoldChildren() const noexcept override {
    return !(state_ && state_->referenceCount() == 1 && state_->acyclic() && configuration_.empty() && !observations_ &&
             !host_ && !carriedFailure_);
  }
  void dropChildren() override;
  std::string toString() const override;

 private:
  ObjectValue(AggregateInfoPtr info, core::ir::CoreTypePtr type, Ref<RuntimeObjectState> state,
              ConfigurationMap configuration, CellBlock* block = nullptr);
  // An object made over a new state lives in that state's cell block when
  // it fits there (see RuntimeObjectState::storage); it then gives its
  // piece back when it is deleted.
  // (Objects made otherwise come from the global operator new.)
  static void* operator new(std::size_t size, CellBlock* block);
  static void operator delete(void* at, CellBlock* block) noexcept;
  // Over a new state made with room for the object.
  static Ref<ObjectValue> over(AggregateInfoPtr info, core::ir::CoreTypePtr type, Ref<RuntimeObjectState> state);

 public:
  static void operator delete(ObjectValue* object, std::destroying_delete_t);

 private:
  // Prepares the field of `plan` (StateTransactionAccess::prepareField) when
  // it is unset and its initializer is not running already.
  void prepareUnsetField(const FieldPlan& plan, const AggregateInfoPtr& info, const RunServices* execution);

  AggregateInfoPtr info_;
  core::ir::CoreTypePtr type_;
  Ref<RuntimeObjectState> state_;
  ConfigurationMap configuration_;
  HostObject host_;
  HostObject carriedFailure_;
  AggregateInfoPtr hostInfo_;
  std::unique_ptr<FieldObservationRecord> observations_;
  bool hostDispatch_ = false;
  // The block this object's own bytes are a piece of, or nullptr.
  CellBlock* storage_ = nullptr;
};

}  // namespace vesk::values
