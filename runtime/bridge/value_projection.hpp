#pragma once
// The host forms of guest values that have no host class of their own.

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::bridge {

// An unmodifiable host list (a java.util.List): what a guest list becomes
// when it crosses to host code, each element in its host form. Made once and
// never changed, so any thread may read it.
class HostList final : public core::execution::HostObject {
 public:
  explicit HostList(std::vector<core::execution::HostValue> elements) : elements_(std::move(elements)) {}

  // Below the interface java.util.List.
  static const core::execution::HostClassPtr& listClass();
  static const core::execution::HostClassPtr& listInterface();
  core::execution::HostClassPtr hostClass() const override { return listClass(); }

  std::size_t size() const noexcept { return elements_.size(); }
  // An index outside the list fails with IndexOutOfRangeFailure
  // "Index I out of bounds for length N".
  const core::execution::HostValue& get(std::size_t index) const;
  const std::vector<core::execution::HostValue>& elements() const noexcept { return elements_; }
  // Every change fails with an unsupported-operation failure.
  [[noreturn]] void set(std::size_t index, const core::execution::HostValue& element) const;

  // Equal to another host list with equal elements in order.
  bool equals(const core::execution::HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;
  // "[a, b]"
  std::string toString() const override;

 private:
  std::vector<core::execution::HostValue> elements_;
};

}  // namespace vesk::bridge
