/*
 * Implements core types as trees of shared nodes that check their parts and store their hash when
 * built, then compare by hash first and by structure after. Substitution walks such a tree, asks a
 * lookup function for the replacement of each type parameter and builds new nodes around the
 * answers, leaving the original untouched. The lookups come in three forms that differ in how they
 * treat an index they do not hold. Run-time types use the same path: they read captured locals
 * into a map and substitute it into their template. Builtin and special types in common use are
 * single shared values made on first request.
 */
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/base/enums.hpp"

#include <algorithm>
#include <utility>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::ir {

namespace {

// A full avalanche over a combined hash (the 64-bit finaliser of MurmurHash3).
// The combined hashes of the components are close to linear in small
// integers such as member and parameter indexes, so without it distinct
// types that differ in two such numbers can share a hash.
std::size_t avalanche(std::size_t h) noexcept {
  std::uint64_t x = h;
  // Multiplication carries bits only upward, so the high half is folded down first; otherwise the
  // low bits of the result would not depend on it. Every step can be undone (a shift-xor, or a
  // product with an odd constant), so distinct 64-bit inputs stay distinct. The closing cast drops
  // bits only where size_t is narrower.
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return static_cast<std::size_t>(x);
}

// Seeds that keep the hashes of different cases apart.
constexpr std::size_t kBuiltinSeed = 0x1b873593u;
constexpr std::size_t kUserSeed = 0xcc9e2d51u;

}  // namespace

// ---------------------------------------------------------------------------
// Enumerations

std::string_view enumName(CoreValueCategory value) {
  switch (value) {
    case CoreValueCategory::VALUE: return "VALUE";
    case CoreValueCategory::IDENTITY: return "IDENTITY";
    case CoreValueCategory::POLYMORPHIC: return "POLYMORPHIC";
    case CoreValueCategory::DYNAMIC: return "DYNAMIC";
    case CoreValueCategory::VOID: return "VOID";
  }
  unknownCase("CoreValueCategory");
}

std::optional<CoreValueCategory> parseCoreValueCategory(std::string_view name) {
  return parseByName(kCoreValueCategories, name);
}

std::string_view enumName(CoreNullability value) {
  switch (value) {
    case CoreNullability::NON_NULL: return "NON_NULL";
    case CoreNullability::NULLABLE: return "NULLABLE";
  }
  unknownCase("CoreNullability");
}

std::optional<CoreNullability> parseCoreNullability(std::string_view name) {
  return parseByName(kCoreNullabilities, name);
}

std::string_view enumName(CoreVisibility value) {
  switch (value) {
    case CoreVisibility::PUBLIC: return "PUBLIC";
    case CoreVisibility::PRIVATE: return "PRIVATE";
  }
  unknownCase("CoreVisibility");
}

std::optional<CoreVisibility> parseCoreVisibility(std::string_view name) {
  return parseByName(kCoreVisibilities, name);
}

std::string_view enumName(CoreTypeConstructor::Kind value) {
  switch (value) {
    case CoreTypeConstructor::Kind::BUILTIN: return "BUILTIN";
    case CoreTypeConstructor::Kind::USER: return "USER";
  }
  unknownCase("CoreTypeConstructor");
}

std::string_view enumName(CoreType::Kind value) {
  switch (value) {
    case CoreType::Kind::DECLARED: return "DECLARED";
    case CoreType::Kind::FUNCTION: return "FUNCTION";
    case CoreType::Kind::PARAMETER: return "PARAMETER";
    case CoreType::Kind::REFERENCE: return "REFERENCE";
    case CoreType::Kind::SPECIAL: return "SPECIAL";
  }
  unknownCase("CoreType");
}

std::string_view enumName(CoreType::SpecialKind value) {
  switch (value) {
    case CoreType::SpecialKind::VOID: return "VOID";
    // NULL is a standard macro, so the enumerator has a trailing underscore that the text form
    // leaves out.
    case CoreType::SpecialKind::NULL_: return "NULL";
    case CoreType::SpecialKind::DYNAMIC: return "DYNAMIC";
    case CoreType::SpecialKind::EXISTENTIAL: return "EXISTENTIAL";
  }
  unknownCase("CoreType.SpecialKind");
}

std::optional<CoreType::SpecialKind> parseSpecialKind(std::string_view name) {
  return parseByName(CoreType::kSpecialKinds, name);
}

// ---------------------------------------------------------------------------
// CoreTypeConstructor

