/*
 * Gives witness targets, witnesses and conformances equality, hashing and a text form, and
 * instantiates a builtin type's conformance. Comparison and hashing go down through the shared
 * pointers to what they hold, so separately built records with equal contents are equal; the
 * constructors refuse null pointers, so neither step tests for them. Instantiation matches a
 * template's arguments against those of an actual type, gathers the bindings, and applies them to
 * the interface type through CoreType's substitution.
 */
#include "runtime/core/ir/conformance.hpp"
#include "runtime/core/base/enums.hpp"

#include <map>
#include <utility>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::ir {

std::string_view enumName(CoreWitnessTarget::Kind value) {
  switch (value) {
    case CoreWitnessTarget::Kind::CALLABLE: return "CALLABLE";
    case CoreWitnessTarget::Kind::INTRINSIC: return "INTRINSIC";
  }
  unknownCase("CoreWitnessTarget");
}

// The kinds must agree before the casts, since both sides are cast to the class that this object's
// kind names. The cast also selects that class's own operator==, which hides this one; comparing
// the two as base references would call this function again without end.
bool CoreWitnessTarget::operator==(const CoreWitnessTarget& other) const {
  if (this == &other) return true;
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::CALLABLE: return static_cast<const Callable&>(*this) == static_cast<const Callable&>(other);
    case Kind::INTRINSIC: return static_cast<const Intrinsic&>(*this) == static_cast<const Intrinsic&>(other);
  }
  unknownCase("CoreWitnessTarget");
}

CoreWitnessTarget::Callable::Callable(ids::DefinitionReferencePtr definition)
    : CoreWitnessTarget(kKind), definition_(requireNonNull(std::move(definition), "definition")) {}

std::size_t CoreWitnessTarget::Callable::hash() const noexcept { return hashAll(kKind, definition_->hash()); }

std::string CoreWitnessTarget::Callable::toString() const {
  return RecordText("Callable").field("definition", definition_).str();
}

std::size_t CoreWitnessTarget::Intrinsic::hash() const noexcept { return hashAll(kKind, intrinsic_); }

std::string CoreWitnessTarget::Intrinsic::toString() const {
  return RecordText("Intrinsic").field("intrinsic", abi::enumName(intrinsic_)).str();
}

CoreWitness::CoreWitness(ids::DefinitionReferencePtr requirement, CoreWitnessTargetPtr implementation)
    : requirement_(requireNonNull(std::move(requirement), "requirement")),
      implementation_(requireNonNull(std::move(implementation), "implementation")) {}

bool CoreWitness::operator==(const CoreWitness& other) const {
  return *requirement_ == *other.requirement_ && *implementation_ == *other.implementation_;
}

std::size_t CoreWitness::hash() const noexcept { return hashAll(requirement_->hash(), implementation_->hash()); }

std::string CoreWitness::toString() const {
  return RecordText("CoreWitness").field("requirement", requirement_).field("implementation", implementation_).str();
}

CoreConformance::CoreConformance(CoreTypePtr interfaceType, std::vector<CoreWitness> witnesses)
    : interfaceType_(requireNonNull(std::move(interfaceType), "interfaceType")), witnesses_(std::move(witnesses)) {}

// Witness lists are compared position by position, so the same witnesses in another order make an
// unequal conformance.
bool CoreConformance::operator==(const CoreConformance& other) const {
  return *interfaceType_ == *other.interfaceType_ && witnesses_ == other.witnesses_;
}

std::size_t CoreConformance::hash() const noexcept { return hashAll(interfaceType_->hash(), witnesses_); }

std::string CoreConformance::toString() const {
  return RecordText("CoreConformance").field("interfaceType", interfaceType_).field("witnesses", witnesses_).str();
}

CoreTypePtr instantiateBuiltinConformance(const CoreType& concreteBuiltinType, const CoreType& interfaceType,
                                          const CoreType& builtinType) {
  // A function, parameter, reference or special type on either side gives a null pointer here and
  // so no match.
  const auto* pattern = concreteBuiltinType.as<CoreType::Declared>();
  const auto* actual = builtinType.as<CoreType::Declared>();
  if (!pattern || !actual) return nullptr;
  // The non-null form of the builtin type: its nullability takes no part.
  if (!(*pattern->constructor() == *actual->constructor())) return nullptr;
  const auto& patternArguments = pattern->arguments();
  const auto& actualArguments = actual->arguments();
  // The loop indexes both lists with one counter, so their sizes must agree first.
  if (patternArguments.size() != actualArguments.size()) return nullptr;

  std::map<std::int32_t, CoreTypePtr> bindings;
  for (std::size_t i = 0; i < patternArguments.size(); ++i) {
    const CoreType& expected = *patternArguments[i];
    const CoreTypePtr& argument = actualArguments[i];
    // Matching goes one level deep: a parameter nested inside a template argument is compared by
    // equality and binds nothing. A top-level parameter takes the whole argument, nullability
    // included.
    if (const auto* parameter = expected.as<CoreType::Parameter>()) {
      // emplace keeps the first binding, and slot then points at it. For template arguments P0, P0
      // against Integer, Long, the first pass binds 0 to Integer; the second inserts nothing,
      // finds Integer unequal to Long and answers no match.
      auto [slot, inserted] = bindings.emplace(parameter->index(), argument);
      if (!inserted && !(*slot->second == *argument)) return nullptr;
    } else if (!(expected == *argument)) {
      return nullptr;
    }
  }
  return interfaceType.substitute(mapSubstitutions(std::move(bindings)));
}

}  // namespace vesk::core::ir
