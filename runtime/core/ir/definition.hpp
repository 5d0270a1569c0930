#pragma once
// The definitions of a guest program: a closed family of six kinds, each the
// member of a definition group and named by a DefinitionId.
//
//   CoreDefinition
//   ├── Aggregate           a class, value or annotation type
//   ├── BuiltinConformance  a builtin type's conformance to an interface
//   ├── Callable            executable code (callable.hpp)
//   ├── Enum                an enumeration whose variants may carry fields
//   ├── Interface           parent interfaces and method requirements
//   └── MethodSignature     one method requirement of an interface
//
// Definitions refer to each other only through DefinitionReference: a
// RecursiveMember for a member of the same group, an External for any other.
//
// Type parameter numbering. Within a method signature or a callable, the
// receiver type's type parameters come first (indexes 0 to r - 1, r being the
// receiver parameter count) and the definition's own ones follow (r, r + 1,
// ...). An aggregate's, enum's or interface's own type parameters start at 0.
// CoreType::Parameter indexes, run-time type captures and a callable's
// reified type locals all use this numbering.
//
// Self type. The self type of an aggregate or interface is the non-null
// declared type whose head is a User constructor naming the definition, whose
// k-th argument is the non-null Parameter(k) for each of its type parameters,
// and whose category is the aggregate's value category (POLYMORPHIC for an
// interface). Constructors, methods and method signatures take it as their
// receiver type.
//
// Definitions are immutable and held as CoreDefinitionPtr. Equality is by
// value (kind, then every component in declaration order); the hash is
// computed once at construction.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/annotation.hpp"
#include "runtime/core/ir/conformance.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/node.hpp"

namespace vesk::core::ir {

// CLASS ("class"), VALUE ("value"), ANNOTATION ("annotation": the annotation
// and serialization runtimes recognise annotation types by this kind).
enum class CoreAggregateKind : std::uint8_t { CLASS, VALUE, ANNOTATION };
inline constexpr std::array kCoreAggregateKinds{CoreAggregateKind::CLASS, CoreAggregateKind::VALUE,
                                                CoreAggregateKind::ANNOTATION};
std::string_view enumName(CoreAggregateKind value);
std::optional<CoreAggregateKind> parseCoreAggregateKind(std::string_view name);

// ---------------------------------------------------------------------------
// The default a constructor applies to a field it does not set: a node of the
// owning aggregate (its index keys the initializer's span in the aggregate's
// node-span map) naming a DEFAULT_VALUE callable of the aggregate's group,
// which takes the object under construction as "$receiver".

class CoreFieldInitializer final : public CoreNode {
 public:
  // Checks, in order: the node index ("node index must not be negative"),
  // then a missing target fails with a null-pointer failure "target".
  CoreFieldInitializer(std::int32_t nodeIndex, ids::DefinitionReferencePtr target);

  const ids::DefinitionReferencePtr& target() const noexcept { return target_; }

  bool operator==(const CoreFieldInitializer& other) const { return CoreNode::operator==(other); }
  // "CoreFieldInitializer[nodeIndex=1, target=RecursiveMember[memberIndex=3]]"
  std::string toString() const override;

 protected:
  bool sameNode(const CoreNode& other) const override;

 private:
  ids::DefinitionReferencePtr target_;
};

using CoreFieldInitializerPtr = std::shared_ptr<const CoreFieldInitializer>;

// A field of an aggregate or an enum variant. Its ordinal is its slot in the
// instance (in an enum variant, its position in the payload).
class CoreField {
 public:
  // Checks, in order: a blank name fails with "field name must not be blank";
  // a negative ordinal with "field ordinal must not be negative"; a missing
  // type with a null-pointer failure "type"; the interceptors are copied; an
  // initializer optional that holds no initializer fails with "initializer".
  CoreField(CoreVisibility visibility, std::string name, std::int32_t ordinal, CoreTypePtr type,
            std::vector<CoreInterceptor> interceptors, std::optional<CoreFieldInitializerPtr> initializer);

