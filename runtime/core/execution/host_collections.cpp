#include "runtime/core/execution/host_collections.hpp"

#include <algorithm>

#include "runtime/core/base/failure.hpp"

namespace vesk::core::execution {

namespace host_classes {

const HostClassPtr& iterable() {
  static const auto made = HostClass::declare("java.lang.Iterable", HostClass::Kind::Interface);
  return made;
}

const HostClassPtr& cloneable() {
  static const auto made = HostClass::declare("java.lang.Cloneable", HostClass::Kind::Interface);
  return made;
}

const HostClassPtr& comparable() {
  static const auto made = HostClass::declare("java.lang.Comparable", HostClass::Kind::Interface);
  return made;
}

const HostClassPtr& serializable() {
  static const auto made = HostClass::declare("java.io.Serializable", HostClass::Kind::Interface);
  return made;
}

}  // namespace host_classes

namespace {

using Kind = HostClass::Kind;

void checkElementIndex(std::int32_t index, std::size_t size) {
  if (index < 0 || static_cast<std::size_t>(index) >= size) {
    throw IndexOutOfRangeFailure("Index " + std::to_string(index) + " out of bounds for length " +
                                 std::to_string(size));
  }
}

const HostClassPtr& abstractCollectionClass() {
  static const auto made = HostClass::declare("java.util.AbstractCollection", Kind::Class, host_classes::object(),
                                              {HostCollection::javaClass()});
  return made;
}

const HostClassPtr& abstractListClass() {
  static const auto made =
      HostClass::declare("java.util.AbstractList", Kind::Class, abstractCollectionClass(), {HostList::javaClass()});
  return made;
}

const HostClassPtr& randomAccessClass() {
  static const auto made = HostClass::declare("java.util.RandomAccess", Kind::Interface);
  return made;
}

const HostClassPtr& abstractMapClass() {
  static const auto made =
      HostClass::declare("java.util.AbstractMap", Kind::Class, host_classes::object(), {HostMap::javaClass()});
  return made;
}

const HostClassPtr& hashMapClass() {
  static const auto made =
      HostClass::declare("java.util.HashMap", Kind::Class, abstractMapClass(),
                         {HostMap::javaClass(), host_classes::cloneable(), host_classes::serializable()});
  return made;
}

}  // namespace

const HostClassPtr& HostIterator::javaClass() {
  static const auto made = HostClass::declare("java.util.Iterator", Kind::Interface);
  return made;
}

const HostClassPtr& HostCollection::javaClass() {
  static const auto made =
      HostClass::declare("java.util.Collection", Kind::Interface, nullptr, {host_classes::iterable()});
  return made;
}

const HostClassPtr& HostList::javaClass() {
  static const auto made =
      HostClass::declare("java.util.List", Kind::Interface, nullptr, {HostCollection::javaClass()});
  return made;
}

const HostClassPtr& HostMap::javaClass() {
  static const auto made = HostClass::declare("java.util.Map", Kind::Interface);
  return made;
}

// ArrayList's iterator: it reads the list as it is, and fails once the list
// was changed structurally other than through itself.
class HostArrayList::Iterator final : public HostIterator {
 public:
  explicit Iterator(std::shared_ptr<HostArrayList> list) : list_(std::move(list)), expected_(list_->changes_) {}

  static const HostClassPtr& itrClass() {
    static const auto made =
        HostClass::declare("java.util.ArrayList$Itr", Kind::Class, host_classes::object(), {HostIterator::javaClass()});
    return made;
  }
  HostClassPtr hostClass() const override { return itrClass(); }

  bool hasNext() override { return cursor_ < list_->elements_.size(); }
  HostValue next() override {
    if (list_->changes_ != expected_) throw ConcurrentModificationFailure();
    if (cursor_ >= list_->elements_.size()) throw NoSuchElementFailure();
    return list_->elements_[cursor_++];
  }

