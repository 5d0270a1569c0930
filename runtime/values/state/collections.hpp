#pragma once
// Transaction-aware collection facades.
//
// A facade presents the operations of a list, map, set or double-ended queue
// over one storage (the state cell of a collection value) and never keeps the
// contents itself: every read asks the read path for the contents to read,
// every change asks the write path for the contents to change. Outside a
// state transaction both answer the live contents; inside one the first
// change gives the transaction a private copy, written back in place at the
// outermost commit.
//
// Copies of a collection value are copy-on-write below the facade: a copy is
// a new value with a new storage over the same buffer, which is cloned (with
// copies of its elements, see copyElements) on the first write of either. Cells, observers and cursors belong to the
// value's identity, so a clone never fires observers or disturbs cursors. A facade holds a counted reference to the
// value that owns its storage.
//
// Cursors walk the contents the read path answered when they were made (the
// source). A cursor made on the live contents walks the live collection for
// its whole life: when a copy-on-write clone takes the place of the live
// buffer, the cursor moves on to the clone at its next step, so a change made
// through the clone is seen like any other change of the live collection (a
// changed size fails with a concurrent-modification failure). A removal
// through a cursor lands on what the write path answers then: the source
// itself, or a transaction's copy made after the cursor, where it removes the
// element at the position the cursor has reached. Should an insertion or
// removal before that position (made other than through the cursor) have
// moved the element there, the removal fails with a concurrent-modification
// failure instead of deleting another element.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/values/heap.hpp"
#include "runtime/values/model/contents.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/state_access.hpp"
#include "runtime/values/value.hpp"

namespace vesk::values {

namespace collections_detail {

template <class C>
Buffer<C>& readBuffer(Storage<C>& storage) {
  if (StateTransactionAccess* transaction = currentStateTransaction()) {
    return static_cast<Buffer<C>&>(transaction->view(storage));
  }
  return static_cast<Buffer<C>&>(storage.liveContents());
}

template <class C>
Buffer<C>& writeBuffer(Storage<C>& storage) {
  if (StateTransactionAccess* transaction = currentStateTransaction()) {
    ContentsBuffer& staged = transaction->write(storage);
    staged.contentsWritten();
    return static_cast<Buffer<C>&>(staged);
  }
  return static_cast<Buffer<C>&>(storage.writableLiveContents());
}

// A storage that belongs to no collection value (lists made by the runtime
// itself, such as rebuilt retained values).
template <class C>
class StandaloneStorage final : public HeapObject {
 public:
  explicit StandaloneStorage(C contents) : storage(std::move(contents)) {}
  void forEachChild(const ChildVisitor& visit) const override { storage.forEachChild(visit); }
  void dropChildren() override { storage.dropChildren(); }
  Storage<C> storage;
};

// Owner and storage of one facade.
template <class C>
class FacadeBase {
 public:
  Storage<C>& storage() const noexcept { return *storage_; }
  // The value (or standalone holder) that owns the storage.
  const Ref<HeapObject>& owner() const noexcept { return owner_; }
  bool operator==(const FacadeBase& other) const noexcept { return storage_ == other.storage_; }

 protected:
  FacadeBase(Ref<HeapObject> owner, Storage<C>& storage) : owner_(std::move(owner)), storage_(&storage) {}
  const C& read() const { return readBuffer(*storage_).contents; }
  C& change() const { return writeBuffer(*storage_).contents; }

 private:
  Ref<HeapObject> owner_;
  Storage<C>* storage_;
};

}  // namespace collections_detail

class StatefulList;

// Cursor of a list: walks its source by position.
class ListCursor {
 public:
  // A cursor over the contents of a list or an array whose caller keeps the
  // value alive for as long as the cursor lives: it takes no count on it, so
  // the walk leaves the value's count as it found it.
  static ListCursor borrowing(Storage<ListContents>& storage);
  bool hasNext() const { return cursor_ != contentsNow().size(); }
  // Fails with a no-such-element failure at the end, and with a
  // concurrent-modification failure once the source changed size under it.
  Value next();
  // next() for a walk that never removes (a for-each loop's own cursor):
  // the same checks, then the element as the contents hold it, valid until
  // they change. The cursor keeps no count on it, and remove() after it
  // fails as without a next().
  const Value& step() {
    const ListContents& contents = contentsNow();
    if (contents.size() != expectedSize_ || cursor_ >= contents.size()) [[unlikely]]
      stepFailed(contents.size());
    lastPosition_ = cursor_++;
    ++index_;
    removable_ = false;
    return contents[lastPosition_];
  }
  // Without a preceding next(): an illegal-state failure without message.
  void remove();

