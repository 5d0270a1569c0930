/*
 * Implements the metadata records of aggregate types: type fingerprints, field keys and plans,
 * dispatch targets, and the aggregate info that ties fields, dispatch slots and ancestors
 * together. Equality and hashing are paired so that equal records hash alike: types count by
 * content, while call targets, interceptors and operations count by pointer. Each aggregate info
 * also creates a lease object, which caches one state schema per type and tracks retired views
 * under a mutex. Constructors reject several kinds of missing or misordered input, so later
 * methods can dereference those members without checking.
 */
#include "runtime/values/model/metadata.hpp"

#include <algorithm>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/values/model/object_state.hpp"

namespace vesk::values {

using core::hashAll;
using core::RecordText;

namespace {
// Accepts null so that text output works even when a type is missing.
std::string typeText(const core::ir::CoreTypePtr& type) { return type ? type->toString() : "null"; }
// Keeps one name per interceptor in list order, with a null one shown as "null".
std::vector<std::string> interceptorNames(const std::vector<FieldInterceptorPtr>& interceptors) {
  std::vector<std::string> names;
  for (const auto& interceptor : interceptors) names.push_back(interceptor ? interceptor->toString() : "null");
  return names;
}
}  // namespace

// Rejecting null here is what lets equals and hash dereference type_ unchecked.
BareTypeFingerprint::BareTypeFingerprint(core::ir::CoreTypePtr type)
    : type_(core::requireNonNull(std::move(type), "type")) {}

// A fingerprint that is not a BareTypeFingerprint makes the cast yield null and compares unequal,
// whatever type it describes.
bool BareTypeFingerprint::equals(const TypeFingerprint& other) const {
  auto* bare = dynamic_cast<const BareTypeFingerprint*>(&other);
  return bare && *type_ == *bare->type_;
}
std::size_t BareTypeFingerprint::hash() const noexcept { return type_->hash(); }
// The contracts part is a fixed empty set of braces, as this kind of fingerprint carries only a
// type.
std::string BareTypeFingerprint::toString() const {
  return RecordText("TypeFingerprint").field("type", typeText(type_)).field("contracts", "{}").str();
}

std::size_t FieldKey::hash() const noexcept { return hashAll(owner_, name_); }

std::string FieldKey::toString() const {
  return RecordText("FieldKey").field("owner", owner_.toString()).field("name", name_).str();
}

// Only the type is required; the initializer may be null, which toString shows as an empty
// optional. The index is stored unchecked here and verified when the plan joins an AggregateInfo.
FieldPlan::FieldPlan(core::ids::DefinitionOccurrenceId owner, std::string name, std::int32_t index, bool publicField,
                     std::vector<FieldInterceptorPtr> interceptors, core::ir::CoreTypePtr type,
                     CallTargetPtr initializer)
    : owner_(owner),
      name_(std::move(name)),
      index_(index),
      publicField_(publicField),
      interceptors_(std::move(interceptors)),
      type_(core::requireNonNull(std::move(type), "type")),
      initializer_(std::move(initializer)) {}

// Types are compared by content, but interceptors and the initializer by pointer, so two
// separately created interceptors that behave alike still make the plans differ. Interceptor order
// counts as well.
bool FieldPlan::operator==(const FieldPlan& other) const {
  return owner_ == other.owner_ && name_ == other.name_ && index_ == other.index_ &&
         publicField_ == other.publicField_ && interceptors_ == other.interceptors_ && *type_ == *other.type_ &&
         initializer_ == other.initializer_;
}
std::size_t FieldPlan::hash() const noexcept {
  std::size_t h =
      hashAll(owner_, name_, index_, publicField_, type_->hash(), std::hash<const void*>{}(initializer_.get()));
  // Multiplying by 31 at each step makes the order matter, in line with operator==, which compares
  // the interceptor lists element by element. Hashing pointers means the result can differ between
  // runs, so it must not be stored.
  for (const auto& interceptor : interceptors_) h = h * 31 + std::hash<const void*>{}(interceptor.get());
  return h;
}
std::string FieldPlan::toString() const {
  return RecordText("FieldPlan")
      .field("owner", owner_)
      .field("name", name_)
      .field("index", index_)
      .field("publicField", publicField_)
      .field("interceptors", interceptorNames(interceptors_))
      .field("type", typeText(type_))
      .field("initializer", initializer_ ? std::string("Optional[CallTarget]") : std::string("Optional.empty"))
      .str();
}

InitializerAdapter::InitializerAdapter(CallTargetPtr initializer, std::vector<std::int32_t> typeArgumentPositions)
    : initializer_(core::requireNonNull(std::move(initializer), "initializer")),
      positions_(std::move(typeArgumentPositions)) {}

// Forwards exactly the first two arguments, the state and the object. A call with four arguments
// passes on positions 0 and 1 and leaves 2 and 3 behind.
Value InitializerAdapter::call(std::span<const FrameArgument> arguments) const {
  // Taking first(2) of a shorter span is undefined behaviour, so the size has to be checked
  // beforehand.
  if (arguments.size() < 2) throw core::IllegalStateFailure("initializer requires the state and the object");
  return initializer_->call(arguments.first(2));
}

// ---------------------------------------------------------------------------

std::string_view enumName(DispatchTarget::Kind kind) {
  switch (kind) {
    case DispatchTarget::Kind::CALLABLE: return "Callable";
    case DispatchTarget::Kind::HOST_METHOD: return "HostMethod";
    case DispatchTarget::Kind::INTRINSIC: return "Intrinsic";
  }
  // Reached only if `kind` holds a value outside the enumerators handled above.
  throw core::NoMatchingCaseFailure("unknown dispatch target kind");
}

// The kinds are compared first, so that both sides can then be viewed as the same concrete class.
// A new kind needs a case here and in enumName, or both will throw for it.
bool DispatchTarget::operator==(const DispatchTarget& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::CALLABLE: return *as<Callable>() == *other.as<Callable>();
    case Kind::HOST_METHOD: return *as<HostMethod>() == *other.as<HostMethod>();
    case Kind::INTRINSIC: return *as<Intrinsic>() == *other.as<Intrinsic>();
  }
  throw core::NoMatchingCaseFailure("unknown dispatch target kind");
}

