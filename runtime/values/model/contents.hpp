#pragma once
// The plain containers behind the collection storages, and the one equality
// and hash of guest values that keyed containers use.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/values/heap.hpp"
#include "runtime/values/text/guest_string.hpp"
#include "runtime/values/value.hpp"

namespace vesk::values {

// Structural equality and hash of guest values (see semantics.hpp).
bool equal(const Value& left, const Value& right);
std::int32_t hash(const Value& value);

// The wrapper of map keys and set elements: equal by `equal`, hashed by `hash`.
// A key that is unequal to itself (a NaN, or a list holding one) is never
// found again by a lookup.
class RuntimeKey {
 public:
  explicit RuntimeKey(Value value) noexcept : value_(std::move(value)) {}
  const Value& value() const noexcept { return value_; }
  bool operator==(const RuntimeKey& other) const { return equal(value_, other.value_); }
  std::size_t hashCode() const { return static_cast<std::uint32_t>(hash(value_)); }

 private:
  Value value_;
};

namespace contents_detail {
// Index entries point at the key stored in the ordered list, so each key is
// held (and counted) once.
struct KeyRef {
  const Value* value;
};
struct KeyRefHash {
  std::size_t operator()(const KeyRef& key) const { return static_cast<std::uint32_t>(hash(*key.value)); }
};
struct KeyRefEqual {
  bool operator()(const KeyRef& a, const KeyRef& b) const { return equal(*a.value, *b.value); }
};
}  // namespace contents_detail

// An insertion-ordered hash map from guest key to guest value. The entries
// sit in one array in insertion order; a removed entry leaves a hole there
// until holes make up half of the array, when the array is closed up.
// Small maps are searched in order; past kLinearEntries a hash index of
// array positions is kept beside the array.
class OrderedMap {
 public:
  using Entry = std::pair<Value, Value>;

  // The entries in order (holes skipped).
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entry*;
    using reference = const Entry&;
    Iterator() noexcept = default;
    // `holes`: whether the entries may hold holes to pass by.
    Iterator(const Entry* at, const Entry* end, bool holes) noexcept : at_(at), end_(end), holes_(holes) {
      skipHoles();
    }
    reference operator*() const noexcept { return *at_; }
    pointer operator->() const noexcept { return at_; }
    Iterator& operator++() noexcept {
      ++at_;
      skipHoles();
      return *this;
    }
    Iterator operator++(int) noexcept {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const noexcept { return at_ == other.at_; }

   private:
    void skipHoles() noexcept {
      if (!holes_) return;
      while (at_ != end_ && isHole(at_->first)) ++at_;
    }
    const Entry* at_ = nullptr;
    const Entry* end_ = nullptr;
    bool holes_ = false;
  };
  class Entries {
   public:
    explicit Entries(const OrderedMap& map) noexcept : map_(&map) {}
    Iterator begin() const noexcept {
      const Entry* first = map_->entries_.data();
      return Iterator(first, first + map_->entries_.size(), map_->entries_.size() != map_->size_);
    }
    Iterator end() const noexcept {
      const Entry* last = map_->entries_.data() + map_->entries_.size();
      return Iterator(last, last, false);
    }
    std::size_t size() const noexcept { return map_->size(); }
    bool empty() const noexcept { return map_->empty(); }

   private:
    const OrderedMap* map_;
  };

