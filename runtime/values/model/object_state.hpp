#pragma once
// Per-object state: one state cell per field, presented through views, one
// view per state schema (the layout of an aggregate at one concrete type).
// Exactly one view is published at a time; a state transaction may stage a
// second one for a new layout, which shares the cells of unchanged fields.
//
// Memory: the state is a heap object held by its object value(s); it holds
// its published view strongly and every other registered view weakly. A view
// refers to its state by plain pointer while the state holds it; a view that
// the state no longer holds (retired, or staged by a transaction) keeps the
// state alive itself, so a view never outlives the cells it reads.

#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/core/ir/core_type.hpp"
#include "runtime/values/heap.hpp"
#include "runtime/values/model/cell_block.hpp"
#include "runtime/values/model/metadata.hpp"
#include "runtime/values/model/runtime_interfaces.hpp"
#include "runtime/values/model/state_access.hpp"
#include "runtime/values/value.hpp"

namespace vesk::values {

class ObjectValue;

// A cell's content: whether it holds a value, and the value (possibly absent).
struct CellValue {
  bool present = false;
  Value value;
  bool operator==(const CellValue& other) const;
  std::string toString() const;
};

namespace detail {
// Moves on whenever a committed cell loses its value (the collector taking
// garbage apart, a commit of an unset cell). Views remember the epoch in
// which they last saw all their cells set, which lets field access skip the
// layout check until the next such change anywhere.
extern std::atomic<std::uint64_t> cellAbsenceEpoch;
inline void noteCellAbsence(const CellValue& value) noexcept {
  if (!value.present) cellAbsenceEpoch.fetch_add(1, std::memory_order_relaxed);
}
// Marks a container held by a cell of an acyclic layout whose type is the
// cell's type (the same object, else an equal one), and its contents, as
// unable to take part in a cycle until the next layout change.
void noteAcyclicContainer(const Value& value, const core::ir::CoreTypePtr& cellType) noexcept;
}  // namespace detail

// The state cell of one field; compared by identity.
class StateCell {
 public:
  // `acyclic`: the cell belongs to a layout of acyclic field types
  // (StateSchema::acyclic), so a container of the cell's very type that it
  // holds can take part in no cycle either (see store).
  explicit StateCell(core::ir::CoreTypePtr type, CellValue value, bool acyclic = false)
      : type_(std::move(type)), value_(std::move(value)), acyclic_(acyclic) {
    if (acyclic_ && value_.value.isHeap()) detail::noteAcyclicContainer(value_.value, type_);
    if (StateTransactionAccess* transaction = currentStateTransaction()) transaction->cellCreated(*this);
  }
  StateCell(const StateCell&) = default;
  StateCell(StateCell&&) noexcept = default;
  StateCell& operator=(const StateCell& other) {
    detail::noteCellAbsence(other.value_);
    type_ = other.type_;
    value_ = other.value_;
    return *this;
  }
  StateCell& operator=(StateCell&& other) noexcept {
    detail::noteCellAbsence(other.value_);
    type_ = std::move(other.type_);
    value_ = std::move(other.value_);
    return *this;
  }
  // Tells the current transaction, if any, to drop what it staged for this cell.
  ~StateCell();
  const core::ir::CoreTypePtr& type() const noexcept { return type_; }
  // The committed content; readers go through stateCellView.
  const CellValue& stored() const noexcept { return value_; }
  // Replaces the content; a full fence publishes it to every later reader.
  void store(CellValue value) {
    detail::noteCellAbsence(value);
    value_ = std::move(value);
    if (acyclic_ && value_.value.isHeap()) detail::noteAcyclicContainer(value_.value, type_);
    std::atomic_thread_fence(std::memory_order_seq_cst);
  }

 private:
  core::ir::CoreTypePtr type_;
  CellValue value_;
  bool acyclic_ = false;
};
using StateCellPtr = std::shared_ptr<StateCell>;
// A view's cells, in its schema's field order.
using StateCells = std::vector<StateCellPtr, CellAllocator<StateCellPtr>>;

// The layout of an aggregate at one concrete type.
class StateSchema {
 public:
  // Every field plan's type with the type's arguments substituted
  // (parameters beyond the arguments stay non-null parameters).
  static StateSchemaPtr create(const AggregateInfoPtr& info, const core::ir::CoreTypePtr& type);
  // The shared schema of the aggregate at that type.
  static StateSchemaPtr of(const AggregateInfoPtr& info, const core::ir::CoreTypePtr& type);

