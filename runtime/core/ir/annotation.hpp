#pragma once
// Annotation metadata: the identity of an annotation application, its argument
// values, addresses of places inside the metadata (paths and reference sites),
// the policy of an annotation type and interceptor applications.
//
// All values are immutable. Small records are values; the members of the two
// content families are held as shared pointers to const.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/source/module_coordinate.hpp"

namespace vesk::core::ir {

// One annotation application in guest source: the file it is written in and
// its position among the applications of that file (from 0; not necessarily
// consecutive).
class CoreAnnotationApplicationId {
 public:
  CoreAnnotationApplicationId(source::ModuleSourceCoordinate source, std::int32_t ordinal);

  const source::ModuleSourceCoordinate& source() const noexcept { return source_; }
  std::int32_t ordinal() const noexcept { return ordinal_; }

  // By source coordinate, then by ordinal numerically.
  int compareTo(const CoreAnnotationApplicationId& other) const;
  bool operator<(const CoreAnnotationApplicationId& other) const { return compareTo(other) < 0; }
  bool operator==(const CoreAnnotationApplicationId& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  source::ModuleSourceCoordinate source_;
  std::int32_t ordinal_;
};

// A place below an owner: a list of steps; the empty list is the owner itself.
class CoreAnnotationPath {
 public:
  enum class Kind : std::uint8_t { PARAMETER, FIELD, VARIANT, INTERCEPTOR, VALUE, LIST_ITEM };
  static constexpr std::array kKinds{Kind::PARAMETER,   Kind::FIELD, Kind::VARIANT,
                                     Kind::INTERCEPTOR, Kind::VALUE, Kind::LIST_ITEM};

  class Step {
   public:
    // A negative index fails with "annotation path index must not be negative".
    Step(Kind kind, std::int32_t index);

    Kind kind() const noexcept { return kind_; }
    std::int32_t index() const noexcept { return index_; }

    // By kind ordinal, then by index.
    int compareTo(const Step& other) const noexcept;
    bool operator<(const Step& other) const noexcept { return compareTo(other) < 0; }
    bool operator==(const Step& other) const noexcept = default;
    std::size_t hash() const noexcept;
    std::string toString() const;

   private:
    Kind kind_;
    std::int32_t index_;
  };

  // The root path.
  CoreAnnotationPath() = default;
  explicit CoreAnnotationPath(std::vector<Step> steps);

  const std::vector<Step>& steps() const noexcept { return steps_; }
  bool isRoot() const noexcept { return steps_.empty(); }

  // A new path: these steps followed by (kind, index). This path is unchanged.
  CoreAnnotationPath child(Kind kind, std::int32_t index) const;
  // Whether `prefix`'s steps are the first steps of this path (a path starts
  // with itself and with the root).
  bool startsWith(const CoreAnnotationPath& prefix) const noexcept;

  // Lexicographic by step; a proper prefix comes first.
  int compareTo(const CoreAnnotationPath& other) const noexcept;
  bool operator<(const CoreAnnotationPath& other) const noexcept { return compareTo(other) < 0; }
  bool operator==(const CoreAnnotationPath& other) const noexcept = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::vector<Step> steps_;
};

std::string_view enumName(CoreAnnotationPath::Kind value);
std::optional<CoreAnnotationPath::Kind> parseCoreAnnotationPathKind(std::string_view name);

// The address of a place inside annotation metadata: an owner and a path below it.
class CoreAnnotationReferenceSite {
 public:
  class Owner;
  using OwnerPtr = std::shared_ptr<const Owner>;

  // A missing owner fails with a null-pointer failure "owner".
  CoreAnnotationReferenceSite(OwnerPtr owner, CoreAnnotationPath path);

  const OwnerPtr& owner() const noexcept { return owner_; }
  const CoreAnnotationPath& path() const noexcept { return path_; }

