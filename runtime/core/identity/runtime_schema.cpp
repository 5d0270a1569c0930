/*
 * Builds a comparable shape for each guest type and answers whether state laid out for one type
 * fits another. The derive step takes each pair of program id and type identity, has the identity
 * tables rewrite the definition's references, and turns the result into a contract. A fingerprint
 * then starts from a single type and walks those contracts breadth first, collecting each one it
 * reaches. The two migration predicates look only at the types or parameters passed in and never
 * consult contracts. Order-free comparison and hashing of conformances and methods rest on lists
 * without duplicates, which the constructors establish.
 */
#include "runtime/core/identity/runtime_schema.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <utility>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::identity {

namespace {

using ir::CoreDefinition;
using ir::CoreType;
using ir::CoreTypePtr;

using Schema = CoreRuntimeSchema;

// Set equality over small lists whose elements are unique within each list.
template <class T, class Same>
bool sameElements(const std::vector<T>& a, const std::vector<T>& b, Same same) {
  // With equal sizes and no duplicates, finding every element of a in b is enough, because
  // distinct elements must match distinct partners. With duplicates the check would be wrong: [X,
  // X] against [X, Y] would pass, since both X find a partner and Y is never looked at.
  if (a.size() != b.size()) return false;
  // This is a pairwise scan whose cost grows with the product of the two sizes, so it suits only
  // short lists.
  return std::all_of(a.begin(), a.end(), [&](const T& x) {
    return std::any_of(b.begin(), b.end(), [&](const T& y) { return same(x, y); });
  });
}

// An order-independent hash: a sum of the element hashes.
template <class T, class HashOf>
std::size_t unorderedHash(const std::vector<T>& values, HashOf hashOfElement) {
  // The sum starts from the element count and wraps on overflow, which is well defined for
  // unsigned values. Addition commutes, so [A, B] and [B, A] give the same result.
  std::size_t sum = 0x9e3779b9u + values.size();
  for (const T& value : values) sum += hashMix(0x85ebca6bu, hashOfElement(value));
  return sum;
}

// Covers aggregates only; contractOf sets the INTERFACE and ENUM kinds directly. The throw after
// the switch is reached only by a value outside the three cases.
Schema::TypeKind kindOf(ir::CoreAggregateKind kind) {
  switch (kind) {
    case ir::CoreAggregateKind::CLASS: return Schema::TypeKind::CLASS;
    case ir::CoreAggregateKind::VALUE: return Schema::TypeKind::VALUE;
    case ir::CoreAggregateKind::ANNOTATION: return Schema::TypeKind::ANNOTATION;
  }
  throw NoMatchingCaseFailure("unknown CoreAggregateKind case");
}

// The builtin containers whose contents migrate element by element.
constexpr std::array<std::string_view, 8> kMigratableContainers{"std.core.List",  "std.core.Map",   "std.core.Set",
                                                                "std.core.Array", "std.core.Stack", "std.core.Queue",
                                                                "std.core.Deque", "std.core.Pair"};

// Matches the complete id text, so a builtin that is not in the list above counts as having no
// migratable contents.
bool isMigratableContainer(const ids::BuiltinTypeId& id) {
  return std::find(kMigratableContainers.begin(), kMigratableContainers.end(), id.value()) !=
         kMigratableContainers.end();
}

// Builds the contract of one type definition by trying the aggregate, interface and enum views in
// turn. The parts a kind does not have are passed as empty collections, which lets typeFingerprint
// walk every contract the same way without looking at its kind.
std::shared_ptr<const Schema::TypeContract> contractOf(const CoreRuntimeIdentity& identity,
                                                       const ids::DefinitionId& programId) {
  const ir::CoreProgram& program = *identity.artifact().program();
  const ir::CoreDefinitionPtr& source = program.definition(programId);
  if (!source) throw NoSuchElementFailure("type definition is absent from the program: " + programId.toString());
  // The contract is built from the rewritten definition, not from source. Its types then name
  // other types by the identities that key the schema, which is what typeFingerprint needs to find
  // them and what lets contracts of two builds compare equal.
  const ir::CoreDefinitionPtr absolute = identity.definition(programId, source);

  if (const auto* aggregate = absolute->as<CoreDefinition::Aggregate>()) {
    std::vector<CoreTypePtr> parents;
    if (aggregate->parentType()) parents.push_back(*aggregate->parentType());
    // The map is ordered by field name, so moving a field within its declaration leaves the
    // contract unchanged, while renaming it, retyping it or changing its visibility does not. If a
    // name occurred twice, emplace would keep the first.
    std::map<std::string, Schema::FieldContract> fields;
    for (const ir::CoreField& field : aggregate->fields()) {
      fields.emplace(field.name(), Schema::FieldContract(field.visibility(), field.type()));
    }
    std::vector<CoreTypePtr> conformances;
    for (const ir::CoreConformance& conformance : aggregate->conformances()) {
      conformances.push_back(conformance.interfaceType());
    }
    return std::make_shared<const Schema::TypeContract>(
        kindOf(aggregate->aggregateKind()), aggregate->valueCategory(), aggregate->typeParameters(), std::move(parents),
        std::move(fields), std::map<std::string, std::vector<Schema::Parameter>>{},
        Schema::TypeSet(std::move(conformances)), std::vector<Schema::MethodContract>{});
  }
  if (const auto* interface = absolute->as<CoreDefinition::Interface>()) {
    std::vector<Schema::MethodContract> methods;
    // Signatures are separate definitions, so each one has to be fetched and rewritten on its own;
    // the rewritten interface holds only references to them.
    for (const ids::DefinitionReferencePtr& method : interface->declaredMethods()) {
      // The rewrite made every reference external; a signature is not a type,
      // so it is still named by its program id.
      const ids::DefinitionId signatureId = program.resolve(method, programId);
      const ir::CoreDefinitionPtr& declared = program.definition(signatureId);
      // This kind test is also what the unchecked static_cast below depends on, together with the
      // rewrite keeping a signature a signature.
      if (!declared || declared->kind() != CoreDefinition::Kind::METHOD_SIGNATURE) {
        throw NoSuchElementFailure("interface method signature is absent from the program: " + signatureId.toString());
      }
      const ir::CoreDefinitionPtr rewritten = identity.definition(signatureId, declared);
      const auto& signature = static_cast<const CoreDefinition::MethodSignature&>(*rewritten);
      methods.emplace_back(signature.name(), signature.typeParameters(), signature.parameterTypes(),
                           signature.returnType());
    }
    return std::make_shared<const Schema::TypeContract>(
        Schema::TypeKind::INTERFACE, ir::CoreValueCategory::POLYMORPHIC, interface->typeParameters(),
        interface->directParents(), std::map<std::string, Schema::FieldContract>{},
        std::map<std::string, std::vector<Schema::Parameter>>{}, Schema::TypeSet{}, std::move(methods));
  }
  if (const auto* enumeration = absolute->as<CoreDefinition::Enum>()) {
    // Variants are ordered by key, so their declaration order does not count. The fields of one
    // variant stay in a vector, so swapping two of them does change the contract.
    std::map<std::string, std::vector<Schema::Parameter>> variants;
    for (const ir::CoreEnumVariant& variant : enumeration->variants()) {
      std::vector<Schema::Parameter> parameters;
      parameters.reserve(variant.fields().size());
      for (const ir::CoreField& field : variant.fields()) parameters.emplace_back(field.name(), field.type());
      variants.emplace(variant.key(), std::move(parameters));
    }
    return std::make_shared<const Schema::TypeContract>(
        Schema::TypeKind::ENUM, ir::CoreValueCategory::VALUE, enumeration->typeParameters(), std::vector<CoreTypePtr>{},
        std::map<std::string, Schema::FieldContract>{}, std::move(variants), Schema::TypeSet{},
        std::vector<Schema::MethodContract>{});
  }
  // Reached when the id names a definition that is present but is neither an aggregate, an
  // interface nor an enum, for example a callable.
  throw InvalidArgumentFailure("runtime type identity names no type definition: " + programId.toString());
}

// Queues only the bounds that are present; an unbounded parameter adds nothing.
void appendBounds(std::deque<CoreTypePtr>& queue, const std::vector<ir::CoreTypeParameter>& parameters) {
  for (const ir::CoreTypeParameter& parameter : parameters) {
    if (parameter.upperBound()) queue.push_back(*parameter.upperBound());
  }
}

}  // namespace

