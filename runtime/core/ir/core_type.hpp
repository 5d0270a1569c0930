#pragma once
// Static types of the core program: the CoreType family and the records that
// qualify and reify types.
//
// A CoreType is immutable and held as `CoreTypePtr` (shared_ptr to const). Its
// hash is computed once at construction from the cached hashes of its parts,
// so a type is a cheap key of hash maps: use `CoreTypeHash` / `CoreTypeEqual`
// (or `CoreTypeMap<V>`), which compare by value, never by pointer.
//
// Build types with std::make_shared, e.g.
//   std::make_shared<const CoreType::Declared>(head, args, CoreValueCategory::VALUE, CoreNullability::NON_NULL)

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/source/module_coordinate.hpp"

namespace vesk::core::ir {

// How values of a declared type behave. DYNAMIC and VOID exist as constants
// but are never the category of a declared type.
enum class CoreValueCategory : std::uint8_t { VALUE, IDENTITY, POLYMORPHIC, DYNAMIC, VOID };
inline constexpr std::array kCoreValueCategories{CoreValueCategory::VALUE, CoreValueCategory::IDENTITY,
                                                 CoreValueCategory::POLYMORPHIC, CoreValueCategory::DYNAMIC,
                                                 CoreValueCategory::VOID};
std::string_view enumName(CoreValueCategory value);
std::optional<CoreValueCategory> parseCoreValueCategory(std::string_view name);

enum class CoreNullability : std::uint8_t { NON_NULL, NULLABLE };
inline constexpr std::array kCoreNullabilities{CoreNullability::NON_NULL, CoreNullability::NULLABLE};
std::string_view enumName(CoreNullability value);
std::optional<CoreNullability> parseCoreNullability(std::string_view name);

enum class CoreVisibility : std::uint8_t { PUBLIC, PRIVATE };
inline constexpr std::array kCoreVisibilities{CoreVisibility::PUBLIC, CoreVisibility::PRIVATE};
std::string_view enumName(CoreVisibility value);
std::optional<CoreVisibility> parseCoreVisibility(std::string_view name);

// ---------------------------------------------------------------------------
// The head of a declared type: a builtin type or a user definition.

class CoreTypeConstructor;
using CoreTypeConstructorPtr = std::shared_ptr<const CoreTypeConstructor>;

class CoreTypeConstructor {
 public:
  enum class Kind : std::uint8_t { BUILTIN, USER };
  class Builtin;
  class User;

  virtual ~CoreTypeConstructor() = default;

  Kind kind() const noexcept { return kind_; }
  std::size_t hash() const noexcept { return hash_; }
  bool operator==(const CoreTypeConstructor& other) const;
  virtual std::string toString() const = 0;

  // The case, or nullptr when this is another case.
  template <class Case>
  const Case* as() const noexcept {
    return kind_ == Case::kKind ? static_cast<const Case*>(this) : nullptr;
  }

 protected:
  CoreTypeConstructor(Kind kind, std::size_t hash) noexcept : kind_(kind), hash_(hash) {}
  CoreTypeConstructor(const CoreTypeConstructor&) = default;

 private:
  Kind kind_;
  std::size_t hash_;
};

std::string_view enumName(CoreTypeConstructor::Kind value);

class CoreTypeConstructor::Builtin final : public CoreTypeConstructor {
 public:
  static constexpr Kind kKind = Kind::BUILTIN;
  explicit Builtin(ids::BuiltinTypeId id);

  const ids::BuiltinTypeId& id() const noexcept { return id_; }
  bool operator==(const Builtin& other) const { return id_ == other.id_; }
  std::string toString() const override;

 private:
  ids::BuiltinTypeId id_;
};

class CoreTypeConstructor::User final : public CoreTypeConstructor {
 public:
  static constexpr Kind kKind = Kind::USER;
  // A missing definition fails with a null-pointer failure "definition".
  explicit User(ids::CoreDefinitionLinkPtr definition);

  const ids::CoreDefinitionLinkPtr& definition() const noexcept { return definition_; }
  bool operator==(const User& other) const;
  std::string toString() const override;

