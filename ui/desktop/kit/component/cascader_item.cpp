/*
 * Builds one node of an option tree, either from a host list whose elements are checked one by one
 * or from a vector that is already typed. Both constructors reject a null child and then derive a
 * second, host-side list from the same children. Equality walks the typed vector while the hash
 * and the text go through the host list, so the two must hold the same children in the same order.
 */
#include "ui/desktop/kit/component/cascader_item.hpp"

#include <utility>

#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& CascaderItem::javaClass() { return KitHostClasses::get().cascaderItem; }

CascaderItem::CascaderItem(HostValue value, const std::string* label, const core::execution::HostList* children,
                           bool lazy)
    : value_(std::move(value)), lazy_(lazy) {
  if (label == nullptr || children == nullptr) throw core::NullPointerFailure();
  label_ = *label;
  items_.reserve(static_cast<std::size_t>(children->size()));
  for (std::int32_t i = 0; i < children->size(); ++i) {
    auto child = binding::objectArgument<CascaderItem>(children->get(i), *javaClass());
    if (!child) throw core::NullPointerFailure();
    items_.push_back(std::move(child));
  }
  // Has to follow the loop, since the host list is built from whatever items_ holds at that
  // moment.
  makeChildrenList();
}

CascaderItem::CascaderItem(HostValue value, std::string label, std::vector<std::shared_ptr<CascaderItem>> children,
                           bool lazy)
    : value_(std::move(value)), label_(std::move(label)), items_(std::move(children)), lazy_(lazy) {
  for (const auto& child : items_) {
    if (!child) throw core::NullPointerFailure();
  }
  makeChildrenList();
}

void CascaderItem::makeChildrenList() {
  std::vector<HostValue> elements;
  elements.reserve(items_.size());
  for (const auto& child : items_) elements.emplace_back(core::execution::HostObjectPtr(child));
  children_ = std::make_shared<core::execution::HostImmutableList>(std::move(elements));
}

bool CascaderItem::equals(const core::execution::HostObject& other) const noexcept {
  if (this == &other) return true;
  const auto* item = dynamic_cast<const CascaderItem*>(&other);
  // The size test also guards the loop below, which indexes both vectors with one counter.
  if (item == nullptr || item->lazy_ != lazy_ || item->label_ != label_ || !(item->value_ == value_) ||
      item->items_.size() != items_.size()) {
    return false;
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i]->equals(*item->items_[i])) return false;
  }
  return true;
}

// Reads the same four parts as equals(), so equal items hash alike. Flipping lazy from false to
// true alone lowers the result by 6 (1237 to 1231).
std::size_t CascaderItem::hashCode() const noexcept {
  const std::size_t valueHash = value_.isNull() ? 0 : value_.hash();
  const std::size_t labelHash = HostValue(label_).hash();
  return 31 * 31 * 31 * valueHash + 31 * 31 * labelHash + 31 * children_->hashCode() + (lazy_ ? 1231 : 1237);
}

std::string CascaderItem::toString() const {
  return "Item[value=" + value_.toString() + ", label=" + label_ + ", children=" + children_->toString() +
         ", lazy=" + (lazy_ ? "true" : "false") + "]";
}

}  // namespace vesk::ui::desktop::kit
