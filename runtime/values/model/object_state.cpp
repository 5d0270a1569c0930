/*
 * Keeps the fields of run-time objects in cells and lets the layout of an object be replaced while
 * it lives. A schema fixes the field order, types and fingerprints of one aggregate at one
 * concrete type, a view pairs a schema with one cell per field, and an object state publishes one
 * view and lists its views weakly. New objects get state, cells and view together from build. A
 * layout change goes through stageView, then replaceCell where a cell has to differ, then publish;
 * fields with an unchanged fingerprint keep their cell, so old and new views share it. visibleView
 * picks the view of the current transaction, or else the published one, and writes are checked
 * against it.
 */
#include "runtime/values/model/object_state.hpp"

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"
#include "runtime/core/identity/type_relations.hpp"
#include "runtime/values/model/cell_block.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/model/state_access.hpp"

namespace vesk::values {

using core::ir::CoreType;
using core::ir::CoreTypePtr;

namespace detail {
std::atomic<std::uint64_t> cellAbsenceEpoch{1};
// Advanced by each publish and stamped on containers by noteAcyclicContainer, so a stamp tells
// whether a layout has been published since it was made.
std::atomic<std::uint64_t> layoutEpoch{1};

// Marks a container only when its own type is exactly the cell's type; one of another type, even
// if assignable to the cell, stays unmarked. The pointer comparison comes first because a
// container made at the program's own type object usually matches without a structural comparison.
void noteAcyclicContainer(const Value& value, const CoreTypePtr& cellType) noexcept {
  ContainerValue* container = ContainerValue::of(value);
  if (!container) return;
  const CoreTypePtr& type = container->type();
  if (type == cellType || *type == *cellType) container->markAcyclic(layoutEpoch.load(std::memory_order_relaxed));
}
}  // namespace detail

// Values are compared by instance, not by content, and a missing field differs from a present
// field that holds an absent value.
bool CellValue::operator==(const CellValue& other) const {
  return present == other.present && value.sameInstance(other.value);
}

std::string CellValue::toString() const {
  return core::RecordText("CellValue")
      .field("present", present)
      .field("value", value.isAbsent() ? std::string("null") : textForm(value))
      .str();
}

// ---------------------------------------------------------------------------
// Schemas

namespace {

// The order of a value object's fields in its hash.
bool hashesBefore(const FieldKey& a, const FieldKey& b) {
  // The owner's text decides first and the name only breaks ties, so the fields of one owner stay
  // together in the hash order.
  int owner = core::compareUtf16(a.owner().toString(), b.owner().toString());
  if (owner != 0) return owner < 0;
  return core::compareUtf16(a.name(), b.name()) < 0;
}

// Whether no value of a type can take part in a cycle of the heap graph: a
// scalar or string, a builtin collection or pair of such elements, or a
// value type whose every field is of such a type. A value type is copied
// wherever it is stored, so its objects cannot hold each other; a class
// object, a closure, an interface or type-parameter value, or anything this
// cannot resolve (a value type the program does not describe) may close a
// cycle. A value type met again while its own fields are asked is taken as
// acyclic: its fields decide.
class AcyclicTypes {
 public:
  bool fields(const AggregateInfo& info, const CoreType& type) {
    if (std::find(visiting_.begin(), visiting_.end(), &info) != visiting_.end()) return true;
    std::vector<CoreTypePtr> arguments;
    if (const auto* declared = type.as<CoreType::Declared>()) arguments = declared->arguments();
    // Field types are written in the aggregate's own type parameters, so the concrete arguments
    // have to be put in before a field can be judged.
    auto substitutions = core::ir::openListSubstitutions(std::move(arguments));
    visiting_.push_back(&info);
    bool acyclic = std::all_of(info.fields().begin(), info.fields().end(), [&](const FieldPlan& plan) {
      return this->type(*plan.type()->substitute(substitutions), info);
    });
    // The stack holds only the aggregates on the current path. Once a field of type Box<Integer>
    // is done, a sibling field whose Box holds a class object is examined afresh instead of
    // inheriting the first answer.
    visiting_.pop_back();
    return acyclic;
  }

