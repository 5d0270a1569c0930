#pragma once
// What a host call answers, and how host classes and enum constants name the
// guest declarations they map to.
//
// JarBindingResult is a closed family of ten kinds; the value adapter of the
// host bridge takes each kind into the guest its own way (a scalar converted,
// an opaque object held, a resource owned and closed, an object borrowed from
// the receiver, a class or enum value, the guest null, or no value).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/source/module_coordinate.hpp"

namespace vesk::core::execution {

// ---- Class references.

class JarBindingClassReference {
 public:
  enum class Kind : std::uint8_t { Builtin, Nominal };
  class Builtin;
  class Nominal;

  virtual ~JarBindingClassReference() = default;
  virtual Kind kind() const noexcept = 0;
  virtual std::string toString() const = 0;
  virtual std::size_t hash() const noexcept = 0;
  // Kind, then the components in order.
  bool operator==(const JarBindingClassReference& other) const noexcept;

 protected:
  JarBindingClassReference() = default;
  JarBindingClassReference(const JarBindingClassReference&) = default;
  JarBindingClassReference& operator=(const JarBindingClassReference&) = default;
};

using JarBindingClassReferencePtr = std::shared_ptr<const JarBindingClassReference>;

std::string_view enumName(JarBindingClassReference::Kind kind) noexcept;

// A builtin guest type by its qualified name, such as "std.core.Double".
class JarBindingClassReference::Builtin final : public JarBindingClassReference {
 public:
  // A blank type id fails with InvalidArgumentFailure "builtin type id must not be blank".
  explicit Builtin(std::string typeId);

  Kind kind() const noexcept override { return Kind::Builtin; }
  const std::string& typeId() const noexcept { return typeId_; }
  // "Builtin[typeId=std.core.Double]"
  std::string toString() const override;
  std::size_t hash() const noexcept override;
  // Members only: a defaulted comparison would call back into the family's.
  bool operator==(const Builtin& other) const noexcept { return typeId_ == other.typeId_; }

 private:
  std::string typeId_;
};

// A guest declaration: its module, package (may be empty) and name. The link
// tables key on it, and its text form reaches the binding runtime's messages:
// "Nominal[module=ModuleCoordinate[name=ui, version=11], packageName=ui, name=View]".
class JarBindingClassReference::Nominal final : public JarBindingClassReference {
 public:
  // A blank name fails with InvalidArgumentFailure "type name must not be blank".
  Nominal(source::ModuleCoordinate module, std::string packageName, std::string name);

  Kind kind() const noexcept override { return Kind::Nominal; }
  const source::ModuleCoordinate& module() const noexcept { return module_; }
  const std::string& packageName() const noexcept { return packageName_; }
  const std::string& name() const noexcept { return name_; }
  std::string toString() const override;
  std::size_t hash() const noexcept override;
  bool operator==(const Nominal& other) const noexcept {
    return module_ == other.module_ && packageName_ == other.packageName_ && name_ == other.name_;
  }

 private:
  source::ModuleCoordinate module_;
  std::string packageName_;
  std::string name_;
};

// ---- Enum values.

// A guest enum variant: the enum's declaration and the variant's name.
class JarBindingEnumValue {
 public:
  // A blank variant fails with InvalidArgumentFailure "enum variant must not be blank".
  JarBindingEnumValue(JarBindingClassReference::Nominal type, std::string variant);

  const JarBindingClassReference::Nominal& type() const noexcept { return type_; }
  const std::string& variant() const noexcept { return variant_; }
  // "JarBindingEnumValue[type=Nominal[...], variant=Ok]"
  std::string toString() const;
  std::size_t hash() const noexcept;
  bool operator==(const JarBindingEnumValue&) const noexcept = default;

 private:
  JarBindingClassReference::Nominal type_;
  std::string variant_;
};

// ---- Results.

class JarBindingResult {
 public:
  // In the order in which the value adapter tells the kinds apart.
  enum class Kind : std::uint8_t {
    Scalar,
    ClassReference,
    EnumReference,
    Null,
    Void,
    Reference,
    ReceiverAlias,
    BorrowedReference,
    ResourceReference,
    ResourceClosed,
  };
  class Scalar;
  class ClassReference;
  class EnumReference;
  class Null;
  class Void;
  class Reference;
  class ReceiverAlias;
  class BorrowedReference;
  class ResourceReference;
  class ResourceClosed;

  virtual ~JarBindingResult() = default;
  virtual Kind kind() const noexcept = 0;
  virtual std::string toString() const = 0;
  virtual std::size_t hash() const noexcept = 0;
  // Kind, then the components in order (host values by host equality); the
  // three singletons are equal only to themselves.
  bool operator==(const JarBindingResult& other) const noexcept;

 protected:
  JarBindingResult() = default;
  JarBindingResult(const JarBindingResult&) = default;
  JarBindingResult& operator=(const JarBindingResult&) = default;
};

using JarBindingResultPtr = std::shared_ptr<const JarBindingResult>;

std::string_view enumName(JarBindingResult::Kind kind) noexcept;

inline constexpr std::array kJarBindingResultKinds{
    JarBindingResult::Kind::Scalar,
    JarBindingResult::Kind::ClassReference,
    JarBindingResult::Kind::EnumReference,
    JarBindingResult::Kind::Null,
    JarBindingResult::Kind::Void,
    JarBindingResult::Kind::Reference,
    JarBindingResult::Kind::ReceiverAlias,
    JarBindingResult::Kind::BorrowedReference,
    JarBindingResult::Kind::ResourceReference,
    JarBindingResult::Kind::ResourceClosed,
};

// A host scalar or text, converted to the declared guest scalar type. Guest
// tasks also answer their raw value through it.
class JarBindingResult::Scalar final : public JarBindingResult {
 public:
  // The host null fails with NullPointerFailure "value".
  explicit Scalar(HostValue value);
  Kind kind() const noexcept override { return Kind::Scalar; }
  const HostValue& value() const noexcept { return value_; }
  std::string toString() const override;
  std::size_t hash() const noexcept override;

