#pragma once
// The contracts of the standard library's builtin types (std.core): for each
// of the 34 types its symbol, host representation, the intrinsics that
// construct, build from a collection literal, iterate and index it, and its
// members with the intrinsic that implements each. The table is one constant,
// built on first use and shared by all threads.
//
// Types inside the table are AbiType values: a small self-contained
// description of a type, independent of the core program's types.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/abi/runtime_shape.hpp"

namespace vesk::core::abi {

class AbiType {
 public:
  // NULL is a macro of the C library, so that constant is spelled NULL_ here;
  // its name (enumName, text forms) is "NULL".
  enum class Kind : std::uint8_t { DECLARED, TYPE_PARAMETER, REFERENCE, VOID, NULL_, ERROR, EXISTENTIAL };
  // The value categories of the core types, in the same order.
  enum class Category : std::uint8_t { VALUE, IDENTITY, POLYMORPHIC, DYNAMIC, VOID };

  AbiType(Kind kind, std::string identity, std::string name, std::vector<AbiType> arguments, Category category,
          bool nullable);

  Kind kind() const noexcept { return kind_; }
  // "std.core.List"; "std.core.Map/K" for a type's parameter, "std.core.Class/annotation/A"
  // for a method's; "std.core.Void", "std.core.existential" and "<error>" for the others.
  const std::string& identity() const noexcept { return identity_; }
  const std::string& name() const noexcept { return name_; }
  const std::vector<AbiType>& arguments() const noexcept { return arguments_; }
  Category category() const noexcept { return category_; }
  bool nullable() const noexcept { return nullable_; }

  bool operator==(const AbiType&) const = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  Kind kind_;
  std::string identity_;
  std::string name_;
  std::vector<AbiType> arguments_;
  Category category_;
  bool nullable_;
};

std::string_view enumName(AbiType::Kind kind) noexcept;
std::string_view enumName(AbiType::Category category) noexcept;

class BuiltinContracts {
 public:
  BuiltinContracts() = delete;

  enum class SymbolKind : std::uint8_t { TYPE, METHOD, TYPE_METHOD, FIELD, FUNCTION };
  enum class IndexKind : std::uint8_t { NONE, INTEGER, VALUE };

  class Parameter;
  class TypeParameter;
  class Symbol;
  class MemberDefinition;
  class ConstructorCapability;
  class IterableCapability;
  class IndexCapability;
  class TypeDefinition;

  // The contract of the builtin type with this simple name ("List"), or nullptr
  // when the name is not one of the 34 (matching is exact and case-sensitive;
  // "std.core.List" is not a key).
  static const TypeDefinition* type(std::string_view name);
};

std::string_view enumName(BuiltinContracts::SymbolKind kind) noexcept;
std::string_view enumName(BuiltinContracts::IndexKind kind) noexcept;

class BuiltinContracts::Parameter {
 public:
  Parameter(std::string name, AbiType type, bool hasDefault);

  const std::string& name() const noexcept { return name_; }
  const AbiType& type() const noexcept { return type_; }
  bool hasDefault() const noexcept { return hasDefault_; }

  bool operator==(const Parameter&) const = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::string name_;
  AbiType type_;
  bool hasDefault_;
};

class BuiltinContracts::TypeParameter {
 public:
  TypeParameter(std::string name, AbiType type, std::optional<AbiType> upperBound, std::optional<AbiType> defaultType);

  const std::string& name() const noexcept { return name_; }
  // The TYPE_PARAMETER type that names this parameter.
  const AbiType& type() const noexcept { return type_; }
  const std::optional<AbiType>& upperBound() const noexcept { return upperBound_; }
  const std::optional<AbiType>& defaultType() const noexcept { return defaultType_; }

  bool operator==(const TypeParameter&) const = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::string name_;
  AbiType type_;
  std::optional<AbiType> upperBound_;
  std::optional<AbiType> defaultType_;
};

class BuiltinContracts::Symbol {
 public:
  Symbol(std::string name, SymbolKind kind, AbiType type, std::vector<TypeParameter> typeParameters,
         std::vector<Parameter> parameters, std::string documentation);

  const std::string& name() const noexcept { return name_; }
  SymbolKind kind() const noexcept { return kind_; }
  // A TYPE symbol's own type (without arguments), a method's result type, or a field's type.
  const AbiType& type() const noexcept { return type_; }
  const std::vector<TypeParameter>& typeParameters() const noexcept { return typeParameters_; }
  const std::vector<Parameter>& parameters() const noexcept { return parameters_; }
  const std::string& documentation() const noexcept { return documentation_; }