bool CoreTypeConstructor::operator==(const CoreTypeConstructor& other) const {
  if (this == &other) return true;
  // Different hashes prove the values different, but equal hashes prove nothing, so the contents
  // are still compared below.
  if (kind_ != other.kind_ || hash_ != other.hash_) return false;
  switch (kind_) {
    case Kind::BUILTIN: return static_cast<const Builtin&>(*this) == static_cast<const Builtin&>(other);
    case Kind::USER: return static_cast<const User&>(*this) == static_cast<const User&>(other);
  }
  unknownCase("CoreTypeConstructor");
}

// The base class is initialised before id_, so the hash is read from the parameter while it still
// holds its value; the move comes afterwards.
CoreTypeConstructor::Builtin::Builtin(ids::BuiltinTypeId id)
    : CoreTypeConstructor(kKind, avalanche(hashMix(kBuiltinSeed, id.hash()))), id_(std::move(id)) {}

std::string CoreTypeConstructor::Builtin::toString() const { return RecordText("Builtin").field("id", id_).str(); }

namespace {
// Lets the base initialiser of User test the link before calling hash() on it. A check placed on
// definition_ would run too late, because members are initialised after the base. It hands back a
// reference, so the link is still there to be moved into the member.
const ids::CoreDefinitionLinkPtr& checkedLink(const ids::CoreDefinitionLinkPtr& link) {
  return requireNonNull(link, "definition");
}
}  // namespace

CoreTypeConstructor::User::User(ids::CoreDefinitionLinkPtr definition)
    : CoreTypeConstructor(kKind, avalanche(hashMix(kUserSeed, checkedLink(definition)->hash()))),
      definition_(std::move(definition)) {}

bool CoreTypeConstructor::User::operator==(const User& other) const { return *definition_ == *other.definition_; }

std::string CoreTypeConstructor::User::toString() const {
  return RecordText("User").field("definition", definition_).str();
}

// ---------------------------------------------------------------------------
// CoreType

namespace {

// Leaves VALUE, IDENTITY and POLYMORPHIC as the categories a declared type may have.
CoreValueCategory checkedCategory(CoreValueCategory category) {
  if (category == CoreValueCategory::DYNAMIC || category == CoreValueCategory::VOID) {
    throw InvalidArgumentFailure("declared core types require a concrete value category");
  }
  return category;
}

// Shared by parameter occurrences (CoreType::Parameter) and parameter declarations
// (CoreTypeParameter), so both refuse a negative index with the same message. There is no upper
// limit here, as neither knows how many parameters are in scope.
std::int32_t checkedTypeParameterIndex(std::int32_t index) {
  if (index < 0) throw InvalidArgumentFailure("type parameter index must not be negative");
  return index;
}

// The null test must come first, since the next line reads the target. Special types pass, the
// null type included, because isNullable answers false for them.
CoreTypePtr checkedReferenceTarget(CoreTypePtr target) {
  requireNonNull(target, "target");
  if (target->kind() == CoreType::Kind::REFERENCE || target->isNullable()) {
    throw InvalidArgumentFailure("reference target must be non-reference and non-nullable");
  }
  return target;
}

}  // namespace

bool CoreType::operator==(const CoreType& other) const {
  if (this == &other) return true;
  // Relies on each constructor having called setHash with the components that its equality reads.
  // A component that equality ignores must stay out of the hash, or equal types would be told
  // apart here.
  if (kind_ != other.kind_ || hash_ != other.hash_) return false;
  switch (kind_) {
    case Kind::DECLARED: return static_cast<const Declared&>(*this) == static_cast<const Declared&>(other);
    case Kind::FUNCTION: return static_cast<const Function&>(*this) == static_cast<const Function&>(other);
    case Kind::PARAMETER: return static_cast<const Parameter&>(*this) == static_cast<const Parameter&>(other);
    case Kind::REFERENCE: return static_cast<const Reference&>(*this) == static_cast<const Reference&>(other);
    case Kind::SPECIAL: return static_cast<const Special&>(*this) == static_cast<const Special&>(other);
  }
  unknownCase("CoreType");
}