 private:
  // The contents the cursor walks now: a cursor made on the live buffer of
  // its storage moves on to the current one when a copy-on-write clone
  // replaced it (see `walked` in collections.cpp).
  const ListContents& contentsNow() const {
    if (onLive_ && &static_cast<Buffer<ListContents>&>(storage_->Storage<ListContents>::liveContents()) !=
                       source_.get()) [[unlikely]] {
      moveToLive();
    }
    return source_->contents;
  }
  void moveToLive() const;
  // The failure of a step past the end or over changed contents.
  [[noreturn]] void stepFailed(std::size_t size) const;
  friend class StatefulList;
  ListCursor(const StatefulList& facade, Ref<Buffer<ListContents>> source);
  ListCursor(Storage<ListContents>& storage, Ref<Buffer<ListContents>> source);
  Ref<HeapObject> owner_;  // empty for a borrowing cursor
  Storage<ListContents>* storage_;
  // Moves to the storage's live buffer when that was replaced (see above).
  mutable Ref<Buffer<ListContents>> source_;
  // The source was the live buffer when the cursor was made.
  bool onLive_;
  std::size_t cursor_ = 0;
  std::size_t expectedSize_;
  std::size_t lastPosition_ = 0;
  Value last_;
  std::int32_t index_ = -1;
  std::int32_t removals_ = 0;
  bool removable_ = false;
};

// Arrays and lists.
class StatefulList : public collections_detail::FacadeBase<ListContents> {
 public:
  explicit StatefulList(const Ref<ListValue>& list);
  explicit StatefulList(const Ref<ArrayValue>& array);

  // Positions outside the list fail with an index failure
  // ("Index 3 out of bounds for length 2").
  Value get(std::int32_t index) const;
  Value set(std::int32_t index, Value element) const;
  // 0 <= index <= size(), else "Index: 3, Size: 2".
  void add(std::int32_t index, Value element) const;
  void add(Value element) const;
  Value remove(std::int32_t index) const;
  void clear() const;
  std::int32_t size() const;
  bool isEmpty() const { return size() == 0; }
  ListCursor iterator() const;

 private:
  friend class RuntimeCollections;
  StatefulList(Ref<HeapObject> owner, Storage<ListContents>& storage) : FacadeBase(std::move(owner), storage) {}
};

class EntrySet;
class StatefulMap;
class StatefulSet;

namespace collections_detail {

template <class C, class Part>
class KeyedCursor;

}  // namespace collections_detail

// An entry read through a map's entry cursor: it holds its key and reads
// and writes the value through the map each time.
class LiveEntry {
 public:
  const Value& key() const noexcept { return key_; }
  Value getValue() const;
  // Answers the previous value.
  Value setValue(Value value) const;
  // Equal keys and equal current values.
  bool operator==(const LiveEntry& other) const;
  // Hash of the key XOR hash of the current value (0 for an absent one).
  std::int32_t hashCode() const;

 private:
  template <class, class>
  friend class collections_detail::KeyedCursor;
  LiveEntry(const StatefulMap& map, Value key, std::size_t occurrence);
  Ref<HeapObject> owner_;
  Storage<MapContents>* storage_;
  Value key_;
  // Tells apart keys that are the same NaN (OrderedMap::getStored).
  std::size_t occurrence_;
};

namespace collections_detail {

// What a map or set cursor answers for the key (or element) it reached: the
// key itself, the map's current value for it, or a live entry.
struct KeyPart {
  using Result = Value;
};
struct ValuePart {
  using Result = Value;
};
struct EntryPart {
  using Result = LiveEntry;
};

// The cursor of a map or a set. Their contents keep no position that
// survives a change made elsewhere, so the cursor walks the keys (or
// elements) of its source as it found them, and removes by key.
template <class C, class Part>
class KeyedCursor {
 public:
  bool hasNext() const noexcept { return cursor_ < keys_.size(); }
  // Fails with a no-such-element failure at the end, and with a
  // concurrent-modification failure once the source changed size under it.
  typename Part::Result next();
  // Without a preceding next(): an illegal-state failure without message.
  void remove();

 private:
  friend class vesk::values::EntrySet;
  friend class vesk::values::StatefulMap;
  friend class vesk::values::StatefulSet;
  // A cursor over the contents the read path answers now.
  KeyedCursor(Ref<HeapObject> owner, Storage<C>& storage);
  Ref<HeapObject> owner_;
  Storage<C>* storage_;
  // Moves to the storage's live buffer when that was replaced (see above).
  mutable Ref<Buffer<C>> source_;
  // The source was the live buffer when the cursor was made.
  bool onLive_;
  std::vector<Value> keys_;
  std::size_t cursor_ = 0;
  std::size_t expectedSize_;
  Value last_;
  std::size_t lastOccurrence_ = 0;
  bool removable_ = false;
};

}  // namespace collections_detail

using EntryCursor = collections_detail::KeyedCursor<MapContents, collections_detail::EntryPart>;
// The key-set and values views of a map.
using KeyCursor = collections_detail::KeyedCursor<MapContents, collections_detail::KeyPart>;
using ValueCursor = collections_detail::KeyedCursor<MapContents, collections_detail::ValuePart>;
using SetCursor = collections_detail::KeyedCursor<SetContents, collections_detail::KeyPart>;

// A new view object at every StatefulMap::entrySet().
class EntrySet {
 public:
  std::int32_t size() const;
  void clear() const;
  EntryCursor iterator() const;

