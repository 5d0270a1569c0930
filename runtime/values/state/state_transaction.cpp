#include "runtime/values/state/state_transaction.hpp"

#include <exception>
#include <iterator>
#include <utility>

#include "runtime/core/base/failure.hpp"

namespace vesk::values {

namespace {

// The thread's transactions.
struct ThreadTransactions {
  // The innermost open one. The value model reads its own raw slot on every
  // state access; this one owns the chain, and both are changed together by
  // open and close only.
  RuntimeStateTransaction::Ptr current;
  // Those opened through the value model's prepareState(), which hands out a
  // plain reference: they are kept here until a later open on the same
  // thread finds them closed, so a second close() through that reference is
  // still harmless.
  std::vector<RuntimeStateTransaction::Ptr> prepared;
};
thread_local ThreadTransactions transactions;

// Attaches the failure being handled to `first` as suppressed, or makes it
// `first` when there is none yet (keeping the original exception object).
void keepFailure(std::exception_ptr& first) {
  if (!first) {
    first = std::current_exception();
    return;
  }
  core::FailurePtr later = core::currentFailure();
  try {
    std::rethrow_exception(first);
  } catch (core::Failure& kept) {
    kept.addSuppressed(later);
  } catch (...) {
    // A foreign exception carries no suppressed list; it stays as it is.
  }
}

void setCurrent(RuntimeStateTransaction::Ptr transaction) noexcept {
  setCurrentStateTransaction(transaction.get());
  transactions.current = std::move(transaction);
}

bool sameEntries(const std::vector<std::pair<FieldKey, Value>>& a, const std::vector<std::pair<FieldKey, Value>>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i].first == b[i].first) || !a[i].second.sameInstance(b[i].second)) return false;
  }
  return true;
}

}  // namespace

bool MigrationContext::StateField::operator==(const StateField& other) const {
  if (!(key == other.key)) return false;
  if (!type || !other.type) return !type && !other.type;
  return type == other.type || *type == *other.type;
}

std::size_t MigrationContext::StateField::hash() const noexcept { return 31 * key.hash() + (type ? type->hash() : 0); }

std::string MigrationContext::StateField::toString() const {
  return "StateField[key=" + key.toString() + ", type=" + (type ? type->toString() : "null") + "]";
}

StateTransactionAccess& RuntimeStateTransactions::open(const std::vector<Value>& roots,
                                                       const RunServices& execution) const {
  std::erase_if(transactions.prepared, [](const RuntimeStateTransaction::Ptr& held) { return held->closed(); });
  RuntimeStateTransaction::Ptr opened = RuntimeStateTransaction::open(&execution, migration_);
  try {
    opened->include(roots);
  } catch (...) {
    opened->close();
    throw;
  }
  transactions.prepared.push_back(opened);
  return *opened;
}

// A configuration map "changes" only through put and clear; comparing the
// content with the copied source tells whether either happened to any effect
// (a write-back of an equal content would leave the target as it is).
bool RuntimeStateTransaction::JournalMap::changed() const { return !sameEntries(map_.entries(), original_); }

RuntimeStateTransaction::RuntimeStateTransaction(const RunServices* execution,
                                                 std::shared_ptr<StateMigrationSupport> migration, Ptr parent)
    : execution_(execution), migration_(std::move(migration)), parent_(std::move(parent)) {}

RuntimeStateTransaction::~RuntimeStateTransaction() = default;

RuntimeStateTransaction::Ptr RuntimeStateTransaction::open(const RunServices* execution,
                                                           std::shared_ptr<StateMigrationSupport> migration) {
  Ptr opened(new RuntimeStateTransaction(execution, std::move(migration), transactions.current));
  setCurrent(opened);
  return opened;
}

StateMigrationSupport& RuntimeStateTransaction::requireMigration() const {
  if (!migration_) throw core::IllegalStateFailure("runtime state migration support is unavailable");
  return *migration_;
}

RuntimeStateTransaction* RuntimeStateTransaction::current() noexcept { return transactions.current.get(); }

ContentsBuffer& RuntimeStateTransaction::view(StorageBase& storage) {
  for (const RuntimeStateTransaction* t = this; t; t = t->parent_.get()) {
    auto found = t->collectionIndex_.find(&storage);
    if (found != t->collectionIndex_.end()) return *t->collections_[found->second].second;
  }
  return storage.liveContents();
}

ContentsBuffer& RuntimeStateTransaction::write(StorageBase& storage) {
  auto found = collectionIndex_.find(&storage);
  if (found != collectionIndex_.end()) return *collections_[found->second].second;
  Ref<ContentsBuffer> copy = storage.copier(view(storage));
  ContentsBuffer& staged = *copy;
  collectionIndex_.emplace(&storage, collections_.size());
  collections_.emplace_back(&storage, std::move(copy));
  return staged;
}