std::string_view enumName(CoreRuntimeSchema::TypeKind value) {
  switch (value) {
    case CoreRuntimeSchema::TypeKind::CLASS: return "CLASS";
    case CoreRuntimeSchema::TypeKind::VALUE: return "VALUE";
    case CoreRuntimeSchema::TypeKind::ANNOTATION: return "ANNOTATION";
    case CoreRuntimeSchema::TypeKind::INTERFACE: return "INTERFACE";
    case CoreRuntimeSchema::TypeKind::ENUM: return "ENUM";
  }
  throw NoMatchingCaseFailure("unknown CoreRuntimeSchema.TypeKind case");
}

// ---------------------------------------------------------------------------
// CoreRuntimeSchema

CoreRuntimeSchema::CoreRuntimeSchema(Contracts contracts) : contracts_(copyElements(std::move(contracts))) {}

std::shared_ptr<const CoreRuntimeSchema> CoreRuntimeSchema::derive(const CoreRuntimeIdentity& identity) {
  Contracts contracts;
  // The table holds this program's own ids only. Ids linked from earlier revisions are kept apart,
  // and looking those up in this program could fail in contractOf. The identities are unique, so
  // no emplace is dropped, and the ordered map makes the result independent of the hash table's
  // iteration order.
  for (const auto& [programId, runtimeId] : identity.typeIdentities()) {
    contracts.emplace(runtimeId, contractOf(identity, programId));
  }
  return std::make_shared<const CoreRuntimeSchema>(std::move(contracts));
}

