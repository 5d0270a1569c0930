/*
 * Gives the records that describe builtin types, their members and their capabilities their
 * construction, hashing and text form. The records nest: a TypeDefinition holds symbols, members
 * and capabilities, which in turn hold AbiType values, so hashing or printing the outer record
 * takes in the inner ones. Constructors store what they are given without checking it, so
 * consistency between fields is up to whoever builds the record. In each record, hash and toString
 * go through the same fields in the same order.
 */
#include "runtime/core/abi/builtin_contracts.hpp"

#include <utility>

#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::abi {

// The views point at string literals, so they stay valid for the whole run. A value that matches
// no constant gives an empty view instead of a failure. The switch has no default, which lets
// compilers warn when a new constant is not handled.
std::string_view enumName(AbiType::Kind kind) noexcept {
  switch (kind) {
    case AbiType::Kind::DECLARED: return "DECLARED";
    case AbiType::Kind::TYPE_PARAMETER: return "TYPE_PARAMETER";
    case AbiType::Kind::REFERENCE: return "REFERENCE";
    case AbiType::Kind::VOID: return "VOID";
    // The constant carries an underscore because NULL is a standard macro; the text does not.
    case AbiType::Kind::NULL_: return "NULL";
    case AbiType::Kind::ERROR: return "ERROR";
    case AbiType::Kind::EXISTENTIAL: return "EXISTENTIAL";
  }
  return {};
}

// VOID is a constant of both Kind and Category with the same text. The argument's type picks the
// overload, and the text alone does not tell which enum it came from.
std::string_view enumName(AbiType::Category category) noexcept {
  switch (category) {
    case AbiType::Category::VALUE: return "VALUE";
    case AbiType::Category::IDENTITY: return "IDENTITY";
    case AbiType::Category::POLYMORPHIC: return "POLYMORPHIC";
    case AbiType::Category::DYNAMIC: return "DYNAMIC";
    case AbiType::Category::VOID: return "VOID";
  }
  return {};
}

std::string_view enumName(BuiltinContracts::SymbolKind kind) noexcept {
  switch (kind) {
    case BuiltinContracts::SymbolKind::TYPE: return "TYPE";
    case BuiltinContracts::SymbolKind::METHOD: return "METHOD";
    case BuiltinContracts::SymbolKind::TYPE_METHOD: return "TYPE_METHOD";
    case BuiltinContracts::SymbolKind::FIELD: return "FIELD";
    case BuiltinContracts::SymbolKind::FUNCTION: return "FUNCTION";
  }
  return {};
}

// NONE is a real constant with its own text, distinct from the empty view for an unknown value.
std::string_view enumName(BuiltinContracts::IndexKind kind) noexcept {
  switch (kind) {
    case BuiltinContracts::IndexKind::NONE: return "NONE";
    case BuiltinContracts::IndexKind::INTEGER: return "INTEGER";
    case BuiltinContracts::IndexKind::VALUE: return "VALUE";
  }
  return {};
}

// Text and lists are taken by value and moved into place, so a caller that passes temporaries pays
// for no copy. The arguments are AbiType values themselves, so a type owns its whole tree of
// arguments.
AbiType::AbiType(Kind kind, std::string identity, std::string name, std::vector<AbiType> arguments, Category category,
                 bool nullable)
    : kind_(kind),
      identity_(std::move(identity)),
      name_(std::move(name)),
      arguments_(std::move(arguments)),
      category_(category),
      nullable_(nullable) {}

// Worked out afresh on each call, at a cost that grows with the nested arguments. Being noexcept,
// it would end the process if anything beneath it threw. Types that differ in nullable_ alone feed
// different values to the hash.
std::size_t AbiType::hash() const noexcept {
  return hashAll(kind_, identity_, name_, arguments_, category_, nullable_);
}