// Reports the nullability stored on the outermost node only; a nullable argument inside a non-null
// declared type does not count.
bool CoreType::isNullable() const noexcept {
  switch (kind_) {
    case Kind::DECLARED: return static_cast<const Declared&>(*this).nullability() == CoreNullability::NULLABLE;
    case Kind::FUNCTION: return static_cast<const Function&>(*this).nullability() == CoreNullability::NULLABLE;
    case Kind::PARAMETER: return static_cast<const Parameter&>(*this).nullability() == CoreNullability::NULLABLE;
    case Kind::REFERENCE:
    case Kind::SPECIAL: return false;
  }
  return false;
}

// Answers a shared pointer to this value, so that callers can return the type unchanged without
// building a new node.
CoreTypePtr CoreType::self() const {
  if (auto owner = weak_from_this().lock()) return owner;
  // A value that no shared pointer owns (built on the stack): an equal copy.
  switch (kind_) {
    // The copy is shallow: it shares its child types with the original and keeps the stored hash.
    // make_shared gives it an owner of its own, so calling self() on the copy takes the first
    // path.
    case Kind::DECLARED: return std::make_shared<const Declared>(static_cast<const Declared&>(*this));
    case Kind::FUNCTION: return std::make_shared<const Function>(static_cast<const Function&>(*this));
    case Kind::PARAMETER: return std::make_shared<const Parameter>(static_cast<const Parameter&>(*this));
    case Kind::REFERENCE: return std::make_shared<const Reference>(static_cast<const Reference&>(*this));
    case Kind::SPECIAL: return std::make_shared<const Special>(static_cast<const Special&>(*this));
  }
  unknownCase("CoreType");
}

// Calling this twice is harmless: an already nullable type answers itself. Special types also come
// back unchanged, while a reference fails, in line with the rule that reference targets and
// references carry no nullability.
CoreTypePtr CoreType::asNullable() const {
  switch (kind_) {
    case Kind::DECLARED: {
      const auto& declared = static_cast<const Declared&>(*this);
      if (declared.nullability() == CoreNullability::NULLABLE) return self();
      // A new node goes through the constructor because nullability is part of the hash; changing
      // a copy's flag alone would leave a stale hash. The head and argument types are shared with
      // the old node.
      return std::make_shared<const Declared>(declared.constructor(), declared.arguments(), declared.category(),
                                              CoreNullability::NULLABLE);
    }
    case Kind::FUNCTION: {
      const auto& function = static_cast<const Function&>(*this);
      if (function.nullability() == CoreNullability::NULLABLE) return self();
      return std::make_shared<const Function>(function.returnType(), function.parameterTypes(),
                                              CoreNullability::NULLABLE);
    }
    case Kind::PARAMETER: {
      const auto& parameter = static_cast<const Parameter&>(*this);
      if (parameter.nullability() == CoreNullability::NULLABLE) return self();
      return std::make_shared<const Parameter>(parameter.index(), CoreNullability::NULLABLE);
    }
    case Kind::REFERENCE: throw IllegalStateFailure("reference types cannot be nullable");
    case Kind::SPECIAL: return self();
  }
  unknownCase("CoreType");
}

