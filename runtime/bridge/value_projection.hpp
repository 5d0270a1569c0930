#pragma once
// The host forms of guest values that have no host class of their own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/host_collections.hpp"

namespace vesk::bridge {

// An unmodifiable host list (a java.util.List): what a guest list becomes
// when it crosses to host code, each element in its host form. Made once and
// never changed, so any thread may read it; every change fails with an
// unsupported-operation failure.
class ProjectedList final : public core::execution::HostList, public std::enable_shared_from_this<ProjectedList> {
 public:
  explicit ProjectedList(std::vector<core::execution::HostValue> elements) : elements_(std::move(elements)) {}

  // java.util.ImmutableCollections$ListN, below the interface java.util.List.
  static const core::execution::HostClassPtr& listClass();
  core::execution::HostClassPtr hostClass() const override { return listClass(); }

  std::int32_t size() const override { return static_cast<std::int32_t>(elements_.size()); }
  bool contains(const core::execution::HostValue& value) const override;
  // An index outside the list fails with IndexOutOfRangeFailure
  // "Index I out of bounds for length N".
  core::execution::HostValue get(std::int32_t index) const override;
  std::shared_ptr<core::execution::HostIterator> iterator() override;
  const std::vector<core::execution::HostValue>& elements() const noexcept { return elements_; }

  [[noreturn]] bool add(const core::execution::HostValue& value) override;
  [[noreturn]] bool remove(const core::execution::HostValue& value) override;
  [[noreturn]] core::execution::HostValue remove(std::int32_t index) override;
  [[noreturn]] void clear() override;
  [[noreturn]] void set(std::int32_t index, const core::execution::HostValue& element) const;

  // Equal to another projected list with equal elements in order.
  bool equals(const core::execution::HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;
  // "[a, b]"
  std::string toString() const override;

 private:
  std::vector<core::execution::HostValue> elements_;
};

}  // namespace vesk::bridge
