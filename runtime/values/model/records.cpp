/*
 * Builds, compares, hashes and prints guest values: containers, reflected members, enum values,
 * ranges, host wrappers and native iterators. The value constructors refuse a missing type, so the
 * comparing and hashing methods dereference types without checking again. Reflected values pair
 * sameRecord with recordHash, while enum and opaque values pair sameValue with valueHash; the two
 * methods of a pair must change together. Containers read their contents through a storage, and
 * hand the collector both those contents and their observers.
 */
#include "runtime/values/model/records.hpp"

#include <array>
#include <limits>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"
#include "runtime/values/model/metadata.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::values {

using core::RecordText;
using core::requireNonNull;

namespace {
// Tolerates a null type, so printing a record does not depend on the constructor's check.
std::string recordTypeText(const core::ir::CoreTypePtr& type) { return type ? type->toString() : "null"; }
// Tries pointer identity first, which also makes two nulls equal, and compares structure only when
// both sides are present. One null against a type is unequal.
bool sameType(const core::ir::CoreTypePtr& a, const core::ir::CoreTypePtr& b) { return a == b || (a && b && *a == *b); }
// An identity hash: it depends on the address alone, so two objects with equal contents normally
// hash apart. The upper half is folded into the lower so that high address bits still count.
std::uint32_t pointerHash(const void* pointer) {
  auto bits = reinterpret_cast<std::uintptr_t>(pointer);
  return static_cast<std::uint32_t>(bits ^ (bits >> 32));
}

// Accepts whatever range textForm can print element by element. An empty range gives an empty
// string, so callers add their own brackets.
std::string joinTexts(const auto& values) {
  std::string out;
  bool first = true;
  for (const auto& value : values) {
    if (!first) out += ", ";
    first = false;
    out += textForm(value);
  }
  return out;
}
}  // namespace

// ---------------------------------------------------------------------------
// Containers

ContainerValue::ContainerValue(HeapKind kind, core::ir::CoreTypePtr type)
    : HeapValue(kind), type_(requireNonNull(std::move(type), "type")) {}

// A second record is refused instead of replacing the first, since replacing it would drop the
// observers already subscribed. On failure the installed record stays as it was.
void ContainerValue::setObservations(std::unique_ptr<ObservationRecord> record) {
  if (observations_) throw core::IllegalStateFailure("container already has an observation record");
  observations_ = std::move(record);
}

// The epoch goes to both the container and its storage, so the two marks agree. Nothing clears a
// mark later: it lapses when the layout epoch moves on and mayHoldChildren sees a different
// number.
void ContainerValue::markAcyclic(std::uint64_t epoch) noexcept {
  acyclicEpoch_ = epoch;
  // storageBase() has only a const form; the cast is valid because the storage is a non-const
  // member of this non-const object.
  const_cast<StorageBase&>(storageBase()).markContentsAcyclic(epoch);
}

// Observers are reported as well as contents, because a closure among them may refer back to this
// container and the collector could not see that cycle otherwise.
void ContainerValue::forEachChild(const ChildVisitor& visit) const {
  forEachStorageChild(visit);
  if (observations_) observations_->forEachChild(visit);
}

// Empties the observation record but leaves it installed, so setObservations still refuses another
// one afterwards.
void ContainerValue::dropChildren() {
  dropStorage();
  if (observations_) observations_->dropChildren();
}

// Reads through view(), so the text shows what the current thread sees, including its own
// transaction's changes. The contents type selects the branch at compile time, which is why arrays
// and lists print alike.
template <HeapKind K, class C>
std::string CollectionValue<K, C>::toString() const {
  const C& contents = view();
  if constexpr (std::is_same_v<C, MapContents>) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : contents.entries()) {
      if (!first) out += ", ";
      first = false;
      // Strings print without quotes: a map from the string a to 1 and b to 2 reads {a=1, b=2}.
      out += textForm(key) + "=" + textForm(value);
    }
    return out + "}";
  } else if constexpr (std::is_same_v<C, SetContents>) {
    return "[" + joinTexts(contents.elements()) + "]";
  } else if constexpr (std::is_same_v<C, PairContents>) {
    return "(" + textForm(contents[0]) + ", " + textForm(contents[1]) + ")";
  } else {
    return "[" + joinTexts(contents) + "]";
  }
}