CoreRuntimeSchema::TypeFingerprint CoreRuntimeSchema::typeFingerprint(const CoreTypePtr& type) const {
  if (!type) throw NullPointerFailure("type");
  std::deque<CoreTypePtr> queue{type};
  // Serves both as the result and as the record of what has been expanded already.
  Contracts found;
  while (!queue.empty()) {
    // Takes over the pointer before the pop. The local then keeps the type alive while references
    // into it are used and the queue grows.
    const CoreTypePtr current = std::move(queue.front());
    queue.pop_front();
    switch (current->kind()) {
      case CoreType::Kind::DECLARED: {
        const auto& declared = static_cast<const CoreType::Declared&>(*current);
        // Arguments are queued before any of the exits below, so they are followed even when the
        // constructor is a builtin or was expanded earlier. With Box<A> and then Box<B>, the
        // second Box is not expanded again, yet B is still reached.
        queue.insert(queue.end(), declared.arguments().begin(), declared.arguments().end());
        const auto* user = declared.constructor()->as<ir::CoreTypeConstructor::User>();
        // These breaks leave the switch, not the loop, so the walk goes on with the next queued
        // type.
        if (user == nullptr || user->definition()->kind() != ids::CoreDefinitionLink::Kind::EXTERNAL) break;
        const ids::DefinitionId& id =
            static_cast<const ids::DefinitionReference::External&>(*user->definition()).definition();
        const auto contract = contracts_.find(id);
        // A user type without a contract is passed over silently and does not appear in the
        // fingerprint. The failed emplace is what ends cycles: for a class Node with a field of
        // type Node, the first visit records Node and queues the field type, and the second finds
        // it recorded and stops.
        if (contract == contracts_.end() || !found.emplace(id, contract->second).second) break;
        const TypeContract& reached = *contract->second;
        appendBounds(queue, reached.parameters());
        queue.insert(queue.end(), reached.parents().begin(), reached.parents().end());
        const auto& conformances = reached.conformances().elements();
        queue.insert(queue.end(), conformances.begin(), conformances.end());
        for (const auto& [name, field] : reached.fields()) queue.push_back(field.type());
        for (const auto& [key, parameters] : reached.variants()) {
          for (const Parameter& parameter : parameters) queue.push_back(parameter.type());
        }
        // Method types count as reached too, so a change in a type that appears only in an
        // interface signature still alters the fingerprint.
        for (const MethodContract& method : reached.methods()) {
          appendBounds(queue, method.parameters());
          queue.insert(queue.end(), method.arguments().begin(), method.arguments().end());
          queue.push_back(method.result());
        }
        break;
      }
      case CoreType::Kind::FUNCTION: {
        const auto& function = static_cast<const CoreType::Function&>(*current);
        queue.push_back(function.returnType());
        queue.insert(queue.end(), function.parameterTypes().begin(), function.parameterTypes().end());
        break;
      }
      case CoreType::Kind::REFERENCE:
        queue.push_back(static_cast<const CoreType::Reference&>(*current).target());
        break;
      // A parameter adds nothing by itself; its bound is queued from the contract or method that
      // declares it.
      case CoreType::Kind::PARAMETER:
      case CoreType::Kind::SPECIAL: break;
    }
  }
  return TypeFingerprint(type, std::move(found));
}