  // The same owner with the path extended by (kind, index).
  CoreAnnotationReferenceSite child(CoreAnnotationPath::Kind kind, std::int32_t index) const;
  // Whether this site lies below `base`: equal owners and `base`'s steps are
  // the first steps of this path. A site lies below itself.
  bool liesBelow(const CoreAnnotationReferenceSite& base) const;
  // This site's path relative to `base` (the remaining steps; the root path
  // when the sites are equal), or nothing when it does not lie below `base`.
  std::optional<CoreAnnotationPath> relativeTo(const CoreAnnotationReferenceSite& base) const;

  bool operator==(const CoreAnnotationReferenceSite& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  OwnerPtr owner_;
  CoreAnnotationPath path_;
};

class CoreAnnotationReferenceSite::Owner {
 public:
  enum class Kind : std::uint8_t { DEFINITION, METADATA };
  class Definition;
  class Metadata;

  virtual ~Owner() = default;

  Kind kind() const noexcept { return kind_; }
  bool operator==(const Owner& other) const;
  virtual std::size_t hash() const noexcept = 0;
  virtual std::string toString() const = 0;

  template <class Case>
  const Case* as() const noexcept {
    return kind_ == Case::kKind ? static_cast<const Case*>(this) : nullptr;
  }

 protected:
  explicit Owner(Kind kind) noexcept : kind_(kind) {}

 private:
  Kind kind_;
};

std::string_view enumName(CoreAnnotationReferenceSite::Owner::Kind value);

// The site lies in the metadata of an authored definition occurrence.
class CoreAnnotationReferenceSite::Owner::Definition final : public Owner {
 public:
  static constexpr Kind kKind = Kind::DEFINITION;
  explicit Definition(ids::DefinitionOccurrenceId occurrence) noexcept : Owner(kKind), occurrence_(occurrence) {}

  const ids::DefinitionOccurrenceId& occurrence() const noexcept { return occurrence_; }
  bool operator==(const Definition& other) const noexcept { return occurrence_ == other.occurrence_; }
  std::size_t hash() const noexcept override;
  std::string toString() const override;

 private:
  ids::DefinitionOccurrenceId occurrence_;
};

// The site lies in an annotation application.
class CoreAnnotationReferenceSite::Owner::Metadata final : public Owner {
 public:
  static constexpr Kind kKind = Kind::METADATA;
  explicit Metadata(CoreAnnotationApplicationId application) : Owner(kKind), application_(std::move(application)) {}

  const CoreAnnotationApplicationId& application() const noexcept { return application_; }
  bool operator==(const Metadata& other) const { return application_ == other.application_; }
  std::size_t hash() const noexcept override;
  std::string toString() const override;

 private:
  CoreAnnotationApplicationId application_;
};

// ---------------------------------------------------------------------------
// Argument values.

// One argument value of an application: its declared type and its content.
class CoreAnnotationValue {
 public:
  class Content;
  class Literal;
  class ListValue;
  class Null;
  using ContentPtr = std::shared_ptr<const Content>;

  // Checks: "type", then "value".
  CoreAnnotationValue(CoreTypePtr type, ContentPtr value);

  const CoreTypePtr& type() const noexcept { return type_; }
  const ContentPtr& value() const noexcept { return value_; }

  bool operator==(const CoreAnnotationValue& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  CoreTypePtr type_;
  ContentPtr value_;
};

class CoreAnnotationValue::Content {
 public:
  enum class Kind : std::uint8_t {
    LITERAL,
    LIST_VALUE,
    NULL_VALUE,
    CLASS_REFERENCE,
    CALLABLE_REFERENCE,
    FIELD_REFERENCE,
    ENUM_REFERENCE,
  };

  virtual ~Content() = default;

  Kind kind() const noexcept { return kind_; }
  // True for the four reference kinds (CoreAnnotationReference).
  bool isReference() const noexcept { return kind_ >= Kind::CLASS_REFERENCE; }
  bool operator==(const Content& other) const;
  virtual std::size_t hash() const noexcept = 0;
  virtual std::string toString() const = 0;

  template <class Case>
  const Case* as() const noexcept {
    return kind_ == Case::kKind ? static_cast<const Case*>(this) : nullptr;
  }

 protected:
  explicit Content(Kind kind) noexcept : kind_(kind) {}