DispatchTarget::Callable::Callable(CallTargetPtr target, std::vector<core::ir::CoreTypePtr> receiverTypeArguments,
                                   bool specializedReceiverTypeArguments)
    : DispatchTarget(kKind),
      target_(core::requireNonNull(std::move(target), "target")),
      receiverTypeArguments_(core::copyElements(std::move(receiverTypeArguments))),
      specialized_(specializedReceiverTypeArguments) {}

// Targets match by pointer and type arguments by content, in order. The size check must come
// before the loop, which indexes both lists with one counter.
bool DispatchTarget::Callable::operator==(const Callable& other) const {
  if (target_ != other.target_ || specialized_ != other.specialized_) return false;
  if (receiverTypeArguments_.size() != other.receiverTypeArguments_.size()) return false;
  for (std::size_t i = 0; i < receiverTypeArguments_.size(); ++i) {
    if (!(*receiverTypeArguments_[i] == *other.receiverTypeArguments_[i])) return false;
  }
  return true;
}
// Covers the same three parts as operator==, so equal callables get equal hashes. The type
// arguments are mixed in one at a time, in list order.
std::size_t DispatchTarget::Callable::hash() const noexcept {
  std::size_t seed = hashAll(std::hash<const void*>{}(target_.get()), specialized_);
  for (const auto& type : receiverTypeArguments_) seed = core::hashMix(seed, type->hash());
  return seed;
}
std::string DispatchTarget::Callable::toString() const {
  std::vector<std::string> types;
  for (const auto& type : receiverTypeArguments_) types.push_back(type->toString());
  // The target appears as a fixed word, so the text cannot tell two callables apart when only
  // their targets differ.
  return RecordText("Callable")
      .field("target", "CallTarget")
      .field("receiverTypeArguments", types)
      .field("specializedReceiverTypeArguments", specialized_)
      .str();
}