 private:
  // `holder` is the aggregate whose field mentions the type, needed to resolve references to other
  // definitions. For Map<String, List<Integer>> the String passes as a scalar and the List passes
  // through its Integer element, so the whole type is acyclic.
  bool type(const CoreType& type, const AggregateInfo& holder) {
    const auto* declared = type.as<CoreType::Declared>();
    if (!declared) return false;
    if (const auto* builtin = declared->constructor()->as<core::ir::CoreTypeConstructor::Builtin>()) {
      const std::string& name = builtin->id().value();
      if (kScalars.contains(name)) return true;
      if (!kContainers.contains(name)) return false;
      return std::all_of(declared->arguments().begin(), declared->arguments().end(),
                         [&](const CoreTypePtr& argument) { return this->type(*argument, holder); });
    }
    const auto* user = declared->constructor()->as<core::ir::CoreTypeConstructor::User>();
    if (!user || declared->category() != core::ir::CoreValueCategory::VALUE || !user->definition()->isReference()) {
      return false;
    }
    const auto& reference = static_cast<const core::ids::DefinitionReference&>(*user->definition());
    core::ids::DefinitionId id =
        core::ids::DefinitionReference::resolve(reference, holder.definition(), [](const auto&) { return true; });
    // The holder's own type is answered from the description already at hand, which also works
    // when the aggregate has no annotation runtime. Any other value type needs that runtime and
    // counts as possibly cyclic without it.
    if (id == holder.definition()) return fields(holder, type);
    const AnnotationRuntime* annotations = holder.annotations();
    AggregateInfoPtr info = annotations ? annotations->aggregateInfo(id) : nullptr;
    return info && fields(*info, type);
  }

  static inline const std::unordered_set<std::string> kScalars = {
      "std.core.Integer", "std.core.Long",      "std.core.Float", "std.core.Double",
      "std.core.Boolean", "std.core.CodePoint", "std.core.String"};
  static inline const std::unordered_set<std::string> kContainers = {
      "std.core.List", "std.core.Array", "std.core.Set",   "std.core.Map",
      "std.core.Pair", "std.core.Deque", "std.core.Queue", "std.core.Stack"};
  // The pointers do not own: the caller of each nested `fields` holds the aggregate until the call
  // returns and its entry is popped.
  std::vector<const AggregateInfo*> visiting_;
};

}  // namespace

// Builds a fresh schema on each call; `of` goes through the aggregate's cache instead. Fields are
// taken in plan order, so one index serves fieldTypes_, fingerprints_ and a view's cells.
StateSchemaPtr StateSchema::create(const AggregateInfoPtr& info, const CoreTypePtr& type) {
  core::requireNonNull(info, "info");
  core::requireNonNull(type, "type");
  std::vector<CoreTypePtr> arguments;
  if (auto* declared = type->as<CoreType::Declared>()) arguments = declared->arguments();
  auto substitutions = core::ir::openListSubstitutions(arguments);
  std::shared_ptr<StateSchema> schema(new StateSchema());
  // Held weakly, because the aggregate's stateViews holds its schemas and a strong pointer back
  // would keep both alive for good.
  schema->info_ = info;
  schema->infoIdentity_ = info.get();
  schema->type_ = type;
  const AnnotationRuntime* annotations = info->annotations();
  std::uint32_t fingerprintHash = 0;
  for (const FieldPlan& plan : info->fields()) {
    // A field type that substitution leaves as it was stays the program's
    // own type object, so that a value made at that type (a collection
    // literal, say) tells it from the cell's type by pointer.
    CoreTypePtr fieldType = plan.type()->substitute(substitutions);
    if (*fieldType == *plan.type()) fieldType = plan.type();
    FieldKey key = plan.key();
    // The position is the list's size before the field is appended, so the first field gets 0.
    // This must stay ahead of the append below.
    schema->positions_.emplace(key, schema->fieldTypes_.size());
    TypeFingerprintPtr fingerprint =
        annotations ? annotations->typeFingerprint(fieldType) : std::make_shared<BareTypeFingerprint>(fieldType);
    // A plain sum makes the hash independent of field order, in step with operator==, which looks
    // fingerprints up by key: parts 5 and 7 give 12 either way round. It has to be taken before
    // the key and the fingerprint are moved into the lists.
    fingerprintHash += static_cast<std::uint32_t>(key.hash() ^ fingerprint->hash());
    schema->fingerprints_.push_back(std::move(fingerprint));
    schema->fieldTypes_.emplace_back(std::move(key), std::move(fieldType));
  }
  schema->hashOrder_.resize(schema->fieldTypes_.size());
  // Sorts positions rather than fields, leaving the layout alone. Fields "b" and "a" of one owner
  // at positions 0 and 1 give the hash order 1, 0.
  std::iota(schema->hashOrder_.begin(), schema->hashOrder_.end(), 0u);
  std::sort(schema->hashOrder_.begin(), schema->hashOrder_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return hashesBefore(schema->fieldTypes_[a].first, schema->fieldTypes_[b].first);
  });
  const auto* declared = type->as<CoreType::Declared>();
  schema->valueCategory_ = declared && declared->category() == core::ir::CoreValueCategory::VALUE;
  // Only value types are asked, so a class object's schema is not acyclic even if all its fields
  // are Integers.
  schema->acyclic_ = schema->valueCategory_ && AcyclicTypes().fields(*info, *type);
  std::uint32_t h = 1;
  h = 31u * h + static_cast<std::uint32_t>(std::hash<const void*>{}(info.get()));
  h = 31u * h + static_cast<std::uint32_t>(type->hash());
  h = 31u * h + fingerprintHash;
  schema->hash_ = h;
  return schema;
}