  OrderedMap() = default;
  OrderedMap(const OrderedMap& other) { *this = other; }
  OrderedMap& operator=(const OrderedMap& other);
  OrderedMap(OrderedMap&& other) noexcept { swap(other); }
  OrderedMap& operator=(OrderedMap&& other) noexcept {
    OrderedMap(std::move(other)).swap(*this);
    return *this;
  }
  void swap(OrderedMap& other) noexcept {
    entries_.swap(other.entries_);
    index_.swap(other.index_);
    std::swap(size_, other.size_);
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const Value* get(const Value& key) const;
  bool containsKey(const Value& key) const { return get(key) != nullptr; }
  // Answers the previous value, or the absent value for a new key (which goes last).
  Value put(Value key, Value value);
  // Adds a new key last, holding the absent value until the caller sets the
  // slot answered (valid until the map next changes); nullptr (and nothing
  // added) when an equal key is present.
  Value* putNew(Value key);
  Value remove(const Value& key);
  // The same for a key that a cursor took from this map's own entries: the
  // entry of the very same key, found even when that key is unequal to itself
  // (a NaN). Several NaN keys of one bit pattern are told apart by
  // `occurrence`, the key's rank among them in entry order (0 for any other key).
  const Value* getStored(const Value& key, std::size_t occurrence) const;
  Value putStored(Value key, std::size_t occurrence, Value value);
  Value removeStored(const Value& key, std::size_t occurrence);
  void clear() noexcept {
    index_.clear();
    entries_.clear();
    size_ = 0;
  }
  Entries entries() const noexcept { return Entries(*this); }

  static constexpr std::size_t kLinearEntries = 8;

 private:
  // A slot of the index: 0 when free, else the array position plus one
  // (possibly a hole's), with the hash of the key put there.
  struct Slot {
    std::uint32_t position;
    std::uint32_t hash;
  };
  static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
  // The key of a hole: a text of its own that no guest value ever holds.
  static const Value& hole() noexcept;
  static bool isHole(const Value& key) noexcept { return key.isString() && key.sameInstance(hole()); }

  // The position of the entry whose key equals `key`, or kAbsent; `hash`
  // receives the key's hash when the index was asked.
  std::size_t find(const Value& key, std::uint32_t& hash, bool& hashed) const;
  // Appends a new entry (the key known to be absent).
  Value* append(Value key, Value value, std::uint32_t hash, bool hashed);
  void erase(std::size_t position) noexcept;
  void indexPosition(std::size_t position, std::uint32_t hash) noexcept;
  void rebuildIndex(std::size_t capacity);
  void closeHoles();

  std::vector<Entry> entries_;
  std::vector<Slot> index_;  // empty, or a power of two slots at most half in use
  std::size_t size_ = 0;
};

// An insertion-ordered hash set of guest values.
class OrderedSet {
 public:
  OrderedSet() = default;
  OrderedSet(const OrderedSet& other) { *this = other; }
  OrderedSet& operator=(const OrderedSet& other);
  OrderedSet(OrderedSet&&) = default;
  OrderedSet& operator=(OrderedSet&&) = default;
  void swap(OrderedSet& other) noexcept {
    elements_.swap(other.elements_);
    index_.swap(other.index_);
  }

  std::size_t size() const noexcept { return elements_.size(); }
  bool contains(const Value& element) const;
  // True when added; an equal element present leaves the set unchanged.
  bool add(Value element);
  bool remove(const Value& element);
  // Removes an element a cursor took from this set (see OrderedMap::getStored).
  bool removeStored(const Value& element, std::size_t occurrence);
  void clear() noexcept {
    index_.clear();
    elements_.clear();
  }
  const std::list<Value>& elements() const noexcept { return elements_; }

 private:
  std::list<Value> elements_;
  std::unordered_map<contents_detail::KeyRef, std::list<Value>::iterator, contents_detail::KeyRefHash,
                     contents_detail::KeyRefEqual>
      index_;
};

// The rank that getStored needs for `key`, the element at `position` of a
// cursor's copy of the keys: how many keys before it are the same NaN.
std::size_t storedOccurrence(const std::vector<Value>& keys, std::size_t position) noexcept;

using ListContents = std::vector<Value>;
using DequeContents = std::deque<Value>;
using PairContents = std::array<Value, 2>;
using MapContents = OrderedMap;
using SetContents = OrderedSet;
using BuilderContents = GuestStringBuilder;

// Copies of every element (keys included), each made with the copy of
// semantics.hpp, for contents that stop being shared with a copy: a copy
// shares its source's contents however deep they are, and whichever side
// changes them first takes these copies, so that no element (a nested list,
// say) is ever reachable from two collections that are meant to be apart.
ListContents copyElements(const ListContents& contents);
DequeContents copyElements(const DequeContents& contents);
PairContents copyElements(const PairContents& contents);
MapContents copyElements(const MapContents& contents);
SetContents copyElements(const SetContents& contents);
inline BuilderContents copyElements(const BuilderContents& contents) { return contents; }

// Reports the heap children of a value (a string or scalar has none).
inline void visitValue(const Value& value, const ChildVisitor& visit) {
  if (HeapValue* heap = value.heap()) visit(heap);
}
void forEachValueChild(const ListContents& contents, const ChildVisitor& visit);
void forEachValueChild(const DequeContents& contents, const ChildVisitor& visit);
void forEachValueChild(const PairContents& contents, const ChildVisitor& visit);
void forEachValueChild(const MapContents& contents, const ChildVisitor& visit);
void forEachValueChild(const SetContents& contents, const ChildVisitor& visit);
inline void forEachValueChild(const BuilderContents&, const ChildVisitor&) {}

// The publishers: make `live` hold exactly `staged`, in place.
void publishContents(ListContents& live, const ListContents& staged);
void publishContents(DequeContents& live, const DequeContents& staged);
void publishContents(PairContents& live, const PairContents& staged);
void publishContents(MapContents& live, const MapContents& staged);
void publishContents(SetContents& live, const SetContents& staged);
void publishContents(BuilderContents& live, const BuilderContents& staged);

}  // namespace vesk::values
