/*
 * Implements the insertion-ordered map and set, together with helpers that walk or overwrite
 * collection contents. Lookups, insertions and removals in the map begin with one search, which
 * yields a position and sometimes a hash that the insertion step reuses. Removal leaves a marker
 * in the array so that indexed positions stay valid until the array is compacted. The set keeps
 * its elements in a linked list and indexes them by pointers and iterators into that list.
 * Operations on keys taken by a cursor try the normal lookup first and then walk by identity.
 */
#include "runtime/values/model/contents.hpp"

#include <algorithm>
#include <cmath>

namespace vesk::values {

using contents_detail::KeyRef;

// Allocated once and never deleted, so the marker is still there for maps destroyed at program
// exit. A hole is recognised by this instance, not by its characters.
const Value& OrderedMap::hole() noexcept {
  static const Value& marker = *new Value(GuestString::fromUtf8("\x01hole"));
  return marker;
}

OrderedMap& OrderedMap::operator=(const OrderedMap& other) {
  if (this == &other) return *this;
  // Without holes the array is copied position for position, so the index can be copied with it.
  if (other.entries_.size() == other.size_) {
    entries_ = other.entries_;
    index_ = other.index_;
    size_ = other.size_;
    return *this;
  }
  clear();
  entries_.reserve(other.size_);
  // Dropping holes shifts the entries after them: with holes at 0 and 1, the entry at 2 lands at
  // 0. The source's index no longer fits, and since clear() emptied this one, rebuildIndex hashes
  // the keys anew.
  for (const Entry& entry : other.entries()) entries_.push_back(entry);
  size_ = entries_.size();
  if (size_ > kLinearEntries) rebuildIndex(other.index_.size());
  return *this;
}

// The index is empty as long as the array has at most kLinearEntries positions, holes included. In
// that mode hashCode is left untouched, and `hashed` tells the caller so.
std::size_t OrderedMap::find(const Value& key, std::uint32_t& hashCode, bool& hashed) const {
  if (index_.empty()) {
    hashed = false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Value& stored = entries_[i].first;
      if (!isHole(stored) && equal(stored, key)) return i;
    }
    return kAbsent;
  }
  hashCode = static_cast<std::uint32_t>(hash(key));
  hashed = true;
  const std::size_t mask = index_.size() - 1;
  // Linear probing: with 16 slots, hash 37 starts at 37 & 15 = 5 and goes on to 6, 7 and so on,
  // wrapping to 0. The loop has no other bound, so it relies on the index keeping a free slot.
  for (std::size_t at = hashCode & mask;; at = (at + 1) & mask) {
    const Slot& slot = index_[at];
    if (slot.position == 0) return kAbsent;
    if (slot.hash != hashCode) continue;
    const Value& stored = entries_[slot.position - 1].first;
    // A slot that leads to a hole is passed over rather than ending the search, because keys
    // placed after it in the same probe run must still be reached.
    if (!isHole(stored) && equal(stored, key)) return slot.position - 1;
  }
}

// Needs a non-empty index with a free slot, and does not check whether the position is already
// indexed. Storing the position plus one keeps 0 as the mark of a free slot.
void OrderedMap::indexPosition(std::size_t position, std::uint32_t hashCode) noexcept {
  const std::size_t mask = index_.size() - 1;
  std::size_t at = hashCode & mask;
  while (index_[at].position != 0) at = (at + 1) & mask;
  index_[at] = Slot{static_cast<std::uint32_t>(position + 1), hashCode};
}

void OrderedMap::rebuildIndex(std::size_t capacity) {
  // Every position of the array (holes too) may take a slot.
  std::size_t wanted = 16;
  while (wanted < 2 * (entries_.size() + 1)) wanted *= 2;
  // Nine array positions give 2 * 10 = 20, so 32 slots. A capacity passed in must be zero or a
  // power of two, since probing masks with size - 1.
  capacity = std::max(capacity, wanted);
  std::vector<Slot> old;
  old.swap(index_);
  index_.assign(capacity, Slot{0, 0});
  if (!old.empty()) {
    // The hashes are known: only the live positions move to the new slots.
    for (const Slot& slot : old) {
      // Slots of removed entries are dropped here, which shortens later probe runs.
      if (slot.position != 0 && !isHole(entries_[slot.position - 1].first)) {
        indexPosition(slot.position - 1, slot.hash);
      }
    }
    return;
  }
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!isHole(entries_[i].first)) indexPosition(i, static_cast<std::uint32_t>(hash(entries_[i].first)));
  }
}

// The caller has already searched for the key, so no duplicate check is made here. A hash computed
// by that search is passed in to avoid hashing the key twice.
Value* OrderedMap::append(Value key, Value value, std::uint32_t hashCode, bool hashed) {
  if (entries_.empty()) entries_.reserve(4);
  entries_.emplace_back(std::move(key), std::move(value));
  ++size_;
  const std::size_t position = entries_.size() - 1;
  if (!index_.empty()) {
    // The key was moved into the array above, so it is read from there.
    if (!hashed) hashCode = static_cast<std::uint32_t>(hash(entries_[position].first));
    // A larger index takes the slots of the old one, which lacks this position.
    if (2 * entries_.size() > index_.size()) rebuildIndex(2 * index_.size());
    indexPosition(position, hashCode);
  } else if (entries_.size() > kLinearEntries) {
    // The ninth position starts the index. This build hashes the whole array, the new entry
    // included, so no separate indexPosition call follows.
    rebuildIndex(0);
  }
  return &entries_[position].second;
}

