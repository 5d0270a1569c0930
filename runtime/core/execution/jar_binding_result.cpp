/*
 * Gives class references, enum values and call results their checks, equality, hashes and text
 * forms. Constructors refuse blank names, null values and empty class results, so code that reads
 * a finished object need not test for them again. Equality of a family first compares kinds and
 * only then casts both sides to the concrete type. The three kinds that carry no data exist as one
 * shared instance each, while the three object kinds share one base for their fields.
 */
#include "runtime/core/execution/jar_binding_result.hpp"

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::core::execution {

namespace {

// Compares the references themselves, not their pointers, so two lists built apart can be equal.
// Order counts: [A, B] differs from [B, A]. The elements are dereferenced untested, which holds
// because the result constructors refuse absent ones.
bool sameCandidates(const std::vector<JarBindingClassReferencePtr>& a,
                    const std::vector<JarBindingClassReferencePtr>& b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(*a[i] == *b[i])) return false;
  }
  return true;
}

}  // namespace

// ---- Class references.

std::string_view enumName(JarBindingClassReference::Kind kind) noexcept {
  switch (kind) {
    case JarBindingClassReference::Kind::Builtin: return "Builtin";
    case JarBindingClassReference::Kind::Nominal: return "Nominal";
  }
  // The switch has no default and names each kind; this line is reached only for a number outside
  // the enum.
  return "?";
}

bool JarBindingClassReference::operator==(const JarBindingClassReference& other) const noexcept {
  // The casts below are valid only because both kinds are known to match here. They also select
  // the comparison declared by the concrete class; comparing as the family type would call this
  // operator again without end.
  if (kind() != other.kind()) return false;
  switch (kind()) {
    case Kind::Builtin: return static_cast<const Builtin&>(*this) == static_cast<const Builtin&>(other);
    case Kind::Nominal: return static_cast<const Nominal&>(*this) == static_cast<const Nominal&>(other);
  }
  return false;
}

JarBindingClassReference::Builtin::Builtin(std::string typeId) : typeId_(std::move(typeId)) {
  // Tests the member, since the parameter has already been moved from. The same holds for the
  // other constructors here that check after moving.
  if (isBlank(typeId_)) throw InvalidArgumentFailure("builtin type id must not be blank");
}

std::string JarBindingClassReference::Builtin::toString() const {
  return RecordText("Builtin").field("typeId", typeId_).str();
}

// The kind goes in first, as in equality, so the hash reflects the kind as well as the name.
std::size_t JarBindingClassReference::Builtin::hash() const noexcept { return hashAll(kind(), typeId_); }

JarBindingClassReference::Nominal::Nominal(source::ModuleCoordinate module, std::string packageName, std::string name)
    : module_(std::move(module)), packageName_(std::move(packageName)), name_(std::move(name)) {
  // Only the name is tested; an empty package passes.
  if (isBlank(name_)) throw InvalidArgumentFailure("type name must not be blank");
}

std::string JarBindingClassReference::Nominal::toString() const {
  return RecordText("Nominal").field("module", module_).field("packageName", packageName_).field("name", name_).str();
}

std::size_t JarBindingClassReference::Nominal::hash() const noexcept {
  return hashAll(kind(), module_, packageName_, name_);
}

// ---- Enum values.

JarBindingEnumValue::JarBindingEnumValue(JarBindingClassReference::Nominal type, std::string variant)
    : type_(std::move(type)), variant_(std::move(variant)) {
  if (isBlank(variant_)) throw InvalidArgumentFailure("enum variant must not be blank");
}

std::string JarBindingEnumValue::toString() const {
  return RecordText("JarBindingEnumValue").field("type", type_).field("variant", variant_).str();
}

std::size_t JarBindingEnumValue::hash() const noexcept { return hashAll(type_, variant_); }

// ---- Results.

std::string_view enumName(JarBindingResult::Kind kind) noexcept {
  switch (kind) {
    case JarBindingResult::Kind::Scalar: return "Scalar";
    case JarBindingResult::Kind::ClassReference: return "ClassReference";
    case JarBindingResult::Kind::EnumReference: return "EnumReference";
    case JarBindingResult::Kind::Null: return "Null";
    case JarBindingResult::Kind::Void: return "Void";
    case JarBindingResult::Kind::Reference: return "Reference";
    case JarBindingResult::Kind::ReceiverAlias: return "ReceiverAlias";
    case JarBindingResult::Kind::BorrowedReference: return "BorrowedReference";
    case JarBindingResult::Kind::ResourceReference: return "ResourceReference";
    case JarBindingResult::Kind::ResourceClosed: return "ResourceClosed";
  }
  return "?";
}

bool JarBindingResult::operator==(const JarBindingResult& other) const noexcept {
  // Settles a comparison with itself without walking values or candidate lists.
  if (this == &other) return true;
  if (kind() != other.kind()) return false;
  switch (kind()) {
    case Kind::Scalar: return static_cast<const Scalar&>(*this).value() == static_cast<const Scalar&>(other).value();
    case Kind::ClassReference:
      return sameCandidates(static_cast<const ClassReference&>(*this).candidates(),
                            static_cast<const ClassReference&>(other).candidates());
    case Kind::EnumReference:
      return static_cast<const EnumReference&>(*this).value() == static_cast<const EnumReference&>(other).value();
    case Kind::Null:
    case Kind::Void:
    case Kind::ResourceClosed:
      // One instance each: reached only for two pointers to it.
      return true;
    case Kind::Reference:
    case Kind::BorrowedReference:
    case Kind::ResourceReference: {
      // The three kinds share this base, so one cast serves them all. Their kinds were found equal
      // above, so a Reference and a BorrowedReference to the same host object still differ.
      const auto& a = static_cast<const JarBindingObjectResult&>(*this);
      const auto& b = static_cast<const JarBindingObjectResult&>(other);
      return a.value() == b.value() && a.displayName() == b.displayName() &&
             sameCandidates(a.candidates(), b.candidates());
    }
    case Kind::ReceiverAlias:
      // Compares the wrapped results by content, through this same operator. Both pointers are
      // set, as the constructor refuses an absent one.
      return *static_cast<const ReceiverAlias&>(*this).value() == *static_cast<const ReceiverAlias&>(other).value();
  }
  return false;
}