namespace {

// A plain recursion over the type's depth. Declared, function and reference
// nodes are rebuilt (running their constructors' checks again); a special
// type is answered as the very value.
CoreTypePtr rebuild(const CoreType& type, const CoreTypeSubstitutions& substitutions);

// Keeps special types away from rebuild, which has no value to answer for them, and preserves
// their pointer. Recursive steps must therefore come through here and not call rebuild directly.
CoreTypePtr substituteNode(const CoreTypePtr& type, const CoreTypeSubstitutions& substitutions) {
  if (type->kind() == CoreType::Kind::SPECIAL) return type;
  return rebuild(*type, substitutions);
}

// Substitutes from left to right, so when several elements would fail, the leftmost one decides
// the failure. The result keeps the length and order of the input.
std::vector<CoreTypePtr> substituteAll(const std::vector<CoreTypePtr>& types,
                                       const CoreTypeSubstitutions& substitutions) {
  std::vector<CoreTypePtr> out;
  out.reserve(types.size());
  for (const auto& type : types) out.push_back(substituteNode(type, substitutions));
  return out;
}

CoreTypePtr rebuild(const CoreType& type, const CoreTypeSubstitutions& substitutions) {
  switch (type.kind()) {
    case CoreType::Kind::DECLARED: {
      const auto& declared = static_cast<const CoreType::Declared&>(type);
      // Only the arguments change: head, category and nullability are carried over. A node without
      // any parameter below it is rebuilt all the same, so callers must compare results by value
      // and not by pointer.
      return std::make_shared<const CoreType::Declared>(declared.constructor(),
                                                        substituteAll(declared.arguments(), substitutions),
                                                        declared.category(), declared.nullability());
    }
    case CoreType::Kind::FUNCTION: {
      const auto& function = static_cast<const CoreType::Function&>(type);
      // The return type is substituted before the parameter types.
      CoreTypePtr returnType = substituteNode(function.returnType(), substitutions);
      // Both parts are computed in separate statements because C++ does not fix the order in which
      // the arguments of one call are evaluated. Inside the make_shared call, which failure comes
      // out first could vary.
      std::vector<CoreTypePtr> parameterTypes = substituteAll(function.parameterTypes(), substitutions);
      return std::make_shared<const CoreType::Function>(std::move(returnType), std::move(parameterTypes),
                                                        function.nullability());
    }
    case CoreType::Kind::PARAMETER: {
      const auto& parameter = static_cast<const CoreType::Parameter&>(type);
      // The replacement is not substituted again, so all parameters are replaced at once. With 0
      // bound to P1 and 1 bound to Integer, P0 becomes P1 and not Integer.
      CoreTypePtr replacement = substitutions(parameter.index());
      if (!replacement) throw NullPointerFailure("type parameter substitution");
      // Nullability adds up: a nullable P0 with Integer gives nullable Integer, and a non-null P0
      // with nullable Integer also stays nullable. If the replacement is a reference, a nullable
      // occurrence fails in asNullable.
      if (parameter.nullability() == CoreNullability::NULLABLE) return replacement->asNullable();
      return replacement;
    }
    case CoreType::Kind::REFERENCE: {
      const auto& reference = static_cast<const CoreType::Reference&>(type);
      // The constructor checks the new target, so a reference to P0 that is valid as written fails
      // when 0 is bound to a nullable type or to another reference.
      return std::make_shared<const CoreType::Reference>(substituteNode(reference.target(), substitutions));
    }
    case CoreType::Kind::SPECIAL: return nullptr;  // never reached: substituteNode answers the value
  }
  unknownCase("CoreType");
}

}  // namespace

CoreTypePtr CoreType::substitute(const CoreTypeSubstitutions& substitutions) const {
  // Tested ahead of the special case, so an empty function fails for every kind of type, even one
  // that would never call it.
  if (!substitutions) throw NullPointerFailure("substitutions");
  // rebuild answers a null pointer for a special type, so a special type at the root has to be
  // dealt with here, as substituteNode does for nested ones.
  if (kind_ == Kind::SPECIAL) return self();
  return rebuild(*this, substitutions);
}

CoreType::Declared::Declared(CoreTypeConstructorPtr constructor, std::vector<CoreTypePtr> arguments,
                             CoreValueCategory category, CoreNullability nullability)
    : CoreType(kKind),
      constructor_(requireNonNull(std::move(constructor), "constructor")),
      arguments_(copyElements(std::move(arguments))),
      category_(checkedCategory(category)),
      nullability_(nullability) {
  // Runs in the body because it reads the finished members. The same four components appear in
  // operator==; a new one that takes part in equality belongs in both, or the hash loses its power
  // to tell those types apart.
  setHash(avalanche(hashAll(kKind, constructor_->hash(), arguments_, category_, nullability_)));
}

// Category takes part, so two types with the same head and arguments but different categories are
// distinct.
bool CoreType::Declared::operator==(const Declared& other) const {
  return *constructor_ == *other.constructor_ && category_ == other.category_ && nullability_ == other.nullability_ &&
         sameValue(arguments_, other.arguments_);
}

std::string CoreType::Declared::toString() const {
  return RecordText("Declared")
      .field("constructor", constructor_)
      .field("arguments", arguments_)
      .field("category", category_)
      .field("nullability", nullability_)
      .str();
}

CoreType::Function::Function(CoreTypePtr returnType, std::vector<CoreTypePtr> parameterTypes,
                             CoreNullability nullability)
    : CoreType(kKind),
      returnType_(requireNonNull(std::move(returnType), "returnType")),
      parameterTypes_(copyElements(std::move(parameterTypes))),
      nullability_(nullability) {
  // The return type is hashed apart from the parameter list, and nullability comes last, matching
  // the components compared below.
  setHash(avalanche(hashAll(kKind, returnType_->hash(), parameterTypes_, nullability_)));
}