// The position and its index slot both stay, so other positions remain valid. Overwriting the key
// and value releases what the entry held.
void OrderedMap::erase(std::size_t position) noexcept {
  entries_[position].first = hole();
  entries_[position].second = Value();
  --size_;
  if (size_ == 0) {
    clear();
  } else if (entries_.size() >= 2 * kLinearEntries && 2 * size_ < entries_.size()) {
    // With 16 positions, compaction waits until 7 entries are live, since 2 * 8 is not below 16.
    // Positions obtained before this call are no longer valid after it.
    closeHoles();
  }
}

void OrderedMap::closeHoles() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (isHole(entries_[i].first)) continue;
    // Live entries slide towards the front in order; the check avoids moving an entry onto itself.
    if (kept != i) entries_[kept] = std::move(entries_[i]);
    ++kept;
  }
  entries_.resize(kept);
  // Every slot may now name a wrong position, so the index is emptied before rebuilding, which
  // forces a fresh pass over the array. With eight entries or fewer the map returns to linear
  // search.
  index_.clear();
  if (kept > kLinearEntries) rebuildIndex(0);
}

const Value* OrderedMap::get(const Value& key) const {
  std::uint32_t hashCode = 0;
  bool hashed = false;
  const std::size_t found = find(key, hashCode, hashed);
  return found == kAbsent ? nullptr : &entries_[found].second;
}

Value OrderedMap::put(Value key, Value value) {
  std::uint32_t hashCode = 0;
  bool hashed = false;
  const std::size_t found = find(key, hashCode, hashed);
  // The key already stored is kept, along with its place in the order; only the value changes.
  if (found != kAbsent) return std::exchange(entries_[found].second, std::move(value));
  append(std::move(key), std::move(value), hashCode, hashed);
  return Value();
}

Value* OrderedMap::putNew(Value key) {
  std::uint32_t hashCode = 0;
  bool hashed = false;
  if (find(key, hashCode, hashed) != kAbsent) return nullptr;
  return append(std::move(key), Value(), hashCode, hashed);
}

Value OrderedMap::remove(const Value& key) {
  std::uint32_t hashCode = 0;
  bool hashed = false;
  const std::size_t found = find(key, hashCode, hashed);
  if (found == kAbsent) return Value();
  // Taken out before erase, which overwrites the value and may compact the array.
  Value previous = std::move(entries_[found].second);
  erase(found);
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
    // The countdown runs only on a match: with occurrence 1, the first match lowers it to 0 and
    // the second is returned.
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

// For the keys NaN, 1, NaN with one bit pattern, position 2 has rank 1. Other keys get 0 without a
// walk.
std::size_t storedOccurrence(const std::vector<Value>& keys, std::size_t position) noexcept {
  if (!isNan(keys[position])) return 0;
  std::size_t rank = 0;
  for (std::size_t i = 0; i < position; ++i) {
    if (keys[i].sameInstance(keys[position])) ++rank;
  }
  return rank;
}

namespace {

// The array position of the stored key that `key` was taken from, found by
// identity (bit pattern for a NaN), holes skipped; `entries.size()` when
// there is none.
std::size_t findSameEntry(const std::vector<OrderedMap::Entry>& entries, const Value& key, std::size_t occurrence) {
  // A hole's key is an instance no guest key shares, so the walk passes holes by.
  auto same =
      findSame(entries, key, occurrence, [](const OrderedMap::Entry& entry) -> const Value& { return entry.first; });
  return static_cast<std::size_t>(same - entries.begin());
}

}  // namespace

// The identity walk is linear, and is reached only when the ordinary lookup misses.
const Value* OrderedMap::getStored(const Value& key, std::size_t occurrence) const {
  if (const Value* found = get(key)) return found;
  const std::size_t same = findSameEntry(entries_, key, occurrence);
  return same == entries_.size() ? nullptr : &entries_[same].second;
}

Value OrderedMap::putStored(Value key, std::size_t occurrence, Value value) {
  if (get(key)) return put(std::move(key), std::move(value));
  const std::size_t same = findSameEntry(entries_, key, occurrence);
  // The entry may have been removed since the cursor read its key; the key is then added again, at
  // the end.
  if (same == entries_.size()) return put(std::move(key), std::move(value));
  return std::exchange(entries_[same].second, std::move(value));
}

Value OrderedMap::removeStored(const Value& key, std::size_t occurrence) {
  if (get(key)) return remove(key);
  const std::size_t same = findSameEntry(entries_, key, occurrence);
  if (same == entries_.size()) return Value();
  Value previous = entries_[same].second;
  erase(same);
  return previous;
}

// The index holds pointers and iterators into the source's own list nodes, so it cannot be copied
// and is built again over the new nodes.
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

// The element goes into the list first because the index key must point at its final place. List
// nodes do not move when others are added or removed.
bool OrderedSet::add(Value element) {
  if (contains(element)) return false;
  elements_.push_back(std::move(element));
  auto last = std::prev(elements_.end());
  index_.emplace(KeyRef{&*last}, last);
  return true;
}

// The index entry goes before the node, since its key points into that node. `element` may itself
// refer to the stored value, so it is not read after the lookup.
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
  // Must precede the list erase: the walk compares against this iterator, and the index key points
  // at the element.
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
// Holes are skipped by entries(), so the marker is not visited.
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
  // Going from 3 to 5 elements overwrites positions 0 to 2 and appends 3 and 4.
  for (std::size_t i = live.size(); i < staged.size(); ++i) live.push_back(staged[i]);
}
// `live` and `staged` must be different objects, as clearing first would empty the source too; the
// same holds for the map and set versions.
void publishContents(DequeContents& live, const DequeContents& staged) {
  live.clear();
  for (const auto& value : staged) live.push_back(value);
}
void publishContents(PairContents& live, const PairContents& staged) {
  live[0] = staged[0];
  live[1] = staged[1];
}
// Re-adding in staged order reproduces that order and leaves no holes.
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
