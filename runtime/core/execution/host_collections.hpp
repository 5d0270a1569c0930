#pragma once
// The host's collection interfaces as C++ interfaces, and their plain
// implementations.
//
// HostCollection, HostList, HostIterator and HostMap stand for
// java.util.Collection, java.util.List, java.util.Iterator and java.util.Map:
// each is a host object interface whose javaClass() is the host interface,
// and a host call on one of them is a virtual call, so the implementation of
// the receiver's own class runs (a toolkit's observable list, a
// configuration map, the web framework's maps). Their members behave as the
// host's do, failures worded as the host words them:
//
//   get, remove by index  IndexOutOfRangeFailure "Index I out of bounds for length N"
//   next past the end     NoSuchElementFailure
//   iteration after a structural change of the collection
//                         ConcurrentModificationFailure
//
// HostArrayList (java.util.ArrayList) and HostLinkedHashMap
// (java.util.LinkedHashMap, keys in insertion order; putting an existing key
// keeps its place) are the plain implementations. Elements, keys and values
// are host values compared with host equality; the host null is a value like
// any other. None of these objects is synchronised: the host's are not either.
//
// The interfaces derive from HostObject virtually, so one host class may
// implement several of them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::core::execution {

// Host interfaces the collections and files implement, shared by every host
// class that names them (one class per binary name in a program).
namespace host_classes {
const HostClassPtr& iterable();      // java.lang.Iterable
const HostClassPtr& cloneable();     // java.lang.Cloneable
const HostClassPtr& comparable();    // java.lang.Comparable
const HostClassPtr& serializable();  // java.io.Serializable
}  // namespace host_classes

// java.util.Iterator.
class HostIterator : public virtual HostObject {
 public:
  static const HostClassPtr& javaClass();
  virtual bool hasNext() = 0;
  // Fails with NoSuchElementFailure when there is no next element.
  virtual HostValue next() = 0;
};

// java.util.Collection.
class HostCollection : public virtual HostObject {
 public:
  static const HostClassPtr& javaClass();
  virtual std::int32_t size() const = 0;
  bool isEmpty() const { return size() == 0; }
  virtual bool contains(const HostValue& value) const = 0;
  // Adds the value; true when the collection changed.
  virtual bool add(const HostValue& value) = 0;
  // Removes the first element equal to the value; true when there was one.
  virtual bool remove(const HostValue& value) = 0;
  virtual void clear() = 0;
  virtual std::shared_ptr<HostIterator> iterator() = 0;
};

// java.util.List.
class HostList : public HostCollection {
 public:
  static const HostClassPtr& javaClass();
  // The element at `index`, which must be within the list.
  virtual HostValue get(std::int32_t index) const = 0;
  // Removes and answers the element at `index`, which must be within the list
  // (java.util.List's remove by index; remove of a value is the collection's).
  using HostCollection::remove;
  virtual HostValue remove(std::int32_t index) = 0;
};

// java.util.Map.
class HostMap : public virtual HostObject {
 public:
  static const HostClassPtr& javaClass();
  virtual std::int32_t size() const = 0;
  bool isEmpty() const { return size() == 0; }
  virtual bool containsKey(const HostValue& key) const = 0;
  // The value of the key, or the host null when there is none.
  virtual HostValue get(const HostValue& key) const = 0;
  // Sets the key's value; answers the previous value, or the host null.
  virtual HostValue put(const HostValue& key, const HostValue& value) = 0;
  // Removes the key; answers its value, or the host null.
  virtual HostValue remove(const HostValue& key) = 0;
  virtual void clear() = 0;
  // Calls `visit` with each key and value in the map's iteration order.
  virtual void forEach(const std::function<void(const HostValue&, const HostValue&)>& visit) const = 0;
};

// java.util.ArrayList. Its iterators keep the list alive, so a list is always
// held by a shared pointer (made with std::make_shared).
class HostArrayList : public HostList, public std::enable_shared_from_this<HostArrayList> {
 public:
  static const HostClassPtr& javaClass();
  HostClassPtr hostClass() const override { return javaClass(); }

  HostArrayList() = default;
  explicit HostArrayList(std::vector<HostValue> elements) : elements_(std::move(elements)) {}

  std::int32_t size() const override { return static_cast<std::int32_t>(elements_.size()); }
  bool contains(const HostValue& value) const override;
  bool add(const HostValue& value) override;
  bool remove(const HostValue& value) override;
  void clear() override;
  std::shared_ptr<HostIterator> iterator() override;
  HostValue get(std::int32_t index) const override;
  HostValue remove(std::int32_t index) override;
  // Host list equality: another list with equal elements in the same order.
  bool equals(const HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;
  // "[a, b]".
  std::string toString() const override;

 private:
  class Iterator;
  std::vector<HostValue> elements_;
  std::uint64_t changes_ = 0;  // structural changes, which end open iterations
};

// An unmodifiable list (what the host's List.copyOf answers): its elements
// are fixed when it is made; add, remove and clear fail with a message-less
// UnsupportedOperationFailure. It equals and hashes as any list.
class HostImmutableList final : public HostArrayList {
 public:
  static const HostClassPtr& javaClass();
  HostClassPtr hostClass() const override { return javaClass(); }

  explicit HostImmutableList(std::vector<HostValue> elements) : HostArrayList(std::move(elements)) {}

  bool add(const HostValue& value) override;
  bool remove(const HostValue& value) override;
  void clear() override;
  HostValue remove(std::int32_t index) override;
};

// java.util.LinkedHashMap.
class HostLinkedHashMap : public HostMap {
 public:
  static const HostClassPtr& javaClass();
  HostClassPtr hostClass() const override { return javaClass(); }

  std::int32_t size() const override { return static_cast<std::int32_t>(entries_.size()); }
  bool containsKey(const HostValue& key) const override { return index_.contains(key); }
  HostValue get(const HostValue& key) const override;
  HostValue put(const HostValue& key, const HostValue& value) override;
  HostValue remove(const HostValue& key) override;
  void clear() override;
  void forEach(const std::function<void(const HostValue&, const HostValue&)>& visit) const override;
  // Host map equality: another map with equal keys of equal values, in any order.
  bool equals(const HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;
  // "{a=1, b=2}".
  std::string toString() const override;

 private:
  struct KeyHash {
    std::size_t operator()(const HostValue& value) const noexcept { return value.hash(); }
  };
  struct Entry {
    HostValue key;
    HostValue value;
  };
  // Entries in insertion order, and each key's position among them.
  std::vector<Entry> entries_;
  std::unordered_map<HostValue, std::size_t, KeyHash> index_;
};

}  // namespace vesk::core::execution