StateSchemaPtr StateSchema::of(const AggregateInfoPtr& info, const CoreTypePtr& type) {
  core::requireNonNull(info, "info");
  return info->stateViews().schema(info, type);
}

// The address alone is not enough: once the aggregate is gone, a new one could be placed at the
// same address. The expiry test rules that out.
bool StateSchema::belongsTo(const AggregateInfo* info) const noexcept {
  return infoIdentity_ == info && !info_.expired();
}

const CoreTypePtr* StateSchema::fieldType(const FieldKey& key) const {
  auto found = positions_.find(key);
  return found == positions_.end() ? nullptr : &fieldTypes_[found->second].second;
}

const TypeFingerprint* StateSchema::fingerprint(const FieldKey& key) const {
  auto found = positions_.find(key);
  return found == positions_.end() ? nullptr : fingerprints_[found->second].get();
}

// An unknown key gives the field count, one past the last position. With three fields the valid
// results are 0 to 2 and 3 means "not here", which ViewMap::cell and replaceCell detect by
// comparing with the number of cells.
std::size_t StateSchema::positionOf(const FieldKey& key) const {
  auto found = positions_.find(key);
  return found == positions_.end() ? fieldTypes_.size() : found->second;
}

bool StateSchema::requiresTypePlan(const StateSchema& other) const { return !(*type_ == *other.type_); }

// Bit n of the result stands for the tag with value n. The rules mirror ViewMap::checkWrite and
// have to change together with it: absent is accepted, null depends on the cell being nullable
// even for a DYNAMIC cell, and other scalars go by assignability. A position past the last field
// throws.
std::uint32_t StateSchema::acceptedScalarTags(std::size_t position) const {
  using Tag = Value::Tag;
  const CoreTypePtr& cellType = fieldTypes_.at(position).second;
  std::uint32_t accepted = 1u << static_cast<unsigned>(Tag::ABSENT);
  if (cellType->isNullable()) accepted |= 1u << static_cast<unsigned>(Tag::NULL_VALUE);
  const bool dynamic = [&] {
    auto* special = cellType->as<CoreType::Special>();
    return special && special->specialKind() == CoreType::SpecialKind::DYNAMIC;
  }();
  AggregateInfoPtr owner = info_.lock();
  // Without type relations, or once the aggregate is gone, only an exact type match is accepted. A
  // non-nullable cell of the INTEGER scalar type then yields just the ABSENT and INTEGER bits.
  const core::identity::CoreTypeRelations* relations =
      owner && owner->annotations() ? owner->annotations()->typeRelations() : nullptr;
  for (Tag tag : {Tag::BOOLEAN, Tag::INTEGER, Tag::LONG, Tag::FLOAT, Tag::DOUBLE, Tag::CODE_POINT, Tag::STRING}) {
    const CoreTypePtr& actual = scalarType(tag);
    if (dynamic || (relations ? relations->isAssignable(cellType, actual) : *cellType == *actual)) {
      accepted |= 1u << static_cast<unsigned>(tag);
    }
  }
  return accepted;
}

// Field order does not matter: with equal field counts it is enough to find each of our keys on
// the other side with an equal fingerprint. A schema whose aggregate is gone equals itself and
// nothing else.
bool StateSchema::operator==(const StateSchema& other) const {
  if (this == &other) return true;
  if (info_.expired() || infoIdentity_ != other.infoIdentity_ || other.info_.expired()) return false;
  if (!(*type_ == *other.type_) || fieldTypes_.size() != other.fieldTypes_.size()) return false;
  for (std::size_t i = 0; i < fieldTypes_.size(); ++i) {
    const TypeFingerprint* theirs = other.fingerprint(fieldTypes_[i].first);
    if (!theirs || !fingerprints_[i]->equals(*theirs)) return false;
  }
  return true;
}

std::string StateSchema::toString() const {
  AggregateInfoPtr info = info_.lock();
  std::vector<std::string> fields;
  for (const auto& [key, type] : fieldTypes_) fields.push_back(key.toString() + "=" + type->toString());
  return core::RecordText("Schema")
      .field("info", info ? info->name() : std::string("null"))
      .field("type", type_->toString())
      .field("fieldTypes", fields)
      .str();
}

// ---------------------------------------------------------------------------
// Views