std::string AbiType::toString() const {
  return RecordText("AbiType")
      .field("kind", kind_)
      .field("identity", identity_)
      .field("name", name_)
      .field("arguments", arguments_)
      .field("category", category_)
      .field("nullable", nullable_)
      .str();
}

using Contracts = BuiltinContracts;

// Records that a default exists, not what it is.
Contracts::Parameter::Parameter(std::string name, AbiType type, bool hasDefault)
    : name_(std::move(name)), type_(std::move(type)), hasDefault_(hasDefault) {}

std::size_t Contracts::Parameter::hash() const noexcept { return hashAll(name_, type_, hasDefault_); }

std::string Contracts::Parameter::toString() const {
  return RecordText("Parameter").field("name", name_).field("type", type_).field("hasDefault", hasDefault_).str();
}

// The bound and the default may each be absent, independently of the other. An absent one stays an
// empty optional and takes part in the hash and the text as such.
Contracts::TypeParameter::TypeParameter(std::string name, AbiType type, std::optional<AbiType> upperBound,
                                        std::optional<AbiType> defaultType)
    : name_(std::move(name)),
      type_(std::move(type)),
      upperBound_(std::move(upperBound)),
      defaultType_(std::move(defaultType)) {}

std::size_t Contracts::TypeParameter::hash() const noexcept { return hashAll(name_, type_, upperBound_, defaultType_); }

std::string Contracts::TypeParameter::toString() const {
  return RecordText("TypeParameter")
      .field("name", name_)
      .field("type", type_)
      .field("upperBound", upperBound_)
      .field("defaultType", defaultType_)
      .str();
}

// The kind is not compared with the lists, so a FIELD given parameters is stored as it stands.
// Both lists keep the order they arrive in.
Contracts::Symbol::Symbol(std::string name, SymbolKind kind, AbiType type, std::vector<TypeParameter> typeParameters,
                          std::vector<Parameter> parameters, std::string documentation)
    : name_(std::move(name)),
      kind_(kind),
      type_(std::move(type)),
      typeParameters_(std::move(typeParameters)),
      parameters_(std::move(parameters)),
      documentation_(std::move(documentation)) {}

// The documentation counts too, so rewording it changes what is hashed even when the rest of the
// symbol is the same.
std::size_t Contracts::Symbol::hash() const noexcept {
  return hashAll(name_, kind_, type_, typeParameters_, parameters_, documentation_);
}

std::string Contracts::Symbol::toString() const {
  return RecordText("Symbol")
      .field("name", name_)
      .field("kind", kind_)
      .field("type", type_)
      .field("typeParameters", typeParameters_)
      .field("parameters", parameters_)
      .field("documentation", documentation_)
      .str();
}

// The first id is required and the second may be absent; absence is kept as an empty optional, not
// as a reserved id.
Contracts::MemberDefinition::MemberDefinition(Symbol symbol, IntrinsicId intrinsic,
                                              std::optional<IntrinsicId> writeIntrinsic)
    : symbol_(std::move(symbol)), intrinsic_(intrinsic), writeIntrinsic_(writeIntrinsic) {}

std::size_t Contracts::MemberDefinition::hash() const noexcept { return hashAll(symbol_, intrinsic_, writeIntrinsic_); }

std::string Contracts::MemberDefinition::toString() const {
  return RecordText("MemberDefinition")
      .field("symbol", symbol_)
      .field("intrinsic", intrinsic_)
      .field("writeIntrinsic", writeIntrinsic_)
      .str();
}

// Holds no result type of its own; the symbol of the TypeDefinition that contains it names the
// type.
Contracts::ConstructorCapability::ConstructorCapability(std::vector<Parameter> parameters, IntrinsicId intrinsic)
    : parameters_(std::move(parameters)), intrinsic_(intrinsic) {}

std::size_t Contracts::ConstructorCapability::hash() const noexcept { return hashAll(parameters_, intrinsic_); }

