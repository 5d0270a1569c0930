/*
 * Builds, compares, orders, hashes and prints the immutable records that describe annotations.
 * Paths are lists of index-checked steps, a reference site joins a path to an owner, and an
 * argument value joins a type to a content object that may itself be a list of further values, so
 * comparison, hashing and printing recurse through nested lists. The owner and content families
 * choose their equality by the stored kind, while hash and toString are virtual. Constructors
 * reject null pointers, and the later dereferences rely on that. Hashes are built from the same
 * state that operator== compares, so a field added to one must be added to the other.
 */
#include "runtime/core/ir/annotation.hpp"
#include "runtime/core/base/enums.hpp"

#include <algorithm>
#include <utility>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::ir {

namespace {

// Compares rather than subtracts, so the result cannot overflow: for -2147483648 and 1 it gives
// -1, where a 32-bit difference would not fit. Callers pass 32-bit ordinals, enum numbers and
// vector sizes, all widened to 64 bits.
int compareInts(std::int64_t a, std::int64_t b) noexcept { return a < b ? -1 : (a > b ? 1 : 0); }

// Hands the index back so that the check can sit inside a member initializer. Zero is accepted.
std::int32_t checkedPathIndex(std::int32_t index) {
  if (index < 0) throw InvalidArgumentFailure("annotation path index must not be negative");
  return index;
}

}  // namespace

// ---------------------------------------------------------------------------
// CoreAnnotationApplicationId

CoreAnnotationApplicationId::CoreAnnotationApplicationId(source::ModuleSourceCoordinate source, std::int32_t ordinal)
    : source_(std::move(source)), ordinal_(ordinal) {}

int CoreAnnotationApplicationId::compareTo(const CoreAnnotationApplicationId& other) const {
  int bySource = source_.compareTo(other.source_);
  // Ordinals count within one source, so they decide only when the sources tie. Ordinal 9 of an
  // earlier source sorts before ordinal 0 of a later one.
  if (bySource != 0) return bySource;
  return compareInts(ordinal_, other.ordinal_);
}

// Tests the plain integer first, so ids with different ordinals never reach the coordinate
// comparison. To agree with compareTo, two sources must be equal exactly when their own compareTo
// gives 0.
bool CoreAnnotationApplicationId::operator==(const CoreAnnotationApplicationId& other) const {
  return ordinal_ == other.ordinal_ && source_ == other.source_;
}

std::size_t CoreAnnotationApplicationId::hash() const noexcept { return hashAll(source_, ordinal_); }

std::string CoreAnnotationApplicationId::toString() const {
  return RecordText("CoreAnnotationApplicationId").field("source", source_).field("ordinal", ordinal_).str();
}

// ---------------------------------------------------------------------------
// Paths

std::string_view enumName(CoreAnnotationPath::Kind value) {
  // There is no default case, which lets a compiler that checks enum switches point out a kind
  // left unnamed. A number outside the enumerators falls through to unknownCase, which must not
  // return, as no return statement follows it.
  switch (value) {
    case CoreAnnotationPath::Kind::PARAMETER: return "PARAMETER";
    case CoreAnnotationPath::Kind::FIELD: return "FIELD";
    case CoreAnnotationPath::Kind::VARIANT: return "VARIANT";
    case CoreAnnotationPath::Kind::INTERCEPTOR: return "INTERCEPTOR";
    case CoreAnnotationPath::Kind::VALUE: return "VALUE";
    case CoreAnnotationPath::Kind::LIST_ITEM: return "LIST_ITEM";
  }
  unknownCase("CoreAnnotationPath.Kind");
}

// Only the kinds listed in kKinds are offered to the lookup, so a new kind has to be added to that
// array as well as to enumName.
std::optional<CoreAnnotationPath::Kind> parseCoreAnnotationPathKind(std::string_view name) {
  return parseByName(CoreAnnotationPath::kKinds, name);
}

// The check runs while the member is initialised, so a rejected index leaves no Step behind and
// code that holds a Step can rely on an index of 0 or more.
CoreAnnotationPath::Step::Step(Kind kind, std::int32_t index) : kind_(kind), index_(checkedPathIndex(index)) {}