 private:
  ids::CoreDefinitionLinkPtr definition_;
};

// ---------------------------------------------------------------------------
// CoreType

class CoreType;
using CoreTypePtr = std::shared_ptr<const CoreType>;

// A substitution maps a type-parameter index to its replacement, or to nullptr
// for "nothing". See the lookups below.
using CoreTypeSubstitutions = std::function<CoreTypePtr(std::int32_t)>;

class CoreType : public std::enable_shared_from_this<CoreType> {
 public:
  enum class Kind : std::uint8_t { DECLARED, FUNCTION, PARAMETER, REFERENCE, SPECIAL };
  // NULL is a macro of the C library, so that constant is spelled NULL_ here;
  // its name (enumName, text forms, encodings) is "NULL".
  enum class SpecialKind : std::uint8_t { VOID, NULL_, DYNAMIC, EXISTENTIAL };
  static constexpr std::array kSpecialKinds{SpecialKind::VOID, SpecialKind::NULL_, SpecialKind::DYNAMIC,
                                            SpecialKind::EXISTENTIAL};

  class Declared;
  class Function;
  class Parameter;
  class Reference;
  class Special;

  virtual ~CoreType() = default;

  Kind kind() const noexcept { return kind_; }
  // Cached at construction.
  std::size_t hash() const noexcept { return hash_; }
  // By value: kind, then the components in order.
  bool operator==(const CoreType& other) const;
  // The record text form, e.g. "Parameter[index=0, nullability=NON_NULL]".
  virtual std::string toString() const = 0;

  // True for a declared, function or parameter type whose nullability is
  // NULLABLE; false for every reference and special type.
  bool isNullable() const noexcept;
  // The nullable form: this very value when it is already nullable or special;
  // an illegal-state failure "reference types cannot be nullable" for a reference.
  CoreTypePtr asNullable() const;
  // This type with every type parameter replaced through `substitutions`.
  // Declared, function and reference nodes are always rebuilt; special types
  // come back as the same value.
  CoreTypePtr substitute(const CoreTypeSubstitutions& substitutions) const;

  // The case, or nullptr when this is another case.
  template <class Case>
  const Case* as() const noexcept {
    return kind_ == Case::kKind ? static_cast<const Case*>(this) : nullptr;
  }

 protected:
  explicit CoreType(Kind kind) noexcept : kind_(kind), hash_(0) {}
  CoreType(const CoreType& other) noexcept
      : std::enable_shared_from_this<CoreType>(), kind_(other.kind_), hash_(other.hash_) {}
  // Each case sets its hash once, at the end of its constructor.
  void setHash(std::size_t hash) noexcept { hash_ = hash; }

  // This value as a shared pointer: the owning pointer when there is one,
  // else a copy.
  CoreTypePtr self() const;

 private:
  Kind kind_;
  std::size_t hash_;
};

std::string_view enumName(CoreType::Kind value);
std::string_view enumName(CoreType::SpecialKind value);
std::optional<CoreType::SpecialKind> parseSpecialKind(std::string_view name);

class CoreType::Declared final : public CoreType {
 public:
  static constexpr Kind kKind = Kind::DECLARED;
  // Checks: "constructor", the argument list copied, then a DYNAMIC or VOID
  // category fails with "declared core types require a concrete value category".
  Declared(CoreTypeConstructorPtr constructor, std::vector<CoreTypePtr> arguments, CoreValueCategory category,
           CoreNullability nullability);

  const CoreTypeConstructorPtr& constructor() const noexcept { return constructor_; }
  const std::vector<CoreTypePtr>& arguments() const noexcept { return arguments_; }
  CoreValueCategory category() const noexcept { return category_; }
  CoreNullability nullability() const noexcept { return nullability_; }

  bool operator==(const Declared& other) const;
  std::string toString() const override;

 private:
  CoreTypeConstructorPtr constructor_;
  std::vector<CoreTypePtr> arguments_;
  CoreValueCategory category_;
  CoreNullability nullability_;
};

class CoreType::Function final : public CoreType {
 public:
  static constexpr Kind kKind = Kind::FUNCTION;
  // Checks: "returnType", then the parameter list copied.
  Function(CoreTypePtr returnType, std::vector<CoreTypePtr> parameterTypes, CoreNullability nullability);

