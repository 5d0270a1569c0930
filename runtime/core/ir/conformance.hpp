#pragma once
// Conformances: a type implements an interface, and each requirement of the
// interface (its method signatures and those of its ancestors) is witnessed by
// a callable or an intrinsic operation.
//
// A user type lists its conformances in its aggregate definition; a builtin
// type's conformance is a definition of its own (the definition family's
// BuiltinConformance case), which uses the witnesses below and
// instantiateBuiltinConformance.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/core_type.hpp"

namespace vesk::core::ir {

// What satisfies a requirement.
class CoreWitnessTarget;
using CoreWitnessTargetPtr = std::shared_ptr<const CoreWitnessTarget>;

class CoreWitnessTarget {
 public:
  enum class Kind : std::uint8_t { CALLABLE, INTRINSIC };
  class Callable;
  class Intrinsic;

  virtual ~CoreWitnessTarget() = default;

  Kind kind() const noexcept { return kind_; }
  bool operator==(const CoreWitnessTarget& other) const;
  virtual std::size_t hash() const noexcept = 0;
  virtual std::string toString() const = 0;

  template <class Case>
  const Case* as() const noexcept {
    return kind_ == Case::kKind ? static_cast<const Case*>(this) : nullptr;
  }

 protected:
  explicit CoreWitnessTarget(Kind kind) noexcept : kind_(kind) {}

 private:
  Kind kind_;
};

std::string_view enumName(CoreWitnessTarget::Kind value);

// A method of the conforming aggregate (a member of its own group) or the
// default body of the interface method (an external reference).
class CoreWitnessTarget::Callable final : public CoreWitnessTarget {
 public:
  static constexpr Kind kKind = Kind::CALLABLE;
  // A missing definition fails with "definition".
  explicit Callable(ids::DefinitionReferencePtr definition);

  const ids::DefinitionReferencePtr& definition() const noexcept { return definition_; }
  bool operator==(const Callable& other) const { return *definition_ == *other.definition_; }
  std::size_t hash() const noexcept override;
  std::string toString() const override;

 private:
  ids::DefinitionReferencePtr definition_;
};

// An intrinsic operation run on the receiver of the interface call; only in
// builtin conformances.
class CoreWitnessTarget::Intrinsic final : public CoreWitnessTarget {
 public:
  static constexpr Kind kKind = Kind::INTRINSIC;
  explicit Intrinsic(abi::IntrinsicId intrinsic) noexcept : CoreWitnessTarget(kKind), intrinsic_(intrinsic) {}

  abi::IntrinsicId intrinsic() const noexcept { return intrinsic_; }
  bool operator==(const Intrinsic& other) const noexcept { return intrinsic_ == other.intrinsic_; }
  std::size_t hash() const noexcept override;
  std::string toString() const override;

 private:
  abi::IntrinsicId intrinsic_;
};

// Maps one requirement (a method signature definition of the interface, an
// external reference) to what implements it.
class CoreWitness {
 public:
  // Checks: "requirement", then "implementation".
  CoreWitness(ids::DefinitionReferencePtr requirement, CoreWitnessTargetPtr implementation);

  const ids::DefinitionReferencePtr& requirement() const noexcept { return requirement_; }
  const CoreWitnessTargetPtr& implementation() const noexcept { return implementation_; }

  bool operator==(const CoreWitness& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  ids::DefinitionReferencePtr requirement_;
  CoreWitnessTargetPtr implementation_;
};

// A user type's conformance to an interface: the interface type (written in
// terms of the aggregate's type parameters) and one witness per requirement,
// in the order they were built (the order takes part in equality).
class CoreConformance {
 public:
  // Checks: "interfaceType"; the witness list is copied.
  CoreConformance(CoreTypePtr interfaceType, std::vector<CoreWitness> witnesses);

  const CoreTypePtr& interfaceType() const noexcept { return interfaceType_; }
  const std::vector<CoreWitness>& witnesses() const noexcept { return witnesses_; }

  bool operator==(const CoreConformance& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  CoreTypePtr interfaceType_;
  std::vector<CoreWitness> witnesses_;
};

// Instantiates a builtin conformance for a builtin type, as type relations do:
// matches the template `concreteBuiltinType` against the non-null form of
// `builtinType` (same builtin head, same number of arguments; a template
// argument that is a type parameter binds the argument in its place, any
// other must equal it, and one parameter bound twice must bind equal types),
// and answers `interfaceType` substituted with those bindings. Answers nullptr
// when the template does not match. A type parameter of `interfaceType` that
// the template did not bind fails with "type parameter substitution".
CoreTypePtr instantiateBuiltinConformance(const CoreType& concreteBuiltinType, const CoreType& interfaceType,
                                          const CoreType& builtinType);

}  // namespace vesk::core::ir
