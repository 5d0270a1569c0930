#pragma once
// The run-time schema: the shape of every guest type as a type contract keyed
// by its run-time type identity. Program ids change with every build, shapes
// do not, so retained state is matched against the current program by
// comparing type fingerprints (a type and the contract of every type it
// reaches). Every type inside a contract is absolute and names types by their
// run-time type identities.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/identity/runtime_identity.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/program.hpp"

namespace vesk::core::identity {

class CoreRuntimeSchema {
 public:
  enum class TypeKind : std::uint8_t { CLASS, VALUE, ANNOTATION, INTERFACE, ENUM };
  static constexpr std::array kTypeKinds{TypeKind::CLASS, TypeKind::VALUE, TypeKind::ANNOTATION, TypeKind::INTERFACE,
                                         TypeKind::ENUM};

  class FieldContract;
  class MethodContract;
  class Parameter;
  class TypeContract;
  class TypeFingerprint;

  // Types compared as a set: no two equal elements, order not significant.
  class TypeSet;

  using Contracts = std::map<ids::DefinitionId, std::shared_ptr<const TypeContract>>;

  // One contract per run-time type identity; an absent contract fails with a
  // message-less null-pointer failure.
  explicit CoreRuntimeSchema(Contracts contracts);

  // The contract of every aggregate, enum and interface of the program, under
  // its type identity.
  static std::shared_ptr<const CoreRuntimeSchema> derive(const CoreRuntimeIdentity& identity);

  const Contracts& contracts() const noexcept { return contracts_; }

  // The type with the contract of every guest type it reaches, each expanded
  // once. Default types of type parameters are not walked. A null-pointer
  // failure for an absent type.
  TypeFingerprint typeFingerprint(const ir::CoreTypePtr& type) const;

  // Whether a field value of type `a` can be kept unchanged in a field of type
  // `b`: equal types; or declared types with equal constructors, categories
  // and nullabilities that are user types (arguments aside) or one of the
  // builtin collections and Pair with pairwise migratable arguments.
  static bool migratableFieldType(const ir::CoreTypePtr& a, const ir::CoreTypePtr& b);

  // Whether changing type parameters from `a` to `b` forces a migration: a
  // change of their number, or a bound in `b` that `a` does not have at that
  // position. A removed bound or a changed default does not.
  static bool requiresTypeParameterMigration(const std::vector<ir::CoreTypeParameter>& a,
                                             const std::vector<ir::CoreTypeParameter>& b);

 private:
  Contracts contracts_;
};

std::string_view enumName(CoreRuntimeSchema::TypeKind value);

class CoreRuntimeSchema::TypeSet {
 public:
  TypeSet() = default;
  // Keeps the first of equal types, in the given order. An absent type fails
  // with a message-less null-pointer failure.
  explicit TypeSet(std::vector<ir::CoreTypePtr> types);

  const std::vector<ir::CoreTypePtr>& elements() const noexcept { return types_; }
  bool contains(const ir::CoreType& type) const;

  bool operator==(const TypeSet& other) const;
  // Independent of the order.
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::vector<ir::CoreTypePtr> types_;
};

class CoreRuntimeSchema::FieldContract {
 public:
  // A null-pointer failure "type".
  FieldContract(ir::CoreVisibility visibility, ir::CoreTypePtr type);

  ir::CoreVisibility visibility() const noexcept { return visibility_; }
  const ir::CoreTypePtr& type() const noexcept { return type_; }

  bool operator==(const FieldContract& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  ir::CoreVisibility visibility_;
  ir::CoreTypePtr type_;
};

class CoreRuntimeSchema::MethodContract {
 public:
  // Null-pointer failures for an absent argument type ("arguments" element,
  // message-less) or result ("result").
  MethodContract(std::string name, std::vector<ir::CoreTypeParameter> parameters,
                 std::vector<ir::CoreTypePtr> arguments, ir::CoreTypePtr result);

  const std::string& name() const noexcept { return name_; }
  // The method's own type parameters.
  const std::vector<ir::CoreTypeParameter>& parameters() const noexcept { return parameters_; }
  // The parameter types.
  const std::vector<ir::CoreTypePtr>& arguments() const noexcept { return arguments_; }
  const ir::CoreTypePtr& result() const noexcept { return result_; }

  bool operator==(const MethodContract& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::string name_;
  std::vector<ir::CoreTypeParameter> parameters_;
  std::vector<ir::CoreTypePtr> arguments_;
  ir::CoreTypePtr result_;
};

class CoreRuntimeSchema::Parameter {
 public:
  // A null-pointer failure "type".
  Parameter(std::string name, ir::CoreTypePtr type);

  const std::string& name() const noexcept { return name_; }
  const ir::CoreTypePtr& type() const noexcept { return type_; }

  bool operator==(const Parameter& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::string name_;
  ir::CoreTypePtr type_;
};

class CoreRuntimeSchema::TypeContract {
 public:
  TypeContract(TypeKind kind, ir::CoreValueCategory category, std::vector<ir::CoreTypeParameter> parameters,
               std::vector<ir::CoreTypePtr> parents, std::map<std::string, FieldContract> fields,
               std::map<std::string, std::vector<Parameter>> variants, TypeSet conformances,
               std::vector<MethodContract> methods);

  TypeKind kind() const noexcept { return kind_; }
  ir::CoreValueCategory category() const noexcept { return category_; }
  const std::vector<ir::CoreTypeParameter>& parameters() const noexcept { return parameters_; }
  const std::vector<ir::CoreTypePtr>& parents() const noexcept { return parents_; }
  const std::map<std::string, FieldContract>& fields() const noexcept { return fields_; }
  const std::map<std::string, std::vector<Parameter>>& variants() const noexcept { return variants_; }
  const TypeSet& conformances() const noexcept { return conformances_; }
  // A set: equal methods are kept once and the order is not significant.
  const std::vector<MethodContract>& methods() const noexcept { return methods_; }

  bool operator==(const TypeContract& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  TypeKind kind_;
  ir::CoreValueCategory category_;
  std::vector<ir::CoreTypeParameter> parameters_;
  std::vector<ir::CoreTypePtr> parents_;
  std::map<std::string, FieldContract> fields_;
  std::map<std::string, std::vector<Parameter>> variants_;
  TypeSet conformances_;
  std::vector<MethodContract> methods_;
};

class CoreRuntimeSchema::TypeFingerprint {
 public:
  // A null-pointer failure "type"; an absent contract a message-less one.
  TypeFingerprint(ir::CoreTypePtr type, Contracts contracts);

  const ir::CoreTypePtr& type() const noexcept { return type_; }
  const Contracts& contracts() const noexcept { return contracts_; }

  // Equal types and equal contract maps.
  bool operator==(const TypeFingerprint& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  ir::CoreTypePtr type_;
  Contracts contracts_;
};

}  // namespace vesk::core::identity
