// The records definitions are built from: field initializers, fields, enum
// variants, constructor parameters and dispatch entries.

#include <utility>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"
#include "runtime/core/ir/definition.hpp"

namespace vesk::core::ir {

// The throw is reached only by a value outside the three enumerators, such as one cast from a
// stray integer. parseCoreAggregateKind compares against these strings, so changing one here also
// changes what it accepts.
std::string_view enumName(CoreAggregateKind value) {
  switch (value) {
    case CoreAggregateKind::CLASS: return "CLASS";
    case CoreAggregateKind::VALUE: return "VALUE";
    case CoreAggregateKind::ANNOTATION: return "ANNOTATION";
  }
  throw NoMatchingCaseFailure("unknown CoreAggregateKind case");
}

// The match is exact and case-sensitive: "VALUE" gives VALUE, "value" gives nullopt. A new kind
// must also enter kCoreAggregateKinds, or its name is never recognised.
std::optional<CoreAggregateKind> parseCoreAggregateKind(std::string_view name) {
  for (CoreAggregateKind kind : kCoreAggregateKinds) {
    if (enumName(kind) == name) return kind;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// CoreFieldInitializer

CoreFieldInitializer::CoreFieldInitializer(std::int32_t nodeIndex, ids::DefinitionReferencePtr target)
    : CoreNode(Family::FIELD_INITIALIZER, requireNodeIndex(nodeIndex)),
      target_(requireNonNull(std::move(target), "target")) {
  // Reads target_, since the parameter was already moved from. The node index is hashed because
  // sameNode compares it too.
  setHash(hashAll(static_cast<std::uint8_t>(Family::FIELD_INITIALIZER), nodeIndex, target_->hash()));
}

bool CoreFieldInitializer::sameNode(const CoreNode& other) const {
  // The cast is unchecked, so other must already be known to be a field initializer. Targets
  // compare by value, so equal references held by different pointers match.
  const auto& that = static_cast<const CoreFieldInitializer&>(other);
  return nodeIndex() == that.nodeIndex() && *target_ == *that.target_;
}

std::string CoreFieldInitializer::toString() const {
  return RecordText("CoreFieldInitializer").field("nodeIndex", nodeIndex()).field("target", target_).str();
}

// ---------------------------------------------------------------------------
// CoreField

CoreField::CoreField(CoreVisibility visibility, std::string name, std::int32_t ordinal, CoreTypePtr type,
                     std::vector<CoreInterceptor> interceptors, std::optional<CoreFieldInitializerPtr> initializer)
    : visibility_(visibility), name_(std::move(name)), ordinal_(ordinal) {
  // Tests name_ because the parameter was already moved into it. As type_ is set only further
  // down, a field with both a blank name and no type fails for its name.
  if (isBlank(name_)) throw InvalidArgumentFailure("field name must not be blank");
  if (ordinal < 0) throw InvalidArgumentFailure("field ordinal must not be negative");
  type_ = requireNonNull(std::move(type), "type");
  interceptors_ = std::move(interceptors);
  // An empty optional means the field has no initializer and passes; an optional holding a null
  // pointer is refused. Readers may therefore dereference the pointer after testing the optional
  // alone, as numberAggregate does.
  if (initializer && !*initializer) throw NullPointerFailure("initializer");
  initializer_ = std::move(initializer);
}

bool CoreField::operator==(const CoreField& other) const {
  return visibility_ == other.visibility_ && name_ == other.name_ && ordinal_ == other.ordinal_ &&
         *type_ == *other.type_ && interceptors_ == other.interceptors_ && sameValue(initializer_, other.initializer_);
}

// Takes in the same six members as operator==; hashing one that is not compared could give equal
// fields different hashes.
std::size_t CoreField::hash() const noexcept {
  return hashAll(visibility_, name_, ordinal_, type_, interceptors_, initializer_);
}

std::string CoreField::toString() const {
  return RecordText("CoreField")
      .field("visibility", visibility_)
      .field("name", name_)
      .field("ordinal", ordinal_)
      .field("type", type_)
      .field("interceptors", interceptors_)
      .field("initializer", initializer_)
      .str();
}

// ---------------------------------------------------------------------------
// CoreEnumVariant

CoreEnumVariant::CoreEnumVariant(std::string key, std::vector<CoreField> fields) : key_(std::move(key)) {
  if (isBlank(key_)) throw InvalidArgumentFailure("enum variant key must not be blank");
  fields_ = std::move(fields);
  for (std::size_t k = 0; k < fields_.size(); ++k) {
    // The cast keeps the comparison signed on both sides. Ordinals 0, 1 pass, while 0, 2 and 0, 0
    // both fail at k = 1. An empty list skips the loop and is accepted.
    if (fields_[k].ordinal() != static_cast<std::int64_t>(k)) {
      throw InvalidArgumentFailure("enum fields must be dense and ordered");
    }
  }
}

bool CoreEnumVariant::operator==(const CoreEnumVariant& other) const {
  return key_ == other.key_ && fields_ == other.fields_;
}

std::size_t CoreEnumVariant::hash() const noexcept { return hashAll(key_, fields_); }

std::string CoreEnumVariant::toString() const {
  return RecordText("CoreEnumVariant").field("key", key_).field("fields", fields_).str();
}

// ---------------------------------------------------------------------------
// CoreConstructorParameters

CoreConstructorParameters::CoreConstructorParameters(std::int32_t count, std::set<std::int32_t> defaulted)
    : count_(count), defaulted_(std::move(defaulted)) {}

bool CoreConstructorParameters::acceptsProvidedPrefix(std::int32_t provided) const noexcept {
  if (provided < 0 || provided > count_) return false;
  // With count 3 and defaults at 1 and 2, provided 1 succeeds, while provided 0 stops at position
  // 0, which has no default. When provided equals count the loop is skipped, so a full argument
  // list is accepted whatever the defaults.
  for (std::int32_t position = provided; position < count_; ++position) {
    if (!defaulted_.contains(position)) return false;
  }
  return true;
}

std::size_t CoreConstructorParameters::hash() const noexcept {
  std::size_t seed = hashAll(count_, defaulted_.size());
  // The set iterates in ascending order, so equal sets feed the same sequence however they were
  // filled.
  for (std::int32_t position : defaulted_) seed = hashMix(seed, hashOf(position));
  return seed;
}

std::string CoreConstructorParameters::toString() const {
  std::vector<std::int32_t> positions(defaulted_.begin(), defaulted_.end());
  return RecordText("CoreConstructorParameters").field("count", count_).field("defaulted", positions).str();
}

// ---------------------------------------------------------------------------
// CoreMethodDispatch

CoreMethodDispatch::CoreMethodDispatch(ids::DefinitionReferencePtr slot, ids::DefinitionReferencePtr target,
                                       CoreTypePtr receiverType)
    : slot_(requireNonNull(std::move(slot), "slot")),
      target_(requireNonNull(std::move(target), "target")),
      receiverType_(requireNonNull(std::move(receiverType), "receiverType")) {}

// Compares what the pointers refer to; the constructor rejects null for all three, so no test is
// needed here.
bool CoreMethodDispatch::operator==(const CoreMethodDispatch& other) const {
  return *slot_ == *other.slot_ && *target_ == *other.target_ && *receiverType_ == *other.receiverType_;
}

std::size_t CoreMethodDispatch::hash() const noexcept { return hashAll(slot_, target_, receiverType_); }

std::string CoreMethodDispatch::toString() const {
  return RecordText("CoreMethodDispatch")
      .field("slot", slot_)
      .field("target", target_)
      .field("receiverType", receiverType_)
      .str();
}

}  // namespace vesk::core::ir