 private:
  friend class StatefulMap;
  explicit EntrySet(const StatefulMap& map);
  Ref<HeapObject> owner_;
  Storage<MapContents>* storage_;
};

class StatefulMap : public collections_detail::FacadeBase<MapContents> {
 public:
  explicit StatefulMap(const Ref<MapValue>& map);

  // The absent value when the key is missing.
  Value get(const Value& key) const;
  bool containsKey(const Value& key) const;
  // A new key goes last, an existing one keeps its place; answers the
  // previous value or the absent value.
  Value put(Value key, Value value) const;
  Value remove(const Value& key) const;
  void clear() const;
  std::int32_t size() const;
  bool isEmpty() const { return size() == 0; }
  EntrySet entrySet() const;
  KeyCursor keys() const { return KeyCursor(owner(), storage()); }
  ValueCursor values() const { return ValueCursor(owner(), storage()); }

 private:
  friend class EntrySet;
  template <class, class>
  friend class collections_detail::KeyedCursor;
  friend class LiveEntry;
  StatefulMap(Ref<HeapObject> owner, Storage<MapContents>& storage) : FacadeBase(std::move(owner), storage) {}
  // By a key a cursor took from the map itself: found even when it is
  // unequal to itself (a NaN), so every entry a cursor reaches has its value.
  Value getStored(const Value& key, std::size_t occurrence) const;
  Value putStored(Value key, std::size_t occurrence, Value value) const;
};

class StatefulSet : public collections_detail::FacadeBase<SetContents> {
 public:
  explicit StatefulSet(const Ref<SetValue>& set);

  bool add(Value element) const;
  bool remove(const Value& element) const;
  bool contains(const Value& element) const;
  void clear() const;
  std::int32_t size() const;
  bool isEmpty() const { return size() == 0; }
  SetCursor iterator() const;
};

class StatefulDeque;

class DequeCursor {
 public:
  bool hasNext() const;
  Value next();
  void remove();

 private:
  friend class StatefulDeque;
  DequeCursor(const StatefulDeque& deque, Ref<Buffer<DequeContents>> source, bool descending);
  // The source position of the k-th element in the walk's direction.
  std::size_t at(std::size_t size, std::size_t k) const noexcept { return descending_ ? size - 1 - k : k; }
  Ref<HeapObject> owner_;
  Storage<DequeContents>* storage_;
  // Moves to the storage's live buffer when that was replaced (see above).
  mutable Ref<Buffer<DequeContents>> source_;
  // The source was the live buffer when the cursor was made.
  bool onLive_;
  bool descending_;
  // Elements already walked (in the walk's direction) and still in the source.
  std::size_t cursor_ = 0;
  std::size_t expectedSize_;
  Value last_;
  std::int32_t index_ = -1;
  std::int32_t removals_ = 0;
  bool removable_ = false;
};

// Stacks, queues and deques. The head is the end of push and poll; the tail
// the end of add, addLast, offer and peekLast.
class StatefulDeque : public collections_detail::FacadeBase<DequeContents> {
 public:
  explicit StatefulDeque(const Ref<StackValue>& stack);
  explicit StatefulDeque(const Ref<QueueValue>& queue);
  explicit StatefulDeque(const Ref<DequeValue>& deque);

  void add(Value element) const { addLast(std::move(element)); }
  void addLast(Value element) const;
  bool offer(Value element) const;
  void push(Value element) const;
  // The absent value when empty.
  Value poll() const { return pollFirst(); }
  Value pollFirst() const;
  Value peekLast() const;
  // Removes the first equal element counted from the head.
  bool remove(const Value& element) const;
  void clear() const;
  std::int32_t size() const;
  bool isEmpty() const { return size() == 0; }
  // Head to tail.
  DequeCursor iterator() const;
  // Tail to head.
  DequeCursor descendingIterator() const;

 private:
  friend class DequeCursor;
  DequeCursor cursor(Buffer<DequeContents>& source, bool descending) const;
};

class RuntimeCollections {
 public:
  // A list facade over a new storage holding the elements in order (the
  // argument itself is not kept).
  static StatefulList list(std::vector<Value> elements);
  // A snapshot of the map's entries as the read path sees them now.
  static std::vector<std::pair<Value, Value>> entries(const StatefulMap& map);
};

}  // namespace vesk::values