ViewMap::ViewMap(RuntimeObjectState& owner, StateSchemaPtr schema, StateCells cells)
    : owner_(&owner), schema_(std::move(schema)), cells_(std::move(cells)) {
  // Only the number of cells is checked. That cell i belongs to field i of the schema is up to the
  // caller, and every lookup by key relies on it.
  if (cells_.size() != schema_->fieldTypes().size()) {
    throw core::IllegalStateFailure("runtime state view cells are not in schema order");
  }
}

ViewMap::~ViewMap() {
  // owner_ is null when the state died first. Otherwise the state still exists here even if this
  // view holds the last reference to it, since keepAlive_ is a member and is released only after
  // this body.
  if (owner_) owner_->forget(this);
}

// The epoch is recorded only when all fields are present, so a failed check leaves the earlier
// record as it was. An object without fields is complete.
bool ViewMap::verifyComplete(std::uint64_t epoch) const noexcept {
  for (const auto& cell : cells_) {
    if (!cell->stored().present) return false;
  }
  completeEpoch_.store(epoch, std::memory_order_relaxed);
  return true;
}

StateCell* ViewMap::cell(const FieldKey& key) const {
  const std::size_t position = schema_->positionOf(key);
  return position < cells_.size() ? cells_[position].get() : nullptr;
}

// An absent result has several causes: the key is not in the schema, the field is missing, or it
// is present but holds an absent value. containsKey tells the last case from the others.
Value ViewMap::get(const FieldKey& key) const {
  StateCell* found = cell(key);
  if (!found) return Value();
  return stateCellView(*found).value;
}

bool ViewMap::containsKey(const FieldKey& key) const {
  StateCell* found = cell(key);
  return found && stateCellView(*found).present;
}

Value ViewMap::put(const FieldKey& key, Value value) {
  // Throws for a key outside the schema, which is what makes the unchecked use of the cell below
  // valid.
  checkWrite(key, value);
  StateCell* target = cell(key);
  Value previous = stateCellView(*target).value;
  stateCellWrite(*target, CellValue{true, std::move(value)});
  return previous;
}

// Throws unless the value may be stored through this view at this moment; nothing is changed
// either way.
void ViewMap::checkWrite(const FieldKey& key, const Value& value) const {
  StateCell* target = cell(key);
  if (!target) throw StateMigrationFailure("field is outside runtime state schema: " + key.toString());
  if (!owner_) throw core::IllegalStateFailure("runtime state view has no owner");
  ViewMapPtr visible = owner_->visibleView();
  // A replaced view may still write a field whose cell the visible view shares. If a layout change
  // kept the cell of `a` but gave `b` a new one, a write to `a` through the old view passes and a
  // write to `b` fails.
  if (visible.get() != this && (!visible || visible->cell(key) != target)) {
    throw StateMigrationFailure("retired runtime state field is read only: " + key.toString());
  }
  // Absent fits any cell type, and it and null are settled before the value's run-time type is
  // asked for.
  if (value.isAbsent()) return;
  const CoreTypePtr& cellType = target->type();
  if (value.isNull()) {
    if (cellType->isNullable()) return;
    throw StateMigrationFailure("runtime state field value does not match its schema: " + key.toString());
  }
  if (auto* special = cellType->as<CoreType::Special>();
      special && special->specialKind() == CoreType::SpecialKind::DYNAMIC) {
    return;
  }
  CoreTypePtr actual = runtimeType(value);
  AggregateInfoPtr info = schema_->info();
  const core::identity::CoreTypeRelations* relations =
      info && info->annotations() ? info->annotations()->typeRelations() : nullptr;
  bool accepted = relations ? relations->isAssignable(cellType, actual) : *cellType == *actual;
  if (!accepted) throw StateMigrationFailure("runtime state field value does not match its schema: " + key.toString());
}

// Returns a snapshot in schema order: later writes do not show in it. Missing fields are left out,
// while a present field with an absent value is listed.
std::vector<std::pair<FieldKey, Value>> ViewMap::entrySet() const {
  std::vector<std::pair<FieldKey, Value>> entries;
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    CellValue current = stateCellView(*cells_[i]);
    if (current.present) entries.emplace_back(key(i), current.value);
  }
  return entries;
}

std::size_t ViewMap::size() const {
  std::size_t count = 0;
  for (const auto& cell : cells_) count += stateCellView(*cell).present ? 1 : 0;
  return count;
}

std::string ViewMap::toString() const {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : entrySet()) {
    if (!first) out += ", ";
    first = false;
    out += key.toString() + "=" + (value.isAbsent() ? std::string("null") : textForm(value));
  }
  return out + "}";
}

// ---------------------------------------------------------------------------
// Object state

