#include "runtime/values/model/contents.hpp"

#include <cmath>

namespace vesk::values {

using contents_detail::KeyRef;

OrderedMap& OrderedMap::operator=(const OrderedMap& other) {
  if (this == &other) return *this;
  clear();
  index_.reserve(other.size());
  for (const auto& [key, value] : other.entries_) {
    entries_.emplace_back(key, value);
    auto last = std::prev(entries_.end());
    index_.emplace(KeyRef{&last->first}, last);
  }
  return *this;
}

const Value* OrderedMap::get(const Value& key) const {
  auto found = index_.find(KeyRef{&key});
  return found == index_.end() ? nullptr : &found->second->second;
}

Value OrderedMap::put(Value key, Value value) {
  auto found = index_.find(KeyRef{&key});
  if (found != index_.end()) return std::exchange(found->second->second, std::move(value));
  entries_.emplace_back(std::move(key), std::move(value));
  auto last = std::prev(entries_.end());
  index_.emplace(KeyRef{&last->first}, last);
  return Value();
}

Value* OrderedMap::putNew(Value key) {
  // One lookup: the entry goes in first and leaves again for an equal key.
  entries_.emplace_back(std::move(key), Value());
  auto last = std::prev(entries_.end());
  if (!index_.emplace(KeyRef{&last->first}, last).second) {
    entries_.pop_back();
    return nullptr;
  }
  return &last->second;
}

Value OrderedMap::remove(const Value& key) {
  auto found = index_.find(KeyRef{&key});
  if (found == index_.end()) return Value();
  auto entry = found->second;
  index_.erase(found);
  Value previous = std::move(entry->second);
  entries_.erase(entry);
  return previous;
}

namespace {

bool isNan(const Value& value) noexcept {
  return (value.isDouble() && std::isnan(value.asDouble())) || (value.isFloat() && std::isnan(value.asFloat()));
}

// The position of the stored key that `key` was taken from, found by identity
// (bit pattern for a NaN); `end` when there is none.
template <class List, class Key>
typename List::const_iterator findSame(const List& list, const Value& key, std::size_t occurrence, Key&& keyOf) {
  for (auto i = list.begin(); i != list.end(); ++i) {
    if (keyOf(*i).sameInstance(key) && occurrence-- == 0) return i;
  }
  return list.end();
}

// Takes the index entry of `position` out of `index` by a walk, since the
// index's own lookup never finds a key that is unequal to itself.
template <class Index, class Position>
void eraseIndexed(Index& index, Position position) {
  for (auto i = index.begin(); i != index.end(); ++i) {
    if (i->second == position) {
      index.erase(i);
      return;
    }
  }
}

}  // namespace

std::size_t storedOccurrence(const std::vector<Value>& keys, std::size_t position) noexcept {
  if (!isNan(keys[position])) return 0;
  std::size_t rank = 0;
  for (std::size_t i = 0; i < position; ++i) {
    if (keys[i].sameInstance(keys[position])) ++rank;
  }
  return rank;
}

const Value* OrderedMap::getStored(const Value& key, std::size_t occurrence) const {
  if (const Value* found = get(key)) return found;
  auto same = findSame(entries_, key, occurrence, [](const Entry& entry) -> const Value& { return entry.first; });
  return same == entries_.end() ? nullptr : &same->second;
}

Value OrderedMap::putStored(Value key, std::size_t occurrence, Value value) {
  if (get(key)) return put(std::move(key), std::move(value));
  auto same = findSame(entries_, key, occurrence, [](const Entry& entry) -> const Value& { return entry.first; });
  if (same == entries_.end()) return put(std::move(key), std::move(value));
  return std::exchange(const_cast<Entry&>(*same).second, std::move(value));
}

Value OrderedMap::removeStored(const Value& key, std::size_t occurrence) {
  if (get(key)) return remove(key);
  auto same = findSame(entries_, key, occurrence, [](const Entry& entry) -> const Value& { return entry.first; });
  if (same == entries_.end()) return Value();
  eraseIndexed(index_, same);
  Value previous = same->second;
  entries_.erase(same);
  return previous;
}

OrderedSet& OrderedSet::operator=(const OrderedSet& other) {
  if (this == &other) return *this;
  clear();
  index_.reserve(other.size());
  for (const auto& element : other.elements_) {
    elements_.push_back(element);
    auto last = std::prev(elements_.end());
    index_.emplace(KeyRef{&*last}, last);
  }
  return *this;
}

bool OrderedSet::contains(const Value& element) const { return index_.find(KeyRef{&element}) != index_.end(); }

bool OrderedSet::add(Value element) {
  if (contains(element)) return false;
  elements_.push_back(std::move(element));
  auto last = std::prev(elements_.end());
  index_.emplace(KeyRef{&*last}, last);
  return true;
}

bool OrderedSet::remove(const Value& element) {
  auto found = index_.find(KeyRef{&element});
  if (found == index_.end()) return false;
  auto node = found->second;
  index_.erase(found);
  elements_.erase(node);
  return true;
}

bool OrderedSet::removeStored(const Value& element, std::size_t occurrence) {
  if (contains(element)) return remove(element);
  auto same = findSame(elements_, element, occurrence, [](const Value& stored) -> const Value& { return stored; });
  if (same == elements_.end()) return false;
  eraseIndexed(index_, same);
  elements_.erase(same);
  return true;
}

void forEachValueChild(const ListContents& contents, const ChildVisitor& visit) {
  for (const auto& value : contents) visitValue(value, visit);
}
void forEachValueChild(const DequeContents& contents, const ChildVisitor& visit) {
  for (const auto& value : contents) visitValue(value, visit);
}
void forEachValueChild(const PairContents& contents, const ChildVisitor& visit) {
  for (const auto& value : contents) visitValue(value, visit);
}
void forEachValueChild(const MapContents& contents, const ChildVisitor& visit) {
  for (const auto& [key, value] : contents.entries()) {
    visitValue(key, visit);
    visitValue(value, visit);
  }
}
void forEachValueChild(const SetContents& contents, const ChildVisitor& visit) {
  for (const auto& value : contents.elements()) visitValue(value, visit);
}

void publishContents(ListContents& live, const ListContents& staged) {
  // Position by position, so a list whose length did not change keeps its
  // storage and a cursor over it goes on.
  std::size_t common = std::min(live.size(), staged.size());
  for (std::size_t i = 0; i < common; ++i) live[i] = staged[i];
  while (live.size() > staged.size()) live.pop_back();
  for (std::size_t i = live.size(); i < staged.size(); ++i) live.push_back(staged[i]);
}
void publishContents(DequeContents& live, const DequeContents& staged) {
  live.clear();
  for (const auto& value : staged) live.push_back(value);
}
void publishContents(PairContents& live, const PairContents& staged) {
  live[0] = staged[0];
  live[1] = staged[1];
}
void publishContents(MapContents& live, const MapContents& staged) {
  live.clear();
  for (const auto& [key, value] : staged.entries()) live.put(key, value);
}
void publishContents(SetContents& live, const SetContents& staged) {
  live.clear();
  for (const auto& value : staged.elements()) live.add(value);
}
void publishContents(BuilderContents& live, const BuilderContents& staged) {
  live.clear();
  live.append(staged.view());
}

}  // namespace vesk::values