  AggregateInfoPtr info() const noexcept { return info_.lock(); }
  bool belongsTo(const AggregateInfo* info) const noexcept;
  const core::ir::CoreTypePtr& type() const noexcept { return type_; }
  // In field order.
  const std::vector<std::pair<FieldKey, core::ir::CoreTypePtr>>& fieldTypes() const noexcept { return fieldTypes_; }
  const core::ir::CoreTypePtr* fieldType(const FieldKey& key) const;
  const TypeFingerprint* fingerprint(const FieldKey& key) const;
  // The field's position in fieldTypes(), or fieldTypes().size() when it has none.
  std::size_t positionOf(const FieldKey& key) const;
  // The positions of fieldTypes() in the order a value object hashes its
  // fields: by the owner's definition text, then by field name (UTF-16).
  const std::vector<std::uint32_t>& hashOrder() const noexcept { return hashOrder_; }
  // Whether the schema's type is a declared type of the value category.
  bool valueCategory() const noexcept { return valueCategory_; }
  // Whether it is a value type whose every field type is acyclic: scalars,
  // strings, builtin collections and pairs of acyclic elements, and value
  // types of acyclic fields. No cycle of the heap graph passes through the
  // cells of a view of such a schema.
  bool acyclic() const noexcept { return acyclic_; }
  // Whether moving from this schema to `other` needs a type plan (the types differ).
  bool requiresTypePlan(const StateSchema& other) const;
  // The scalar kinds (one bit per Value::Tag: absent, null and the scalar
  // tags up to strings) that the field at `position` accepts, by the same
  // rule as ViewMap::checkWrite: it depends only on the field's type.
  std::uint32_t acceptedScalarTags(std::size_t position) const;

  bool operator==(const StateSchema& other) const;
  std::size_t hash() const noexcept { return hash_; }
  std::string toString() const;

 private:
  StateSchema() = default;
  std::weak_ptr<const AggregateInfo> info_;
  const AggregateInfo* infoIdentity_ = nullptr;
  core::ir::CoreTypePtr type_;
  std::vector<std::pair<FieldKey, core::ir::CoreTypePtr>> fieldTypes_;
  std::unordered_map<FieldKey, std::size_t, FieldKeyHash> positions_;
  std::vector<TypeFingerprintPtr> fingerprints_;
  std::vector<std::uint32_t> hashOrder_;
  bool valueCategory_ = false;
  bool acyclic_ = false;
  std::size_t hash_ = 0;
};

class RuntimeObjectState;

// An object's fields under one schema: one cell per field, in the schema's
// field order, so the schema's positions (and keys) are the view's.
class ViewMap : public std::enable_shared_from_this<ViewMap> {
 public:
  // "runtime state view cells are not in schema order" unless there is one
  // cell per field of the schema.
  ViewMap(RuntimeObjectState& owner, StateSchemaPtr schema, StateCells cells);
  ~ViewMap();

  RuntimeObjectState& owner() const noexcept { return *owner_; }
  const StateSchemaPtr& schema() const noexcept { return schema_; }
  const StateCells& cells() const noexcept { return cells_; }
  // The field key of the cell at `position`.
  const FieldKey& key(std::size_t position) const noexcept { return schema_->fieldTypes()[position].first; }
  StateCell* cell(const FieldKey& key) const;

  // The field's visible value, or the absent value.
  Value get(const FieldKey& key) const;
  // Whether the field's visible cell value is present.
  bool containsKey(const FieldKey& key) const;
  // Checks, writes a present value and answers the previous visible value.
  Value put(const FieldKey& key, Value value);
  // The write check alone.
  void checkWrite(const FieldKey& key, const Value& value) const;
  // A snapshot of the present fields, in field order.
  std::vector<std::pair<FieldKey, Value>> entrySet() const;
  std::size_t size() const;
  std::string toString() const;

  // Whether every cell holds a value; checked once per absence epoch.
  bool complete() const noexcept {
    const std::uint64_t epoch = detail::cellAbsenceEpoch.load(std::memory_order_relaxed);
    return completeEpoch_.load(std::memory_order_relaxed) == epoch || verifyComplete(epoch);
  }

 private:
  friend class RuntimeObjectState;
  bool verifyComplete(std::uint64_t epoch) const noexcept;

  mutable std::atomic<std::uint64_t> completeEpoch_{0};
  RuntimeObjectState* owner_;
  // Set while the state does not hold this view (retired or staged).
  Ref<RuntimeObjectState> keepAlive_;
  StateSchemaPtr schema_;
  StateCells cells_;
};
using ViewMapPtr = std::shared_ptr<ViewMap>;

// The starting point of a value-object copy.
struct CopySource {
  AggregateInfoPtr info;
  core::ir::CoreTypePtr type;
  ViewMapPtr values;
};

class RuntimeObjectState final : public HeapObject {
 public:
  struct Published {
    ViewMapPtr view;
    AggregateInfoPtr info;
  };