template <class Initial>
Ref<RuntimeObjectState> RuntimeObjectState::build(const AggregateInfoPtr& info, StateSchemaPtr schema,
                                                  const Initial& initial, std::size_t roomFor) {
  // Refers into the schema, which is later moved into the view. It stays valid because moving the
  // pointer leaves the schema itself in place.
  const auto& fields = schema->fieldTypes();
  const std::size_t count = fields.size();
  // The cells and their counts, the view and its count, the view's cell list
  // and the state's first view entry in one allocation (room for each
  // count's header and each piece's rounding; a piece that does not fit is
  // allocated alone).
  constexpr std::size_t kPieceHeader = 4 * sizeof(void*) + CellBlock::kAlignment;
  // Gives up this function's own claim on the block at every exit, also when an allocation or
  // `initial` throws. An object without fields gets no block, and its pieces are then made with a
  // null block. `roomFor` adds space the caller wants beyond the state's own pieces.
  struct Hold {
    CellBlock* block;
    ~Hold() {
      if (block) block->release();
    }
  } hold{count ? CellBlock::create(sizeof(RuntimeObjectState) + count * (sizeof(StateCell) + kPieceHeader) +
                                   sizeof(ViewMap) + kPieceHeader + count * sizeof(StateCellPtr) + sizeof(ViewEntry) +
                                   roomFor + 4 * CellBlock::kAlignment)
               : nullptr};
  Ref<RuntimeObjectState> state(new (hold.block) RuntimeObjectState(hold.block));
  StateCells cells{CellAllocator<StateCellPtr>(hold.block)};
  // Reserving once keeps the list to a single piece of `count` pointers, which is what the block's
  // size allows for.
  cells.reserve(count);
  // `initial` is called exactly once per field, in schema order; createFilled depends on this
  // because it moves its values out.
  for (std::size_t i = 0; i < count; ++i) {
    cells.push_back(std::allocate_shared<StateCell>(CellAllocator<StateCell>(hold.block), fields[i].second,
                                                    initial(i, fields[i].first), schema->acyclic()));
  }
  state->noteRegistered(*schema);
  // Each count is taken once, where it is kept: the view and the entry of
  // the state's list hold the schema, the published record the view.
  auto view =
      std::allocate_shared<ViewMap>(CellAllocator<ViewMap>(hold.block), *state, std::move(schema), std::move(cells));
  state->views_.reserve(1);
  state->views_.emplace_back(view->schema(), view);
  state->published_.info = info;
  state->published_.view = std::move(view);
  // Orders the plain writes that filled the object ahead of any later atomic store through which
  // this thread hands it to another.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return state;
}

// Matches initial values to fields by key. For fields a, b and initial b=2, a=1 the guess at
// position 0 misses and the scan finds a=1. A field without an entry starts out missing, and an
// entry whose key is not in the schema is ignored.
Ref<RuntimeObjectState> RuntimeObjectState::create(const AggregateInfoPtr& info, const CoreTypePtr& type,
                                                   const std::vector<std::pair<FieldKey, Value>>& initial) {
  core::requireNonNull(info, "info");
  return build(
      info, StateSchema::of(info, type),
      [&](std::size_t i, const FieldKey& key) {
        // Initial values usually come in field order.
        if (i < initial.size() && initial[i].first == key) return CellValue{true, initial[i].second};
        // With duplicate keys the first entry wins, unless the one at the field's own position has
        // already matched.
        for (const auto& [initialKey, initialValue] : initial) {
          if (initialKey == key) return CellValue{true, initialValue};
        }
        return CellValue{};
      },
      0);
}

Ref<RuntimeObjectState> RuntimeObjectState::createPresent(const AggregateInfoPtr& info, const CoreTypePtr& type,
                                                          std::size_t roomFor) {
  core::requireNonNull(info, "info");
  return build(
      info, StateSchema::of(info, type),
      [](std::size_t, const FieldKey&) {
        // Present but absent: containsKey is true for such a field before anything is stored, so
        // the object counts as complete from the start.
        return CellValue{true, Value()};
      },
      roomFor);
}

// `sources[i]` names the value for field i, and an index past the end of `values` means none. With
// values x, y and sources 1, 5, 0 the fields become y, absent and x. The values are moved out, so
// no index may be used twice: the second field would get what the move left behind.
Ref<RuntimeObjectState> RuntimeObjectState::createFilled(const AggregateInfoPtr& info, const StateSchemaPtr& schema,
                                                         std::span<Value> values,
                                                         std::span<const std::uint32_t> sources, std::size_t roomFor) {
  core::requireNonNull(info, "info");
  core::requireNonNull(schema, "schema");
  if (sources.size() != schema->fieldTypes().size()) {
    throw core::IllegalStateFailure("runtime state view cells are not in schema order");
  }
  return build(
      info, schema,
      [&](std::size_t i, const FieldKey&) {
        const std::uint32_t source = sources[i];
        return source < values.size() ? CellValue{true, std::move(values[source])} : CellValue{true, Value()};
      },
      roomFor);
}