  const CoreTypePtr& returnType() const noexcept { return returnType_; }
  const std::vector<CoreTypePtr>& parameterTypes() const noexcept { return parameterTypes_; }
  CoreNullability nullability() const noexcept { return nullability_; }

  bool operator==(const Function& other) const;
  std::string toString() const override;

 private:
  CoreTypePtr returnType_;
  std::vector<CoreTypePtr> parameterTypes_;
  CoreNullability nullability_;
};

class CoreType::Parameter final : public CoreType {
 public:
  static constexpr Kind kKind = Kind::PARAMETER;
  // A negative index fails with "type parameter index must not be negative".
  Parameter(std::int32_t index, CoreNullability nullability);

  std::int32_t index() const noexcept { return index_; }
  CoreNullability nullability() const noexcept { return nullability_; }

  bool operator==(const Parameter& other) const noexcept {
    return index_ == other.index_ && nullability_ == other.nullability_;
  }
  std::string toString() const override;

 private:
  std::int32_t index_;
  CoreNullability nullability_;
};

class CoreType::Reference final : public CoreType {
 public:
  static constexpr Kind kKind = Kind::REFERENCE;
  // Checks: "target", then a reference or nullable target fails with
  // "reference target must be non-reference and non-nullable".
  explicit Reference(CoreTypePtr target);

  const CoreTypePtr& target() const noexcept { return target_; }

  bool operator==(const Reference& other) const;
  std::string toString() const override;

 private:
  CoreTypePtr target_;
};

class CoreType::Special final : public CoreType {
 public:
  static constexpr Kind kKind = Kind::SPECIAL;
  explicit Special(SpecialKind kind);

  // The component named `kind` (kind() is the family's case tag).
  SpecialKind specialKind() const noexcept { return specialKind_; }

  bool operator==(const Special& other) const noexcept { return specialKind_ == other.specialKind_; }
  std::string toString() const override;

 private:
  SpecialKind specialKind_;
};

// ---------------------------------------------------------------------------
// The three lookups callers pass to substitute(). Each keeps its own copy of
// the arguments.

// By index into the list; an index outside it fails with the list's
// index-out-of-range failure ("Index 3 out of bounds for length 2"), which
// substitute() lets pass.
CoreTypeSubstitutions listSubstitutions(std::vector<CoreTypePtr> arguments);
// By index into the list; an index at or beyond its end answers a new non-null
// Parameter of that index, so parameters beyond the arguments survive.
CoreTypeSubstitutions openListSubstitutions(std::vector<CoreTypePtr> arguments);
// By index into the map; an absent index answers nothing (nullptr).
CoreTypeSubstitutions mapSubstitutions(std::map<std::int32_t, CoreTypePtr> bindings);

// ---------------------------------------------------------------------------
// Hash-map support: by value, with the cached hash.

// Deliberately not noexcept: libstdc++ then keeps each entry's hash in its
// node and compares it before calling the (deep) equality, so a lookup walks
// a bucket without touching the keys of other entries.
struct CoreTypeHash {
  std::size_t operator()(const CoreTypePtr& type) const { return type ? type->hash() : 0u; }
  std::size_t operator()(const CoreType& type) const { return type.hash(); }
};

struct CoreTypeEqual {
  bool operator()(const CoreTypePtr& a, const CoreTypePtr& b) const {
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
  }
};

template <class V>
using CoreTypeMap = std::unordered_map<CoreTypePtr, V, CoreTypeHash, CoreTypeEqual>;

// ---------------------------------------------------------------------------
// Shared immutable instances. Being records they compare by value, so an
// equal value built elsewhere is interchangeable with them.

class WellKnownTypes {
 public:
  WellKnownTypes() = delete;