bool CoreType::Function::operator==(const Function& other) const {
  return nullability_ == other.nullability_ && *returnType_ == *other.returnType_ &&
         sameValue(parameterTypes_, other.parameterTypes_);
}

std::string CoreType::Function::toString() const {
  return RecordText("Function")
      .field("returnType", returnType_)
      .field("parameterTypes", parameterTypes_)
      .field("nullability", nullability_)
      .str();
}

CoreType::Parameter::Parameter(std::int32_t index, CoreNullability nullability)
    : CoreType(kKind), index_(checkedTypeParameterIndex(index)), nullability_(nullability) {
  // Identity is the position alone plus nullability: P0 and nullable P0 are different types, and
  // nothing here says which declaration the index belongs to.
  setHash(avalanche(hashAll(kKind, index_, nullability_)));
}

std::string CoreType::Parameter::toString() const {
  return RecordText("Parameter").field("index", index_).field("nullability", nullability_).str();
}

CoreType::Reference::Reference(CoreTypePtr target)
    : CoreType(kKind), target_(checkedReferenceTarget(std::move(target))) {
  // target_ can be read without a test, as checkedReferenceTarget has already refused a null
  // pointer.
  setHash(avalanche(hashAll(kKind, target_->hash())));
}

bool CoreType::Reference::operator==(const Reference& other) const { return *target_ == *other.target_; }

std::string CoreType::Reference::toString() const { return RecordText("Reference").field("target", target_).str(); }

CoreType::Special::Special(SpecialKind kind) : CoreType(kKind), specialKind_(kind) {
  setHash(avalanche(hashAll(kKind, specialKind_)));
}

std::string CoreType::Special::toString() const { return RecordText("Special").field("kind", specialKind_).str(); }

// ---------------------------------------------------------------------------
// Lookups

namespace {

// Index 3 on a list of two reads "Index 3 out of bounds for length 2". Being noreturn, it lets the
// lookups below use the index straight after the test.
[[noreturn]] void indexOutOfBounds(std::int32_t index, std::size_t length) {
  throw IndexOutOfRangeFailure("Index " + std::to_string(index) + " out of bounds for length " +
                               std::to_string(length));
}

}  // namespace

// The strict lookup: each index asked for must have an argument. The returned function owns the
// list, so it may outlive the caller's copy.
CoreTypeSubstitutions listSubstitutions(std::vector<CoreTypePtr> arguments) {
  return [arguments = std::move(arguments)](std::int32_t index) -> CoreTypePtr {
    if (index < 0 || static_cast<std::size_t>(index) >= arguments.size()) indexOutOfBounds(index, arguments.size());
    return arguments[static_cast<std::size_t>(index)];
  };
}

// The lenient lookup: parameters past the end of the list stay themselves. With two arguments,
// indexes 0 and 1 are replaced and index 2 answers parameter 2, keeping its number and not
// shifting down to 0.
CoreTypeSubstitutions openListSubstitutions(std::vector<CoreTypePtr> arguments) {
  return [arguments = std::move(arguments)](std::int32_t index) -> CoreTypePtr {
    // The sign is tested before the cast. As a size_t, -1 becomes a huge number, would count as
    // past the end and would fail in the Parameter constructor with a different failure.
    if (index < 0) indexOutOfBounds(index, arguments.size());
    if (static_cast<std::size_t>(index) >= arguments.size()) {
      // Non-null is right for nullable occurrences too, since rebuild applies the occurrence's own
      // nullability to whatever the lookup answers.
      return std::make_shared<const CoreType::Parameter>(index, CoreNullability::NON_NULL);
    }
    return arguments[static_cast<std::size_t>(index)];
  };
}

// Suits sparse bindings. A missing index answers a null pointer and does not fail here; rebuild
// turns that into the "type parameter substitution" failure, and only when the parameter actually
// occurs in the type.
CoreTypeSubstitutions mapSubstitutions(std::map<std::int32_t, CoreTypePtr> bindings) {
  return [bindings = std::move(bindings)](std::int32_t index) -> CoreTypePtr {
    auto found = bindings.find(index);
    return found == bindings.end() ? nullptr : found->second;
  };
}

// ---------------------------------------------------------------------------
// Well-known values