 private:
  std::shared_ptr<HostArrayList> list_;
  std::uint64_t expected_;
  std::size_t cursor_ = 0;
};

const HostClassPtr& HostArrayList::javaClass() {
  static const auto made = HostClass::declare(
      "java.util.ArrayList", Kind::Class, abstractListClass(),
      {HostList::javaClass(), randomAccessClass(), host_classes::cloneable(), host_classes::serializable()});
  return made;
}

bool HostArrayList::contains(const HostValue& value) const {
  return std::find(elements_.begin(), elements_.end(), value) != elements_.end();
}

bool HostArrayList::add(const HostValue& value) {
  elements_.push_back(value);
  ++changes_;
  return true;
}

bool HostArrayList::remove(const HostValue& value) {
  const auto found = std::find(elements_.begin(), elements_.end(), value);
  if (found == elements_.end()) return false;
  elements_.erase(found);
  ++changes_;
  return true;
}

void HostArrayList::clear() {
  elements_.clear();
  ++changes_;
}

std::shared_ptr<HostIterator> HostArrayList::iterator() { return std::make_shared<Iterator>(shared_from_this()); }

HostValue HostArrayList::get(std::int32_t index) const {
  checkElementIndex(index, elements_.size());
  return elements_[static_cast<std::size_t>(index)];
}

HostValue HostArrayList::remove(std::int32_t index) {
  checkElementIndex(index, elements_.size());
  HostValue removed = std::move(elements_[static_cast<std::size_t>(index)]);
  elements_.erase(elements_.begin() + index);
  ++changes_;
  return removed;
}

bool HostArrayList::equals(const HostObject& other) const noexcept {
  if (this == &other) return true;
  const auto* list = dynamic_cast<const HostList*>(&other);
  if (!list) return false;
  try {
    if (list->size() != size()) return false;
    for (std::int32_t i = 0; i < size(); ++i) {
      if (!(list->get(i) == elements_[static_cast<std::size_t>(i)])) return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

std::size_t HostArrayList::hashCode() const noexcept {
  std::size_t hash = 1;
  for (const auto& element : elements_) hash = 31 * hash + element.hash();
  return hash;
}

std::string HostArrayList::toString() const {
  std::string out = "[";
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    if (i > 0) out += ", ";
    out += elements_[i].toString();
  }
  return out + "]";
}

const HostClassPtr& HostImmutableList::javaClass() {
  static const auto made = HostClass::declare("java.util.ImmutableCollections$ListN", Kind::Class, abstractListClass(),
                                              {host_classes::serializable()});
  return made;
}

bool HostImmutableList::add(const HostValue&) { throw UnsupportedOperationFailure(); }
bool HostImmutableList::remove(const HostValue&) { throw UnsupportedOperationFailure(); }
void HostImmutableList::clear() { throw UnsupportedOperationFailure(); }
HostValue HostImmutableList::remove(std::int32_t) { throw UnsupportedOperationFailure(); }

const HostClassPtr& HostLinkedHashMap::javaClass() {
  static const auto made =
      HostClass::declare("java.util.LinkedHashMap", Kind::Class, hashMapClass(), {HostMap::javaClass()});
  return made;
}

HostValue HostLinkedHashMap::get(const HostValue& key) const {
  const auto found = index_.find(key);
  return found == index_.end() ? HostValue() : entries_[found->second].value;
}

HostValue HostLinkedHashMap::put(const HostValue& key, const HostValue& value) {
  const auto [found, fresh] = index_.emplace(key, entries_.size());
  if (fresh) {
    entries_.push_back(Entry{key, value});
    return HostValue();
  }
  HostValue previous = std::move(entries_[found->second].value);
  entries_[found->second].value = value;
  return previous;
}

HostValue HostLinkedHashMap::remove(const HostValue& key) {
  const auto found = index_.find(key);
  if (found == index_.end()) return HostValue();
  const std::size_t at = found->second;
  HostValue removed = std::move(entries_[at].value);
  index_.erase(found);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  for (std::size_t i = at; i < entries_.size(); ++i) index_[entries_[i].key] = i;
  return removed;
}

void HostLinkedHashMap::clear() {
  entries_.clear();
  index_.clear();
}

void HostLinkedHashMap::forEach(const std::function<void(const HostValue&, const HostValue&)>& visit) const {
  for (const auto& entry : entries_) visit(entry.key, entry.value);
}

bool HostLinkedHashMap::equals(const HostObject& other) const noexcept {
  if (this == &other) return true;
  const auto* map = dynamic_cast<const HostMap*>(&other);
  if (!map) return false;
  try {
    if (map->size() != size()) return false;
    for (const auto& entry : entries_) {
      if (!map->containsKey(entry.key) || !(map->get(entry.key) == entry.value)) return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

std::size_t HostLinkedHashMap::hashCode() const noexcept {
  std::size_t hash = 0;
  for (const auto& entry : entries_) hash += entry.key.hash() ^ entry.value.hash();
  return hash;
}

std::string HostLinkedHashMap::toString() const {
  std::string out = "{";
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i > 0) out += ", ";
    out += entries_[i].key.toString() + "=" + entries_[i].value.toString();
  }
  return out + "}";
}

}  // namespace vesk::core::execution