std::size_t DispatchTarget::HostMethod::hash() const noexcept { return definition_.hash(); }
std::string DispatchTarget::HostMethod::toString() const {
  return RecordText("HostMethod").field("definition", definition_.toString()).str();
}

// A null operation is refused at construction.
DispatchTarget::Intrinsic::Intrinsic(core::abi::IntrinsicId intrinsic, IntrinsicOperationPtr operation)
    : DispatchTarget(kKind),
      intrinsic_(intrinsic),
      operation_(core::requireNonNull(std::move(operation), "operation")) {}
// The operation counts by address, so the same intrinsic id with another operation object normally
// gives another hash.
std::size_t DispatchTarget::Intrinsic::hash() const noexcept {
  return hashAll(intrinsic_, std::hash<const void*>{}(operation_.get()));
}
std::string DispatchTarget::Intrinsic::toString() const {
  return RecordText("Intrinsic")
      .field("intrinsic", core::abi::enumName(intrinsic_))
      .field("operation", "IntrinsicOperation")
      .str();
}

// ---------------------------------------------------------------------------

StateSchemaPtr StateViewLeases::schema(const AggregateInfoPtr& info, const core::ir::CoreTypePtr& type) {
  // The type is the cache key, so null is refused before the lookup. `info` is used only on a
  // miss; a hit returns the stored schema without looking at it.
  core::requireNonNull(type, "type");
  {
    std::lock_guard lock(mutex_);
    auto found = schemas_.find(type);
    if (found != schemas_.end()) return found->second;
  }
  // Built outside the lock (it may ask the annotation runtime for
  // fingerprints); the first one stored wins, so every caller gets one schema.
  StateSchemaPtr built = StateSchema::create(info, type);
  std::lock_guard lock(mutex_);
  // If two threads miss together, both build a schema, but the second emplace changes nothing and
  // returns the first thread's entry. The spare schema is simply dropped.
  auto [entry, inserted] = schemas_.emplace(type, built);
  return entry->second;
}

// Entries do not keep their views alive; they only allow expired ones to be noticed. Pruning waits
// for a threshold, so the cost of the full scan is spread over many calls.
void StateViewLeases::retire(const std::shared_ptr<ViewMap>& view) {
  std::lock_guard lock(mutex_);
  retired_.push_back(view);
  if (retired_.size() < pruneAt_) return;
  std::erase_if(retired_, [](const auto& entry) { return entry.expired(); });
  // Doubling the survivors sets the next threshold: 10 left gives max(16, 20) = 20, and 3 left
  // gives 16. Without this, a list of long-lived views would be scanned on every call.
  pruneAt_ = std::max<std::size_t>(16, 2 * retired_.size());
}

std::size_t StateViewLeases::schemaCount() const {
  std::lock_guard lock(mutex_);
  return schemas_.size();
}
// Expired entries may still sit in the list until the next prune, so they are left out of the
// count rather than removed.
std::size_t StateViewLeases::retiredCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(retired_.begin(), retired_.end(), [](const auto& entry) { return !entry.expired(); }));
}

// Searches in order and returns the first match. A variant without payload gives a pointer to an
// empty list, which differs from the nullptr for an unknown key. The pointer leads into `variants`
// and is valid only while that stays unchanged.
const std::vector<core::ir::CoreTypePtr>* AnnotationRuntime::EnumShape::variant(const std::string& key) const {
  for (const auto& [variantKey, payload] : variants) {
    if (variantKey == key) return &payload;
  }
  return nullptr;
}

// Looks the info up again by its definition id, so the result is whatever aggregateInfo answers
// for that id, not necessarily the object passed in.
AggregateInfoPtr AnnotationRuntime::aggregateInfoOf(const AggregateInfoPtr& info) const {
  if (!info) throw core::NullPointerFailure("info");
  return aggregateInfo(info->definition());
}

