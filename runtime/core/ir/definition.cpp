// The definition family, its shared rules (receiver parameter count, type
// parameter numbering, self types) and the kinds that declare interfaces,
// method requirements, enums and builtin conformances.

#include "runtime/core/ir/definition.hpp"

#include <utility>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::core::ir {

// Has no default case, so a compiler that checks enum switches can point out an enumerator added
// to Kind without a name here.
std::string_view enumName(CoreDefinition::Kind value) {
  switch (value) {
    case CoreDefinition::Kind::AGGREGATE: return "AGGREGATE";
    case CoreDefinition::Kind::BUILTIN_CONFORMANCE: return "BUILTIN_CONFORMANCE";
    case CoreDefinition::Kind::CALLABLE: return "CALLABLE";
    case CoreDefinition::Kind::ENUM: return "ENUM";
    case CoreDefinition::Kind::INTERFACE: return "INTERFACE";
    case CoreDefinition::Kind::METHOD_SIGNATURE: return "METHOD_SIGNATURE";
  }
  // Reached only when `value` holds a number that is no enumerator, for instance after a cast from
  // an integer. Without the throw, control would run off the end of a function that must return a
  // value.
  throw NoMatchingCaseFailure("unknown CoreDefinition case");
}

bool CoreDefinition::operator==(const CoreDefinition& other) const {
  if (this == &other) return true;
  // The order matters. The kind test comes first because each sameDefinition override casts
  // `other` to its own case without checking. The hash test then turns away most unequal
  // definitions cheaply. Equal hashes prove nothing, so the fields are still compared.
  return kind_ == other.kind_ && hash_ == other.hash_ && sameDefinition(other);
}

// Returns how many leading type-parameter indices the receiver takes up. A user type with
// arguments [Parameter 0, Parameter 1] gives 2, and one without arguments gives 0. A null
// receiver, a function, parameter, reference or special type, and a declared type with a builtin
// head all fail alike.
std::int32_t CoreDefinition::receiverParameterCount(const CoreTypePtr& receiverType) {
  const CoreType::Declared* declared = receiverType ? receiverType->as<CoreType::Declared>() : nullptr;
  if (!declared || declared->constructor()->kind() != CoreTypeConstructor::Kind::USER) {
    throw InvalidArgumentFailure("method receiver must be a user-declared type");
  }
  const auto& arguments = declared->arguments();
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const CoreType::Parameter* parameter = arguments[k]->as<CoreType::Parameter>();
    // Position k must hold exactly the non-null Parameter k. So [Parameter 1, Parameter 0] fails
    // at k = 0, and a concrete type or a nullable parameter fails wherever it stands. This is what
    // lets the plain argument count stand for the range of indices taken.
    if (!parameter || parameter->index() != static_cast<std::int64_t>(k) ||
        parameter->nullability() != CoreNullability::NON_NULL) {
      throw InvalidArgumentFailure("receiver type arguments must map directly to leading type parameters");
    }
  }
  return static_cast<std::int32_t>(arguments.size());
}

// Accepts the list only if its indices run firstIndex, firstIndex + 1 and so on. With firstIndex
// 2, the indices 2, 3 pass, while 2, 4 fails at the second entry and 3, 2 at the first. An empty
// list passes. The list is handed back so that constructors can check and store it in one
// expression.
std::vector<CoreTypeParameter> CoreDefinition::requireTypeParameters(std::vector<CoreTypeParameter> typeParameters,
                                                                     std::int32_t firstIndex) {
  for (std::size_t k = 0; k < typeParameters.size(); ++k) {
    // Both sides are compared as 64-bit values, so the sum cannot overflow std::int32_t.
    if (typeParameters[k].index() != static_cast<std::int64_t>(firstIndex) + static_cast<std::int64_t>(k)) {
      throw InvalidArgumentFailure("core type parameters must be dense and ordered");
    }
  }
  return typeParameters;
}