  bool operator==(const Symbol&) const = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::string name_;
  SymbolKind kind_;
  AbiType type_;
  std::vector<TypeParameter> typeParameters_;
  std::vector<Parameter> parameters_;
  std::string documentation_;
};

class BuiltinContracts::MemberDefinition {
 public:
  MemberDefinition(Symbol symbol, IntrinsicId intrinsic, std::optional<IntrinsicId> writeIntrinsic);

  const Symbol& symbol() const noexcept { return symbol_; }
  // Runs the method, or reads the field.
  IntrinsicId intrinsic() const noexcept { return intrinsic_; }
  // Writes the field; present only for writable fields.
  const std::optional<IntrinsicId>& writeIntrinsic() const noexcept { return writeIntrinsic_; }

  bool operator==(const MemberDefinition&) const = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  Symbol symbol_;
  IntrinsicId intrinsic_;
  std::optional<IntrinsicId> writeIntrinsic_;
};

class BuiltinContracts::ConstructorCapability {
 public:
  ConstructorCapability(std::vector<Parameter> parameters, IntrinsicId intrinsic);

  const std::vector<Parameter>& parameters() const noexcept { return parameters_; }
  IntrinsicId intrinsic() const noexcept { return intrinsic_; }

  bool operator==(const ConstructorCapability&) const = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::vector<Parameter> parameters_;
  IntrinsicId intrinsic_;
};

class BuiltinContracts::IterableCapability {
 public:
  IterableCapability(AbiType elementType, IntrinsicId intrinsic);

  const AbiType& elementType() const noexcept { return elementType_; }
  // Starts an iteration over a value.
  IntrinsicId intrinsic() const noexcept { return intrinsic_; }

  bool operator==(const IterableCapability&) const = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  AbiType elementType_;
  IntrinsicId intrinsic_;
};

class BuiltinContracts::IndexCapability {
 public:
  IndexCapability(IndexKind kind, AbiType keyType, AbiType resultType, IntrinsicId readIntrinsic,
                  std::optional<IntrinsicId> writeIntrinsic);

  IndexKind kind() const noexcept { return kind_; }
  const AbiType& keyType() const noexcept { return keyType_; }
  // The element type read or written.
  const AbiType& resultType() const noexcept { return resultType_; }
  IntrinsicId readIntrinsic() const noexcept { return readIntrinsic_; }
  const std::optional<IntrinsicId>& writeIntrinsic() const noexcept { return writeIntrinsic_; }

  bool operator==(const IndexCapability&) const = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  IndexKind kind_;
  AbiType keyType_;
  AbiType resultType_;
  IntrinsicId readIntrinsic_;
  std::optional<IntrinsicId> writeIntrinsic_;
};

class BuiltinContracts::TypeDefinition {
 public:
  TypeDefinition(Symbol symbol, RuntimeShape runtimeShape, std::optional<ConstructorCapability> constructor,
                 std::optional<IntrinsicId> collectionLiteral, bool defaultCollectionLiteral,
                 std::optional<IterableCapability> iterable, std::optional<IndexCapability> index,
                 std::vector<MemberDefinition> members, std::vector<MemberDefinition> typeMembers, bool hidden);

  const Symbol& symbol() const noexcept { return symbol_; }
  RuntimeShape runtimeShape() const noexcept { return runtimeShape_; }
  const std::optional<ConstructorCapability>& constructor() const noexcept { return constructor_; }
  const std::optional<IntrinsicId>& collectionLiteral() const noexcept { return collectionLiteral_; }
  // True for the type a collection literal builds by default (Array only).
  bool defaultCollectionLiteral() const noexcept { return defaultCollectionLiteral_; }
  const std::optional<IterableCapability>& iterable() const noexcept { return iterable_; }
  const std::optional<IndexCapability>& index() const noexcept { return index_; }
  // Instance methods and fields, in declaration order.
  const std::vector<MemberDefinition>& members() const noexcept { return members_; }
  // Methods called on the type itself.
  const std::vector<MemberDefinition>& typeMembers() const noexcept { return typeMembers_; }
  // True for the internal types NativeIterator and __JarBindingToken.
  bool hidden() const noexcept { return hidden_; }

  bool operator==(const TypeDefinition&) const = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  Symbol symbol_;
  RuntimeShape runtimeShape_;
  std::optional<ConstructorCapability> constructor_;
  std::optional<IntrinsicId> collectionLiteral_;
  bool defaultCollectionLiteral_;
  std::optional<IterableCapability> iterable_;
  std::optional<IndexCapability> index_;
  std::vector<MemberDefinition> members_;
  std::vector<MemberDefinition> typeMembers_;
  bool hidden_;
};

}  // namespace vesk::core::abi