int CoreAnnotationPath::Step::compareTo(const Step& other) const noexcept {
  // The declaration order of Kind is the sort order here: PARAMETER 5 comes before FIELD 0.
  // Reordering the enumerators changes how paths sort.
  int byKind = compareInts(static_cast<int>(kind_), static_cast<int>(other.kind_));
  if (byKind != 0) return byKind;
  return compareInts(index_, other.index_);
}

std::size_t CoreAnnotationPath::Step::hash() const noexcept { return hashAll(kind_, index_); }

std::string CoreAnnotationPath::Step::toString() const {
  return RecordText("Step").field("kind", kind_).field("index", index_).str();
}

CoreAnnotationPath::CoreAnnotationPath(std::vector<Step> steps) : steps_(std::move(steps)) {}

CoreAnnotationPath CoreAnnotationPath::child(Kind kind, std::int32_t index) const {
  Step step(kind, index);  // checked before anything is built
  std::vector<Step> steps;
  // Makes room for the extra step before copying. A path of three steps reserves four places, so
  // the copy and the appended step need one allocation instead of two.
  steps.reserve(steps_.size() + 1);
  steps = steps_;
  steps.push_back(step);
  return CoreAnnotationPath(std::move(steps));
}

bool CoreAnnotationPath::startsWith(const CoreAnnotationPath& prefix) const noexcept {
  // This form of std::equal takes no end for the second range and reads as many steps as the
  // prefix has. Without the size test a longer prefix would read past the end of steps_. An empty
  // prefix compares nothing and gives true.
  if (prefix.steps_.size() > steps_.size()) return false;
  return std::equal(prefix.steps_.begin(), prefix.steps_.end(), steps_.begin());
}

// The first differing step decides, whatever the lengths: [FIELD 2] sorts after [FIELD 1, VALUE
// 0]. For [FIELD 0] against [FIELD 0, VALUE 1] the one shared step ties, and the sizes 1 and 2
// then give -1.
int CoreAnnotationPath::compareTo(const CoreAnnotationPath& other) const noexcept {
  const std::size_t common = std::min(steps_.size(), other.steps_.size());
  for (std::size_t i = 0; i < common; ++i) {
    int byStep = steps_[i].compareTo(other.steps_[i]);
    if (byStep != 0) return byStep;
  }
  return compareInts(static_cast<std::int64_t>(steps_.size()), static_cast<std::int64_t>(other.steps_.size()));
}

std::size_t CoreAnnotationPath::hash() const noexcept { return hashAll(steps_); }

std::string CoreAnnotationPath::toString() const {
  return RecordText("CoreAnnotationPath").field("steps", steps_).str();
}

// ---------------------------------------------------------------------------
// Reference sites

std::string_view enumName(CoreAnnotationReferenceSite::Owner::Kind value) {
  switch (value) {
    case CoreAnnotationReferenceSite::Owner::Kind::DEFINITION: return "DEFINITION";
    case CoreAnnotationReferenceSite::Owner::Kind::METADATA: return "METADATA";
  }
  unknownCase("CoreAnnotationReferenceSite.Owner");
}

// The derived classes declare their own non-virtual operator==, so both sides are cast to the
// concrete class to reach it. Comparing them as Owner would call this same function again.
bool CoreAnnotationReferenceSite::Owner::operator==(const Owner& other) const {
  if (this == &other) return true;
  // The casts below are valid only once the kinds match, and because each concrete class passes
  // its own kKind to the base constructor. A new owner class must keep to that and get its own
  // case here.
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::DEFINITION: return static_cast<const Definition&>(*this) == static_cast<const Definition&>(other);
    case Kind::METADATA: return static_cast<const Metadata&>(*this) == static_cast<const Metadata&>(other);
  }
  unknownCase("CoreAnnotationReferenceSite.Owner");
}

// Mixes in the kind along with the occurrence, since owners of different kinds are never equal.
std::size_t CoreAnnotationReferenceSite::Owner::Definition::hash() const noexcept {
  return hashAll(kKind, occurrence_);
}