// Builds the type of a definition as seen from inside it: a user head applied to its own
// parameters 0 to n-1, all non-null. That is the argument shape receiverParameterCount demands, so
// the result can serve as a method receiver. A DYNAMIC or VOID category is refused by the Declared
// constructor.
CoreTypePtr CoreDefinition::selfType(ids::DefinitionReferencePtr self, std::size_t typeParameterCount,
                                     CoreValueCategory category) {
  auto head = std::make_shared<const CoreTypeConstructor::User>(requireNonNull(std::move(self), "self"));
  std::vector<CoreTypePtr> arguments;
  arguments.reserve(typeParameterCount);
  for (std::size_t k = 0; k < typeParameterCount; ++k) {
    arguments.push_back(
        std::make_shared<const CoreType::Parameter>(static_cast<std::int32_t>(k), CoreNullability::NON_NULL));
  }
  return std::make_shared<const CoreType::Declared>(std::move(head), std::move(arguments), category,
                                                    CoreNullability::NON_NULL);
}

// ---------------------------------------------------------------------------
// BuiltinConformance

CoreDefinition::BuiltinConformance::BuiltinConformance(std::vector<CoreTypeParameter> typeParameters,
                                                       CoreTypePtr concreteBuiltinType, CoreTypePtr interfaceType,
                                                       std::vector<CoreWitness> witnesses)
    : CoreDefinition(kKind),
      typeParameters_(requireTypeParameters(std::move(typeParameters), 0)),
      concreteBuiltinType_(requireNonNull(std::move(concreteBuiltinType), "concreteBuiltinType")),
      interfaceType_(requireNonNull(std::move(interfaceType), "interfaceType")),
      witnesses_(std::move(witnesses)) {
  // The hash is set in the body, when every member is in place, and reads the members because the
  // arguments have been moved from. It must cover no field that sameDefinition ignores, or
  // operator== would reject equal definitions on their hashes.
  setHash(hashAll(kKind, typeParameters_, concreteBuiltinType_, interfaceType_, witnesses_));
}

// Works from the two stored types and the requested one alone; the witnesses play no part in the
// result.
CoreTypePtr CoreDefinition::BuiltinConformance::instantiate(const CoreType& builtinType) const {
  return instantiateBuiltinConformance(*concreteBuiltinType_, *interfaceType_, builtinType);
}

bool CoreDefinition::BuiltinConformance::sameDefinition(const CoreDefinition& other) const {
  // The cast is valid only because operator== has already matched the kinds; do not call this
  // without that check.
  const auto& that = static_cast<const BuiltinConformance&>(other);
  // The types are dereferenced to compare by value, not by address. The constructor has ruled out
  // null for both.
  return typeParameters_ == that.typeParameters_ && *concreteBuiltinType_ == *that.concreteBuiltinType_ &&
         *interfaceType_ == *that.interfaceType_ && witnesses_ == that.witnesses_;
}

std::string CoreDefinition::BuiltinConformance::toString() const {
  return RecordText("BuiltinConformance")
      .field("typeParameters", typeParameters_)
      .field("concreteBuiltinType", concreteBuiltinType_)
      .field("interfaceType", interfaceType_)
      .field("witnesses", witnesses_)
      .str();
}

// ---------------------------------------------------------------------------
// Enum

CoreDefinition::Enum::Enum(CoreNominalTypeKey nominalType, std::vector<CoreTypeParameter> typeParameters,
                           std::vector<CoreEnumVariant> variants)
    : CoreDefinition(kKind),
      nominalType_(std::move(nominalType)),
      typeParameters_(requireTypeParameters(std::move(typeParameters), 0)),
      variants_(std::move(variants)) {
  setHash(hashAll(kKind, nominalType_, typeParameters_, variants_));
}

bool CoreDefinition::Enum::sameDefinition(const CoreDefinition& other) const {
  const auto& that = static_cast<const Enum&>(other);
  // Variants are compared in sequence, so the same variants in another order make a different
  // enum.
  return nominalType_ == that.nominalType_ && typeParameters_ == that.typeParameters_ && variants_ == that.variants_;
}

std::string CoreDefinition::Enum::toString() const {
  return RecordText("Enum")
      .field("nominalType", nominalType_)
      .field("typeParameters", typeParameters_)
      .field("variants", variants_)
      .str();
}

