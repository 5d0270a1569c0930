/*
 * Builds, compares, hashes and prints switch patterns and switch cases. A pattern's constructor
 * takes in its components, checking some of them, and stores the hash once; operator== then uses
 * kind and hash as quick tests before it hands over to the samePattern of the concrete class. A
 * switch case pairs a pattern with a body and works out its hash on request.
 */
#include "runtime/core/ir/pattern.hpp"

#include <utility>

#include "runtime/core/ir/block.hpp"
#include "runtime/core/ir/node_support.hpp"

namespace vesk::core::ir {

namespace {

// The starting value for a pattern's hash, derived from its kind. The wildcard has no components
// and uses it alone.
std::size_t patternSeed(CorePattern::Kind kind) noexcept { return detail::kindSeed(0x50, kind); }

}  // namespace

bool CorePattern::operator==(const CorePattern& other) const {
  if (this == &other) return true;
  // The kind test must come before samePattern, whose overrides cast other without checking. The
  // hash test rejects most unequal patterns without walking nested arguments, and is valid only as
  // long as each constructor hashes nothing that samePattern ignores.
  if (kind_ != other.kind_ || hash_ != other.hash_) return false;
  return samePattern(other);
}

std::string_view enumName(CorePattern::Kind value) noexcept {
  switch (value) {
    case CorePattern::Kind::VARIANT: return "VARIANT";
    case CorePattern::Kind::BINDING: return "BINDING";
    case CorePattern::Kind::WILDCARD: return "WILDCARD";
    case CorePattern::Kind::LITERAL: return "LITERAL";
  }
  // Covers a value outside the enumerators, as the function is noexcept and has to return some
  // text.
  return "?";
}

// ---------------------------------------------------------------------------

CorePattern::Variant::Variant(std::string variantKey, std::vector<CorePatternPtr> arguments)
    : CorePattern(Kind::VARIANT),
      variantKey_(detail::requireVariantKey(std::move(variantKey))),
      arguments_(detail::copied(std::move(arguments))) {
  // Reads the members, since the parameters of the same content have been moved from by now.
  setHash(hashAll(patternSeed(kKind), variantKey_, arguments_));
}

// Called through operator==, which has already matched the kinds; the cast depends on that. Nested
// arguments are compared as values.
bool CorePattern::Variant::samePattern(const CorePattern& other) const {
  const auto& that = static_cast<const Variant&>(other);
  return variantKey_ == that.variantKey_ && sameValue(arguments_, that.arguments_);
}

std::string CorePattern::Variant::toString() const {
  return RecordText("Variant").field("variantKey", variantKey_).field("arguments", arguments_).str();
}

// ---------------------------------------------------------------------------

CorePattern::Binding::Binding(std::int32_t localIndex, CoreRuntimeType runtimeType)
    : CorePattern(Kind::BINDING),
      localIndex_(detail::requireLocalIndex(localIndex)),
      runtimeType_(std::move(runtimeType)) {
  // Hashes the same two components that samePattern compares, so equal bindings have equal hashes.
  setHash(hashAll(patternSeed(kKind), localIndex_, runtimeType_));
}

bool CorePattern::Binding::samePattern(const CorePattern& other) const {
  const auto& that = static_cast<const Binding&>(other);
  return localIndex_ == that.localIndex_ && runtimeType_ == that.runtimeType_;
}

std::string CorePattern::Binding::toString() const {
  return RecordText("Binding").field("localIndex", localIndex_).field("runtimeType", runtimeType_).str();
}

// ---------------------------------------------------------------------------

CorePattern::Wildcard::Wildcard() : CorePattern(Kind::WILDCARD) { setHash(patternSeed(kKind)); }

const std::shared_ptr<const CorePattern::Wildcard>& CorePattern::Wildcard::instance() {
  // Initialised once, on the first call, even when several threads arrive together. Plain new is
  // used because the constructor is private and std::make_shared could not reach it.
  static const std::shared_ptr<const Wildcard> instance(new Wildcard());
  return instance;
}

// There is one wildcard, so a wildcard is equal only to itself; operator==
// has already compared the kinds.
bool CorePattern::Wildcard::samePattern(const CorePattern&) const { return true; }

std::string CorePattern::Wildcard::toString() const { return "INSTANCE"; }

// ---------------------------------------------------------------------------

CorePattern::Literal::Literal(CoreLiteralValue value, CoreTypePtr type)
    : CorePattern(Kind::LITERAL), value_(std::move(value)), type_(detail::required(std::move(type), "type")) {
  // Runs after the initialiser list, so a missing type is reported before an unsupported value. An
  // integer literal, for example, ends here.
  if (value_.kind() != CoreLiteralValue::Kind::BOOLEAN && value_.kind() != CoreLiteralValue::Kind::STRING) {
    throw InvalidArgumentFailure("unsupported core pattern literal");
  }
  setHash(hashAll(patternSeed(kKind), value_, type_));
}

bool CorePattern::Literal::samePattern(const CorePattern& other) const {
  const auto& that = static_cast<const Literal&>(other);
  return value_ == that.value_ && sameValue(type_, that.type_);
}

std::string CorePattern::Literal::toString() const {
  return RecordText("Literal").field("value", value_).field("type", type_).str();
}

// ---------------------------------------------------------------------------

CoreSwitchCase::CoreSwitchCase(CorePatternPtr pattern, CoreBlockPtr body)
    : pattern_(detail::required(std::move(pattern), "pattern")), body_(std::move(body)) {}

bool CoreSwitchCase::operator==(const CoreSwitchCase& other) const {
  return sameValue(pattern_, other.pattern_) && sameValue(body_, other.body_);
}

// Combined anew on each call rather than stored, from the same two parts that operator== compares.
std::size_t CoreSwitchCase::hash() const noexcept { return hashAll(pattern_, body_); }

std::string CoreSwitchCase::toString() const {
  return RecordText("CoreSwitchCase").field("pattern", pattern_).field("body", body_).str();
}

}  // namespace vesk::core::ir