// The body of toString is in this source file, so other files can link only against the
// combinations instantiated here. A new kind of collection needs its own line.
template class CollectionValue<HeapKind::ARRAY, ListContents>;
template class CollectionValue<HeapKind::LIST, ListContents>;
template class CollectionValue<HeapKind::MAP, MapContents>;
template class CollectionValue<HeapKind::SET, SetContents>;
template class CollectionValue<HeapKind::STACK, DequeContents>;
template class CollectionValue<HeapKind::QUEUE, DequeContents>;
template class CollectionValue<HeapKind::DEQUE, DequeContents>;
template class CollectionValue<HeapKind::PAIR, PairContents>;

BuilderValue::BuilderValue(core::ir::CoreTypePtr type, std::u16string_view text)
    : ContainerValue(kKind, std::move(type)), storage_(GuestStringBuilder(text)) {}

GuestString BuilderValue::value() const { return storage_.view().toGuestString(); }
std::string BuilderValue::toString() const { return storage_.view().toUtf8(); }

// ---------------------------------------------------------------------------
// Reflection values

ReflectionBinding ReflectionBinding::snapshot() const {
  // A frozen binding is returned before the annotations are looked at, so repeated snapshots are
  // equal and only an unfrozen binding can fail here.
  if (frozen_) return *this;
  if (!annotations_) throw core::NullPointerFailure("annotations");
  return ReflectionBinding(annotations_, true);
}
// Hashes the address of the annotations and the flag, matching the defaulted equality: frozen and
// unfrozen bindings over the same annotations are different.
std::size_t ReflectionBinding::hash() const noexcept {
  return core::hashAll(std::hash<const void*>{}(annotations_), frozen_);
}
std::string ReflectionBinding::toString() const {
  return RecordText("ReflectionBinding")
      .field("annotations", annotations_ ? "AnnotationRuntime" : "null")
      .field("frozen", frozen_)
      .str();
}

// The binding may be empty here, unlike in over(); such a value can be compared and hashed, but
// toString fails on it.
ClassValue::ClassValue(core::ir::CoreTypePtr type, core::ir::CoreTypePtr reflectedType,
                       std::optional<ReflectionBinding> binding)
    : HeapValue(kKind),
      type_(requireNonNull(std::move(type), "type")),
      reflectedType_(requireNonNull(std::move(reflectedType), "reflectedType")),
      binding_(binding) {}

// Annotations are checked before either type, so they are the failure reported when several
// arguments are missing.
Ref<ClassValue> ClassValue::over(core::ir::CoreTypePtr type, core::ir::CoreTypePtr reflectedType,
                                 const AnnotationRuntime* annotations) {
  if (!annotations) throw core::NullPointerFailure("annotations");
  return makeRef<ClassValue>(std::move(type), std::move(reflectedType), ReflectionBinding(annotations, false));
}

// Types match by structure but bindings by annotation address and frozen flag, so one class
// reflected through two annotation runtimes gives two different records.
bool ClassValue::sameRecord(const ClassValue& other) const {
  return sameType(type_, other.type_) && sameType(reflectedType_, other.reflectedType_) && binding_ == other.binding_;
}
std::size_t ClassValue::recordHash() const noexcept {
  return core::hashAll(type_->hash(), reflectedType_->hash(), binding_);
}
// Needs a binding with annotations, because the display name comes from them and there is no
// fallback text.
std::string ClassValue::toString() const {
  if (!binding_ || !binding_->annotations()) throw core::NullPointerFailure("annotations");
  return binding_->annotations()->displayName(reflectedType_);
}

FieldValue::FieldValue(core::ir::CoreTypePtr type, core::ir::CoreTypePtr ownerType,
                       core::ids::DefinitionOccurrenceId owner, std::string name, std::int32_t index,
                       core::ir::CoreTypePtr fieldType, std::optional<ReflectionBinding> binding,
                       std::shared_ptr<const FieldRecord> record)
    : HeapValue(kKind),
      type_(requireNonNull(std::move(type), "type")),
      ownerType_(requireNonNull(std::move(ownerType), "ownerType")),
      owner_(owner),
      name_(std::move(name)),
      index_(index),
      fieldType_(requireNonNull(std::move(fieldType), "fieldType")),
      binding_(binding),
      record_(std::move(record)) {
  // Runs after the member initialisers, so a missing type is reported before a bad index. Zero is
  // the first valid index.
  if (index_ < 0) throw core::InvalidArgumentFailure("field index must not be negative");
}