JarBindingResult::Scalar::Scalar(HostValue value) : value_(std::move(value)) {
  // A host null has its own result kind, Null, so a Scalar can be read without a null test.
  if (value_.isNull()) throw NullPointerFailure("value");
}

std::string JarBindingResult::Scalar::toString() const { return RecordText("Scalar").field("value", value_).str(); }

std::size_t JarBindingResult::Scalar::hash() const noexcept { return hashAll(kind(), value_); }

JarBindingResult::ClassReference::ClassReference(std::vector<JarBindingClassReferencePtr> candidates)
    : candidates_(copyElements(std::move(candidates))) {
  // The copy in the initializer list runs first, so a list with an absent element fails there and
  // only a truly empty one gets here.
  if (candidates_.empty()) throw InvalidArgumentFailure("JAR class result requires a Vesk class candidate");
}

std::string JarBindingResult::ClassReference::toString() const {
  return RecordText("ClassReference").field("candidates", candidates_).str();
}

std::size_t JarBindingResult::ClassReference::hash() const noexcept { return hashAll(kind(), candidates_); }

std::string JarBindingResult::EnumReference::toString() const {
  return RecordText("EnumReference").field("value", value_).str();
}

std::size_t JarBindingResult::EnumReference::hash() const noexcept { return hashAll(kind(), value_); }

namespace {

// A singleton result handed out on every host call of its kind: a pointer
// without an owner, so that copying and dropping it counts nothing. The
// object is never destroyed, so it outlives every copy.
template <class Result>
std::shared_ptr<const Result> uncounted(const Result* made) {
  // The aliasing constructor joins an empty owner to a real address. The pointer tests as set and
  // can be dereferenced, but its use_count() is 0 and a weak_ptr made from it is expired at once,
  // so neither may be used to judge whether the object lives.
  return std::shared_ptr<const Result>(std::shared_ptr<const Result>{}, made);
}

}  // namespace

const std::shared_ptr<const JarBindingResult::Null>& JarBindingResult::Null::instance() {
  // The object is created here and not inside uncounted() because the constructor is private to
  // the class. Initialization of the local static runs once, even when several threads make the
  // first call.
  static const std::shared_ptr<const Null> value = uncounted<Null>(new Null());
  return value;
}

// The kind alone is enough, as there is no data and only one instance to tell apart.
std::size_t JarBindingResult::Null::hash() const noexcept { return hashAll(kind()); }

const std::shared_ptr<const JarBindingResult::Void>& JarBindingResult::Void::instance() {
  static const std::shared_ptr<const Void> value = uncounted<Void>(new Void());
  return value;
}

std::size_t JarBindingResult::Void::hash() const noexcept { return hashAll(kind()); }

const std::shared_ptr<const JarBindingResult::ResourceClosed>& JarBindingResult::ResourceClosed::instance() {
  static const std::shared_ptr<const ResourceClosed> value = uncounted<ResourceClosed>(new ResourceClosed());
  return value;
}

std::size_t JarBindingResult::ResourceClosed::hash() const noexcept { return hashAll(kind()); }

JarBindingObjectResult::JarBindingObjectResult(HostValue value, std::string displayName,
                                               std::vector<JarBindingClassReferencePtr> candidates)
    : value_(std::move(value)), displayName_(std::move(displayName)) {
  if (value_.isNull()) throw NullPointerFailure("value");
  // Copied in the body, after the null test, so that a call with both a null value and an absent
  // candidate reports the value. In the initializer list the candidate would fail first. Unlike a
  // ClassReference, an empty list is accepted here.
  candidates_ = copyElements(std::move(candidates));
}

// The concrete class passes its own name, so the three kinds share one text layout: name, then
// value, displayName and candidates.
std::string JarBindingObjectResult::textAs(std::string_view name) const {
  return RecordText(name)
      .field("value", value_)
      .field("displayName", displayName_)
      .field("candidates", candidates_)
      .str();
}

// kind() is virtual and answers for the concrete class, so this one body mixes in a different kind
// for each of the three.
std::size_t JarBindingObjectResult::hash() const noexcept { return hashAll(kind(), value_, displayName_, candidates_); }

// Refusing an absent value here is what lets equality, and the unwrapping of classified arguments,
// dereference it untested.
JarBindingResult::ReceiverAlias::ReceiverAlias(JarBindingResultPtr value)
    : value_(requireNonNull(std::move(value), "value")) {}

std::string JarBindingResult::ReceiverAlias::toString() const {
  return RecordText("ReceiverAlias").field("value", value_).str();
}

std::size_t JarBindingResult::ReceiverAlias::hash() const noexcept { return hashAll(kind(), value_); }

}  // namespace vesk::core::execution
