#include "runtime/runner/tests/linked_program/lists.hpp"

#include <memory>

#include "runtime/core/base/failure.hpp"

namespace vesk::runner::fixture {

using core::execution::HostValue;

const core::execution::HostClassPtr& Lists::javaClass() {
  static const auto made = core::execution::HostClass::declare("fixture.Lists", core::execution::HostClass::Kind::Class,
                                                               core::execution::host_classes::object());
  return made;
}

HostValue Lists::texts(const std::string* joined) {
  auto list = std::make_shared<core::execution::HostArrayList>();
  if (joined && !joined->empty()) {
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = joined->find(',', start);
      const std::string part = joined->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      list->add(part == "null" ? HostValue() : HostValue(part));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return HostValue(core::execution::HostObjectPtr(list));
}

HostValue Lists::countdown(std::int32_t from) {
  return HostValue(core::execution::HostObjectPtr(std::make_shared<CountdownList>(from)));
}

std::int32_t Lists::length(const std::shared_ptr<core::execution::HostStringArray>& array) {
  return array ? array->length() : -1;
}

const core::execution::HostClassPtr& CountdownList::javaClass() {
  static const auto made = core::execution::HostClass::declare(
      "fixture.CountdownList", core::execution::HostClass::Kind::Class, core::execution::host_classes::object(),
      {core::execution::HostList::javaClass()});
  return made;
}

std::int32_t CountdownList::size() const {
  log("size");
  return size_;
}

bool CountdownList::contains(const HostValue& value) const {
  log("contains");
  const auto* number = std::get_if<std::int32_t>(&value.storage());
  return number && *number >= 1 && *number <= size_;
}

bool CountdownList::add(const HostValue&) {
  log("add");
  throw core::UnsupportedOperationFailure("countdown lists take no elements");
}

bool CountdownList::remove(const HostValue&) {
  log("remove");
  return false;
}

void CountdownList::clear() {
  log("clear");
  size_ = 0;
}

std::shared_ptr<core::execution::HostIterator> CountdownList::iterator() {
  log("iterator");
  std::vector<HostValue> elements;
  for (std::int32_t i = 0; i < size_; ++i) elements.emplace_back(size_ - i);
  return std::make_shared<core::execution::HostArrayList>(std::move(elements))->iterator();
}

HostValue CountdownList::get(std::int32_t index) const {
  log("get(" + std::to_string(index) + ")");
  if (index < 0 || index >= size_) {
    throw core::IndexOutOfRangeFailure("Index " + std::to_string(index) + " out of bounds for length " +
                                       std::to_string(size_));
  }
  return HostValue(size_ - index);
}

HostValue CountdownList::remove(std::int32_t index) {
  log("removeAt(" + std::to_string(index) + ")");
  const HostValue removed = get(index);
  --size_;
  return removed;
}

const core::execution::HostClassPtr& Basket::javaClass() {
  static const auto made = core::execution::HostClass::declare(
      "fixture.Basket", core::execution::HostClass::Kind::Class, core::execution::host_classes::object(),
      {core::execution::HostAutoCloseable::javaClass()});
  return made;
}

std::int32_t Basket::fill(const std::shared_ptr<core::execution::HostList>& list) {
  if (closed_) throw core::IllegalStateFailure("the basket is closed");
  if (!list) throw core::NullPointerFailure("no list to fill from");
  const std::int32_t size = list->size();
  for (std::int32_t i = 0; i < size; ++i) items_.push_back(list->get(i));
  return static_cast<std::int32_t>(items_.size());
}

std::shared_ptr<core::execution::HostList> Basket::contents() const {
  return std::make_shared<core::execution::HostArrayList>(items_);
}

void Basket::close() {
  items_.clear();
  closed_ = true;
}

bool Basket::shut(const std::shared_ptr<core::execution::HostAutoCloseable>& closable) {
  auto basket = std::dynamic_pointer_cast<Basket>(closable);
  if (!basket) return false;
  basket->close();
  return true;
}

}  // namespace vesk::runner::fixture