  static const CoreTypePtr& voidType();
  static const CoreTypePtr& nullType();
  static const CoreTypePtr& dynamicType();
  static const CoreTypePtr& existentialType();
  // Non-null, argument-less, POLYMORPHIC.
  static const CoreTypePtr& anyType();
  static const CoreTypePtr& numberType();
  // Non-null, argument-less, VALUE.
  static const CoreTypePtr& integerType();
  static const CoreTypePtr& longType();
  static const CoreTypePtr& floatType();
  static const CoreTypePtr& doubleType();
};

// ---------------------------------------------------------------------------
// The declaration of one type parameter of a definition.

class CoreTypeParameter {
 public:
  // Checks: a negative index fails with "type parameter index must not be
  // negative"; an optional that holds no type fails with "upperBound" or
  // "defaultType".
  CoreTypeParameter(std::int32_t index, std::optional<CoreTypePtr> upperBound, std::optional<CoreTypePtr> defaultType);

  std::int32_t index() const noexcept { return index_; }
  const std::optional<CoreTypePtr>& upperBound() const noexcept { return upperBound_; }
  const std::optional<CoreTypePtr>& defaultType() const noexcept { return defaultType_; }

  bool operator==(const CoreTypeParameter& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::int32_t index_;
  std::optional<CoreTypePtr> upperBound_;
  std::optional<CoreTypePtr> defaultType_;
};

// The argument for type parameter `typeParameterIndex` is, at run time, the
// value of local `localIndex` of the enclosing callable.
class CoreTypeCapture {
 public:
  CoreTypeCapture(std::int32_t typeParameterIndex, std::int32_t localIndex) noexcept
      : typeParameterIndex_(typeParameterIndex), localIndex_(localIndex) {}

  std::int32_t typeParameterIndex() const noexcept { return typeParameterIndex_; }
  std::int32_t localIndex() const noexcept { return localIndex_; }

  bool operator==(const CoreTypeCapture& other) const noexcept = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::int32_t typeParameterIndex_;
  std::int32_t localIndex_;
};

// The type an expression reifies into the run: a template in terms of the
// enclosing callable's type parameters, and the locals that hold them.
class CoreRuntimeType {
 public:
  // Checks: "template"; the captures are copied, sorted by type-parameter
  // index (stable), and two for one type parameter fail with "runtime type
  // captures must be unique".
  CoreRuntimeType(CoreTypePtr templateType, std::vector<CoreTypeCapture> captures);

  // The component named `template`.
  const CoreTypePtr& templateType() const noexcept { return template_; }
  // Sorted by ascending type-parameter index.
  const std::vector<CoreTypeCapture>& captures() const noexcept { return captures_; }

  // The run-time type: the template itself when there are no captures;
  // otherwise the template substituted with the type that `readLocal` gives
  // for each capture's local (read in stored order). A reader that finds no
  // type in a local raises its own failure. A template parameter without a
  // capture fails with "type parameter substitution".
  CoreTypePtr evaluate(const std::function<CoreTypePtr(std::int32_t localIndex)>& readLocal) const;

  bool operator==(const CoreRuntimeType& other) const;
  std::size_t hash() const noexcept { return hash_; }
  std::string toString() const;

 private:
  CoreTypePtr template_;
  std::vector<CoreTypeCapture> captures_;
  std::size_t hash_;
};

// The source-level identity of an aggregate, enum or interface.
// `privateSourcePath` is present exactly for PRIVATE types (the declaring
// file's path inside its module, such as "ui/desktop/kit/navigation.vesk").
class CoreNominalTypeKey {
 public:
  CoreNominalTypeKey(source::ModuleCoordinate module, std::string packageName, std::string name,
                     CoreVisibility visibility, std::optional<std::string> privateSourcePath);

  const source::ModuleCoordinate& module() const noexcept { return module_; }
  const std::string& packageName() const noexcept { return packageName_; }
  const std::string& name() const noexcept { return name_; }
  CoreVisibility visibility() const noexcept { return visibility_; }
  const std::optional<std::string>& privateSourcePath() const noexcept { return privateSourcePath_; }

  // `name` alone when the package is empty, else "package.name".
  std::string qualifiedName() const;

  bool operator==(const CoreNominalTypeKey& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  source::ModuleCoordinate module_;
  std::string packageName_;
  std::string name_;
  CoreVisibility visibility_;
  std::optional<std::string> privateSourcePath_;
};

}  // namespace vesk::core::ir