// ---------------------------------------------------------------------------
// Interface

CoreDefinition::Interface::Interface(CoreNominalTypeKey nominalType, std::vector<CoreTypeParameter> typeParameters,
                                     std::vector<CoreTypePtr> directParents,
                                     std::vector<ids::DefinitionReferencePtr> declaredMethods)
    : CoreDefinition(kKind),
      nominalType_(std::move(nominalType)),
      typeParameters_(requireTypeParameters(std::move(typeParameters), 0)),
      directParents_(copyElements(std::move(directParents))),
      declaredMethods_(copyElements(std::move(declaredMethods))) {
  setHash(hashAll(kKind, nominalType_, typeParameters_, directParents_, declaredMethods_));
}

CoreTypePtr CoreDefinition::Interface::selfType(ids::DefinitionReferencePtr self) const {
  // The parameter count is enough here because the constructor has made sure the indices start at
  // 0 without gaps. An interface with two type parameters gets the arguments Parameter 0 and
  // Parameter 1.
  return CoreDefinition::selfType(std::move(self), typeParameters_.size(), CoreValueCategory::POLYMORPHIC);
}

bool CoreDefinition::Interface::sameDefinition(const CoreDefinition& other) const {
  const auto& that = static_cast<const Interface&>(other);
  // The last two lists hold shared pointers, on which the vector's own == would compare addresses
  // and tell apart equal interfaces that were built separately.
  return nominalType_ == that.nominalType_ && typeParameters_ == that.typeParameters_ &&
         sameValue(directParents_, that.directParents_) && sameValue(declaredMethods_, that.declaredMethods_);
}

std::string CoreDefinition::Interface::toString() const {
  return RecordText("Interface")
      .field("nominalType", nominalType_)
      .field("typeParameters", typeParameters_)
      .field("directParents", directParents_)
      .field("declaredMethods", declaredMethods_)
      .str();
}

// ---------------------------------------------------------------------------
// MethodSignature

CoreDefinition::MethodSignature::MethodSignature(std::string name, CoreTypePtr receiverType,
                                                 std::vector<CoreTypeParameter> typeParameters,
                                                 std::vector<CoreTypePtr> parameterTypes, CoreTypePtr returnType)
    : CoreDefinition(kKind), name_(std::move(name)) {
  // The checks run in the body to fix their order: a blank name is reported even if the receiver
  // is missing too. The test reads `name_` because `name` has already been moved from.
  if (isBlank(name_)) throw InvalidArgumentFailure("method name must not be blank");
  receiverType_ = requireNonNull(std::move(receiverType), "receiverType");
  // Null is excluded by now, so a missing receiver fails under its own name and not as a type that
  // is not user-declared.
  const std::int32_t receiverParameters = receiverParameterCount(receiverType_);
  // The list holds just the method's own type parameters, numbered on from the receiver's. With a
  // receiver of two arguments, the first one must have index 2.
  typeParameters_ = requireTypeParameters(std::move(typeParameters), receiverParameters);
  parameterTypes_ = copyElements(std::move(parameterTypes));
  returnType_ = requireNonNull(std::move(returnType), "returnType");
  // Must stay last: the fields above are assigned one by one, and an earlier hash would cover
  // empty members.
  setHash(hashAll(kKind, name_, receiverType_, typeParameters_, parameterTypes_, returnType_));
}

bool CoreDefinition::MethodSignature::sameDefinition(const CoreDefinition& other) const {
  const auto& that = static_cast<const MethodSignature&>(other);
  return name_ == that.name_ && *receiverType_ == *that.receiverType_ && typeParameters_ == that.typeParameters_ &&
         sameValue(parameterTypes_, that.parameterTypes_) && *returnType_ == *that.returnType_;
}

std::string CoreDefinition::MethodSignature::toString() const {
  return RecordText("MethodSignature")
      .field("name", name_)
      .field("receiverType", receiverType_)
      .field("typeParameters", typeParameters_)
      .field("parameterTypes", parameterTypes_)
      .field("returnType", returnType_)
      .str();
}

}  // namespace vesk::core::ir