// The null handling is not symmetric: an absent a is a failure, while an absent b only means that
// the value cannot be kept.
bool CoreRuntimeSchema::migratableFieldType(const CoreTypePtr& a, const CoreTypePtr& b) {
  if (!a) throw NullPointerFailure();
  if (!b) return false;
  // Equality is the only way through for types that are not declared, such as functions and
  // references, since the tests below need both sides to be declared.
  if (*a == *b) return true;
  const auto* first = a->as<CoreType::Declared>();
  const auto* second = b->as<CoreType::Declared>();
  // Nullability must match exactly, so even going from a non-null type to its nullable form is
  // refused.
  if (first == nullptr || second == nullptr || !(*first->constructor() == *second->constructor()) ||
      first->category() != second->category() || first->nullability() != second->nullability()) {
    return false;
  }
  const auto* builtin = first->constructor()->as<ir::CoreTypeConstructor::Builtin>();
  // For a user type the same constructor is enough. The arguments are not compared and the
  // contract is not consulted, so Box<A> to Box<B> is accepted here.
  if (builtin == nullptr) return true;
  // The types are already known to differ at this point, so a builtin outside the list has no
  // element-wise route left.
  if (!isMigratableContainer(builtin->id())) return false;
  if (first->arguments().size() != second->arguments().size()) return false;
  // Each position is judged by the same rules, nested containers included. List<Box<A>> to
  // List<Box<B>> passes because Box<A> to Box<B> does; one refused pair refuses the whole
  // container.
  for (std::size_t i = 0; i < first->arguments().size(); ++i) {
    if (!migratableFieldType(first->arguments()[i], second->arguments()[i])) return false;
  }
  return true;
}