// Built from the owner's representative and the name alone, so a field and its snapshot have the
// same key even though sameRecord may tell them apart.
FieldKey FieldValue::key() const { return FieldKey(owner_.representative(), name_); }

// Makes a new value even if the binding is already frozen. Freezing an unfrozen binding makes the
// snapshot unequal to its source under sameRecord; the maker's record is shared, not copied.
Ref<FieldValue> FieldValue::snapshot() const {
  if (!binding_) throw core::NullPointerFailure("binding");
  return makeRef<FieldValue>(type_, ownerType_, owner_, name_, index_, fieldType_, binding_->snapshot(), record_);
}

bool FieldValue::sameRecord(const FieldValue& other) const {
  return sameType(type_, other.type_) && sameType(ownerType_, other.ownerType_) && owner_ == other.owner_ &&
         name_ == other.name_ && index_ == other.index_ && sameType(fieldType_, other.fieldType_) &&
         binding_ == other.binding_;
}
std::size_t FieldValue::recordHash() const noexcept {
  return core::hashAll(type_->hash(), ownerType_->hash(), owner_, name_, index_, fieldType_->hash(), binding_);
}
std::string FieldValue::toString() const {
  return RecordText("FieldValue")
      .field("type", recordTypeText(type_))
      .field("ownerType", recordTypeText(ownerType_))
      .field("owner", owner_)
      .field("name", name_)
      .field("index", index_)
      .field("fieldType", recordTypeText(fieldType_))
      .field("binding", binding_ ? binding_->toString() : std::string("null"))
      .str();
}

FieldContextValue::FieldContextValue(core::ir::CoreTypePtr type, Ref<FieldValue> field)
    : HeapValue(kKind), type_(requireNonNull(std::move(type), "type")), field_(std::move(field)) {
  // The comparing, hashing and printing methods below dereference field_ unchecked and rely on
  // this test.
  if (!field_) throw core::NullPointerFailure("field");
}
// Compares the wrapped fields by content, so contexts around two separate but equal field values
// are the same record.
bool FieldContextValue::sameRecord(const FieldContextValue& other) const {
  return sameType(type_, other.type_) && field_->sameRecord(*other.field_);
}
std::size_t FieldContextValue::recordHash() const noexcept {
  return core::hashAll(type_->hash(), field_->recordHash());
}
std::string FieldContextValue::toString() const {
  return RecordText("FieldContextValue").field("type", recordTypeText(type_)).field("field", field_->toString()).str();
}

FunctionCompletionValue::FunctionCompletionValue(core::ir::CoreTypePtr type, bool succeeded)
    : HeapValue(kKind), type_(requireNonNull(std::move(type), "type")), succeeded_(succeeded) {}
bool FunctionCompletionValue::sameRecord(const FunctionCompletionValue& other) const {
  return sameType(type_, other.type_) && succeeded_ == other.succeeded_;
}
std::size_t FunctionCompletionValue::recordHash() const noexcept { return core::hashAll(type_->hash(), succeeded_); }
std::string FunctionCompletionValue::toString() const {
  return RecordText("FunctionCompletionValue")
      .field("type", recordTypeText(type_))
      .field("succeeded", succeeded_)
      .str();
}

ParameterValue::ParameterValue(core::ir::CoreTypePtr type, core::ids::DefinitionOccurrenceId callable,
                               std::int32_t index, std::string name, core::ir::CoreTypePtr parameterType,
                               std::shared_ptr<const ParameterRecord> record)
    : HeapValue(kKind),
      type_(requireNonNull(std::move(type), "type")),
      callable_(callable),
      index_(index),
      name_(std::move(name)),
      parameterType_(requireNonNull(std::move(parameterType), "parameterType")),
      record_(std::move(record)) {
  // As with fields, missing types are reported first, and the index counts from zero.
  if (index_ < 0) throw core::InvalidArgumentFailure("parameter index must not be negative");
}
bool ParameterValue::sameRecord(const ParameterValue& other) const {
  return sameType(type_, other.type_) && callable_ == other.callable_ && index_ == other.index_ &&
         name_ == other.name_ && sameType(parameterType_, other.parameterType_);
}
std::size_t ParameterValue::recordHash() const noexcept {
  return core::hashAll(type_->hash(), callable_, index_, name_, parameterType_->hash());
}
std::string ParameterValue::toString() const {
  return RecordText("ParameterValue")
      .field("type", recordTypeText(type_))
      .field("callable", callable_)
      .field("index", index_)
      .field("name", name_)
      .field("parameterType", recordTypeText(parameterType_))
      .str();
}