  CoreVisibility visibility() const noexcept { return visibility_; }
  const std::string& name() const noexcept { return name_; }
  std::int32_t ordinal() const noexcept { return ordinal_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  const std::vector<CoreInterceptor>& interceptors() const noexcept { return interceptors_; }
  const std::optional<CoreFieldInitializerPtr>& initializer() const noexcept { return initializer_; }

  bool operator==(const CoreField& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  CoreVisibility visibility_;
  std::string name_;
  std::int32_t ordinal_;
  CoreTypePtr type_;
  std::vector<CoreInterceptor> interceptors_;
  std::optional<CoreFieldInitializerPtr> initializer_;
};

// One variant of an enum: its key (by which constructions and patterns name
// it) and its payload fields, the k-th with ordinal k.
class CoreEnumVariant {
 public:
  // Checks, in order: a blank key fails with "enum variant key must not be
  // blank"; the fields are copied; a field whose ordinal is not its position
  // fails with "enum fields must be dense and ordered".
  CoreEnumVariant(std::string key, std::vector<CoreField> fields);

  const std::string& key() const noexcept { return key_; }
  const std::vector<CoreField>& fields() const noexcept { return fields_; }

  bool operator==(const CoreEnumVariant& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::string key_;
  std::vector<CoreField> fields_;
};

// How many parameters a constructor declares and which of them (0-based
// positions, always the last ones) have a default value. Used to bind or
// select the arguments of a construction.
class CoreConstructorParameters {
 public:
  CoreConstructorParameters(std::int32_t count, std::set<std::int32_t> defaulted);

  std::int32_t count() const noexcept { return count_; }
  const std::set<std::int32_t>& defaulted() const noexcept { return defaulted_; }

  // Whether a call that passes the first `provided` arguments, and no others,
  // satisfies the constructor: 0 <= provided <= count and every position from
  // `provided` on has a default.
  bool acceptsProvidedPrefix(std::int32_t provided) const noexcept;

  bool operator==(const CoreConstructorParameters& other) const noexcept = default;
  std::size_t hash() const noexcept;
  // "CoreConstructorParameters[count=3, defaulted=[1, 2]]"
  std::string toString() const;

 private:
  std::int32_t count_;
  std::set<std::int32_t> defaulted_;
};

// One entry of an aggregate's virtual dispatch table. Virtual calls name the
// method by `slot` (the method that introduced it); `target` is what runs for
// instances of the aggregate, `receiverType` the self type of the aggregate
// that declares `target`.
class CoreMethodDispatch {
 public:
  // Checks, in order: null-pointer failures "slot", "target", "receiverType".
  CoreMethodDispatch(ids::DefinitionReferencePtr slot, ids::DefinitionReferencePtr target, CoreTypePtr receiverType);

  const ids::DefinitionReferencePtr& slot() const noexcept { return slot_; }
  const ids::DefinitionReferencePtr& target() const noexcept { return target_; }
  const CoreTypePtr& receiverType() const noexcept { return receiverType_; }

  bool operator==(const CoreMethodDispatch& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  ids::DefinitionReferencePtr slot_;
  ids::DefinitionReferencePtr target_;
  CoreTypePtr receiverType_;
};

// ---------------------------------------------------------------------------
// The family.

class CoreDefinition;
using CoreDefinitionPtr = std::shared_ptr<const CoreDefinition>;

class CoreDefinition {
 public:
  enum class Kind : std::uint8_t { AGGREGATE, BUILTIN_CONFORMANCE, CALLABLE, ENUM, INTERFACE, METHOD_SIGNATURE };
  static constexpr std::array kKinds{Kind::AGGREGATE, Kind::BUILTIN_CONFORMANCE, Kind::CALLABLE,
                                     Kind::ENUM,      Kind::INTERFACE,           Kind::METHOD_SIGNATURE};

  class Aggregate;
  class BuiltinConformance;
  class Callable;
  class Enum;
  class Interface;
  class MethodSignature;

  virtual ~CoreDefinition() = default;
  CoreDefinition(const CoreDefinition&) = delete;
  CoreDefinition& operator=(const CoreDefinition&) = delete;

  Kind kind() const noexcept { return kind_; }
  // Cached at construction.
  std::size_t hash() const noexcept { return hash_; }
  // By value: kind, then the components in declaration order.
  bool operator==(const CoreDefinition& other) const;
  // The record text form of the case ("Aggregate[nominalType=...").
  virtual std::string toString() const = 0;

  // The case, or nullptr when this is another case.
  template <class Case>
  const Case* as() const noexcept {
    return kind_ == Case::kKind ? static_cast<const Case*>(this) : nullptr;
  }

  // The receiver parameter count r of a receiver type. Fails with "method
  // receiver must be a user-declared type" unless the type is a declared
  // type with a User head, and with "receiver type arguments must map
  // directly to leading type parameters" unless its k-th argument is the
  // non-null Parameter(k) for every k. Nullability and category of the
  // receiver itself are not looked at.
  static std::int32_t receiverParameterCount(const CoreTypePtr& receiverType);

  // The list, after checking that the k-th element has index firstIndex + k
  // ("core type parameters must be dense and ordered"). An empty list passes
  // for any first index.
  static std::vector<CoreTypeParameter> requireTypeParameters(std::vector<CoreTypeParameter> typeParameters,
                                                              std::int32_t firstIndex);

  // The self type of a definition with `typeParameterCount` type parameters,
  // named by `self` (how the holder of the type refers to the definition).
  static CoreTypePtr selfType(ids::DefinitionReferencePtr self, std::size_t typeParameterCount,
                              CoreValueCategory category);

 protected:
  explicit CoreDefinition(Kind kind) noexcept : kind_(kind) {}

  // Called once, at the end of the case's constructor.
  void setHash(std::size_t hash) noexcept { hash_ = hash; }
  // `other` is of the same kind.
  virtual bool sameDefinition(const CoreDefinition& other) const = 0;

 private:
  Kind kind_;
  std::size_t hash_ = 0;
};

std::string_view enumName(CoreDefinition::Kind value);

// A class, value or annotation type.
//
// Field ordinals index one flat array of slots per instance: the root class's
// fields first, each subclass appending its own. `fieldCount` counts them all
// (inherited ones included), so the declared fields have the ordinals
// fieldCount - fields.size() to fieldCount - 1.
//
// Dispatch table: without a parent, one entry per non-private method in
// declaration order, slot = target = that method. With a parent, the parent's
// entries first (same order and slots; an overridden entry gets the
// overriding method as target), then one entry per own method (slot =
// target), so an overriding method also has an entry of its own.
class CoreDefinition::Aggregate final : public CoreDefinition {
 public:
  static constexpr Kind kKind = Kind::AGGREGATE;

  // Checks, in order: the type parameters are numbered from 0; a parent
  // optional that holds no type fails with "parentType"; the lists are
  // copied (an absent constructor reference fails with a message-less
  // null-pointer failure); the declared fields must carry the ordinals
  // fieldCount - fields.size() .. fieldCount - 1 in order, else "aggregate
  // fields must be dense and ordered" (the interpreter indexes the instance's
  // slot array by these ordinals).
  Aggregate(CoreNominalTypeKey nominalType, CoreAggregateKind kind, CoreValueCategory valueCategory,
            std::vector<CoreTypeParameter> typeParameters, std::optional<CoreTypePtr> parentType,
            std::int32_t fieldCount, std::vector<CoreField> fields, std::vector<CoreMethodDispatch> dispatch,
            std::vector<ids::DefinitionReferencePtr> constructors, std::vector<CoreConformance> conformances);

  const CoreNominalTypeKey& nominalType() const noexcept { return nominalType_; }
  // The component named `kind` (kind() is the family's case tag).
  CoreAggregateKind aggregateKind() const noexcept { return aggregateKind_; }
  CoreValueCategory valueCategory() const noexcept { return valueCategory_; }
  const std::vector<CoreTypeParameter>& typeParameters() const noexcept { return typeParameters_; }
  const std::optional<CoreTypePtr>& parentType() const noexcept { return parentType_; }
  std::int32_t fieldCount() const noexcept { return fieldCount_; }
  const std::vector<CoreField>& fields() const noexcept { return fields_; }
  const std::vector<CoreMethodDispatch>& dispatch() const noexcept { return dispatch_; }
  const std::vector<ids::DefinitionReferencePtr>& constructors() const noexcept { return constructors_; }
  const std::vector<CoreConformance>& conformances() const noexcept { return conformances_; }

  // The self type, with `self` naming this aggregate.
  CoreTypePtr selfType(ids::DefinitionReferencePtr self) const;

  std::string toString() const override;

 protected:
  bool sameDefinition(const CoreDefinition& other) const override;

 private:
  CoreNominalTypeKey nominalType_;
  CoreAggregateKind aggregateKind_;
  CoreValueCategory valueCategory_;
  std::vector<CoreTypeParameter> typeParameters_;
  std::optional<CoreTypePtr> parentType_;
  std::int32_t fieldCount_;
  std::vector<CoreField> fields_;
  std::vector<CoreMethodDispatch> dispatch_;
  std::vector<ids::DefinitionReferencePtr> constructors_;
  std::vector<CoreConformance> conformances_;
};

// A builtin type's conformance to an interface, alone in its group: the
// template of the builtin types covered, the interface type written in the
// conformance's type parameters, and one witness per requirement.
class CoreDefinition::BuiltinConformance final : public CoreDefinition {
 public:
  static constexpr Kind kKind = Kind::BUILTIN_CONFORMANCE;

  // Checks, in order: the type parameters are numbered from 0; null-pointer
  // failures "concreteBuiltinType" and "interfaceType"; the witnesses are
  // copied.
  BuiltinConformance(std::vector<CoreTypeParameter> typeParameters, CoreTypePtr concreteBuiltinType,
                     CoreTypePtr interfaceType, std::vector<CoreWitness> witnesses);

  const std::vector<CoreTypeParameter>& typeParameters() const noexcept { return typeParameters_; }
  const CoreTypePtr& concreteBuiltinType() const noexcept { return concreteBuiltinType_; }
  const CoreTypePtr& interfaceType() const noexcept { return interfaceType_; }
  const std::vector<CoreWitness>& witnesses() const noexcept { return witnesses_; }

  // The interface type this conformance gives `builtinType`, or nullptr when
  // the template does not match it (see instantiateBuiltinConformance).
  CoreTypePtr instantiate(const CoreType& builtinType) const;

  std::string toString() const override;

 protected:
  bool sameDefinition(const CoreDefinition& other) const override;

 private:
  std::vector<CoreTypeParameter> typeParameters_;
  CoreTypePtr concreteBuiltinType_;
  CoreTypePtr interfaceType_;
  std::vector<CoreWitness> witnesses_;
};

// An enumeration; its variants in declaration order, keys unique.
class CoreDefinition::Enum final : public CoreDefinition {
 public:
  static constexpr Kind kKind = Kind::ENUM;

  // Checks, in order: the type parameters are numbered from 0; the variants
  // are copied.
  Enum(CoreNominalTypeKey nominalType, std::vector<CoreTypeParameter> typeParameters,
       std::vector<CoreEnumVariant> variants);

  const CoreNominalTypeKey& nominalType() const noexcept { return nominalType_; }
  const std::vector<CoreTypeParameter>& typeParameters() const noexcept { return typeParameters_; }
  const std::vector<CoreEnumVariant>& variants() const noexcept { return variants_; }

  std::string toString() const override;

 protected:
  bool sameDefinition(const CoreDefinition& other) const override;

 private:
  CoreNominalTypeKey nominalType_;
  std::vector<CoreTypeParameter> typeParameters_;
  std::vector<CoreEnumVariant> variants_;
};

// An interface: the interfaces it extends directly (non-null POLYMORPHIC
// declared types) and its method requirements (RecursiveMember references to
// the MethodSignature members of its group). Default methods are callables in
// groups of their own.
class CoreDefinition::Interface final : public CoreDefinition {
 public:
  static constexpr Kind kKind = Kind::INTERFACE;

  // Checks, in order: the type parameters are numbered from 0; the lists are
  // copied (an absent element fails with a message-less null-pointer failure).
  Interface(CoreNominalTypeKey nominalType, std::vector<CoreTypeParameter> typeParameters,
            std::vector<CoreTypePtr> directParents, std::vector<ids::DefinitionReferencePtr> declaredMethods);

  const CoreNominalTypeKey& nominalType() const noexcept { return nominalType_; }
  const std::vector<CoreTypeParameter>& typeParameters() const noexcept { return typeParameters_; }
  const std::vector<CoreTypePtr>& directParents() const noexcept { return directParents_; }
  const std::vector<ids::DefinitionReferencePtr>& declaredMethods() const noexcept { return declaredMethods_; }

  // The self type, with `self` naming this interface.
  CoreTypePtr selfType(ids::DefinitionReferencePtr self) const;

  std::string toString() const override;

 protected:
  bool sameDefinition(const CoreDefinition& other) const override;

 private:
  CoreNominalTypeKey nominalType_;
  std::vector<CoreTypeParameter> typeParameters_;
  std::vector<CoreTypePtr> directParents_;
  std::vector<ids::DefinitionReferencePtr> declaredMethods_;
};

// One method requirement of an interface; its receiver is the interface's
// self type and its own type parameters are numbered after the receiver's.
class CoreDefinition::MethodSignature final : public CoreDefinition {
 public:
  static constexpr Kind kKind = Kind::METHOD_SIGNATURE;

  // Checks, in order: a blank name fails with "method name must not be
  // blank"; a missing receiver type with "receiverType"; the receiver
  // parameter count r (its failures pass out unchanged); the own type
  // parameters numbered from r; the parameter types copied; a missing return
  // type fails with "returnType".
  MethodSignature(std::string name, CoreTypePtr receiverType, std::vector<CoreTypeParameter> typeParameters,
                  std::vector<CoreTypePtr> parameterTypes, CoreTypePtr returnType);

  const std::string& name() const noexcept { return name_; }
  const CoreTypePtr& receiverType() const noexcept { return receiverType_; }
  const std::vector<CoreTypeParameter>& typeParameters() const noexcept { return typeParameters_; }
  const std::vector<CoreTypePtr>& parameterTypes() const noexcept { return parameterTypes_; }
  const CoreTypePtr& returnType() const noexcept { return returnType_; }

  std::string toString() const override;

 protected:
  bool sameDefinition(const CoreDefinition& other) const override;

 private:
  std::string name_;
  CoreTypePtr receiverType_;
  std::vector<CoreTypeParameter> typeParameters_;
  std::vector<CoreTypePtr> parameterTypes_;
  CoreTypePtr returnType_;
};

}  // namespace vesk::core::ir

// The Callable case lives in its own header; including this one gives the
// whole family.
#include "runtime/core/ir/callable.hpp"