namespace {

// Makes the plain form of a builtin: no type arguments and non-null. Callers that need the
// nullable form get it from asNullable, which leaves the shared value as it is.
CoreTypePtr builtinType(std::string name, CoreValueCategory category) {
  auto head = std::make_shared<const CoreTypeConstructor::Builtin>(ids::BuiltinTypeId(std::move(name)));
  return std::make_shared<const CoreType::Declared>(std::move(head), std::vector<CoreTypePtr>{}, category,
                                                    CoreNullability::NON_NULL);
}

CoreTypePtr specialType(CoreType::SpecialKind kind) { return std::make_shared<const CoreType::Special>(kind); }

}  // namespace

const CoreTypePtr& WellKnownTypes::voidType() {
  // A function-local static is built on the first call, once even when threads race, and so does
  // not depend on the initialisation order of other source files. Sharing one object makes the
  // pointer test in operator== hit often, but equal values can also be built elsewhere, so
  // comparison must still go by value.
  static const CoreTypePtr value = specialType(CoreType::SpecialKind::VOID);
  return value;
}

const CoreTypePtr& WellKnownTypes::nullType() {
  static const CoreTypePtr value = specialType(CoreType::SpecialKind::NULL_);
  return value;
}

const CoreTypePtr& WellKnownTypes::dynamicType() {
  static const CoreTypePtr value = specialType(CoreType::SpecialKind::DYNAMIC);
  return value;
}

const CoreTypePtr& WellKnownTypes::existentialType() {
  static const CoreTypePtr value = specialType(CoreType::SpecialKind::EXISTENTIAL);
  return value;
}

const CoreTypePtr& WellKnownTypes::anyType() {
  static const CoreTypePtr value = builtinType("std.core.Any", CoreValueCategory::POLYMORPHIC);
  return value;
}

const CoreTypePtr& WellKnownTypes::numberType() {
  static const CoreTypePtr value = builtinType("std.core.Number", CoreValueCategory::POLYMORPHIC);
  return value;
}

const CoreTypePtr& WellKnownTypes::integerType() {
  // The category is part of the value: a Declared built with this name but with POLYMORPHIC would
  // not equal this type.
  static const CoreTypePtr value = builtinType("std.core.Integer", CoreValueCategory::VALUE);
  return value;
}

const CoreTypePtr& WellKnownTypes::longType() {
  static const CoreTypePtr value = builtinType("std.core.Long", CoreValueCategory::VALUE);
  return value;
}

const CoreTypePtr& WellKnownTypes::floatType() {
  static const CoreTypePtr value = builtinType("std.core.Float", CoreValueCategory::VALUE);
  return value;
}

const CoreTypePtr& WellKnownTypes::doubleType() {
  static const CoreTypePtr value = builtinType("std.core.Double", CoreValueCategory::VALUE);
  return value;
}

// ---------------------------------------------------------------------------
// CoreTypeParameter

namespace {

// Tells an absent type, which is allowed, from an optional that holds a null pointer, which is
// refused. Later code can then read any type that is present without a further test.
std::optional<CoreTypePtr> checkedOptional(std::optional<CoreTypePtr> type, std::string_view component) {
  if (type && !*type) throw NullPointerFailure(std::string(component));
  return type;
}

}  // namespace

// Bound and default are each optional and are not checked against one another.
CoreTypeParameter::CoreTypeParameter(std::int32_t index, std::optional<CoreTypePtr> upperBound,
                                     std::optional<CoreTypePtr> defaultType)
    : index_(checkedTypeParameterIndex(index)),
      upperBound_(checkedOptional(std::move(upperBound), "upperBound")),
      defaultType_(checkedOptional(std::move(defaultType), "defaultType")) {}

bool CoreTypeParameter::operator==(const CoreTypeParameter& other) const {
  return index_ == other.index_ && sameValue(upperBound_, other.upperBound_) &&
         sameValue(defaultType_, other.defaultType_);
}

// Computed on every call, unlike the hash of a CoreType, which is stored when the type is built;
// the bound and default are fields of operator== as well.
std::size_t CoreTypeParameter::hash() const noexcept { return hashAll(index_, upperBound_, defaultType_); }

std::string CoreTypeParameter::toString() const {
  return RecordText("CoreTypeParameter")
      .field("index", index_)
      .field("upperBound", upperBound_)
      .field("defaultType", defaultType_)
      .str();
}

// ---------------------------------------------------------------------------
// CoreTypeCapture and CoreRuntimeType

std::size_t CoreTypeCapture::hash() const noexcept { return hashAll(typeParameterIndex_, localIndex_); }

std::string CoreTypeCapture::toString() const {
  return RecordText("CoreTypeCapture")
      .field("typeParameterIndex", typeParameterIndex_)
      .field("localIndex", localIndex_)
      .str();
}