std::string CoreAnnotationReferenceSite::Owner::Definition::toString() const {
  return RecordText("Definition").field("occurrence", occurrence_).str();
}

std::size_t CoreAnnotationReferenceSite::Owner::Metadata::hash() const noexcept { return hashAll(kKind, application_); }

std::string CoreAnnotationReferenceSite::Owner::Metadata::toString() const {
  return RecordText("Metadata").field("application", application_).str();
}

// The null check happens once, here. Equality, liesBelow and hash dereference owner_ without
// testing it again.
CoreAnnotationReferenceSite::CoreAnnotationReferenceSite(OwnerPtr owner, CoreAnnotationPath path)
    : owner_(requireNonNull(std::move(owner), "owner")), path_(std::move(path)) {}

CoreAnnotationReferenceSite CoreAnnotationReferenceSite::child(CoreAnnotationPath::Kind kind,
                                                               std::int32_t index) const {
  // The new site shares the owner object instead of cloning it, which is sound because owners are
  // held as pointers to const. A negative index throws from path_.child before a site is built.
  return CoreAnnotationReferenceSite(owner_, path_.child(kind, index));
}

// Owners are compared by content and not by address, so sites whose equal owners were created
// separately still match.
bool CoreAnnotationReferenceSite::liesBelow(const CoreAnnotationReferenceSite& base) const {
  return *owner_ == *base.owner_ && path_.startsWith(base.path_);
}

// Drops the steps that the base already covers. For a path of [PARAMETER 1, VALUE 0, LIST_ITEM 2]
// and a base of [PARAMETER 1], the result is [VALUE 0, LIST_ITEM 2].
std::optional<CoreAnnotationPath> CoreAnnotationReferenceSite::relativeTo(
    const CoreAnnotationReferenceSite& base) const {
  // Has to come before the iterator arithmetic: it proves that the base path is no longer than
  // this one, so the start position cannot pass steps.end(). An empty optional means unrelated
  // sites, while a root path means the same site.
  if (!liesBelow(base)) return std::nullopt;
  const auto& steps = path_.steps();
  return CoreAnnotationPath(std::vector<CoreAnnotationPath::Step>(
      steps.begin() + static_cast<std::ptrdiff_t>(base.path_.steps().size()), steps.end()));
}

bool CoreAnnotationReferenceSite::operator==(const CoreAnnotationReferenceSite& other) const {
  return *owner_ == *other.owner_ && path_ == other.path_;
}

// Hashes the owner's content, not the pointer, because equal sites may hold different owner
// objects.
std::size_t CoreAnnotationReferenceSite::hash() const noexcept { return hashAll(owner_->hash(), path_); }

std::string CoreAnnotationReferenceSite::toString() const {
  return RecordText("CoreAnnotationReferenceSite").field("owner", owner_).field("path", path_).str();
}

// ---------------------------------------------------------------------------
// Values

CoreAnnotationValue::CoreAnnotationValue(CoreTypePtr type, ContentPtr value)
    : type_(requireNonNull(std::move(type), "type")), value_(requireNonNull(std::move(value), "value")) {}

// Follows both pointers, so separately built values with equal types and contents are equal. For a
// list content this leads back here for each pair of items compared.
bool CoreAnnotationValue::operator==(const CoreAnnotationValue& other) const {
  return *type_ == *other.type_ && *value_ == *other.value_;
}

std::size_t CoreAnnotationValue::hash() const noexcept { return hashAll(type_->hash(), value_->hash()); }

std::string CoreAnnotationValue::toString() const {
  return RecordText("CoreAnnotationValue").field("type", type_).field("value", value_).str();
}

std::string_view enumName(CoreAnnotationValue::Content::Kind value) {
  switch (value) {
    case CoreAnnotationValue::Content::Kind::LITERAL: return "LITERAL";
    case CoreAnnotationValue::Content::Kind::LIST_VALUE: return "LIST_VALUE";
    case CoreAnnotationValue::Content::Kind::NULL_VALUE: return "NULL_VALUE";
    case CoreAnnotationValue::Content::Kind::CLASS_REFERENCE: return "CLASS_REFERENCE";
    case CoreAnnotationValue::Content::Kind::CALLABLE_REFERENCE: return "CALLABLE_REFERENCE";
    case CoreAnnotationValue::Content::Kind::FIELD_REFERENCE: return "FIELD_REFERENCE";
    case CoreAnnotationValue::Content::Kind::ENUM_REFERENCE: return "ENUM_REFERENCE";
  }
  unknownCase("CoreAnnotationValue.Content");
}