CellValue RuntimeStateTransaction::cellView(const StateCell& cell) {
  for (const RuntimeStateTransaction* t = this; t; t = t->parent_.get()) {
    auto found = t->cellIndex_.find(&cell);
    if (found != t->cellIndex_.end()) return t->cellValues_[found->second].second;
  }
  return cell.stored();
}

void RuntimeStateTransaction::cellCreated(const StateCell& cell) noexcept {
  try {
    freshCells_.insert(&cell);
  } catch (...) {
    // Without room to remember it, the cell's writes are staged as any other's.
  }
}

void RuntimeStateTransaction::cellWrite(StateCell& cell, CellValue value) {
  if (freshCells_.contains(&cell) && !cellIndex_.contains(&cell)) {
    cell.store(std::move(value));
    return;
  }
  auto found = cellIndex_.find(&cell);
  if (found != cellIndex_.end()) {
    cellValues_[found->second].second = std::move(value);
    return;
  }
  cellIndex_.emplace(&cell, cellValues_.size());
  cellValues_.emplace_back(&cell, std::move(value));
}

RuntimeStateTransaction::JournalMap& RuntimeStateTransaction::journal(ConfigurationMap& map) {
  auto found = configurationIndex_.find(&map);
  if (found != configurationIndex_.end()) return *configurations_[found->second].second;
  // The parent's copy is the source (made there first when it has none).
  const ConfigurationMap& source = parent_ ? parent_->storage(map) : map;
  auto made = std::make_unique<JournalMap>(source);
  JournalMap& journal = *made;
  configurationIndex_.emplace(&map, configurations_.size());
  configurations_.emplace_back(&map, std::move(made));
  return journal;
}

ConfigurationMap& RuntimeStateTransaction::storage(ConfigurationMap& map) { return journal(map).map(); }

ObjectMigration* RuntimeStateTransaction::migration(const RuntimeObjectState& state) const {
  for (const RuntimeStateTransaction* t = this; t; t = t->parent_.get()) {
    auto found = t->migrations_.find(&state);
    if (found != t->migrations_.end()) return found->second.get();
  }
  return nullptr;
}

ObjectMigration* RuntimeStateTransaction::ownMigration(const RuntimeObjectState& state) const {
  auto found = migrations_.find(&state);
  return found == migrations_.end() ? nullptr : found->second.get();
}

ViewMapPtr RuntimeStateTransaction::objectView(const RuntimeObjectState& state) {
  if (ObjectMigration* context = migration(state)) return context->targetView();
  return state.published().view;
}

AggregateInfoPtr RuntimeStateTransaction::objectInfo(const ObjectValue& object) {
  if (ObjectMigration* context = migration(object.state())) return context->targetInfo();
  return object.state().published().info;
}

void RuntimeStateTransaction::afterCommit(std::function<void()> action) { afterCommit_.push_back(std::move(action)); }

void RuntimeStateTransaction::prepare(ObjectValue& object, const AggregateInfoPtr& info) {
  requireMigration().prepare(*this, object, info);
}

void RuntimeStateTransaction::prepareField(ObjectValue& object, const FieldPlan& plan) {
  requireMigration().prepareField(*this, object, plan);
}

bool RuntimeStateTransaction::holdsMigration() const noexcept {
  for (const RuntimeStateTransaction* t = this; t; t = t->parent_.get()) {
    if (!t->contexts_.empty() || !t->retained_.empty()) return true;
  }
  return false;
}

void RuntimeStateTransaction::include(const std::vector<Value>& roots) {
  if (roots.empty()) return;
  requireMigration().include(*this, roots);
}

void RuntimeStateTransaction::checkWritableHandles(const Value& value, std::unordered_set<const HeapValue*>& visited) {
  if (value.isAbsent()) return;
  // Only heap values have an identity worth remembering; the others hold nothing.
  if (const HeapValue* heap = value.heap()) {
    if (!visited.insert(heap).second) return;
  }
  for (const Value& child : requireMigration().children(*this, value)) checkWritableHandles(child, visited);
}

// Entries are blanked rather than erased, so the positions kept in the
// index maps stay valid; commit skips blank entries.
void RuntimeStateTransaction::forget(const StorageBase& storage) noexcept {
  for (RuntimeStateTransaction* t = this; t; t = t->parent_.get()) {
    if (auto found = t->collectionIndex_.find(&storage); found != t->collectionIndex_.end()) {
      t->collections_[found->second] = {nullptr, nullptr};
      t->collectionIndex_.erase(found);
    }
  }
}

void RuntimeStateTransaction::forget(const StateCell& cell) noexcept {
  for (RuntimeStateTransaction* t = this; t; t = t->parent_.get()) {
    t->freshCells_.erase(&cell);
    if (auto found = t->cellIndex_.find(&cell); found != t->cellIndex_.end()) {
      t->cellValues_[found->second] = {nullptr, CellValue()};
      t->cellIndex_.erase(found);
    }
  }
}

