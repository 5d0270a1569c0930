/*
 * Gives runtime containers list, map, set and deque operations that work directly on their
 * storage. A facade holds the owning heap object and a reference to the storage; reads go through
 * the readable buffer and changes through the writable one, which inside a transaction may be a
 * copy of the live buffer. Cursors keep a reference to the buffer they started on and compare its
 * size at their steps to notice changes made elsewhere. Removing through a cursor has to cope with
 * two cases: the buffer written is the one being walked, or it is a separate copy.
 */
#include "runtime/values/state/collections.hpp"

#include <string>
#include <type_traits>

#include "runtime/core/base/failure.hpp"

namespace vesk::values {

using collections_detail::readBuffer;
using collections_detail::StandaloneStorage;
using collections_detail::writeBuffer;

namespace {

[[noreturn]] void outOfBounds(std::int64_t index, std::size_t length) {
  throw core::IndexOutOfRangeFailure("Index " + std::to_string(index) + " out of bounds for length " +
                                     std::to_string(length));
}

// Accepts 0 up to length - 1. With length 3, index 2 passes while 3 and -1 throw, and the message
// shows the index as it was given.
std::size_t checkIndex(std::int32_t index, std::size_t length) {
  if (index < 0 || static_cast<std::size_t>(index) >= length) outOfBounds(index, length);
  return static_cast<std::size_t>(index);
}

[[noreturn]] void concurrentModification() { throw core::ConcurrentModificationFailure(); }
[[noreturn]] void noSuchElement() { throw core::NoSuchElementFailure(); }
[[noreturn]] void notRemovable() { throw core::IllegalStateFailure(); }

// Takes a counted reference, so a cursor's buffer stays alive even after the storage has replaced
// it with another.
template <class C>
Ref<Buffer<C>> hold(Buffer<C>& buffer) {
  return Ref<Buffer<C>>(&buffer);
}

// The facade constructors call this while initialising their base, so a null container fails with
// its name before its storage is touched.
template <class V>
auto& storageOf(const Ref<V>& value, const char* component) {
  if (!value) throw core::NullPointerFailure(component);
  return value->storage();
}

std::int32_t sizeOf(std::size_t size) { return static_cast<std::int32_t>(size); }

// The live buffer of `storage`; a direct call, since cursors ask at every step.
template <class C>
Buffer<C>& liveBuffer(const Storage<C>& storage) {
  // Naming the class in the call skips virtual dispatch. The cast is unchecked and relies on the
  // live contents of a Storage<C> being a Buffer<C>.
  return static_cast<Buffer<C>&>(storage.Storage<C>::liveContents());
}

// Whether `source` is the live buffer of `storage` (not a transaction's copy).
template <class C>
bool isLive(const Storage<C>& storage, const Ref<Buffer<C>>& source) {
  return &liveBuffer(storage) == source.get();
}

// The contents a cursor walks now. A copy-on-write clone replaces the live
// buffer of a storage but not its live collection, so a cursor made on the
// live buffer moves on to the storage's current one; its size check then
// sees the change the clone was made for, as it would have in place.
template <class C>
Buffer<C>& walked(bool onLive, const Storage<C>& storage, Ref<Buffer<C>>& source) {
  // onLive is fixed when the cursor is made. A cursor that began on a transaction's copy stays
  // there; one that began on the live buffer has its source replaced in place, which drops its
  // reference to the old buffer.
  if (onLive && !isLive(storage, source)) source = hold(liveBuffer(storage));
  return *source;
}

}  // namespace

// ---- lists -----------------------------------------------------------------

StatefulList::StatefulList(const Ref<ListValue>& list) : FacadeBase(Ref<HeapObject>(list), storageOf(list, "list")) {}

StatefulList::StatefulList(const Ref<ArrayValue>& array)
    : FacadeBase(Ref<HeapObject>(array), storageOf(array, "array")) {}

Value StatefulList::get(std::int32_t index) const {
  const ListContents& contents = read();
  return contents[checkIndex(index, contents.size())];
}

// Answers the element that was there before, swapped out in one step.
Value StatefulList::set(std::int32_t index, Value element) const {
  ListContents& contents = change();
  return std::exchange(contents[checkIndex(index, contents.size())], std::move(element));
}

void StatefulList::add(std::int32_t index, Value element) const {
  ListContents& contents = change();
  // An index equal to the size is allowed and appends: a list of 3 accepts 0 to 3. That is why
  // checkIndex, which stops at 2, is not used here.
  if (index < 0 || static_cast<std::size_t>(index) > contents.size()) {
    throw core::IndexOutOfRangeFailure("Index: " + std::to_string(index) +
                                       ", Size: " + std::to_string(contents.size()));
  }
  contents.insert(contents.begin() + index, std::move(element));
}

void StatefulList::add(Value element) const {
  ListContents& contents = change();
  contents.push_back(std::move(element));
}

Value StatefulList::remove(std::int32_t index) const {
  ListContents& contents = change();
  auto position = contents.begin() + static_cast<std::ptrdiff_t>(checkIndex(index, contents.size()));
  // Moved out before the erase, which shifts the later elements over this slot.
  Value removed = std::move(*position);
  contents.erase(position);
  return removed;
}

void StatefulList::clear() const { change().clear(); }

std::int32_t StatefulList::size() const { return sizeOf(read().size()); }

// The buffer is chosen now, so the cursor walks the contents that are readable at the moment it is
// made.
ListCursor StatefulList::iterator() const { return ListCursor(*this, hold(readBuffer(storage()))); }

// The last two members read source_, not the parameter, which has been moved from by then. They
// depend on storage_ and source_ being declared before them, since members are initialised in
// declaration order.
ListCursor::ListCursor(const StatefulList& facade, Ref<Buffer<ListContents>> source)
    : owner_(facade.owner()),
      storage_(&facade.storage()),
      source_(std::move(source)),
      onLive_(isLive(*storage_, source_)),
      expectedSize_(source_->contents.size()) {}

// Sets no owner, so the caller must keep the storage alive for as long as the cursor is used.
ListCursor::ListCursor(Storage<ListContents>& storage, Ref<Buffer<ListContents>> source)
    : storage_(&storage),
      source_(std::move(source)),
      onLive_(isLive(*storage_, source_)),
      expectedSize_(source_->contents.size()) {}

ListCursor ListCursor::borrowing(Storage<ListContents>& storage) {
  return ListCursor(storage, hold(readBuffer(storage)));
}

// Called for its effect on source_; the contents it returns are not needed.
void ListCursor::moveToLive() const { walked(onLive_, *storage_, source_); }

// Picks the failure for a step that cannot be made. A changed size is reported first, so running
// off the end counts as such only if the list is otherwise as expected.
void ListCursor::stepFailed(std::size_t size) const {
  if (size != expectedSize_) concurrentModification();
  noSuchElement();
}

Value ListCursor::next() {
  const ListContents& contents = walked(onLive_, *storage_, source_).contents;
  // Only the size is compared. Replacing an element during the walk goes unnoticed and the new
  // element is returned; adding or removing one stops the walk.
  if (contents.size() != expectedSize_) concurrentModification();
  if (cursor_ >= contents.size()) noSuchElement();
  // Remembered for remove(), which needs the position of the element just returned after the
  // cursor has moved past it.
  lastPosition_ = cursor_++;
  last_ = contents[lastPosition_];
  ++index_;
  removable_ = true;
  return last_;
}

void ListCursor::remove() {
  // One removal for each next(): the flag is set there and cleared at the end of this method.
  if (!removable_) notRemovable();
  // The writable buffer has to be fetched before the source is looked at again, because fetching
  // it can replace the live buffer. In the other order the comparison below could take a fresh
  // clone for a separate copy.
  ListContents& live = writeBuffer(*storage_).contents;
  // The write may have cloned a shared live buffer: that clone is the source now.
  walked(onLive_, *storage_, source_);
  if (&live == &source_->contents) {
    if (live.size() != expectedSize_) concurrentModification();
    live.erase(live.begin() + static_cast<std::ptrdiff_t>(lastPosition_));
    // The following elements moved down by one, so the cursor steps back onto the gap. In [a, b,
    // c], removing a after it was returned sets the cursor to 0, where b now stands.
    cursor_ = lastPosition_;
    expectedSize_ = live.size();
    --index_;
  } else {
    // The source was copied after the cursor was made: the element the
    // cursor returned last sits at index minus removals in the copy, unless
    // a change made elsewhere moved it. Then nothing is removed.
    std::int64_t position = static_cast<std::int64_t>(index_) - removals_;
    // The sign is tested before the cast to an unsigned type. Identity is compared, not equality,
    // so an equal element that has slid into the position is not removed by mistake.
    if (position < 0 || static_cast<std::size_t>(position) >= live.size() ||
        !live[static_cast<std::size_t>(position)].sameInstance(last_)) {
      concurrentModification();
    }
    live.erase(live.begin() + position);
    ++removals_;
  }
  removable_ = false;
  // Lets go of the removed element, so the cursor does not keep it alive.
  last_ = Value();
}

// ---- maps ------------------------------------------------------------------

StatefulMap::StatefulMap(const Ref<MapValue>& map) : FacadeBase(Ref<HeapObject>(map), storageOf(map, "map")) {}

// A missing key gives an absent Value, which is different from a stored null.
Value StatefulMap::get(const Value& key) const {
  const Value* found = read().get(key);
  return found ? *found : Value();
}

bool StatefulMap::containsKey(const Value& key) const { return read().containsKey(key); }

Value StatefulMap::put(Value key, Value value) const { return change().put(std::move(key), std::move(value)); }

// Key and occurrence together name one stored entry; the cursors get the occurrence from the keys
// they collected. Entries use this instead of get(), which looks up by key alone.
Value StatefulMap::getStored(const Value& key, std::size_t occurrence) const {
  const Value* found = read().getStored(key, occurrence);
  return found ? *found : Value();
}

Value StatefulMap::putStored(Value key, std::size_t occurrence, Value value) const {
  return change().putStored(std::move(key), occurrence, std::move(value));
}

Value StatefulMap::remove(const Value& key) const { return change().remove(key); }

void StatefulMap::clear() const { change().clear(); }

std::int32_t StatefulMap::size() const { return sizeOf(read().size()); }

// A view on the map, not a copy: its size follows the map, and clearing it empties the map.
EntrySet StatefulMap::entrySet() const { return EntrySet(*this); }

EntrySet::EntrySet(const StatefulMap& map) : owner_(map.owner()), storage_(&map.storage()) {}

std::int32_t EntrySet::size() const { return sizeOf(readBuffer(*storage_).contents.size()); }

void EntrySet::clear() const { writeBuffer(*storage_).contents.clear(); }

EntryCursor EntrySet::iterator() const { return EntryCursor(owner_, *storage_); }

// Keeps the key and where to look, but not the value, so reading and setting the value go to the
// map each time.
LiveEntry::LiveEntry(const StatefulMap& map, Value key, std::size_t occurrence)
    : owner_(map.owner()), storage_(&map.storage()), key_(std::move(key)), occurrence_(occurrence) {}

// A value put into the map since the entry was handed out is seen here. If the entry is gone the
// answer is absent.
Value LiveEntry::getValue() const { return StatefulMap(owner_, *storage_).getStored(key_, occurrence_); }

Value LiveEntry::setValue(Value value) const {
  return StatefulMap(owner_, *storage_).putStored(key_, occurrence_, std::move(value));
}

// Absent parts are settled first, equal only to another absent part, so equal() is never asked
// about them. Both values are read from their maps at the time of the call.
bool LiveEntry::operator==(const LiveEntry& other) const {
  auto same = [](const Value& a, const Value& b) {
    if (a.isAbsent() || b.isAbsent()) return a.isAbsent() && b.isAbsent();
    return equal(a, b);
  };
  return same(key_, other.key_) && same(getValue(), other.getValue());
}

// Follows the comparison above: an absent part counts as 0 and the two hashes are combined by
// exclusive or. A key hash of 5 and a value hash of 3 give 6.
std::int32_t LiveEntry::hashCode() const {
  Value value = getValue();
  std::int32_t keyHash = key_.isAbsent() ? 0 : hash(key_);
  std::int32_t valueHash = value.isAbsent() ? 0 : hash(value);
  return keyHash ^ valueHash;
}

// ---- sets ------------------------------------------------------------------

StatefulSet::StatefulSet(const Ref<SetValue>& set) : FacadeBase(Ref<HeapObject>(set), storageOf(set, "set")) {}

bool StatefulSet::add(Value element) const { return change().add(std::move(element)); }

bool StatefulSet::remove(const Value& element) const { return change().remove(element); }

bool StatefulSet::contains(const Value& element) const { return read().contains(element); }

void StatefulSet::clear() const { change().clear(); }

std::int32_t StatefulSet::size() const { return sizeOf(read().size()); }

SetCursor StatefulSet::iterator() const { return SetCursor(owner(), storage()); }

// ---- map and set cursors ---------------------------------------------------

namespace collections_detail {

namespace {

// The keys of a map, the elements of a set, in their order.
void collectKeys(const MapContents& contents, std::vector<Value>& keys) {
  keys.reserve(contents.size());
  for (const auto& entry : contents.entries()) keys.push_back(entry.first);
}

void collectKeys(const SetContents& contents, std::vector<Value>& keys) {
  keys.assign(contents.elements().begin(), contents.elements().end());
}

}  // namespace

// The keys are collected once, so the order and extent of the walk are fixed here. The source
// buffer is kept for the size check only, which is why remove() has no need to move the cursor
// back.
template <class C, class Part>
KeyedCursor<C, Part>::KeyedCursor(Ref<HeapObject> owner, Storage<C>& storage)
    : owner_(std::move(owner)),
      storage_(&storage),
      source_(hold(readBuffer(storage))),
      onLive_(isLive(storage, source_)) {
  collectKeys(source_->contents, keys_);
  expectedSize_ = source_->contents.size();
}

template <class C, class Part>
typename Part::Result KeyedCursor<C, Part>::next() {
  if (walked(onLive_, *storage_, source_).contents.size() != expectedSize_) concurrentModification();
  if (cursor_ >= keys_.size()) noSuchElement();
  // Has to come before the cursor advances, as it describes the key about to be returned.
  lastOccurrence_ = storedOccurrence(keys_, cursor_);
  last_ = keys_[cursor_++];
  removable_ = true;
  // An entry stays connected to the map and a value is looked up at this moment, so both reflect a
  // value replaced during the walk. A key comes from the collected list.
  if constexpr (std::is_same_v<Part, EntryPart>) {
    return LiveEntry(StatefulMap(owner_, *storage_), last_, lastOccurrence_);
  } else if constexpr (std::is_same_v<Part, ValuePart>) {
    return StatefulMap(owner_, *storage_).getStored(last_, lastOccurrence_);
  } else {
    return last_;
  }
}

// Finds the entry by key and occurrence, so no position has to be worked out, unlike in the list
// cursor.
template <class C, class Part>
void KeyedCursor<C, Part>::remove() {
  if (!removable_) notRemovable();
  C& live = writeBuffer(*storage_).contents;
  // The write may have cloned a shared live buffer: that clone is the source now.
  walked(onLive_, *storage_, source_);
  if (&live == &source_->contents) {
    if (live.size() != expectedSize_) concurrentModification();
    live.removeStored(last_, lastOccurrence_);
    expectedSize_ = live.size();
  } else {
    // The walked buffer is not the one written and keeps its size, so the expected size must stay
    // as it is or the next step would fail.
    live.removeStored(last_, lastOccurrence_);
  }
  removable_ = false;
  last_ = Value();
}

// The method bodies are in this source file, so other files can link only to the combinations
// named here. A new kind of keyed cursor needs its own line.
template class KeyedCursor<MapContents, EntryPart>;
template class KeyedCursor<MapContents, KeyPart>;
template class KeyedCursor<MapContents, ValuePart>;
template class KeyedCursor<SetContents, KeyPart>;

}  // namespace collections_detail

// ---- deques ----------------------------------------------------------------

StatefulDeque::StatefulDeque(const Ref<StackValue>& stack)
    : FacadeBase(Ref<HeapObject>(stack), storageOf(stack, "stack")) {}

StatefulDeque::StatefulDeque(const Ref<QueueValue>& queue)
    : FacadeBase(Ref<HeapObject>(queue), storageOf(queue, "queue")) {}

StatefulDeque::StatefulDeque(const Ref<DequeValue>& deque)
    : FacadeBase(Ref<HeapObject>(deque), storageOf(deque, "deque")) {}

void StatefulDeque::addLast(Value element) const { change().push_back(std::move(element)); }

// Never refuses an element, as no capacity limit is checked.
bool StatefulDeque::offer(Value element) const {
  addLast(std::move(element));
  return true;
}

// Adds at the end that pollFirst() takes from, which gives stack order: push a, push b, and b is
// polled first. With addLast() the same calls would give a.
void StatefulDeque::push(Value element) const { change().push_front(std::move(element)); }

Value StatefulDeque::pollFirst() const {
  // Emptiness is checked on the readable contents, so polling an empty deque answers absent
  // without asking for writable ones.
  if (read().empty()) return Value();
  DequeContents& contents = change();
  Value head = std::move(contents.front());
  contents.pop_front();
  return head;
}

Value StatefulDeque::peekLast() const {
  const DequeContents& contents = read();
  return contents.empty() ? Value() : contents.back();
}

// Removes just the first equal element from the front and returns at once, since the iterator is
// no longer valid after the erase. A NaN is not found this way, because it does not equal itself.
bool StatefulDeque::remove(const Value& element) const {
  DequeContents& contents = change();
  for (auto i = contents.begin(); i != contents.end(); ++i) {
    if (equal(*i, element)) {
      contents.erase(i);
      return true;
    }
  }
  return false;
}

void StatefulDeque::clear() const { change().clear(); }

std::int32_t StatefulDeque::size() const { return sizeOf(read().size()); }

DequeCursor StatefulDeque::iterator() const { return cursor(readBuffer(storage()), false); }

DequeCursor StatefulDeque::descendingIterator() const { return cursor(readBuffer(storage()), true); }

DequeCursor StatefulDeque::cursor(Buffer<DequeContents>& source, bool descending) const {
  return DequeCursor(*this, hold(source), descending);
}

// As in the list cursor, the later members read source_ after the parameter was moved into it, so
// their declaration order matters.
DequeCursor::DequeCursor(const StatefulDeque& deque, Ref<Buffer<DequeContents>> source, bool descending)
    : owner_(deque.owner()),
      storage_(&deque.storage()),
      source_(std::move(source)),
      onLive_(isLive(*storage_, source_)),
      descending_(descending),
      expectedSize_(source_->contents.size()) {}

// Only compares positions. It does not throw when the size has changed; the following next() does.
bool DequeCursor::hasNext() const { return cursor_ < walked(onLive_, *storage_, source_).contents.size(); }

Value DequeCursor::next() {
  const DequeContents& contents = walked(onLive_, *storage_, source_).contents;
  if (contents.size() != expectedSize_) concurrentModification();
  if (cursor_ >= contents.size()) noSuchElement();
  last_ = contents[at(contents.size(), cursor_++)];
  ++index_;
  removable_ = true;
  return last_;
}

void DequeCursor::remove() {
  if (!removable_) notRemovable();
  DequeContents& live = writeBuffer(*storage_).contents;
  walked(onLive_, *storage_, source_);
  if (&live == &source_->contents) {
    if (live.size() != expectedSize_) concurrentModification();
    // The element returned last is the (cursor - 1)-th in the walk.
    live.erase(live.begin() + static_cast<std::ptrdiff_t>(at(live.size(), cursor_ - 1)));
    --cursor_;
    expectedSize_ = live.size();
    --index_;
  } else {
    // A fresh walk of the copy in the same direction, stepped
    // (index - removals) + 1 times, reaches the element returned last,
    // unless a change made elsewhere moved it.
    std::int64_t step = static_cast<std::int64_t>(index_) - removals_;
    if (step < 0 || static_cast<std::size_t>(step) >= live.size()) concurrentModification();
    std::size_t position = at(live.size(), static_cast<std::size_t>(step));
    // Checked by identity before the erase, so a deque changed elsewhere fails here and loses
    // nothing.
    if (!live[position].sameInstance(last_)) concurrentModification();
    live.erase(live.begin() + static_cast<std::ptrdiff_t>(position));
    ++removals_;
  }
  removable_ = false;
  last_ = Value();
}

// ---- factories -------------------------------------------------------------

StatefulList RuntimeCollections::list(std::vector<Value> elements) {
  Ref<StandaloneStorage<ListContents>> holder = makeRef<StandaloneStorage<ListContents>>(std::move(elements));
  // Taken before the holder reference is moved away in the next statement. It stays valid, because
  // the facade then owns the object that contains the storage.
  Storage<ListContents>& storage = holder->storage;
  return StatefulList(Ref<HeapObject>(std::move(holder)), storage);
}

// The result is a separate vector in the map's order, so the map can be changed while a caller
// goes through it.
std::vector<std::pair<Value, Value>> RuntimeCollections::entries(const StatefulMap& map) {
  const MapContents& contents = readBuffer(map.storage()).contents;
  std::vector<std::pair<Value, Value>> snapshot;
  snapshot.reserve(contents.size());
  for (const auto& [key, value] : contents.entries()) snapshot.emplace_back(key, value);
  return snapshot;
}

}  // namespace vesk::values