// Builds a new state in the layout of `source`, passing each value through copy. Every field comes
// out present, even one that is missing in the source. Fails when the source's aggregate no longer
// exists.
Ref<RuntimeObjectState> RuntimeObjectState::createCopy(const ViewMap& source, std::size_t roomFor) {
  const StateSchemaPtr& schema = source.schema();
  AggregateInfoPtr info = schema->info();
  if (!info) throw core::NoSuchElementFailure();
  const StateCells& cells = source.cells();
  return build(
      info, schema,
      [&](std::size_t i, const FieldKey&) {
        return CellValue{true, copy(cells[i]->stored().value)};
      },
      roomFor);
}

void* RuntimeObjectState::operator new(std::size_t size, CellBlock* block) { return CellBlock::pieceOr(block, size); }

void RuntimeObjectState::operator delete(RuntimeObjectState* state, std::destroying_delete_t) {
  // A destroying delete runs the destructor itself, so the block pointer has to be read while the
  // state still exists, and the memory goes back only afterwards.
  CellBlock* block = state->storage_;
  state->~RuntimeObjectState();
  CellBlock::giveBack(block, state);
}

// The counterpart of the placement new above: it runs only when the constructor throws, so no
// destructor is called.
void RuntimeObjectState::operator delete(void* at, CellBlock* block) noexcept { CellBlock::giveBack(block, at); }

RuntimeObjectState::~RuntimeObjectState() {
  const ViewMapPtr& published = published_.view;
  // Other holders may keep a view beyond the state's life. Clearing owner_ stops its destructor
  // from calling forget on a dead state and makes later writes through it fail. If the lock here
  // turns out to be the last reference, the cleared owner also keeps views_ from being edited
  // during this loop.
  for (auto& [schema, weak] : views_) {
    // The published view is let go below, without locking its entry.
    const bool isPublished = published && !weak.owner_before(published) && !published.owner_before(weak);
    if (isPublished) continue;
    if (ViewMapPtr view = weak.lock()) view->owner_ = nullptr;
  }
  // Must happen before the members are destroyed: releasing the published view could run its
  // destructor, which would otherwise reach back into views_.
  if (published) published->owner_ = nullptr;
}

void RuntimeObjectState::noteRegistered(const StateSchema& schema) noexcept {
  const auto* declared = schema.type()->as<CoreType::Declared>();
  if (declared && declared->category() == core::ir::CoreValueCategory::VALUE) {
    // The flag is only ever raised here, so a state that once had a value type's schema keeps it
    // after later layout changes.
    registeredValueType_.store(true, std::memory_order_relaxed);
  }
}

// The argument is not needed. A view being destroyed has no owners left, so its weak entry already
// reads as expired, and stale entries go in the same pass.
void RuntimeObjectState::forget(const ViewMap*) noexcept {
  std::erase_if(views_, [](const auto& entry) { return entry.second.expired(); });
}

ViewMapPtr RuntimeObjectState::visibleView() const {
  if (StateTransactionAccess* transaction = currentStateTransaction()) return transaction->objectView(*this);
  return published_.view;
}

// Finds a view by schema equality rather than by pointer. An entry whose view is gone is passed
// over and the search goes on.
ViewMapPtr RuntimeObjectState::registered(const StateSchema& schema) const {
  for (const auto& [key, weak] : views_) {
    if (*key == schema) {
      if (ViewMapPtr view = weak.lock()) return view;
    }
  }
  return nullptr;
}

// Goes by aggregate first: if the visible schema or a listed one belongs to `info`, it is returned
// whatever `type` says. `type` matters only when the object has no schema of that aggregate yet.
StateSchemaPtr RuntimeObjectState::schema(const AggregateInfoPtr& info, const CoreTypePtr& type) const {
  ViewMapPtr visible = visibleView();
  if (visible && visible->schema()->belongsTo(info.get())) return visible->schema();
  for (const auto& [key, weak] : views_) {
    if (key->belongsTo(info.get())) return key;
  }
  return StateSchema::of(info, type);
}

// Never makes a view: one must have been built or published for the wanted schema, or the call
// throws.
ViewMapPtr RuntimeObjectState::view(const AggregateInfoPtr& info, const CoreTypePtr& type) const {
  StateSchemaPtr wanted = schema(info, type);
  ViewMapPtr visible = visibleView();
  if (visible && *visible->schema() == *wanted) return visible;
  if (ViewMapPtr found = registered(*wanted)) return found;
  throw StateMigrationFailure("runtime state schema has not been prepared: " + wanted->toString());
}

