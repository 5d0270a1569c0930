#pragma once
// dev.vesklanguage.ui.component.Cascader.Item: one option of a cascader or a
// tree select: a value (may be the host null; paths are matched against
// it), a label (never null), the sub-options in display order, and whether
// its children are to be loaded on demand. A record: equal when all four
// are (children element by element, so at every depth); its hash is
// 31³·hash(value) + 31²·hash(label) + 31·hash(children) + (1231 lazy, else
// 1237), the null value hashing 0; it writes itself as
// "Item[value=a, label=A, children=[], lazy=false]". Any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "runtime/core/execution/host_platform_types.hpp"

namespace vesk::ui::desktop::kit {

class CascaderItem final : public core::execution::HostRecord {
 public:
  using HostValue = core::execution::HostValue;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null label, a null children list or a child that is not an item
  // fails with a message-less NullPointerFailure (a wrong kind of child with
  // a ClassCastFailure). The children are copied.
  CascaderItem(HostValue value, const std::string* label, const core::execution::HostList* children, bool lazy);
  CascaderItem(HostValue value, std::string label, std::vector<std::shared_ptr<CascaderItem>> children,
               bool lazy = false);

  const HostValue& value() const noexcept { return value_; }
  const std::string& label() const noexcept { return label_; }
  const std::vector<std::shared_ptr<CascaderItem>>& items() const noexcept { return items_; }
  bool lazy() const noexcept { return lazy_; }
  // The children as an unmodifiable host list.
  const std::shared_ptr<core::execution::HostImmutableList>& children() const noexcept { return children_; }

  bool equals(const core::execution::HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;
  std::string toString() const override;

 private:
  void makeChildrenList();

  HostValue value_;
  std::string label_;
  std::vector<std::shared_ptr<CascaderItem>> items_;
  std::shared_ptr<core::execution::HostImmutableList> children_;
  bool lazy_ = false;
};

// The record's host calls.
struct CascaderItemCalls {
  static std::shared_ptr<CascaderItem> create(const core::execution::HostValue& value, const std::string* label,
                                              const std::shared_ptr<core::execution::HostList>& children, bool lazy) {
    return std::make_shared<CascaderItem>(value, label, children.get(), lazy);
  }
  static std::shared_ptr<CascaderItem> create(const core::execution::HostValue& value, const std::string* label,
                                              const std::shared_ptr<core::execution::HostList>& children) {
    return create(value, label, children, false);
  }
  static core::execution::HostValue value(CascaderItem& self) { return self.value(); }
  static std::optional<std::string> label(CascaderItem& self) { return self.label(); }
  static std::shared_ptr<core::execution::HostList> children(CascaderItem& self) { return self.children(); }
  static bool lazy(CascaderItem& self) { return self.lazy(); }
};

}  // namespace vesk::ui::desktop::kit