void RuntimeStateTransaction::forget(const ConfigurationMap& map) noexcept {
  for (RuntimeStateTransaction* t = this; t; t = t->parent_.get()) {
    if (auto found = t->configurationIndex_.find(&map); found != t->configurationIndex_.end()) {
      t->configurations_[found->second].first = nullptr;
      t->configurationIndex_.erase(found);
    }
  }
}

bool RuntimeStateTransaction::isInitializing(const ViewMap& view, const FieldKey& key) const {
  for (const RuntimeStateTransaction* t = this; t; t = t->parent_.get()) {
    for (const auto& [running, field] : t->initializing_) {
      if (running == &view && field == key) return true;
    }
  }
  return false;
}

void RuntimeStateTransaction::beginInitializing(const ViewMap& view, const FieldKey& key) {
  initializing_.emplace_back(&view, key);
}

void RuntimeStateTransaction::endInitializing(const ViewMap& view, const FieldKey& key) {
  // Initializers end in the reverse order they began: the entry is near the end.
  for (auto entry = initializing_.rbegin(); entry != initializing_.rend(); ++entry) {
    if (entry->first == &view && entry->second == key) {
      initializing_.erase(std::next(entry).base());
      return;
    }
  }
}

void RuntimeStateTransaction::addMigration(ObjectMigrationPtr context) {
  if (!context) throw core::NullPointerFailure("context");
  migrations_[&context->state()] = context;
  contexts_.push_back(std::move(context));
}

void RuntimeStateTransaction::commit() {
  // Everything that can refuse the commit runs before the first write-back.
  if (!retained_.empty()) {
    StateMigrationSupport& migration = requireMigration();
    // Values queued while transforming are transformed too.
    for (std::size_t i = 0; i < retained_.size(); ++i) {
      Value value = retained_[i];
      migration.transform(*this, value);
    }
  }
  for (std::size_t i = 0; i < contexts_.size(); ++i) contexts_[i]->validateCoverage();

  for (auto& [map, journal] : configurations_) {
    if (!map || !journal->changed()) continue;
    ConfigurationMap& target = parent_ ? parent_->storage(*map) : *map;
    target.clear();
    for (const auto& [key, value] : journal->map().entries()) target.put(key, value);
  }

  for (auto& [cell, value] : cellValues_) {
    if (!cell) continue;
    if (parent_) {
      parent_->cellWrite(*cell, value);
    } else {
      cell->store(value);
    }
  }

  for (auto& [storage, contents] : collections_) {
    if (!storage) continue;
    if (parent_) {
      auto found = parent_->collectionIndex_.find(storage);
      if (found != parent_->collectionIndex_.end()) {
        parent_->collections_[found->second].second = contents;
      } else {
        parent_->collectionIndex_.emplace(storage, parent_->collections_.size());
        parent_->collections_.emplace_back(storage, contents);
      }
    } else {
      // In place: every holder of the collection sees the new contents.
      // A buffer that a copy still shares is made private first, so the
      // copy keeps its own contents.
      storage->publisher(storage->writableLiveContents(), *contents);
    }
  }

  if (parent_) {
    for (auto& [state, context] : migrations_) parent_->migrations_[state] = context;
    parent_->contexts_.insert(parent_->contexts_.end(), contexts_.begin(), contexts_.end());
  } else {
    for (auto& [state, context] : migrations_) context->state().publish(context->targetView());
  }
  committed_ = true;
}

void RuntimeStateTransaction::close() {
  if (closed_) return;
  closed_ = true;
  // The chain keeps this transaction alive until the end of close.
  Ptr self = transactions.current.get() == this ? transactions.current : nullptr;
  setCurrent(parent_);

  std::exception_ptr failure;
  if (committed_) {
    if (parent_) {
      for (auto& action : afterCommit_) parent_->afterCommit_.push_back(std::move(action));
    } else {
      // No transaction of this nesting is current now: the actions' own
      // writes reach the live state directly. A failing action ends the list.
      try {
        for (auto& action : afterCommit_) action();
      } catch (...) {
        keepFailure(failure);
      }
    }
  }
  afterCommit_.clear();
  if (!(committed_ && parent_)) {
    for (auto& context : contexts_) {
      try {
        context->close();
      } catch (...) {
        keepFailure(failure);
      }
    }
  }
  releaseStaged();
  if (failure) std::rethrow_exception(failure);
}

void RuntimeStateTransaction::releaseStaged() noexcept {
  configurationIndex_.clear();
  configurations_.clear();
  retained_.clear();
  transformed_.clear();
  initializing_.clear();
  collectionIndex_.clear();
  collections_.clear();
  cellIndex_.clear();
  cellValues_.clear();
  freshCells_.clear();
  migrations_.clear();
  contexts_.clear();
}

}  // namespace vesk::values
