#pragma once
// Nested per-thread state transactions.
//
// While a transaction is open on a thread, every change the value model makes
// to object cells, collection contents and configuration maps is staged in
// it; reads on that thread see the staged state, other threads keep seeing
// the live state. A commit hands everything to the parent transaction, or,
// for the outermost one, writes it back into the live containers in place
// and publishes migrated views. Closing without a commit leaves no trace.
//
// Ownership: open() answers a shared handle. While a transaction is open it
// is also held by the thread's slot (the current one) and by its children
// (their parent), so it lives at least until it is closed and no child
// refers to it. Staging maps key the containers by identity and hold counted
// references to staged contents, never to the containers themselves.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/values/model/metadata.hpp"
#include "runtime/values/model/object_state.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/runtime_interfaces.hpp"
#include "runtime/values/model/state_access.hpp"
#include "runtime/values/value.hpp"

namespace vesk::values {

class RuntimeStateTransaction;

// A migration in progress: an object or an enum value carried to a new
// representation. A type's converter works on it through the guest's
// migration state.
class MigrationContext {
 public:
  // One field of the previous or of the target layout.
  struct StateField {
    FieldKey key;
    core::ir::CoreTypePtr type;
    bool operator==(const StateField& other) const;
    std::size_t hash() const noexcept;
    // "StateField[key=<key>, type=<type>]"
    std::string toString() const;
  };

  virtual ~MigrationContext() = default;
  // Marks the context inactive; every later guarded operation fails.
  virtual void close() = 0;
  // The type of the value before and after the migration.
  virtual core::ir::CoreTypePtr objectType() const = 0;
  virtual core::ir::CoreTypePtr targetType() const = 0;
  // A copy of a previous field value, after a type check.
  virtual Value read(const FieldKey& key, const core::ir::CoreTypePtr& requested) = 0;
  // A copy of a previous enum payload value, after a type check.
  virtual Value readPayload(std::int32_t index, const core::ir::CoreTypePtr& requested) = 0;
  // Records a previous field as accounted for.
  virtual void remove(const FieldKey& key) = 0;
  // Stages a whole candidate representation.
  virtual void replace(const Value& candidate) = 0;
  // The annotation runtimes the previous and the target representation
  // belong to; the converter lookup starts at the target's.
  virtual const AnnotationRuntime* sourceAnnotations() const = 0;
  virtual const AnnotationRuntime* targetAnnotations() const = 0;
  // The field of that name in the previous or the target layout.
  virtual std::optional<StateField> sourceField(const std::string& name) = 0;
  virtual std::optional<StateField> targetField(const std::string& name) = 0;
  // The previous enum variant's key; nothing for objects.
  virtual std::optional<std::string> variant() = 0;
  // Stages a value for a target field declared as `fieldType`.
  virtual void write(const FieldKey& key, const core::ir::CoreTypePtr& fieldType, const Value& value) = 0;
};

// An object carried to a new layout in a transaction (made by the layout
// preparation). The transaction answers its target view and information as
// the object's visible ones, checks it before the commit writes anything,
// publishes its target at the outermost commit, and closes it unless a
// parent transaction takes it over.
class ObjectMigration : public MigrationContext {
 public:
  virtual RuntimeObjectState& state() const = 0;
  virtual const ViewMapPtr& targetView() const = 0;
  virtual const AggregateInfoPtr& targetInfo() const = 0;
  // Fails when the target is not completely covered.
  virtual void validateCoverage() = 0;
};
using ObjectMigrationPtr = std::shared_ptr<ObjectMigration>;

// What the transaction needs of the migration machinery: laying an object
// out anew, and carrying retained values to their current types. A
// transaction is opened with the support it uses (RuntimeStateTransactions
// gives every transaction of a run its program's); one opened without it
// fails with "runtime state migration support is unavailable" when it needs it.
class StateMigrationSupport {
 public:
  virtual ~StateMigrationSupport() = default;
  // Stages a complete layout of `object` for `info` in `transaction`.
  virtual void prepare(RuntimeStateTransaction& transaction, ObjectValue& object, const AggregateInfoPtr& info) = 0;
  // Gives one unset field of the object's visible view its value.
  virtual void prepareField(RuntimeStateTransaction& transaction, ObjectValue& object, const FieldPlan& plan) = 0;
  // Queues the retained values reachable from `roots`.
  virtual void include(RuntimeStateTransaction& transaction, const std::vector<Value>& roots) = 0;
  // Carries one queued value to its dynamic type.
  virtual void transform(RuntimeStateTransaction& transaction, const Value& value) = 0;
  // The values a retained value holds, in order.
  virtual std::vector<Value> children(RuntimeStateTransaction& transaction, const Value& value) = 0;
};

// The state transactions of one program's runs, as the value model's
// prepareState() opens them through a run's state: each one carries the
// program's migration support.
class RuntimeStateTransactions final : public StateTransactionOpener {
 public:
  // Without support, a transaction that needs it fails (see above).
  explicit RuntimeStateTransactions(std::shared_ptr<StateMigrationSupport> migration = nullptr) noexcept
      : migration_(std::move(migration)) {}
  const std::shared_ptr<StateMigrationSupport>& migration() const noexcept { return migration_; }
  // The transaction is held by the opening thread until a later open there
  // finds it closed, so a second close() through the reference is harmless.
  StateTransactionAccess& open(const std::vector<Value>& roots, const RunServices& execution) const override;