 private:
  Kind kind_;
};

std::string_view enumName(CoreAnnotationValue::Content::Kind value);

// A host scalar of the guest value model. For a value of the builtin
// CodePoint type the literal holds the scalar value as a 32-bit integer.
class CoreAnnotationValue::Literal final : public Content {
 public:
  static constexpr Kind kKind = Kind::LITERAL;
  using Scalar = std::variant<bool, std::int32_t, std::int64_t, float, double, std::string>;

  explicit Literal(Scalar value);

  const Scalar& value() const noexcept { return value_; }
  // Floating values compare by bit pattern.
  bool operator==(const Literal& other) const noexcept;
  std::size_t hash() const noexcept override;
  std::string toString() const override;

 private:
  Scalar value_;
};

class CoreAnnotationValue::ListValue final : public Content {
 public:
  static constexpr Kind kKind = Kind::LIST_VALUE;
  explicit ListValue(std::vector<CoreAnnotationValue> values);

  const std::vector<CoreAnnotationValue>& values() const noexcept { return values_; }
  bool operator==(const ListValue& other) const { return values_ == other.values_; }
  std::size_t hash() const noexcept override;
  std::string toString() const override;

 private:
  std::vector<CoreAnnotationValue> values_;
};

// The guest null; one shared instance, whose text form is "INSTANCE".
class CoreAnnotationValue::Null final : public Content {
 public:
  static constexpr Kind kKind = Kind::NULL_VALUE;
  static const std::shared_ptr<const Null>& instance();

  std::size_t hash() const noexcept override;
  std::string toString() const override;

  Null() noexcept : Content(kKind) {}
};

// A reference to a type, callable, field or enum variant.
class CoreAnnotationReference : public CoreAnnotationValue::Content {
 public:
  class ClassReference;
  class CallableReference;
  class FieldReference;
  class EnumReference;

 protected:
  using Content::Content;
};

// A class literal argument.
class CoreAnnotationReference::ClassReference final : public CoreAnnotationReference {
 public:
  static constexpr Kind kKind = Kind::CLASS_REFERENCE;
  // A missing type fails with "reflectedType".
  explicit ClassReference(CoreTypePtr reflectedType);

  const CoreTypePtr& reflectedType() const noexcept { return reflectedType_; }
  bool operator==(const ClassReference& other) const { return *reflectedType_ == *other.reflectedType_; }
  std::size_t hash() const noexcept override;
  std::string toString() const override;

 private:
  CoreTypePtr reflectedType_;
};

// A function argument: the callable, the type arguments of its receiver, its
// reified type arguments, and whether it dispatches through the receiver.
class CoreAnnotationReference::CallableReference final : public CoreAnnotationReference {
 public:
  static constexpr Kind kKind = Kind::CALLABLE_REFERENCE;
  // A missing callable fails with "callable".
  CallableReference(ids::DefinitionReferencePtr callable, std::vector<CoreRuntimeType> receiverTypeArguments,
                    std::vector<CoreRuntimeType> reifiedArguments, bool isVirtual);

  const ids::DefinitionReferencePtr& callable() const noexcept { return callable_; }
  const std::vector<CoreRuntimeType>& receiverTypeArguments() const noexcept { return receiverTypeArguments_; }
  const std::vector<CoreRuntimeType>& reifiedArguments() const noexcept { return reifiedArguments_; }
  // The component named `virtual`.
  bool isVirtual() const noexcept { return virtual_; }

  bool operator==(const CallableReference& other) const;
  std::size_t hash() const noexcept override;
  std::string toString() const override;

 private:
  ids::DefinitionReferencePtr callable_;
  std::vector<CoreRuntimeType> receiverTypeArguments_;
  std::vector<CoreRuntimeType> reifiedArguments_;
  bool virtual_;
};

// A field argument: the field's ordinal in its owner, the owner type and the
// field's value type.
class CoreAnnotationReference::FieldReference final : public CoreAnnotationReference {
 public:
  static constexpr Kind kKind = Kind::FIELD_REFERENCE;
  // Missing types fail with "ownerType" and "valueType".
  FieldReference(std::int32_t ordinal, CoreTypePtr ownerType, CoreTypePtr valueType);