ParameterContextValue::ParameterContextValue(core::ir::CoreTypePtr type, Ref<ParameterValue> parameter)
    : HeapValue(kKind), type_(requireNonNull(std::move(type), "type")), parameter_(std::move(parameter)) {
  // Keeps parameter_ non-null for the methods below, which dereference it without a test.
  if (!parameter_) throw core::NullPointerFailure("parameter");
}
bool ParameterContextValue::sameRecord(const ParameterContextValue& other) const {
  return sameType(type_, other.type_) && parameter_->sameRecord(*other.parameter_);
}
std::size_t ParameterContextValue::recordHash() const noexcept {
  return core::hashAll(type_->hash(), parameter_->recordHash());
}
std::string ParameterContextValue::toString() const {
  return RecordText("ParameterContextValue")
      .field("type", recordTypeText(type_))
      .field("parameter", parameter_->toString())
      .str();
}

// ---------------------------------------------------------------------------
// Enum values

EnumValue::EnumValue(core::ids::DefinitionId definition, core::ir::CoreTypePtr type, std::string enumName,
                     std::string variantKey, std::vector<Value> payload, const AnnotationRuntime* annotations)
    : HeapValue(kKind),
      definition_(definition),
      type_(requireNonNull(std::move(type), "type")),
      enumName_(std::move(enumName)),
      variantKey_(std::move(variantKey)),
      annotations_(annotations) {
  // Only the variant key is checked for blankness; the enum name, used just for printing, is taken
  // as given.
  if (core::isBlank(variantKey_)) throw core::InvalidArgumentFailure("variant key must not be blank");
  // Each element is moved into copy() and the result put back in its slot, so an element nobody
  // else holds can be kept without duplication. The payload becomes a member only after every copy
  // has succeeded.
  for (Value& element : payload) element = copy(std::move(element));
  payload_ = std::move(payload);
}

// The negative test comes first, since -1 cast to an unsigned size would turn into a huge number.
// With two elements, index 2 fails with "Index 2 out of bounds for length 2".
Value EnumValue::field(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= payload_.size()) {
    throw core::IndexOutOfRangeFailure("Index " + std::to_string(index) + " out of bounds for length " +
                                       std::to_string(payload_.size()));
  }
  // Hands out a copy so that a caller changing the result cannot alter the stored payload.
  return copy(payload_[static_cast<std::size_t>(index)]);
}

// The enum name and annotations take no part. The payload is compared last, after the cheaper
// tests have had a chance to fail.
bool EnumValue::sameValue(const EnumValue& other) const {
  return definition_ == other.definition_ && sameType(type_, other.type_) && variantKey_ == other.variantKey_ &&
         equalLists(payload_, other.payload_);
}

// Works in unsigned arithmetic, where overflow wraps; in signed arithmetic it would be undefined.
// With part hashes 1, 2 and 3 the steps are 32, 994 and 30817.
std::int32_t EnumValue::hashCode() const noexcept {
  std::uint32_t h = 1;
  h = 31u * h + static_cast<std::uint32_t>(definition_.hash());
  h = 31u * h + static_cast<std::uint32_t>(type_->hash());
  h = 31u * h + static_cast<std::uint32_t>(GuestString::fromUtf8(variantKey_).hashCode());
  return static_cast<std::int32_t>(h);
}

// Adds the payload that hashCode() leaves out, so Option.Some(1) and Option.Some(2) share a
// hashCode but can differ here. A hashCode of 10 and a payload hash of 5 give 315.
std::int32_t EnumValue::valueHash() const {
  return static_cast<std::int32_t>(31u * static_cast<std::uint32_t>(hashCode()) +
                                   static_cast<std::uint32_t>(orderedHash(0, payload_)));
}

std::string EnumValue::toString() const {
  std::string out = enumName_ + "." + variantKey_;
  if (payload_.empty()) return out;
  return out + "(" + joinTexts(payload_) + ")";
}

void EnumValue::forEachChild(const ChildVisitor& visit) const {
  for (const auto& element : payload_) visitValue(element, visit);
}