  // One cell per field of the schema, present when `initial` has the key
  // (initial values bypass the write check; keys outside the schema are ignored).
  static Ref<RuntimeObjectState> create(const AggregateInfoPtr& info, const core::ir::CoreTypePtr& type,
                                        const std::vector<std::pair<FieldKey, Value>>& initial);
  // One cell per field of the schema, each present and absent: a new object
  // before its constructor stores anything.
  // `roomFor` more bytes of the state's block are kept for the object that
  // will hold the state (see storage()).
  static Ref<RuntimeObjectState> createPresent(const AggregateInfoPtr& info, const core::ir::CoreTypePtr& type,
                                               std::size_t roomFor = 0);
  // The same over `schema` (the schema of `info` at that type), except that
  // the cell at each position p with sources[p] < values.size() starts with
  // values[sources[p]], moved out of `values`: a new object whose constructor
  // stored those values.
  static Ref<RuntimeObjectState> createFilled(const AggregateInfoPtr& info, const StateSchemaPtr& schema,
                                              std::span<Value> values, std::span<const std::uint32_t> sources,
                                              std::size_t roomFor = 0);
  // One present cell per cell of `source` (a view with every cell set), at
  // its schema, holding copy() of the source cell's value: the state of a
  // copy of an object settled at `source`.
  static Ref<RuntimeObjectState> createCopy(const ViewMap& source, std::size_t roomFor = 0);
  // The block this state's bytes are a piece of, or nullptr; the object
  // made to hold a new state takes its bytes from it too.
  CellBlock* storage() const noexcept { return storage_; }
  ~RuntimeObjectState() override;
  // A state made by build() lives in its cell block when it fits there; it
  // then gives its piece back when it is deleted.
  static void* operator new(std::size_t size, CellBlock* block);
  static void operator delete(RuntimeObjectState* state, std::destroying_delete_t);
  // What a throwing constructor gives back.
  static void operator delete(void* at, CellBlock* block) noexcept;

  const Published& published() const noexcept { return published_; }
  // Whether a schema with a value type was ever registered here (the
  // published one among them). Outside a transaction the schemas registered
  // are the ones the state answers types from, so when this is false none of
  // them is a value type.
  bool registeredValueType() const noexcept { return registeredValueType_.load(std::memory_order_relaxed); }
  // The published view, or the open transaction's staged view.
  ViewMapPtr visibleView() const;
  // Whether no cycle of the heap graph can pass through this state's cells:
  // its one view has an acyclic schema (StateSchema::acyclic).
  bool acyclic() const noexcept {
    return views_.size() <= 1 && published_.view && published_.view->schema()->acyclic();
  }

  StateSchemaPtr schema(const AggregateInfoPtr& info, const core::ir::CoreTypePtr& type) const;
  // "runtime state schema has not been prepared: <schema>" when none was.
  ViewMapPtr view(const AggregateInfoPtr& info, const core::ir::CoreTypePtr& type) const;
  bool hasView(const AggregateInfoPtr& info, const core::ir::CoreTypePtr& type) const;
  bool schemaMatches(const AggregateInfoPtr& info, const core::ir::CoreTypePtr& type) const;
  bool shapeChanges(const AggregateInfoPtr& info, const core::ir::CoreTypePtr& type) const;
  bool sameLocation(const AggregateInfoPtr& first, const AggregateInfoPtr& second, const core::ir::CoreTypePtr& type,
                    const FieldKey& key) const;
  bool sameFieldType(const AggregateInfoPtr& first, const AggregateInfoPtr& second, const core::ir::CoreTypePtr& type,
                     const FieldKey& key) const;
  // A new, unregistered view for the layout of `info` at `type`: unchanged
  // fields keep their cells, changed ones get fresh cells seeded with a copy
  // of the old value when the old type is the new one.
  ViewMapPtr stageView(const AggregateInfoPtr& info, const core::ir::CoreTypePtr& type) const;
  // A new, unregistered view of `schema` over `cells` (one per field, in its
  // order): a migration's replacement layout.
  ViewMapPtr stageView(StateSchemaPtr schema, StateCells cells) const;
  // Gives a staged view its own cell for `key`, in place of the one it had
  // (which may be shared with another view); false when it has no such field.
  static bool replaceCell(ViewMap& staged, const FieldKey& key, StateCellPtr cell);
  void publish(const ViewMapPtr& view);
  CopySource copySource(const AggregateInfoPtr& info, const core::ir::CoreTypePtr& type) const;

  void forEachChild(const ChildVisitor& visit) const override;
  void dropChildren() override;

 private:
  using ViewEntry = std::pair<StateSchemaPtr, std::weak_ptr<ViewMap>>;
  // The list of views takes its storage from `block` when there is one.
  explicit RuntimeObjectState(CellBlock* block = nullptr)
      : views_(CellAllocator<ViewEntry>(block)), storage_(block && block->owns(this) ? block : nullptr) {}
  // A new state with one published view of `info` at `type`, whose cell at
  // each position starts with `initial(position, key)`, all in one block.
  template <class Initial>
  static Ref<RuntimeObjectState> build(const AggregateInfoPtr& info, StateSchemaPtr schema, const Initial& initial,
                                       std::size_t roomFor);
  friend class ViewMap;
  void forget(const ViewMap* view) noexcept;
  ViewMapPtr registered(const StateSchema& schema) const;
  void noteRegistered(const StateSchema& schema) noexcept;

  Published published_;
  // Every registered view by schema, held weakly.
  std::vector<ViewEntry, CellAllocator<ViewEntry>> views_;
  // Set once a schema of views_ has a value type; never cleared, so a
  // schema that left views_ may leave it set (the answer stays safe).
  std::atomic<bool> registeredValueType_{false};
  // The block this state's own bytes are a piece of, or nullptr.
  CellBlock* storage_ = nullptr;
};

}  // namespace vesk::values