  std::int32_t ordinal() const noexcept { return ordinal_; }
  const CoreTypePtr& ownerType() const noexcept { return ownerType_; }
  const CoreTypePtr& valueType() const noexcept { return valueType_; }

  bool operator==(const FieldReference& other) const;
  std::size_t hash() const noexcept override;
  std::string toString() const override;

 private:
  std::int32_t ordinal_;
  CoreTypePtr ownerType_;
  CoreTypePtr valueType_;
};

// An enum variant argument: the enum's type and the variant's key.
class CoreAnnotationReference::EnumReference final : public CoreAnnotationReference {
 public:
  static constexpr Kind kKind = Kind::ENUM_REFERENCE;
  // A missing type fails with "enumType".
  EnumReference(CoreTypePtr enumType, std::string variantKey);

  const CoreTypePtr& enumType() const noexcept { return enumType_; }
  const std::string& variantKey() const noexcept { return variantKey_; }

  bool operator==(const EnumReference& other) const;
  std::size_t hash() const noexcept override;
  std::string toString() const override;

 private:
  CoreTypePtr enumType_;
  std::string variantKey_;
};

// ---------------------------------------------------------------------------
// Policies.

enum class AnnotationTarget : std::uint8_t { PACKAGE, TYPE, FIELD, CONSTRUCTOR, FUNCTION, PARAMETER, LOCAL };
inline constexpr std::array kAnnotationTargets{
    AnnotationTarget::PACKAGE,  AnnotationTarget::TYPE,      AnnotationTarget::FIELD, AnnotationTarget::CONSTRUCTOR,
    AnnotationTarget::FUNCTION, AnnotationTarget::PARAMETER, AnnotationTarget::LOCAL};
std::string_view enumName(AnnotationTarget value);
std::optional<AnnotationTarget> parseAnnotationTarget(std::string_view name);

enum class AnnotationRetention : std::uint8_t { SOURCE, BINARY, RUNTIME };
inline constexpr std::array kAnnotationRetentions{AnnotationRetention::SOURCE, AnnotationRetention::BINARY,
                                                  AnnotationRetention::RUNTIME};
std::string_view enumName(AnnotationRetention value);
std::optional<AnnotationRetention> parseAnnotationRetention(std::string_view name);

// Where an annotation type may be applied, how long its applications are
// retained, whether one declaration may carry several, and whether lookups on
// a type also find those on its parent classes.
class CoreAnnotationPolicy {
 public:
  CoreAnnotationPolicy(std::set<AnnotationTarget> targets, AnnotationRetention retention, bool repeatable,
                       bool inherited);

  // In ordinal order.
  const std::set<AnnotationTarget>& targets() const noexcept { return targets_; }
  AnnotationRetention retention() const noexcept { return retention_; }
  bool repeatable() const noexcept { return repeatable_; }
  bool inherited() const noexcept { return inherited_; }

  bool operator==(const CoreAnnotationPolicy& other) const noexcept = default;
  std::size_t hash() const noexcept;
  // "CoreAnnotationPolicy[targets=[TYPE, FIELD], retention=RUNTIME, repeatable=true, inherited=false]"
  std::string toString() const;

 private:
  std::set<AnnotationTarget> targets_;
  AnnotationRetention retention_;
  bool repeatable_;
  bool inherited_;
};

// ---------------------------------------------------------------------------
// Interceptors.

// An interceptor annotation applied to a field, callable or parameter: the
// annotation type (a definition reference) and its argument values.
class CoreInterceptor {
 public:
  // A missing annotation fails with "annotation".
  CoreInterceptor(ids::DefinitionReferencePtr annotation, std::vector<CoreAnnotationValue> values);

  const ids::DefinitionReferencePtr& annotation() const noexcept { return annotation_; }
  const std::vector<CoreAnnotationValue>& values() const noexcept { return values_; }

  bool operator==(const CoreInterceptor& other) const;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  ids::DefinitionReferencePtr annotation_;
  std::vector<CoreAnnotationValue> values_;
};

}  // namespace vesk::core::ir
