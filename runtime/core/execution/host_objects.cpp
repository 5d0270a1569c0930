#include "runtime/core/execution/host_objects.hpp"

#include <functional>
#include <utility>

#include "runtime/core/base/failure.hpp"

namespace vesk::core::execution {

HostStringArray::HostStringArray(std::int32_t length) {
  if (length < 0) throw InvalidArgumentFailure("negative array size: " + std::to_string(length));
  elements_.resize(static_cast<std::size_t>(length));
}

HostStringArray::HostStringArray(std::vector<std::optional<std::string>> elements) : elements_(std::move(elements)) {}

std::int32_t HostStringArray::length() const noexcept {
  std::lock_guard guard(lock_);
  return static_cast<std::int32_t>(elements_.size());
}

void HostStringArray::checkIndex(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= elements_.size()) {
    throw IndexOutOfRangeFailure("Index " + std::to_string(index) + " out of bounds for length " +
                                 std::to_string(elements_.size()));
  }
}

std::optional<std::string> HostStringArray::get(std::int32_t index) const {
  std::lock_guard guard(lock_);
  checkIndex(index);
  return elements_[static_cast<std::size_t>(index)];
}

void HostStringArray::set(std::int32_t index, std::optional<std::string> element) {
  std::lock_guard guard(lock_);
  checkIndex(index);
  elements_[static_cast<std::size_t>(index)] = std::move(element);
}

std::vector<std::optional<std::string>> HostStringArray::elements() const {
  std::lock_guard guard(lock_);
  return elements_;
}

HostClassObject::HostClassObject(HostClassPtr represented) : represented_(std::move(represented)) {
  if (!represented_) throw NullPointerFailure(std::string("hostClass"));
}

bool HostClassObject::equals(const HostObject& other) const noexcept {
  auto* that = dynamic_cast<const HostClassObject*>(&other);
  return that && that->represented_ == represented_;
}

std::size_t HostClassObject::hashCode() const noexcept { return std::hash<const void*>{}(represented_.get()); }

std::string HostClassObject::toString() const {
  if (represented_->isPrimitive()) return represented_->binaryName();
  return (represented_->isInterface() ? "interface " : "class ") + represented_->binaryName();
}

HostEnumConstant::HostEnumConstant(const HostClass& owner, std::string name, std::int32_t ordinal)
    : owner_(&owner), name_(std::move(name)), ordinal_(ordinal) {}

}  // namespace vesk::core::execution