 private:
  std::shared_ptr<StateMigrationSupport> migration_;
};

class RuntimeStateTransaction final : public StateTransactionAccess {
 public:
  using Ptr = std::shared_ptr<RuntimeStateTransaction>;

  // A configuration map as one transaction sees it. It records the content
  // it was copied from: it counts as changed once its content differs, and
  // only changed journals are written back (whole) at commit.
  class JournalMap {
   public:
    explicit JournalMap(const ConfigurationMap& source) : map_(source), original_(source.entries()) {}
    ConfigurationMap& map() noexcept { return map_; }
    const ConfigurationMap& map() const noexcept { return map_; }
    bool changed() const;

   private:
    ConfigurationMap map_;
    std::vector<std::pair<FieldKey, Value>> original_;
  };

  // Opens a transaction nested under the thread's current one and makes it
  // current; `migration` is the support it uses (absent: none).
  static Ptr open(const RunServices* execution, std::shared_ptr<StateMigrationSupport> migration = nullptr);
  // The thread's innermost open transaction, or nullptr.
  static RuntimeStateTransaction* current() noexcept;

  ~RuntimeStateTransaction() override;
  RuntimeStateTransaction(const RuntimeStateTransaction&) = delete;
  RuntimeStateTransaction& operator=(const RuntimeStateTransaction&) = delete;

  const RunServices* execution() const noexcept override { return execution_; }
  RuntimeStateTransaction* parent() const noexcept { return parent_.get(); }
  bool committed() const noexcept { return committed_; }
  bool closed() const noexcept { return closed_; }

  // Visible state: this transaction's, else the nearest ancestor's, else live.
  ContentsBuffer& view(StorageBase& storage) override;
  // This transaction's private contents, copied on first use from view().
  ContentsBuffer& write(StorageBase& storage) override;
  CellValue cellView(const StateCell& cell) override;
  void cellWrite(StateCell& cell, CellValue value) override;
  // This transaction's journal copy of the map (made from the parent's).
  ConfigurationMap& storage(ConfigurationMap& map) override;
  ViewMapPtr objectView(const RuntimeObjectState& state) override;
  AggregateInfoPtr objectInfo(const ObjectValue& object) override;
  void afterCommit(std::function<void()> action) override;
  void prepare(ObjectValue& object, const AggregateInfoPtr& info) override;
  void prepareField(ObjectValue& object, const FieldPlan& plan) override;
  // True while this transaction or an ancestor holds a migration context or
  // retained values.
  bool holdsMigration() const noexcept override;
  void commit() override;
  void close() override;