// Works like the owner comparison: same object, then same kind, then the operator== of the
// concrete class. Each new content kind needs a case here, and its class must carry the matching
// kKind or the cast is invalid.
bool CoreAnnotationValue::Content::operator==(const Content& other) const {
  if (this == &other) return true;
  if (kind_ != other.kind_) return false;
  using Ref = CoreAnnotationReference;
  switch (kind_) {
    case Kind::LITERAL: return static_cast<const Literal&>(*this) == static_cast<const Literal&>(other);
    case Kind::LIST_VALUE: return static_cast<const ListValue&>(*this) == static_cast<const ListValue&>(other);
    // Null carries no state, so matching kinds are enough. This also makes two separate Null
    // objects equal.
    case Kind::NULL_VALUE: return true;
    case Kind::CLASS_REFERENCE:
      return static_cast<const Ref::ClassReference&>(*this) == static_cast<const Ref::ClassReference&>(other);
    case Kind::CALLABLE_REFERENCE:
      return static_cast<const Ref::CallableReference&>(*this) == static_cast<const Ref::CallableReference&>(other);
    case Kind::FIELD_REFERENCE:
      return static_cast<const Ref::FieldReference&>(*this) == static_cast<const Ref::FieldReference&>(other);
    case Kind::ENUM_REFERENCE:
      return static_cast<const Ref::EnumReference&>(*this) == static_cast<const Ref::EnumReference&>(other);
  }
  unknownCase("CoreAnnotationValue.Content");
}

CoreAnnotationValue::Literal::Literal(Scalar value) : Content(kKind), value_(std::move(value)) {}

bool CoreAnnotationValue::Literal::operator==(const Literal& other) const noexcept {
  // The held types must match before std::get runs. With different alternatives it would throw,
  // and as this function is noexcept that would end the program. It also means a 32-bit 1 (index
  // 1) and a 64-bit 1 (index 2) are different literals.
  if (value_.index() != other.value_.index()) return false;
  return std::visit(
      [&](const auto& mine) {
        using T = std::decay_t<decltype(mine)>;
        // T is the plain type of the scalar held here, with const and reference stripped so that
        // it names a variant alternative.
        return sameValue(mine, std::get<T>(other.value_));
      },
      value_);
}

// The alternative's index is hashed too, because equality tells the scalar types apart. Equal
// hashes for equal literals also need hashAll to treat each scalar type in line with sameValue.
std::size_t CoreAnnotationValue::Literal::hash() const noexcept {
  return std::visit([&](const auto& value) { return hashAll(kKind, value_.index(), value); }, value_);
}

std::string CoreAnnotationValue::Literal::toString() const {
  std::string text = std::visit([](const auto& value) { return textOf(value); }, value_);
  return RecordText("Literal").field("value", text).str();
}

CoreAnnotationValue::ListValue::ListValue(std::vector<CoreAnnotationValue> values)
    : Content(kKind), values_(std::move(values)) {}

std::size_t CoreAnnotationValue::ListValue::hash() const noexcept { return hashAll(kKind, values_); }

std::string CoreAnnotationValue::ListValue::toString() const {
  return RecordText("ListValue").field("values", values_).str();
}

const std::shared_ptr<const CoreAnnotationValue::Null>& CoreAnnotationValue::Null::instance() {
  // Initialised on the first call, which the language makes thread-safe, and kept for the rest of
  // the program. The constructor of Null is public, so other instances can exist: test for null by
  // kind or operator==, not by comparing pointers.
  static const std::shared_ptr<const Null> value = std::make_shared<const Null>();
  return value;
}

std::size_t CoreAnnotationValue::Null::hash() const noexcept { return hashAll(kKind); }