 private:
  HostValue value_;
};

// A host class object: the guest class value of its candidate declarations.
class JarBindingResult::ClassReference final : public JarBindingResult {
 public:
  // The candidates are copied (an absent element fails with a message-less
  // NullPointerFailure); an empty list fails with InvalidArgumentFailure
  // "JAR class result requires a Vesk class candidate".
  explicit ClassReference(std::vector<JarBindingClassReferencePtr> candidates);
  Kind kind() const noexcept override { return Kind::ClassReference; }
  const std::vector<JarBindingClassReferencePtr>& candidates() const noexcept { return candidates_; }
  std::string toString() const override;
  std::size_t hash() const noexcept override;

 private:
  std::vector<JarBindingClassReferencePtr> candidates_;
};

// A host enum constant that maps to a guest enum variant.
class JarBindingResult::EnumReference final : public JarBindingResult {
 public:
  explicit EnumReference(JarBindingEnumValue value) : value_(std::move(value)) {}
  Kind kind() const noexcept override { return Kind::EnumReference; }
  const JarBindingEnumValue& value() const noexcept { return value_; }
  std::string toString() const override;
  std::size_t hash() const noexcept override;

 private:
  JarBindingEnumValue value_;
};

// The host call gave no object where one was declared: the guest null.
class JarBindingResult::Null final : public JarBindingResult {
 public:
  static const std::shared_ptr<const Null>& instance();
  Kind kind() const noexcept override { return Kind::Null; }
  std::string toString() const override { return "INSTANCE"; }
  std::size_t hash() const noexcept override;

 private:
  Null() = default;
};

// The host member returns nothing.
class JarBindingResult::Void final : public JarBindingResult {
 public:
  static const std::shared_ptr<const Void>& instance();
  Kind kind() const noexcept override { return Kind::Void; }
  std::string toString() const override { return "INSTANCE"; }
  std::size_t hash() const noexcept override;

 private:
  Void() = default;
};

// The common shape of the three object results: the host object, the name of
// its type for display, and the guest declarations its class maps to.
class JarBindingObjectResult : public JarBindingResult {
 public:
  const HostValue& value() const noexcept { return value_; }
  const std::string& displayName() const noexcept { return displayName_; }
  const std::vector<JarBindingClassReferencePtr>& candidates() const noexcept { return candidates_; }
  std::size_t hash() const noexcept override;

 protected:
  // Checks `value` (the host null fails with NullPointerFailure "value"), then
  // copies the candidates (an absent element fails with a message-less
  // NullPointerFailure). The display name is a text and cannot be absent.
  JarBindingObjectResult(HostValue value, std::string displayName, std::vector<JarBindingClassReferencePtr> candidates);
  std::string textAs(std::string_view name) const;

 private:
  HostValue value_;
  std::string displayName_;
  std::vector<JarBindingClassReferencePtr> candidates_;
};

// A host object the guest holds but does not own.
class JarBindingResult::Reference final : public JarBindingObjectResult {
 public:
  Reference(HostValue value, std::string displayName, std::vector<JarBindingClassReferencePtr> candidates)
      : JarBindingObjectResult(std::move(value), std::move(displayName), std::move(candidates)) {}
  Kind kind() const noexcept override { return Kind::Reference; }
  std::string toString() const override { return textAs("Reference"); }
};

// A host object that belongs to the call's receiver; the guest never closes it.
class JarBindingResult::BorrowedReference final : public JarBindingObjectResult {
 public:
  BorrowedReference(HostValue value, std::string displayName, std::vector<JarBindingClassReferencePtr> candidates)
      : JarBindingObjectResult(std::move(value), std::move(displayName), std::move(candidates)) {}
  Kind kind() const noexcept override { return Kind::BorrowedReference; }
  std::string toString() const override { return textAs("BorrowedReference"); }
};

// A closable host object that the guest owns from now on.
class JarBindingResult::ResourceReference final : public JarBindingObjectResult {
 public:
  ResourceReference(HostValue value, std::string displayName, std::vector<JarBindingClassReferencePtr> candidates)
      : JarBindingObjectResult(std::move(value), std::move(displayName), std::move(candidates)) {}
  Kind kind() const noexcept override { return Kind::ResourceReference; }
  std::string toString() const override { return textAs("ResourceReference"); }
};

// A Reference or ResourceReference that lives inside the call's receiver (an
// element read of a host array).
class JarBindingResult::ReceiverAlias final : public JarBindingResult {
 public:
  // An absent value fails with NullPointerFailure "value".
  explicit ReceiverAlias(JarBindingResultPtr value);
  Kind kind() const noexcept override { return Kind::ReceiverAlias; }
  const JarBindingResultPtr& value() const noexcept { return value_; }
  std::string toString() const override;
  std::size_t hash() const noexcept override;

 private:
  JarBindingResultPtr value_;
};

// The call closed its receiver resource.
class JarBindingResult::ResourceClosed final : public JarBindingResult {
 public:
  static const std::shared_ptr<const ResourceClosed>& instance();
  Kind kind() const noexcept override { return Kind::ResourceClosed; }
  std::string toString() const override { return "INSTANCE"; }
  std::size_t hash() const noexcept override;

 private:
  ResourceClosed() = default;
};

}  // namespace vesk::core::execution

template <>
struct std::hash<vesk::core::execution::JarBindingClassReference::Nominal> {
  std::size_t operator()(const vesk::core::execution::JarBindingClassReference::Nominal& value) const noexcept {
    return value.hash();
  }
};