// Unlike view, this asks for the schema of exactly `type` and looks only in the state's own list,
// not at a transaction's view.
bool RuntimeObjectState::hasView(const AggregateInfoPtr& info, const CoreTypePtr& type) const {
  return registered(*StateSchema::of(info, type)) != nullptr;
}

bool RuntimeObjectState::schemaMatches(const AggregateInfoPtr& info, const CoreTypePtr& type) const {
  ViewMapPtr visible = visibleView();
  StateSchemaPtr wanted = StateSchema::of(info, type);
  // The pointers usually settle it, since an aggregate hands out one cached schema per type; the
  // full comparison is for schemas that did not come from the cache.
  return visible && (visible->schema() == wanted || *visible->schema() == *wanted);
}

// Compares by key, so fields in another order are no change by themselves; an added, removed or
// differently fingerprinted field is, and so is a different object type. The object must have a
// visible view.
bool RuntimeObjectState::shapeChanges(const AggregateInfoPtr& info, const CoreTypePtr& type) const {
  const StateSchema& current = *visibleView()->schema();
  StateSchemaPtr target = schema(info, type);
  if (current.fieldTypes().size() != target->fieldTypes().size()) return true;
  for (const auto& [key, fieldType] : current.fieldTypes()) {
    const TypeFingerprint* theirs = target->fingerprint(key);
    if (!theirs || !current.fingerprint(key)->equals(*theirs)) return true;
  }
  return current.requiresTypePlan(*target);
}

// True when both aggregates' views reach the very same cell, so a write through one is seen
// through the other. Throws when either view has not been prepared.
bool RuntimeObjectState::sameLocation(const AggregateInfoPtr& first, const AggregateInfoPtr& second,
                                      const CoreTypePtr& type, const FieldKey& key) const {
  ViewMapPtr a = view(first, type);
  ViewMapPtr b = view(second, type);
  StateCell* cell = a->cell(key);
  return cell && b->cell(key) == cell;
}

bool RuntimeObjectState::sameFieldType(const AggregateInfoPtr& first, const AggregateInfoPtr& second,
                                       const CoreTypePtr& type, const FieldKey& key) const {
  StateSchemaPtr a = schema(first, type);
  StateSchemaPtr b = schema(second, type);
  const TypeFingerprint* fa = a->fingerprint(key);
  const TypeFingerprint* fb = b->fingerprint(key);
  bool sameFingerprint = (!fa && !fb) || (fa && fb && fa->equals(*fb));
  // A field unknown to both schemas counts as having equal fingerprints, so the second test is
  // needed to make the answer false for it.
  return sameFingerprint && a->fieldType(key) != nullptr;
}

// Prepares a view for a new layout without making it visible. If `a` keeps its fingerprint, `b`
// keeps its type but not its fingerprint, and `c` is new, then `a` shares its old cell, `b` gets
// its own cell with a copy of the value, and `c` starts out missing.
ViewMapPtr RuntimeObjectState::stageView(const AggregateInfoPtr& info, const CoreTypePtr& type) const {
  ViewMapPtr current = visibleView();
  StateSchemaPtr target = StateSchema::of(info, type);
  StateCells cells;
  for (const auto& [key, newType] : target->fieldTypes()) {
    const TypeFingerprint* old = current->schema()->fingerprint(key);
    StateCell* oldCell = current->cell(key);
    if (old && oldCell && old->equals(*target->fingerprint(key))) {
      // cell() gives only a plain pointer, so the list is searched for the owning pointer that
      // both views will share.
      for (const auto& cell : current->cells()) {
        if (cell.get() == oldCell) cells.push_back(cell);
      }
      continue;
    }
    CellValue seeded;
    const CoreTypePtr* oldType = current->schema()->fieldType(key);
    // The present flag is carried over with the value, so a field missing before is still missing.
    // Copying keeps later changes to a stored value object from showing through the old view.
    if (oldType && **oldType == *newType) seeded = CellValue{current->containsKey(key), copy(current->get(key))};
    cells.push_back(std::make_shared<StateCell>(newType, std::move(seeded)));
  }
  auto staged = std::make_shared<ViewMap>(const_cast<RuntimeObjectState&>(*this), target, std::move(cells));
  // The staged view is not yet in the state's list and keeps the state alive itself. publish takes
  // this reference away again.
  staged->keepAlive_ = Ref<RuntimeObjectState>(const_cast<RuntimeObjectState*>(this));
  return staged;
}

// Takes ready-made cells, which must already be in the order of the schema's fields.
ViewMapPtr RuntimeObjectState::stageView(StateSchemaPtr schema, StateCells cells) const {
  auto staged = std::make_shared<ViewMap>(const_cast<RuntimeObjectState&>(*this), std::move(schema), std::move(cells));
  staged->keepAlive_ = Ref<RuntimeObjectState>(const_cast<RuntimeObjectState*>(this));
  return staged;
}