std::string CoreAnnotationValue::Null::toString() const { return "INSTANCE"; }

CoreAnnotationReference::ClassReference::ClassReference(CoreTypePtr reflectedType)
    : CoreAnnotationReference(kKind), reflectedType_(requireNonNull(std::move(reflectedType), "reflectedType")) {}

// Uses the hash of the type pointed to, matching the content comparison in operator==. Hashing the
// pointer would split equal references apart.
std::size_t CoreAnnotationReference::ClassReference::hash() const noexcept {
  return hashAll(kKind, reflectedType_->hash());
}

std::string CoreAnnotationReference::ClassReference::toString() const {
  return RecordText("ClassReference").field("reflectedType", reflectedType_).str();
}

// Only the callable is checked. Both argument lists are taken as given and may be empty.
CoreAnnotationReference::CallableReference::CallableReference(ids::DefinitionReferencePtr callable,
                                                              std::vector<CoreRuntimeType> receiverTypeArguments,
                                                              std::vector<CoreRuntimeType> reifiedArguments,
                                                              bool isVirtual)
    : CoreAnnotationReference(kKind),
      callable_(requireNonNull(std::move(callable), "callable")),
      receiverTypeArguments_(std::move(receiverTypeArguments)),
      reifiedArguments_(std::move(reifiedArguments)),
      virtual_(isVirtual) {}

// The type argument lists must agree in length and order. The virtual flag counts as part of the
// identity, so a virtual and a non-virtual reference to the same callable are different values.
bool CoreAnnotationReference::CallableReference::operator==(const CallableReference& other) const {
  return *callable_ == *other.callable_ && receiverTypeArguments_ == other.receiverTypeArguments_ &&
         reifiedArguments_ == other.reifiedArguments_ && virtual_ == other.virtual_;
}

std::size_t CoreAnnotationReference::CallableReference::hash() const noexcept {
  return hashAll(kKind, callable_->hash(), receiverTypeArguments_, reifiedArguments_, virtual_);
}

std::string CoreAnnotationReference::CallableReference::toString() const {
  return RecordText("CallableReference")
      .field("callable", callable_)
      .field("receiverTypeArguments", receiverTypeArguments_)
      .field("reifiedArguments", reifiedArguments_)
      .field("virtual", virtual_)
      .str();
}

// Members are initialised in the order they are declared, so when both types are missing the
// failure names "ownerType". The ordinal is stored without a range check.
CoreAnnotationReference::FieldReference::FieldReference(std::int32_t ordinal, CoreTypePtr ownerType,
                                                        CoreTypePtr valueType)
    : CoreAnnotationReference(kKind),
      ordinal_(ordinal),
      ownerType_(requireNonNull(std::move(ownerType), "ownerType")),
      valueType_(requireNonNull(std::move(valueType), "valueType")) {}

bool CoreAnnotationReference::FieldReference::operator==(const FieldReference& other) const {
  return ordinal_ == other.ordinal_ && *ownerType_ == *other.ownerType_ && *valueType_ == *other.valueType_;
}

std::size_t CoreAnnotationReference::FieldReference::hash() const noexcept {
  return hashAll(kKind, ordinal_, ownerType_->hash(), valueType_->hash());
}

std::string CoreAnnotationReference::FieldReference::toString() const {
  return RecordText("FieldReference")
      .field("ordinal", ordinal_)
      .field("ownerType", ownerType_)
      .field("valueType", valueType_)
      .str();
}

// Only the type is checked here. The key is stored as it comes, even when empty, and is not looked
// up in the enum.
CoreAnnotationReference::EnumReference::EnumReference(CoreTypePtr enumType, std::string variantKey)
    : CoreAnnotationReference(kKind),
      enumType_(requireNonNull(std::move(enumType), "enumType")),
      variantKey_(std::move(variantKey)) {}

bool CoreAnnotationReference::EnumReference::operator==(const EnumReference& other) const {
  return *enumType_ == *other.enumType_ && variantKey_ == other.variantKey_;
}