namespace {

// Puts captures in one fixed order, so lists given in different orders yield equal run-time types:
// (1, local 5), (0, local 4) becomes (0, local 4), (1, local 5).
std::vector<CoreTypeCapture> sortedCaptures(std::vector<CoreTypeCapture> captures) {
  std::stable_sort(captures.begin(), captures.end(), [](const CoreTypeCapture& a, const CoreTypeCapture& b) {
    return a.typeParameterIndex() < b.typeParameterIndex();
  });
  // After sorting, duplicates are neighbours, so one pass finds them; starting at 1 skips empty
  // and single lists. Repeating a type parameter fails even if both captures name the same local,
  // whereas two parameters may read one local.
  for (std::size_t i = 1; i < captures.size(); ++i) {
    if (captures[i].typeParameterIndex() == captures[i - 1].typeParameterIndex()) {
      throw InvalidArgumentFailure("runtime type captures must be unique");
    }
  }
  return captures;
}

}  // namespace

// The hash reads template_ and captures_. Members are initialised in the order the class declares
// them, so hash_ has to be declared after those two.
CoreRuntimeType::CoreRuntimeType(CoreTypePtr templateType, std::vector<CoreTypeCapture> captures)
    : template_(requireNonNull(std::move(templateType), "template")),
      captures_(sortedCaptures(std::move(captures))),
      hash_(hashAll(template_->hash(), captures_)) {}

CoreTypePtr CoreRuntimeType::evaluate(const std::function<CoreTypePtr(std::int32_t localIndex)>& readLocal) const {
  // With nothing captured, the template is answered as the same pointer and readLocal is never
  // called.
  if (captures_.empty()) return template_;
  std::map<std::int32_t, CoreTypePtr> bindings;
  // Locals are read in type parameter order, once per capture. With the capture (0, local 7),
  // readLocal(7) answering Integer makes each P0 in the template Integer. A null answer is stored
  // as it is and fails during substitution if that parameter occurs, as does a parameter with no
  // capture.
  for (const auto& capture : captures_) bindings.emplace(capture.typeParameterIndex(), readLocal(capture.localIndex()));
  return template_->substitute(mapSubstitutions(std::move(bindings)));
}

bool CoreRuntimeType::operator==(const CoreRuntimeType& other) const {
  return hash_ == other.hash_ && *template_ == *other.template_ && captures_ == other.captures_;
}

std::string CoreRuntimeType::toString() const {
  return RecordText("CoreRuntimeType").field("template", template_).field("captures", captures_).str();
}

// ---------------------------------------------------------------------------
// CoreNominalTypeKey

CoreNominalTypeKey::CoreNominalTypeKey(source::ModuleCoordinate module, std::string packageName, std::string name,
                                       CoreVisibility visibility, std::optional<std::string> privateSourcePath)
    : module_(std::move(module)),
      packageName_(std::move(packageName)),
      name_(std::move(name)),
      visibility_(visibility),
      privateSourcePath_(std::move(privateSourcePath)) {}

// Package "a.b" and name "C" give "a.b.C"; an empty package gives just "C", with no leading dot.
// Module, visibility and source path are left out, so unequal keys can share a qualified name, and
// it cannot replace the key in lookups.
std::string CoreNominalTypeKey::qualifiedName() const {
  if (packageName_.empty()) return name_;
  return packageName_ + "." + name_;
}

// Two absent source paths are equal, and an absent one differs from any present one. Private types
// with the same module, package and name are therefore kept apart by their paths.
bool CoreNominalTypeKey::operator==(const CoreNominalTypeKey& other) const {
  return module_ == other.module_ && packageName_ == other.packageName_ && name_ == other.name_ &&
         visibility_ == other.visibility_ && privateSourcePath_ == other.privateSourcePath_;
}

std::size_t CoreNominalTypeKey::hash() const noexcept {
  // Covers the same five fields as operator==, so equal keys hash alike.
  return hashAll(module_, packageName_, name_, visibility_, privateSourcePath_);
}

std::string CoreNominalTypeKey::toString() const {
  return RecordText("CoreNominalTypeKey")
      .field("module", module_)
      .field("packageName", packageName_)
      .field("name", name_)
      .field("visibility", visibility_)
      .field("privateSourcePath", privateSourcePath_)
      .str();
}

}  // namespace vesk::core::ir