bool RuntimeObjectState::replaceCell(ViewMap& staged, const FieldKey& key, StateCellPtr cell) {
  core::requireNonNull(cell, "cell");
  const std::size_t position = staged.schema()->positionOf(key);
  if (position >= staged.cells_.size()) return false;
  staged.cells_[position] = std::move(cell);
  // The new cell may be missing its value, so an earlier finding that the view was complete no
  // longer holds.
  staged.completeEpoch_.store(0, std::memory_order_relaxed);
  return true;
}

// Makes `view` the object's current layout. Its aggregate must still exist; this is checked before
// anything is changed.
void RuntimeObjectState::publish(const ViewMapPtr& view) {
  core::requireNonNull(view, "view");
  AggregateInfoPtr info = view->schema()->info();
  if (!info) throw core::NoSuchElementFailure("current runtime state schema owner");
  // This copy keeps the old view alive until the end, where it still has to be given its reference
  // to the state.
  Published previous = published_;
  std::erase_if(views_, [](const auto& entry) { return entry.second.expired() || !entry.first->info(); });
  bool replaced = false;
  // An entry with an equal schema is overwritten rather than joined by a second one, so registered
  // finds the new view and not the one it displaces.
  for (auto& entry : views_) {
    if (*entry.first == *view->schema()) {
      entry = {view->schema(), view};
      replaced = true;
    }
  }
  if (!replaced) views_.emplace_back(view->schema(), view);
  noteRegistered(*view->schema());
  // The state now holds the new view; the old one keeps the state alive
  // from the retired set of its aggregate.
  Ref<RuntimeObjectState> self = std::move(view->keepAlive_);
  // Outdates earlier container marks: one stamped at 1 no longer matches once this makes the epoch
  // 2.
  detail::layoutEpoch.fetch_add(1, std::memory_order_relaxed);
  published_ = Published{view, info};
  std::atomic_thread_fence(std::memory_order_seq_cst);
  // Publishing the view that is already current must skip this step: the state holds it strongly,
  // and a reference back would keep both alive forever.
  if (previous.view && previous.view != view) {
    // Whoever still reads through the old view keeps the state; the
    // aggregate's set only lists it, so an unread old view goes at once.
    previous.view->keepAlive_ = Ref<RuntimeObjectState>(this);
    if (previous.info) previous.info->stateViews().retire(previous.view);
  }
}

// Where view would throw for a schema without a view, this falls back to the visible one, so the
// returned type may differ from `type`. The caller gets the chosen view's own aggregate and type
// to copy by. A visible view is required.
CopySource RuntimeObjectState::copySource(const AggregateInfoPtr& info, const CoreTypePtr& type) const {
  ViewMapPtr visible = visibleView();
  StateSchemaPtr wanted = schema(info, type);
  ViewMapPtr chosen = visible;
  if (!(*visible->schema() == *wanted)) {
    if (ViewMapPtr found = registered(*wanted)) chosen = found;
  }
  AggregateInfoPtr chosenInfo = chosen->schema()->info();
  if (!chosenInfo) throw core::NoSuchElementFailure();
  return CopySource{chosenInfo, chosen->schema()->type(), chosen};
}

void RuntimeObjectState::forEachChild(const ChildVisitor& visit) const {
  // One count per cell, however many views share it.
  if (views_.size() <= 1 && published_.view) {
    for (const auto& cell : published_.view->cells()) visitValue(cell->stored().value, visit);
    return;
  }
  std::unordered_set<const StateCell*> seen;
  auto visitView = [&](const ViewMap& view) {
    for (const auto& cell : view.cells()) {
      // If two views share the cell of `a` but each has its own for `b`, three values are visited
      // rather than four.
      if (seen.insert(cell.get()).second) visitValue(cell->stored().value, visit);
    }
  };
  if (published_.view) visitView(*published_.view);
  for (const auto& [schema, weak] : views_) {
    if (ViewMapPtr view = weak.lock()) visitView(*view);
  }
}

// Empties the cells of the published view and of every listed view still alive, releasing what
// they held. The stores bypass checkWrite and leave the fields missing, so the object is no longer
// complete unless it has no fields.
void RuntimeObjectState::dropChildren() {
  std::unordered_set<StateCell*> seen;
  auto dropView = [&](const ViewMap& view) {
    for (const auto& cell : view.cells()) {
      if (seen.insert(cell.get()).second) cell->store(CellValue{});
    }
  };
  if (published_.view) dropView(*published_.view);
  for (const auto& [schema, weak] : views_) {
    if (ViewMapPtr view = weak.lock()) dropView(*view);
  }
}

}  // namespace vesk::values