bool CoreRuntimeSchema::requiresTypeParameterMigration(const std::vector<ir::CoreTypeParameter>& a,
                                                       const std::vector<ir::CoreTypeParameter>& b) {
  if (a.size() != b.size()) return true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only a bound present in b matters. From <T : X> to <T> the test is skipped and no migration
    // is needed; from <T> to <T : X>, or from <T : X> to <T : Y>, it is. Parameters are matched by
    // position, so a rename alone does not count.
    if (b[i].upperBound() && !sameValue(a[i].upperBound(), b[i].upperBound())) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// TypeSet

CoreRuntimeSchema::TypeSet::TypeSet(std::vector<CoreTypePtr> types) {
  types_.reserve(types.size());
  for (CoreTypePtr& type : types) {
    // Must come before the search, which dereferences both the new type and those already held.
    if (!type) throw NullPointerFailure();
    // Keeps the elements distinct, as sameElements requires. The first of equal types stays, so
    // [A, B, A] becomes [A, B].
    if (!contains(*type)) types_.push_back(std::move(type));
  }
}

bool CoreRuntimeSchema::TypeSet::contains(const CoreType& type) const {
  // Compares the types themselves rather than the pointers, so separately built but equal types
  // count as one.
  return std::any_of(types_.begin(), types_.end(), [&](const CoreTypePtr& held) { return *held == type; });
}

bool CoreRuntimeSchema::TypeSet::operator==(const TypeSet& other) const {
  return sameElements(types_, other.types_, [](const CoreTypePtr& x, const CoreTypePtr& y) { return *x == *y; });
}

std::size_t CoreRuntimeSchema::TypeSet::hash() const noexcept {
  // Has to ignore order because equality does; otherwise equal sets could hash differently.
  return unorderedHash(types_, [](const CoreTypePtr& type) { return type->hash(); });
}

std::string CoreRuntimeSchema::TypeSet::toString() const { return textOf(types_); }

// ---------------------------------------------------------------------------
// Records

CoreRuntimeSchema::FieldContract::FieldContract(ir::CoreVisibility visibility, CoreTypePtr type)
    : visibility_(visibility), type_(requireNonNull(std::move(type), "type")) {}

bool CoreRuntimeSchema::FieldContract::operator==(const FieldContract& other) const {
  return visibility_ == other.visibility_ && *type_ == *other.type_;
}

std::size_t CoreRuntimeSchema::FieldContract::hash() const noexcept { return hashAll(visibility_, type_); }

std::string CoreRuntimeSchema::FieldContract::toString() const {
  return RecordText("FieldContract").field("visibility", visibility_).field("type", type_).str();
}

CoreRuntimeSchema::MethodContract::MethodContract(std::string name, std::vector<ir::CoreTypeParameter> parameters,
                                                  std::vector<CoreTypePtr> arguments, CoreTypePtr result)
    : name_(std::move(name)),
      parameters_(std::move(parameters)),
      arguments_(copyElements(std::move(arguments))),
      result_(requireNonNull(std::move(result), "result")) {}

// The name is only one part of the comparison, so overloads with different argument types remain
// distinct methods in a contract.
bool CoreRuntimeSchema::MethodContract::operator==(const MethodContract& other) const {
  return name_ == other.name_ && parameters_ == other.parameters_ && sameValue(arguments_, other.arguments_) &&
         *result_ == *other.result_;
}

std::size_t CoreRuntimeSchema::MethodContract::hash() const noexcept {
  return hashAll(name_, parameters_, arguments_, result_);
}

std::string CoreRuntimeSchema::MethodContract::toString() const {
  return RecordText("MethodContract")
      .field("name", name_)
      .field("parameters", parameters_)
      .field("arguments", arguments_)
      .field("result", result_)
      .str();
}

CoreRuntimeSchema::Parameter::Parameter(std::string name, CoreTypePtr type)
    : name_(std::move(name)), type_(requireNonNull(std::move(type), "type")) {}

// The name counts here, so renaming a variant's field changes the enum's contract. A method
// contract holds bare argument types and has no such names to compare.
bool CoreRuntimeSchema::Parameter::operator==(const Parameter& other) const {
  return name_ == other.name_ && *type_ == *other.type_;
}

std::size_t CoreRuntimeSchema::Parameter::hash() const noexcept { return hashAll(name_, type_); }

std::string CoreRuntimeSchema::Parameter::toString() const {
  return RecordText("Parameter").field("name", name_).field("type", type_).str();
}

namespace {

// Drops repeats and keeps the first of each, in the given order. Comparing and hashing a
// contract's methods as a set depends on this having run.
std::vector<Schema::MethodContract> uniqueMethods(std::vector<Schema::MethodContract> methods) {
  std::vector<Schema::MethodContract> out;
  out.reserve(methods.size());
  for (Schema::MethodContract& method : methods) {
    if (std::find(out.begin(), out.end(), method) == out.end()) out.push_back(std::move(method));
  }
  return out;
}

}  // namespace

// Methods arrive as a plain list and are made distinct here, so callers need not do it themselves,
// whereas conformances arrive as a TypeSet that is already distinct.
CoreRuntimeSchema::TypeContract::TypeContract(TypeKind kind, ir::CoreValueCategory category,
                                              std::vector<ir::CoreTypeParameter> parameters,
                                              std::vector<CoreTypePtr> parents,
                                              std::map<std::string, FieldContract> fields,
                                              std::map<std::string, std::vector<Parameter>> variants,
                                              TypeSet conformances, std::vector<MethodContract> methods)
    : kind_(kind),
      category_(category),
      parameters_(std::move(parameters)),
      parents_(copyElements(std::move(parents))),
      fields_(std::move(fields)),
      variants_(std::move(variants)),
      conformances_(std::move(conformances)),
      methods_(uniqueMethods(std::move(methods))) {}

// Conformances and methods match in any order, and fields and variants match by their map keys.
// Type parameters are compared position by position.
bool CoreRuntimeSchema::TypeContract::operator==(const TypeContract& other) const {
  return kind_ == other.kind_ && category_ == other.category_ && parameters_ == other.parameters_ &&
         sameValue(parents_, other.parents_) && fields_ == other.fields_ && variants_ == other.variants_ &&
         conformances_ == other.conformances_ &&
         sameElements(methods_, other.methods_,
                      [](const MethodContract& x, const MethodContract& y) { return x == y; });
}

// Methods go through the order-free hash because operator== ignores their order. Hashing the
// vector directly could give equal contracts different hashes.
std::size_t CoreRuntimeSchema::TypeContract::hash() const noexcept {
  return hashAll(kind_, category_, parameters_, parents_, fields_, variants_, conformances_,
                 unorderedHash(methods_, [](const MethodContract& method) { return method.hash(); }));
}

std::string CoreRuntimeSchema::TypeContract::toString() const {
  return RecordText("TypeContract")
      .field("kind", kind_)
      .field("category", category_)
      .field("parameters", parameters_)
      .field("parents", parents_)
      .field("fields", fields_)
      .field("variants", variants_)
      .field("conformances", conformances_)
      .field("methods", methods_)
      .str();
}

CoreRuntimeSchema::TypeFingerprint::TypeFingerprint(CoreTypePtr type, Contracts contracts)
    : type_(requireNonNull(std::move(type), "type")), contracts_(copyElements(std::move(contracts))) {}

// Fingerprints of two builds hold separately made contracts, so the comparison has to go by
// content. It ends even for types that refer to themselves, because a contract names other types
// by identity and does not point to their contracts.
bool CoreRuntimeSchema::TypeFingerprint::operator==(const TypeFingerprint& other) const {
  return *type_ == *other.type_ && sameValue(contracts_, other.contracts_);
}

std::size_t CoreRuntimeSchema::TypeFingerprint::hash() const noexcept { return hashAll(type_, contracts_); }

std::string CoreRuntimeSchema::TypeFingerprint::toString() const {
  return RecordText("TypeFingerprint").field("type", type_).field("contracts", contracts_).str();
}

}  // namespace vesk::core::identity