AggregateInfo::AggregateInfo(core::ids::DefinitionId definition, std::string name, std::vector<FieldPlan> fields,
                             std::map<core::ids::DefinitionId, DispatchTargetPtr> dispatch,
                             std::set<core::ids::DefinitionId> ancestors, const AnnotationRuntime* annotations)
    : definition_(definition),
      name_(std::move(name)),
      fields_(std::move(fields)),
      dispatch_(core::copyElements(std::move(dispatch))),
      ancestors_(std::move(ancestors)),
      annotations_(annotations),
      stateViews_(std::make_shared<StateViewLeases>()) {
  // Each plan's index must equal its place in the list: indices 0, 1, 2 pass, while 0, 2, 1 throws
  // at the second plan. Gaps and duplicates fail in the same way.
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].index() != static_cast<std::int32_t>(i)) {
      throw core::InvalidArgumentFailure("aggregate field plans must be in layout order");
    }
  }
  // The type counts as its own ancestor, so a membership test in the set also succeeds for the
  // type itself.
  ancestors_.insert(definition_);
}

// Returns null for a slot without a target. The pointer is not owning and must not outlive the
// dispatch entry.
const DispatchTarget* AggregateInfo::target(const core::ids::DefinitionId& slot) const {
  auto found = dispatch_.find(slot);
  return found == dispatch_.end() ? nullptr : found->second.get();
}

// False both for a field this type does not have and for one whose interceptor list is empty.
bool AggregateInfo::intercepts(const FieldKey& field) const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [&](const FieldPlan& plan) { return plan.key() == field && !plan.interceptors().empty(); });
}

bool AggregateInfo::operator==(const AggregateInfo& other) const {
  if (this == &other) return true;
  // stateViews_ is compared by pointer, and the constructor creates a new one each time, so two
  // infos constructed separately are unequal even when all their other parts match.
  if (!(definition_ == other.definition_) || name_ != other.name_ || fields_ != other.fields_ ||
      ancestors_ != other.ancestors_ || annotations_ != other.annotations_ || stateViews_ != other.stateViews_ ||
      dispatch_.size() != other.dispatch_.size()) {
    return false;
  }
  // Both maps are sorted by slot and equal in size, so walking them in step pairs up matching
  // slots; the first differing key or target settles it. The size check above keeps j from running
  // past the end.
  auto j = other.dispatch_.begin();
  for (auto i = dispatch_.begin(); i != dispatch_.end(); ++i, ++j) {
    if (!(i->first == j->first) || !(*i->second == *j->second)) return false;
  }
  return true;
}

// Leaves out annotations_ and stateViews_, which operator== does compare. Equal infos still hash
// alike; infos that differ only there collide and are told apart by equality. The sorted
// containers give a fixed mixing order.
std::size_t AggregateInfo::hash() const noexcept {
  std::size_t seed = hashAll(definition_, name_, fields_);
  for (const auto& [slot, target] : dispatch_) seed = core::hashMix(core::hashMix(seed, slot.hash()), target->hash());
  for (const auto& ancestor : ancestors_) seed = core::hashMix(seed, ancestor.hash());
  return seed;
}

std::string AggregateInfo::toString() const {
  std::vector<std::string> slots;
  for (const auto& [slot, target] : dispatch_) slots.push_back(slot.toString() + "=" + target->toString());
  std::vector<std::string> ancestors;
  for (const auto& ancestor : ancestors_) ancestors.push_back(ancestor.toString());
  return RecordText("AggregateInfo")
      .field("definition", definition_.toString())
      .field("name", name_)
      .field("fieldCount", fieldCount())
      .field("fields", fields_)
      .field(
          "dispatch", "{" +
                          [&] {
                            std::string out;
                            // The separator goes before every slot but the first, so two slots
                            // read {a=x, b=y} and an empty table reads {}.
                            for (std::size_t i = 0; i < slots.size(); ++i) out += (i ? ", " : "") + slots[i];
                            return out;
                          }() +
                          "}")
      .field("ancestors", ancestors)
      .str();
}

}  // namespace vesk::values