std::string Contracts::ConstructorCapability::toString() const {
  return RecordText("ConstructorCapability").field("parameters", parameters_).field("intrinsic", intrinsic_).str();
}

Contracts::IterableCapability::IterableCapability(AbiType elementType, IntrinsicId intrinsic)
    : elementType_(std::move(elementType)), intrinsic_(intrinsic) {}

std::size_t Contracts::IterableCapability::hash() const noexcept { return hashAll(elementType_, intrinsic_); }

std::string Contracts::IterableCapability::toString() const {
  return RecordText("IterableCapability").field("elementType", elementType_).field("intrinsic", intrinsic_).str();
}

// Reading needs an id while writing is optional. The kind and the key type are stored side by side
// without being compared.
Contracts::IndexCapability::IndexCapability(IndexKind kind, AbiType keyType, AbiType resultType,
                                            IntrinsicId readIntrinsic, std::optional<IntrinsicId> writeIntrinsic)
    : kind_(kind),
      keyType_(std::move(keyType)),
      resultType_(std::move(resultType)),
      readIntrinsic_(readIntrinsic),
      writeIntrinsic_(writeIntrinsic) {}

// The kind is hashed beside the key type, so INTEGER and VALUE access with the same key type still
// feed different values.
std::size_t Contracts::IndexCapability::hash() const noexcept {
  return hashAll(kind_, keyType_, resultType_, readIntrinsic_, writeIntrinsic_);
}

std::string Contracts::IndexCapability::toString() const {
  return RecordText("IndexCapability")
      .field("kind", kind_)
      .field("keyType", keyType_)
      .field("resultType", resultType_)
      .field("readIntrinsic", readIntrinsic_)
      .field("writeIntrinsic", writeIntrinsic_)
      .str();
}

// The two member lists have the same type and stand next to each other, so swapping them at a call
// still compiles. Constructor, collection literal, iteration and indexing are separate optionals:
// a type may, for example, be iterable without being indexable.
Contracts::TypeDefinition::TypeDefinition(Symbol symbol, RuntimeShape runtimeShape,
                                          std::optional<ConstructorCapability> constructor,
                                          std::optional<IntrinsicId> collectionLiteral, bool defaultCollectionLiteral,
                                          std::optional<IterableCapability> iterable,
                                          std::optional<IndexCapability> index, std::vector<MemberDefinition> members,
                                          std::vector<MemberDefinition> typeMembers, bool hidden)
    : symbol_(std::move(symbol)),
      runtimeShape_(runtimeShape),
      constructor_(std::move(constructor)),
      collectionLiteral_(collectionLiteral),
      defaultCollectionLiteral_(defaultCollectionLiteral),
      iterable_(std::move(iterable)),
      index_(std::move(index)),
      members_(std::move(members)),
      typeMembers_(std::move(typeMembers)),
      hidden_(hidden) {}

// Reaches every member and each nested type, and nothing is cached, so this is the costliest hash
// here. Keeping the result is worthwhile where it is needed often.
std::size_t Contracts::TypeDefinition::hash() const noexcept {
  return hashAll(symbol_, runtimeShape_, constructor_, collectionLiteral_, defaultCollectionLiteral_, iterable_, index_,
                 members_, typeMembers_, hidden_);
}

// Prints the nested records in full, so the text grows with the number of members. A hidden type
// is printed like the others, with its flag as the last field.
std::string Contracts::TypeDefinition::toString() const {
  return RecordText("TypeDefinition")
      .field("symbol", symbol_)
      .field("runtimeShape", runtimeShape_)
      .field("constructor", constructor_)
      .field("collectionLiteral", collectionLiteral_)
      .field("defaultCollectionLiteral", defaultCollectionLiteral_)
      .field("iterable", iterable_)
      .field("index", index_)
      .field("members", members_)
      .field("typeMembers", typeMembers_)
      .field("hidden", hidden_)
      .str();
}

}  // namespace vesk::core::abi
