#include "runtime/values/model/object_value.hpp"

#include <algorithm>
#include <cstdio>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/utf16.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/model/state_access.hpp"

namespace vesk::values {

namespace {

// Runs `body` in the thread's open state transaction, else in one opened for
// `execution` that commits when `body` returns; a failure closes it.
template <class Body>
void inStateTransaction(const RunServices* execution, Body&& body) {
  if (StateTransactionAccess* transaction = currentStateTransaction()) {
    body(*transaction);
    return;
  }
  StateTransactionAccess& transaction = prepareState({}, execution);
  try {
    body(transaction);
    transaction.commit();
  } catch (...) {
    core::FailurePtr failure = core::currentFailure();
    if (core::FailurePtr closing = core::failureOf([&] { transaction.close(); })) {
      auto combined = failure->clone();
      const_cast<core::Failure&>(*combined).addSuppressed(closing);
      combined->raise();
    }
    throw;
  }
  transaction.close();
}

}  // namespace

bool fieldUnset(const ViewMap& view, const FieldPlan& plan) {
  const FieldKey key = plan.key();
  if (!view.containsKey(key)) return true;
  return plan.initializer() && view.get(key).isAbsent();
}

const Value* ConfigurationMap::find(const FieldKey& key) const {
  for (const auto& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

void ConfigurationMap::put(const FieldKey& key, Value value) {
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(key, std::move(value));
}

void ConfigurationMap::remove(const FieldKey& key) {
  std::erase_if(entries_, [&](const auto& entry) { return entry.first == key; });
}

ObjectValue::ObjectValue(AggregateInfoPtr info, core::ir::CoreTypePtr type, Ref<RuntimeObjectState> state,
                         ConfigurationMap configuration, CellBlock* block)
    : HeapValue(kKind),
      info_(std::move(info)),
      type_(std::move(type)),
      state_(std::move(state)),
      configuration_(std::move(configuration)),
      storage_(block && block->owns(this) ? block : nullptr) {}

void* ObjectValue::operator new(std::size_t size, CellBlock* block) { return CellBlock::pieceOr(block, size); }

void ObjectValue::operator delete(void* at, CellBlock* block) noexcept { CellBlock::giveBack(block, at); }

void ObjectValue::operator delete(ObjectValue* object, std::destroying_delete_t) {
  CellBlock* block = object->storage_;
  object->~ObjectValue();
  CellBlock::giveBack(block, object);
}

Ref<ObjectValue> ObjectValue::over(AggregateInfoPtr info, core::ir::CoreTypePtr type, Ref<RuntimeObjectState> state) {
  CellBlock* block = state->storage();
  return Ref<ObjectValue>(
      new (block) ObjectValue(std::move(info), std::move(type), std::move(state), ConfigurationMap(), block));
}

Ref<ObjectValue> ObjectValue::create(AggregateInfoPtr info, core::ir::CoreTypePtr type) {
  if (!info) throw core::NullPointerFailure();
  // A new state has one view, whose schema has the info's fields: its cells
  // start present and absent. Nothing else can see the new object yet, so
  // this holds inside a state transaction too, and the cells are not staged
  // there: an object made in a transaction that fails (a guest exception
  // thrown from a field initializer) keeps its layout.
  core::requireNonNull(type, "type");
  Ref<RuntimeObjectState> state = RuntimeObjectState::createPresent(info, type, sizeof(ObjectValue));
  // The schema found for `type` holds a type equal to it: the object keeps
  // that one, so that telling its type from its layout's compares pointers.
  core::ir::CoreTypePtr laidOut = state->published().view->schema()->type();
  return over(std::move(info), std::move(laidOut), std::move(state));
}

Ref<ObjectValue> ObjectValue::createFilled(AggregateInfoPtr info, core::ir::CoreTypePtr type,
                                           const StateSchemaPtr& schema, std::span<Value> values,
                                           std::span<const std::uint32_t> sources) {
  if (!info) throw core::NullPointerFailure();
  core::requireNonNull(type, "type");
  if (currentStateTransaction()) throw core::IllegalStateFailure("filled object inside a state transaction");
  Ref<RuntimeObjectState> state = RuntimeObjectState::createFilled(info, schema, values, sources, sizeof(ObjectValue));
  return over(std::move(info), std::move(type), std::move(state));
}

Ref<ObjectValue> ObjectValue::copySettled(const ViewMap& view) {
  Ref<RuntimeObjectState> state = RuntimeObjectState::createCopy(view, sizeof(ObjectValue));
  const StateSchema& schema = *view.schema();
  return over(schema.info(), schema.type(), std::move(state));
}

Ref<ObjectValue> ObjectValue::create(AggregateInfoPtr info, core::ir::CoreTypePtr type,
                                     const std::vector<std::pair<FieldKey, Value>>& fields,
                                     ConfigurationMap configuration, const ViewMapPtr& sharedView) {
  if (!info) throw core::NullPointerFailure();
  core::requireNonNull(type, "type");
  Ref<RuntimeObjectState> state =
      sharedView ? Ref<RuntimeObjectState>(&sharedView->owner()) : RuntimeObjectState::create(info, type, fields);
  return Ref<ObjectValue>(
      ::new ObjectValue(std::move(info), std::move(type), std::move(state), std::move(configuration)));
}

AggregateInfoPtr ObjectValue::info(const RunServices* execution) const {
  const AnnotationRuntime* annotations = execution ? execution->annotations() : nullptr;
  if (!annotations) return info_;
  if (const AggregateInfoPtr* kept = annotations->keptAggregateInfo(*info_)) return *kept ? *kept : info_;
  AggregateInfoPtr found = annotations->aggregateInfoOf(info_);
  return found ? found : info_;
}

const AggregateInfo* ObjectValue::info(const RunServices* execution, AggregateInfoPtr& held) const {
  const AnnotationRuntime* annotations = execution ? execution->annotations() : nullptr;
  if (!annotations) return info_.get();
  // The runtime keeps what it answers for as long as it lives, and the run
  // whose state `execution` is holds the runtime.
  if (const AggregateInfoPtr* kept = annotations->keptAggregateInfo(*info_)) return *kept ? kept->get() : info_.get();
  held = annotations->aggregateInfoOf(info_);
  return held ? held.get() : info_.get();
}

AggregateInfoPtr ObjectValue::selectedInfo() const {
  if (StateTransactionAccess* transaction = currentStateTransaction()) return transaction->objectInfo(*this);
  if (const RunServices* execution = currentRunServices()) return info(execution);
  return state_->visibleView()->schema()->info();
}

const core::ir::CoreTypePtr* ObjectValue::publishedType(const AggregateInfo* info,
                                                        const RunServices* execution) const noexcept {
  if (!execution || currentRunServices() != execution || currentStateTransaction()) return nullptr;
  const ViewMap* view = state_->published().view.get();
  if (!view || !view->schema()->belongsTo(info)) return nullptr;
  return &view->schema()->type();
}

core::ir::CoreTypePtr ObjectValue::type() const {
  const RunServices* execution = currentRunServices();
  AggregateInfoPtr applicable = execution ? info(execution) : selectedInfo();
  // Outside a transaction the visible view is the published one: when it
  // belongs to the applicable layout its schema is the one asked for.
  if (const core::ir::CoreTypePtr* published = publishedType(applicable.get(), execution)) return *published;
  return state_->schema(applicable, type_)->type();
}

ViewMapPtr ObjectValue::cells() const { return state_->view(selectedInfo(), type()); }

ConfigurationMap ObjectValue::configurationFor(const AggregateInfoPtr& info) const {
  ConfigurationMap result;
  const ConfigurationMap& source = stateStorage(const_cast<ConfigurationMap&>(configuration_));
  if (source.empty()) return result;
  core::ir::CoreTypePtr current = type();
  for (const auto& [key, value] : source.entries()) {
    if (state_->sameFieldType(info_, info, current, key)) result.put(key, value);
  }
  return result;
}

void ObjectValue::ensureLayout(const AggregateInfoPtr& info, const RunServices* execution) {
  if (StateTransactionAccess* transaction = currentStateTransaction()) {
    transaction->prepare(*this, info);
    return;
  }
  // Laid out already, the common case: the published view belongs to `info`,
  // the info that applies to this object, and has every field. Its schema is
  // then the one of `info` at the object's current type, which the general
  // test below would find.
  if (const ViewMap* published = state_->published().view.get();
      published && published->schema()->belongsTo(info.get()) && published->complete()) {
    const RunServices* running = currentRunServices();
    if ((running ? this->info(running) : published->schema()->info()) == info) return;
  }
  core::ir::CoreTypePtr current = type();
  if (state_->schemaMatches(info, current)) {
    ViewMapPtr view = state_->view(info, current);
    bool complete = std::all_of(info->fields().begin(), info->fields().end(),
                                [&](const FieldPlan& plan) { return view->containsKey(plan.key()); });
    if (complete) return;
  }
  inStateTransaction(execution, [&](StateTransactionAccess& transaction) { transaction.prepare(*this, info); });
}

Value ObjectValue::readField(const FieldKey& key, const AggregateInfoPtr& info, const RunServices* execution) {
  ensureLayout(info, execution);
  ViewMapPtr view = state_->view(info, type());
  ConfigurationMap configured = configurationFor(info);
  const Value* fromConfiguration = configured.find(key);
  if (!view->containsKey(key) && !fromConfiguration) {
    throw core::InvalidArgumentFailure("object field is absent: " + key.toString());
  }
  if (observations_) {
    // The object, not its record: inside a transaction the notification
    // waits for the commit, and the object may lose its last other holder
    // meanwhile.
    Ref<ObjectValue> self(this);
    afterStateCommit([self, key, info] { self->observations_->read(key, info); });
  }
  if (fromConfiguration) return *fromConfiguration;
  Value value = view->get(key);
  if (!value.isAbsent()) return value;
  for (const FieldPlan& plan : info->fields()) {
    if (plan.initializer() && plan.name() == key.name() && plan.key() == key) {
      prepareUnsetField(plan, info, execution);
      return state_->view(info, type())->get(key);
    }
  }
  return value;
}

Value ObjectValue::readObservedCell(const FieldKey& key, const AggregateInfoPtr& info, const StateCell& cell) {
  // The view is held across the notification, as readField holds it.
  ViewMapPtr view = state_->published().view;
  if (observations_) observations_->read(key, info);
  return stateCellView(cell).value;
}

void ObjectValue::initializeUnsetFields(const RunServices* execution) {
  // Most aggregates have no initializer: they pay this scan only.
  const auto& own = info_->fields();
  if (std::none_of(own.begin(), own.end(), [](const FieldPlan& plan) { return plan.initializer() != nullptr; })) return;
  if (!execution) execution = currentRunServices();
  if (!execution && !currentStateTransaction()) return;  // guest code runs only within a run
  AggregateInfoPtr applicable = info(execution);
  // A new object is laid out for the info it was made with.
  if (applicable != info_) ensureLayout(applicable, execution);
  const auto& fields = applicable->fields();
  ViewMapPtr view = state_->view(applicable, type());
  // Fields without an initializer that the constructor left unset stay so.
  auto waiting = [&](const ViewMap& visible, const FieldPlan& plan) {
    return plan.initializer() && fieldUnset(visible, plan);
  };
  if (std::none_of(fields.begin(), fields.end(), [&](const FieldPlan& plan) { return waiting(*view, plan); })) return;
  // One transaction prepares every unset field with an initializer, in field order.
  inStateTransaction(execution, [&](StateTransactionAccess& transaction) {
    for (const FieldPlan& plan : fields) {
      ViewMapPtr visible = state_->view(applicable, type());
      if (waiting(*visible, plan) && !transaction.isInitializing(*visible, plan.key())) {
        transaction.prepareField(*this, plan);
      }
    }
  });
}

void ObjectValue::prepareUnsetField(const FieldPlan& plan, const AggregateInfoPtr& info, const RunServices* execution) {
  if (!execution) execution = currentRunServices();
  if (!execution && !currentStateTransaction()) return;  // guest code runs only within a run
  inStateTransaction(execution, [&](StateTransactionAccess& transaction) {
    ViewMapPtr view = state_->view(info, type());
    // An initializer reading its own field finds it skipped.
    if (fieldUnset(*view, plan) && !transaction.isInitializing(*view, plan.key())) {
      transaction.prepareField(*this, plan);
    }
  });
}

Value ObjectValue::rawField(const FieldKey& key, const AggregateInfoPtr& info) const {
  ConfigurationMap configured = configurationFor(info);
  if (const Value* found = configured.find(key)) return *found;
  return state_->view(info, type())->get(key);
}

Value ObjectValue::rawField() const {
  if (info_->fields().empty()) return Value();
  return rawField(info_->fields().front().key());
}

void ObjectValue::writeRawField(const FieldKey& key, Value value, const AggregateInfoPtr& info) {
  ViewMapPtr view = state_->view(info, type());
  if (configurationFor(info).find(key)) {
    view->checkWrite(key, value);
    stateStorage(configuration_).put(key, std::move(value));
  } else {
    view->put(key, std::move(value));  // checks the write first
  }
}

void FieldObservationRecord::written(ObjectValue& object, const FieldKey& key, const AggregateInfoPtr& info,
                                     const Value& previous) {
  bind(key, info);
  Value current = object.rawField(key, info);
  if (!equal(previous, current)) changed(key, info, previous, current);
}

void FieldObservationRecord::stored(ObjectValue& object, const FieldKey& key, const AggregateInfoPtr& info,
                                    const Value& previous, const Value& current) {
  (void)current;  // read again after the bind, as a write's notification does
  written(object, key, info, previous);
}

void ObjectValue::fieldChanged(const FieldKey& key, const AggregateInfoPtr& info, Value previous) {
  if (!observations_) return;
  Ref<ObjectValue> self(this);
  if (!currentStateTransaction()) {
    // Nothing to wait for: spares the queued action.
    observations_->written(*this, key, info, previous);
    return;
  }
  afterStateCommit([self, key, info, previous] { self->observations_->written(*self, key, info, previous); });
}

void ObjectValue::attachHost(HostObject host) {
  if (!host) throw core::NullPointerFailure("value");
  if (host_ == host) return;
  if (host_) throw core::IllegalStateFailure("runtime object already has a host value");
  host_ = std::move(host);
  hostInfo_ = selectedInfo();
  setHoldsHostObjects(true);
}

void ObjectValue::carryFailure(HostObject failure) {
  if (!failure) throw core::NullPointerFailure("failure");
  if (carriedFailure_ == failure) return;
  if (carriedFailure_) throw core::IllegalStateFailure("runtime object already carries a host failure");
  carriedFailure_ = std::move(failure);
}

const ViewMap* ObjectValue::settledView() const {
  if (!state_ || !configuration_.empty() || currentStateTransaction()) return nullptr;
  const ViewMap* view = state_->published().view.get();
  if (!view || !view->complete()) return nullptr;
  const StateSchema& schema = *view->schema();
  if (const RunServices* execution = currentRunServices()) {
    AggregateInfoPtr held;
    return schema.belongsTo(info(execution, held)) ? view : nullptr;
  }
  return schema.info() ? view : nullptr;
}

bool ObjectValue::isOwnCopy() const {
  if (!state_ || observations_ || host_ || carriedFailure_ || state_->referenceCount() != 1) return false;
  const ViewMap* settled = settledView();
  if (!settled) return false;
  const StateSchema& schema = *settled->schema();
  return schema.valueCategory() && schema.belongsTo(info_.get()) && *type_ == *schema.type();
}

namespace {

// sameValue of two objects settled at one schema: both are value objects
// when the schema's type is a value type, their types are that type and
// their key sets its fields, and each raw field is its cell's value.
bool sameCells(const ViewMap& mine, const ViewMap& theirs) {
  if (!mine.schema()->valueCategory()) return false;
  const StateCells& left = mine.cells();
  const StateCells& right = theirs.cells();
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (!equal(left[i]->stored().value, right[i]->stored().value)) return false;
  }
  return true;
}

}  // namespace

bool ObjectValue::sameValue(const ObjectValue& other) const {
  const ViewMap* mine = settledView();
  const ViewMap* theirs = mine ? other.settledView() : nullptr;
  if (!theirs || mine->schema() != theirs->schema()) return sameValueByViews(other);
  const bool same = sameCells(*mine, *theirs);
#ifdef VESK_DEBUG_CHECKS
  if (same != sameValueByViews(other)) {
    throw core::IllegalStateFailure("positional value-object equality differs from the general path");
  }
#endif
  return same;
}

bool ObjectValue::sameValueByViews(const ObjectValue& other) const {
  if (!isValueObject(*this) || !isValueObject(other)) return false;
  if (!(*type() == *other.type())) return false;
  std::vector<std::pair<FieldKey, Value>> mine = cells()->entrySet();
  std::vector<std::pair<FieldKey, Value>> theirs = other.cells()->entrySet();
  if (mine.size() != theirs.size()) return false;
  for (const auto& cell : mine) {
    bool found =
        std::any_of(theirs.begin(), theirs.end(), [&](const auto& entry) { return entry.first == cell.first; });
    if (!found) return false;
  }
  for (const auto& [key, value] : mine) {
    if (!equal(rawField(key), other.rawField(key))) return false;
  }
  return true;
}

void ObjectValue::forEachChild(const ChildVisitor& visit) const {
  if (state_) visit(state_.get());
  for (const auto& entry : configuration_.entries()) visitValue(entry.second, visit);
  if (observations_) observations_->forEachChild(visit);
}

void ObjectValue::dropChildren() {
  state_.reset();
  configuration_.clear();
  if (observations_) observations_->dropChildren();
  // The host instance too: what a shell's fields hold (reported by the run's
  // HostReferences) is let go while the rest of a garbage cycle still exists.
  host_.reset();
}

std::string ObjectValue::toString() const {
  char identity[32];
  std::snprintf(identity, sizeof identity, "@%x", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this) >> 4));
  return info_->name() + identity;
}

}  // namespace vesk::values
