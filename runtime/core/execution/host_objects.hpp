#pragma once
// The host objects the runtime makes itself: text arrays, class objects and
// enumeration constants.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::core::execution {

// A host array of texts ("[Ljava.lang.String;"): a fixed length, every
// element a text or the host null. Host code may read and write it from any
// thread; each access takes the array's lock.
class HostStringArray final : public HostObject {
 public:
  // `length` null elements; a negative length fails with
  // InvalidArgumentFailure "negative array size: " and the length.
  explicit HostStringArray(std::int32_t length);
  explicit HostStringArray(std::vector<std::optional<std::string>> elements);

  HostClassPtr hostClass() const override { return host_classes::stringArray(); }

  std::int32_t length() const noexcept;
  // An index outside the array fails with IndexOutOfRangeFailure
  // "Index I out of bounds for length N".
  std::optional<std::string> get(std::int32_t index) const;
  void set(std::int32_t index, std::optional<std::string> element);
  std::vector<std::optional<std::string>> elements() const;

 private:
  void checkIndex(std::int32_t index) const;

  mutable std::mutex lock_;
  std::vector<std::optional<std::string>> elements_;
};

// A host class as a value (an instance of java.lang.Class).
class HostClassObject final : public HostObject {
 public:
  // An absent class fails with NullPointerFailure "hostClass".
  explicit HostClassObject(HostClassPtr represented);

  HostClassPtr hostClass() const override { return host_classes::classClass(); }
  const HostClassPtr& represented() const noexcept { return represented_; }

  // Equal to another class object of the very same class.
  bool equals(const HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;
  // "class java.io.File", "interface java.util.List", or the primitive's name.
  std::string toString() const override;

 private:
  HostClassPtr represented_;
};

// A constant of a host enumeration. Constants are made only by their class
// (HostClass::enumConstant), one object per constant, so identity is equality.
class HostEnumConstant final : public HostObject {
 public:
  HostEnumConstant(const HostClass& owner, std::string name, std::int32_t ordinal);

  // The class is alive for as long as a pointer to the constant is.
  HostClassPtr hostClass() const override { return owner_->shared_from_this(); }
  const std::string& name() const noexcept { return name_; }
  std::int32_t ordinal() const noexcept { return ordinal_; }
  // The constant's name.
  std::string toString() const override { return name_; }

 private:
  const HostClass* owner_;
  std::string name_;
  std::int32_t ordinal_;
};

}  // namespace vesk::core::execution