  // Whether the initializer of `key` in `view` runs here or in an ancestor.
  bool isInitializing(const ViewMap& view, const FieldKey& key) const override;
  // Bookkeeping of running initializers (layout preparation).
  void beginInitializing(const ViewMap& view, const FieldKey& key);
  void endInitializing(const ViewMap& view, const FieldKey& key);

  // Registers an object moved to a new layout in this transaction; replaces
  // an earlier context of the same state in the identity map.
  void addMigration(ObjectMigrationPtr context);
  // The context of `state` here or in an ancestor, or nullptr.
  ObjectMigration* migration(const RuntimeObjectState& state) const;
  // The context of `state` registered in this transaction itself, or nullptr.
  ObjectMigration* ownMigration(const RuntimeObjectState& state) const;
  const std::vector<ObjectMigrationPtr>& contexts() const noexcept { return contexts_; }

  // The retained values queued for transformation at commit.
  void queueRetained(Value value) { retained_.push_back(std::move(value)); }
  const std::vector<Value>& retained() const noexcept { return retained_; }
  // Results of the transformation, by identity of the heap value.
  std::unordered_map<const HeapValue*, Value>& transformed() noexcept { return transformed_; }
  // Drops whatever this transaction and its ancestors staged for a container
  // (storage, cell or configuration map) that is being destroyed, so that a
  // commit never writes into freed memory, and a new container at the same
  // address never sees the old one's staging.
  void forget(const StorageBase& storage) noexcept override;
  void forget(const StateCell& cell) noexcept override;
  // Writes to cells made here go to the cell at once: they belong to new
  // objects, which keep what their constructors stored even when this
  // transaction fails (a guest exception thrown out of an initializer).
  void cellCreated(const StateCell& cell) noexcept override;
  void forget(const ConfigurationMap& map) noexcept override;

  // Queues the retained values reachable from `roots` (nothing for none).
  void include(const std::vector<Value>& roots);
  // Walks the values reachable from `value`, each heap value once.
  void checkWritableHandles(const Value& value, std::unordered_set<const HeapValue*>& visited);

 private:
  RuntimeStateTransaction(const RunServices* execution, std::shared_ptr<StateMigrationSupport> migration, Ptr parent);
  JournalMap& journal(ConfigurationMap& map);
  void releaseStaged() noexcept;
  StateMigrationSupport& requireMigration() const;

  const RunServices* execution_;
  std::shared_ptr<StateMigrationSupport> migration_;
  Ptr parent_;
  // Insertion-ordered identity maps keep commit order stable run to run.
  std::unordered_map<const ConfigurationMap*, std::size_t> configurationIndex_;
  std::vector<std::pair<ConfigurationMap*, std::unique_ptr<JournalMap>>> configurations_;
  std::vector<Value> retained_;
  std::unordered_map<const HeapValue*, Value> transformed_;
  // The fields whose initializers run, innermost last: as many as
  // initializers nest, so a scan beats a hash.
  std::vector<std::pair<const ViewMap*, FieldKey>> initializing_;
  std::unordered_map<const StorageBase*, std::size_t> collectionIndex_;
  std::vector<std::pair<StorageBase*, Ref<ContentsBuffer>>> collections_;
  std::unordered_map<const StateCell*, std::size_t> cellIndex_;
  std::unordered_set<const StateCell*> freshCells_;
  std::vector<std::pair<StateCell*, CellValue>> cellValues_;
  std::unordered_map<const RuntimeObjectState*, ObjectMigrationPtr> migrations_;
  std::vector<ObjectMigrationPtr> contexts_;
  std::vector<std::function<void()>> afterCommit_;
  bool closed_ = false;
  bool committed_ = false;
};

}  // namespace vesk::values