std::size_t CoreAnnotationReference::EnumReference::hash() const noexcept {
  return hashAll(kKind, enumType_->hash(), variantKey_);
}

std::string CoreAnnotationReference::EnumReference::toString() const {
  return RecordText("EnumReference").field("enumType", enumType_).field("variantKey", variantKey_).str();
}

// ---------------------------------------------------------------------------
// Policies

std::string_view enumName(AnnotationTarget value) {
  switch (value) {
    case AnnotationTarget::PACKAGE: return "PACKAGE";
    case AnnotationTarget::TYPE: return "TYPE";
    case AnnotationTarget::FIELD: return "FIELD";
    case AnnotationTarget::CONSTRUCTOR: return "CONSTRUCTOR";
    case AnnotationTarget::FUNCTION: return "FUNCTION";
    case AnnotationTarget::PARAMETER: return "PARAMETER";
    case AnnotationTarget::LOCAL: return "LOCAL";
  }
  unknownCase("AnnotationTarget");
}

// Searches the entries of kAnnotationTargets, so a new target must be added to that array to be
// found by name.
std::optional<AnnotationTarget> parseAnnotationTarget(std::string_view name) {
  return parseByName(kAnnotationTargets, name);
}

std::string_view enumName(AnnotationRetention value) {
  switch (value) {
    case AnnotationRetention::SOURCE: return "SOURCE";
    case AnnotationRetention::BINARY: return "BINARY";
    case AnnotationRetention::RUNTIME: return "RUNTIME";
  }
  unknownCase("AnnotationRetention");
}

std::optional<AnnotationRetention> parseAnnotationRetention(std::string_view name) {
  return parseByName(kAnnotationRetentions, name);
}

// An empty target set is accepted and kept. The set drops duplicates and orders the targets by
// enum number, so policies built from the same targets in another order are equal.
CoreAnnotationPolicy::CoreAnnotationPolicy(std::set<AnnotationTarget> targets, AnnotationRetention retention,
                                           bool repeatable, bool inherited)
    : targets_(std::move(targets)), retention_(retention), repeatable_(repeatable), inherited_(inherited) {}

// Packs the target set into one number with a bit for each target: TYPE is 1 and FIELD is 2, so
// {TYPE, FIELD} gives 2 + 4 = 6. Different sets give different numbers, and the order of insertion
// plays no part.
std::size_t CoreAnnotationPolicy::hash() const noexcept {
  std::size_t targetBits = 0;
  // The one is a size_t so that the shift happens at full width. Enumerator numbers must stay
  // below the bit width of size_t, and the present ones run from 0 to 6.
  for (AnnotationTarget target : targets_) targetBits |= std::size_t{1} << static_cast<unsigned>(target);
  return hashAll(targetBits, retention_, repeatable_, inherited_);
}

std::string CoreAnnotationPolicy::toString() const {
  // Copying from the ordered set keeps the enum order, so equal policies list their targets in the
  // same order.
  std::vector<AnnotationTarget> targets(targets_.begin(), targets_.end());
  return RecordText("CoreAnnotationPolicy")
      .field("targets", targets)
      .field("retention", retention_)
      .field("repeatable", repeatable_)
      .field("inherited", inherited_)
      .str();
}

// ---------------------------------------------------------------------------
// Interceptors

CoreInterceptor::CoreInterceptor(ids::DefinitionReferencePtr annotation, std::vector<CoreAnnotationValue> values)
    : annotation_(requireNonNull(std::move(annotation), "annotation")), values_(std::move(values)) {}

// The annotation is compared by what it refers to, and the values by position, so the same
// arguments in another order make a different interceptor.
bool CoreInterceptor::operator==(const CoreInterceptor& other) const {
  return *annotation_ == *other.annotation_ && values_ == other.values_;
}

// Follows the annotation pointer as operator== does, so equal interceptors that hold separate
// reference objects hash alike.
std::size_t CoreInterceptor::hash() const noexcept { return hashAll(annotation_->hash(), values_); }

std::string CoreInterceptor::toString() const {
  return RecordText("CoreInterceptor").field("annotation", annotation_).field("values", values_).str();
}

}  // namespace vesk::core::ir