// ---------------------------------------------------------------------------
// Ranges

RangeValue::RangeValue(core::ir::CoreTypePtr type, std::int32_t start, std::int32_t end, std::int32_t step)
    : HeapValue(kKind), type_(requireNonNull(std::move(type), "type")), start_(start), end_(end), step_(step) {}

// The end is exclusive in both directions: 0 to 10 by 3 gives (10 - 1) / 3 + 1 = 4 elements (0, 3,
// 6, 9), and 10 to 0 by -3 also gives 4. The step must not be zero, as its magnitude is the
// divisor.
std::int32_t RangeValue::size() const {
  // Widened before subtracting, because the bounds can lie up to 4294967295 apart.
  std::int64_t distance = step_ >= 1 ? std::int64_t{end_} - start_ : std::int64_t{start_} - end_;
  // An end already reached, or lying against the step's direction, means no elements. The formula
  // below cannot cover this: a distance of 0 with step 3 would count 1.
  if (distance <= 0) return 0;
  // Negated in 64 bits, since the smallest 32-bit step has no positive 32-bit counterpart.
  std::int64_t magnitude = step_ < 0 ? -std::int64_t{step_} : std::int64_t{step_};
  std::int64_t count = (distance - 1) / magnitude + 1;
  // Reached by very wide ranges: from -2147483648 to 2147483647 by 1 there are 4294967295
  // elements.
  if (count > std::numeric_limits<std::int32_t>::max()) throw core::ArithmeticOverflowFailure("integer overflow");
  return static_cast<std::int32_t>(count);
}

// The flag must be tested first: after an overflowing advance current_ still holds the last
// answer, which would pass the comparison and be given out again.
bool RangeValue::Iterator::hasNext() const noexcept {
  if (exhausted_) return false;
  return step_ >= 1 ? current_ < end_ : current_ > end_;
}

// Does not test the end itself, so callers ask hasNext() first; a fourth call on 0 to 3 by 1 would
// answer 3.
std::int32_t RangeValue::Iterator::next() noexcept {
  std::int32_t answer = current_;
  // At 2147483646 with step 2 the sum is 2147483648, which does not fit in 32 bits, so the
  // iterator is marked exhausted and 2147483646 is still answered.
  std::int64_t advanced = std::int64_t{current_} + step_;
  if (advanced > std::numeric_limits<std::int32_t>::max() || advanced < std::numeric_limits<std::int32_t>::min()) {
    exhausted_ = true;
  } else {
    current_ = static_cast<std::int32_t>(advanced);
  }
  return answer;
}

std::string RangeValue::toString() const {
  return RecordText("RangeValue")
      .field("type", recordTypeText(type_))
      .field("start", start_)
      .field("end", end_)
      .field("step", step_)
      .str();
}

// ---------------------------------------------------------------------------
// Host values

OpaqueValue::OpaqueValue(Value owner, core::ir::CoreTypePtr type, HostObject value, std::string displayName,
                         AggregateInfoPtr info)
    : HeapValue(kKind),
      owner_(std::move(owner)),
      type_(requireNonNull(std::move(type), "type")),
      value_(requireNonNull(std::move(value), "value")),
      displayName_(std::move(displayName)),
      info_(std::move(info)) {}

// Only a declared type can have the value category; every other type makes the wrapper compare by
// identity.
bool OpaqueValue::valueCategory() const noexcept {
  auto* declared = type_->as<core::ir::CoreType::Declared>();
  return declared && declared->category() == core::ir::CoreValueCategory::VALUE;
}

// A value-category wrapper needs an equal type and then uses its own host equality, or object
// identity when none was given. Otherwise both must wrap the same host object and the other side
// must not be of the value category, which keeps the answer the same from either side.
bool OpaqueValue::sameValue(const OpaqueValue& other) const {
  if (valueCategory()) {
    if (!(*type_ == *other.type_)) return false;
    return hostEquality_ ? hostEquality_(value_, other.value_) : value_ == other.value_;
  }
  return value_ == other.value_ && !other.valueCategory();
}

// Follows the cases of sameValue. The equality and hash functions belong together: with an
// equality but no hash, equal host objects would hash by their addresses.
std::int32_t OpaqueValue::valueHash() const {
  if (valueCategory()) {
    std::uint32_t host = hostHash_ ? static_cast<std::uint32_t>(hostHash_(value_)) : pointerHash(value_.get());
    return static_cast<std::int32_t>(31u * static_cast<std::uint32_t>(type_->hash()) + host);
  }
  // The type is left out because sameValue does not compare types for identity wrappers.
  return static_cast<std::int32_t>(pointerHash(value_.get()));
}

Ref<OpaqueValue> OpaqueValue::copy() const {
  auto copied = makeRef<OpaqueValue>(owner_, type_, value_, displayName_, info_);
  // The constructor does not take these functions; without this step the copy would fall back to
  // host object identity.
  copied->setHostEquality(hostEquality_, hostHash_);
  return copied;
}

// Members are initialised in declaration order, so resource_ must stay declared before host_,
// which is read from it. A resource that is already closed makes the construction fail.
OpaqueResource::OpaqueResource(core::ir::CoreTypePtr type, ManagedResourcePtr resource, Value owner,
                               std::string displayName, AggregateInfoPtr info)
    : HeapValue(kKind),
      type_(requireNonNull(std::move(type), "type")),
      resource_(requireNonNull(std::move(resource), "resource")),
      owner_(std::move(owner)),
      host_(resource_->hostValue()),
      displayName_(std::move(displayName)),
      info_(std::move(info)) {}

namespace {

// NativeIterator<element>; the constructor is made once, since every loop
// over a builtin collection makes an iterator.
// The types made last on this thread are answered again for the same element
// type object (a loop run again over one collection makes no new type); each
// entry holds that object, so its address cannot name another one meanwhile.
core::ir::CoreTypePtr nativeIteratorType(core::ir::CoreTypePtr elementType) {
  struct Made {
    core::ir::CoreTypePtr element;
    core::ir::CoreTypePtr type;
  };
  // Four element types are remembered per thread; a fifth takes the slot of the one stored first.
  static constexpr std::size_t kMade = 4;
  struct Memo {
    std::array<Made, kMade> made{};
    // The slot the next new type is written to, running 0, 1, 2, 3 and back to 0.
    std::size_t replaced = 0;
  };
  // One memo for each thread, so lookups and replacements need no lock.
  thread_local Memo memo;
  // Must come before the lookup: unused entries hold a null element, so a null argument would
  // match one and return a null type.
  requireNonNull(elementType, "elementType");
  for (const Made& entry : memo.made) {
    // Compares pointers, not structure, which keeps a hit cheap; an equal type held in another
    // object misses and gets an entry of its own.
    if (entry.element == elementType) return entry.type;
  }
  // Shared by all threads; the language guarantees that a local static is initialised once even
  // when threads arrive together.
  static const core::ir::CoreTypeConstructorPtr constructor =
      std::make_shared<const core::ir::CoreTypeConstructor::Builtin>(
          core::ids::BuiltinTypeId("std.core.NativeIterator"));
  auto type = std::make_shared<const core::ir::CoreType::Declared>(
      constructor, std::vector<core::ir::CoreTypePtr>{elementType}, core::ir::CoreValueCategory::IDENTITY,
      core::ir::CoreNullability::NON_NULL);
  // elementType can be moved only now, after the new type's argument list has taken its copy. Hits
  // do not reorder entries, so replacement follows the order of storing, not of use.
  memo.made[memo.replaced] = Made{std::move(elementType), type};
  memo.replaced = (memo.replaced + 1) % kMade;
  return type;
}

}  // namespace

// The type is built before the body runs, so a missing element type is reported ahead of a missing
// iterator.
NativeIteratorValue::NativeIteratorValue(core::ir::CoreTypePtr elementType, std::unique_ptr<HostIterator> iterator)
    : HeapValue(kKind), type_(nativeIteratorType(std::move(elementType))), iterator_(std::move(iterator)) {
  if (!iterator_) throw core::NullPointerFailure("iterator");
}

// active_ is only ever cleared, so it stays false even if the host later answers yes. The host is
// still asked on each call.
bool NativeIteratorValue::hasNext() {
  bool more = iterator_->hasNext();
  if (!more) active_ = false;
  return more;
}

// Passes straight to the host iterator without testing or changing active_, so what happens past
// the last element is the host's decision.
Value NativeIteratorValue::next() { return iterator_->next(); }

std::string NativeIteratorValue::toString() const { return "NativeIterator"; }

}  // namespace vesk::values
