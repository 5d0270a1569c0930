#pragma once
// A list whose changes its owner and its listeners follow: a pane's children,
// a node's style classes, a scene's style sheets. Every operation makes one
// change: the list's listeners get its description, then its invalidation
// listeners are told. UI thread only.
//
// An owner gives the list its rules: `check` sees the items about to come in
// (with the position they replace, if any) and refuses what the list may not
// hold by failing, before anything changes; `added` and `removed` follow each
// item that came in or went out, before the listeners hear of the change.
//
// A list whose items have a host form (texts, toolkit objects: see
// HostListItem) is also the host's java.util.List, so host code works on the
// toolkit's own list: its host members convert each value to an item and run
// the typed operation, with the same rules, changes and listeners. C++ code
// sees both: the typed members take items (or what converts to one), the
// host's take HostValues, and `get` and `remove` by position are the host's
// (`at` and `removeAt` are the typed ones). `size()` is the host's int count
// for every list; `items()` is the vector.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/toolkit/observable.hpp"

namespace vesk::ui::toolkit {

// The host form of a list's items: `toHost` makes the host value of an item;
// `take` the item a host value stands for, failing as the host's cast does
// (an item that may not be null is refused by the owner's rules, or here
// with NullPointerFailure when the item type has no null); `find` the same
// for a lookup, which answers nothing instead of failing.
template <class T>
struct HostListItem;

template <>
struct HostListItem<std::string> {
  static core::execution::HostValue toHost(const std::string& item) { return item; }
  static std::string take(const core::execution::HostValue& value) {
    const std::string* text = binding::textArgument(value);
    if (!text) throw core::NullPointerFailure();
    return *text;
  }
  static std::optional<std::string> find(const core::execution::HostValue& value) {
    if (const std::string* text = value.getIf<std::string>()) return *text;
    return std::nullopt;
  }
};

// Any host value as it stands: the items of the views over guest values
// (lists, tables, trees), compared with host equality.
template <>
struct HostListItem<core::execution::HostValue> {
  static core::execution::HostValue toHost(const core::execution::HostValue& item) { return item; }
  static core::execution::HostValue take(const core::execution::HostValue& value) { return value; }
  static std::optional<core::execution::HostValue> find(const core::execution::HostValue& value) { return value; }
};

// A toolkit object of class N (with N::javaClass()); the host null is the
// null pointer.
template <class N>
requires std::derived_from<N, core::execution::HostObject>
struct HostListItem<std::shared_ptr<N>> {
  static core::execution::HostValue toHost(const std::shared_ptr<N>& item) {
    return core::execution::HostObjectPtr(item);
  }
  static std::shared_ptr<N> take(const core::execution::HostValue& value) {
    return binding::objectArgument<N>(value, *N::javaClass());
  }
  static std::optional<std::shared_ptr<N>> find(const core::execution::HostValue& value) {
    if (value.isNull()) return std::shared_ptr<N>();
    const auto* object = value.getIf<core::execution::HostObjectPtr>();
    if (!object || !N::javaClass()->isAssignableFrom((*object)->knownClass())) return std::nullopt;
    std::shared_ptr<N> item = std::dynamic_pointer_cast<N>(*object);
    if (!item) return std::nullopt;
    return item;
  }
};

template <class T>
concept HostListItemType = requires(const T& item, const core::execution::HostValue& value) {
  { HostListItem<T>::toHost(item) } -> std::same_as<core::execution::HostValue>;
  { HostListItem<T>::take(value) } -> std::same_as<T>;
  { HostListItem<T>::find(value) } -> std::same_as<std::optional<T>>;
};

// What the typed members take: an item or what converts to one, never a
// HostValue (those go to the host's members).
template <class U, class T>
concept ListItemArgument =
    std::convertible_to<U, T> && !std::same_as<std::remove_cvref_t<U>, core::execution::HostValue>;

// The typed list. ObservableList<T> names it, or the host list below when T
// has a host form.
template <class T>
class ObservableListBase : public Observable {
 public:
  struct Change {
    enum class Kind : std::uint8_t { ADDED, REMOVED, REPLACED, PERMUTED };
    Kind kind = Kind::ADDED;
    // ADDED, REPLACED: the positions of the new items; REMOVED: from == to,
    // where the removed items were; PERMUTED: the whole list.
    std::size_t from = 0;
    std::size_t to = 0;
    std::vector<T> removed;                // REMOVED, REPLACED
    std::vector<std::size_t> permutation;  // PERMUTED: the new position of the item at each old one
  };
  using ChangeListener = std::function<void(const Change&)>;

  struct Rules {
    // `replacing` is the position an incoming item takes over, or npos.
    std::function<void(std::span<const T> incoming, std::size_t replacing, const ObservableListBase& list)> check;
    std::function<void(const T&)> added;
    std::function<void(const T&)> removed;
  };

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  ObservableListBase() = default;
  explicit ObservableListBase(Rules rules) : rules_(std::move(rules)) {}

  core::execution::HostClassPtr hostClass() const override { return HostClasses::get().toolkitList; }

  std::int32_t size() const noexcept { return static_cast<std::int32_t>(items_.size()); }
  bool empty() const noexcept { return items_.empty(); }
  const T& at(std::size_t index) const {
    checkIndex(index, items_.size());
    return items_[index];
  }
  const std::vector<T>& items() const noexcept { return items_; }
  auto begin() const noexcept { return items_.begin(); }
  auto end() const noexcept { return items_.end(); }
  std::size_t indexOf(const T& item) const {
    const auto found = std::find(items_.begin(), items_.end(), item);
    return found == items_.end() ? npos : static_cast<std::size_t>(found - items_.begin());
  }
  template <class U>
  requires ListItemArgument<const U&, T>
  bool contains(const U& item) const { return indexOf(item) != npos; }

  // For a check rule: whether the incoming item at `i` would be in the list
  // twice, being earlier among `incoming` or in the list already other than
  // at `replacing`.
  bool addsTwice(std::span<const T> incoming, std::size_t i, std::size_t replacing) const {
    const auto before = incoming.begin() + static_cast<std::ptrdiff_t>(i);
    const std::size_t at = indexOf(incoming[i]);
    return std::find(incoming.begin(), before, incoming[i]) != before || (at != npos && at != replacing);
  }

  template <class U>
  requires ListItemArgument<U, T>
  void add(U&& item) { insert(items_.size(), std::vector<T>{T(std::forward<U>(item))}); }
  void add(std::size_t index, T item) {
    checkIndex(index, items_.size() + 1);
    insert(index, std::vector<T>{std::move(item)});
  }
  void addAll(std::vector<T> items) { insert(items_.size(), std::move(items)); }

  // Replaces the whole list with `items` as one REPLACED change over the new
  // positions (its removed items: the whole old list). The owner's rules see
  // the list as empty while they check, and follow only what really left
  // (removed) and what really came (added): an item in both lists stays.
  // Nothing changes when the list holds `items` already.
  void setAll(std::vector<T> items) {
    if (items == items_) return;
    std::vector<T> old = std::exchange(items_, {});
    if (rules_.check) {
      try {
        rules_.check(items, npos, *this);
      } catch (...) {
        items_ = std::move(old);
        throw;
      }
    }
    items_ = std::move(items);
    ++changes_;
    const auto holds = [](const std::vector<T>& list, const T& item) {
      return std::find(list.begin(), list.end(), item) != list.end();
    };
    if (rules_.removed) {
      for (const T& each : old) {
        if (!holds(items_, each)) rules_.removed(each);
      }
    }
    if (rules_.added) {
      const std::vector<T> now = items_;
      for (const T& each : now) {
        if (!holds(old, each)) rules_.added(each);
      }
    }
    Change change;
    change.kind = Change::Kind::REPLACED;
    change.from = 0;
    change.to = items_.size();
    change.removed = std::move(old);
    notify(change);
  }

  // Replaces the item at `index`; answers the one it held.
  T set(std::size_t index, T item) {
    checkIndex(index, items_.size());
    const T incoming[] = {item};
    if (rules_.check) rules_.check(incoming, index, *this);
    T old = std::exchange(items_[index], std::move(item));
    if (rules_.removed) rules_.removed(old);
    if (rules_.added) rules_.added(items_[index]);
    Change change;
    change.kind = Change::Kind::REPLACED;
    change.from = index;
    change.to = index + 1;
    change.removed.push_back(old);
    notify(change);
    return old;
  }

  T removeAt(std::size_t index) {
    checkIndex(index, items_.size());
    T old = std::move(items_[index]);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    ++changes_;
    if (rules_.removed) rules_.removed(old);
    Change change;
    change.kind = Change::Kind::REMOVED;
    change.from = change.to = index;
    change.removed.push_back(old);
    notify(change);
    return old;
  }

  // Takes out the first occurrence; answers whether there was one.
  template <class U>
  requires ListItemArgument<const U&, T>
  bool remove(const U& item) {
    const std::size_t index = indexOf(item);
    if (index == npos) return false;
    removeAt(index);
    return true;
  }

  void clear() {
    if (items_.empty()) return;
    std::vector<T> old = std::exchange(items_, {});
    ++changes_;
    if (rules_.removed) {
      for (const T& each : old) rules_.removed(each);
    }
    Change change;
    change.kind = Change::Kind::REMOVED;
    change.removed = std::move(old);
    notify(change);
  }

  // Puts the items in the order of `compare` (negative: first before
  // second), keeping the order of equal ones: one PERMUTED change when any
  // item moved, none otherwise. The comparison may be any code's: whatever
  // it answers, the sort stays within the items, and when it changes the
  // list the sort fails with ConcurrentModificationFailure and leaves the
  // list as that change left it.
  void sort(const std::function<int(const T&, const T&)>& compare) {
    if (!compare) throw core::NullPointerFailure("comparator");
    const std::vector<T> before = items_;
    const std::uint64_t expected = changes_;
    std::vector<std::size_t> order(before.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A bottom-up merge sort, which takes from the right run only when its
    // item compares strictly before the left one.
    std::vector<std::size_t> merged(order.size());
    for (std::size_t width = 1; width < order.size(); width *= 2) {
      for (std::size_t left = 0; left < order.size(); left += 2 * width) {
        const std::size_t middle = std::min(left + width, order.size());
        const std::size_t right = std::min(left + 2 * width, order.size());
        std::size_t a = left;
        std::size_t b = middle;
        std::size_t out = left;
        while (a < middle && b < right) {
          merged[out++] = compare(before[order[b]], before[order[a]]) < 0 ? order[b++] : order[a++];
        }
        while (a < middle) merged[out++] = order[a++];
        while (b < right) merged[out++] = order[b++];
      }
      order.swap(merged);
    }
    if (changes_ != expected) throw core::ConcurrentModificationFailure();
    Change change;
    change.kind = Change::Kind::PERMUTED;
    change.to = items_.size();
    change.permutation.resize(items_.size());
    bool moved = false;
    std::vector<T> sorted;
    sorted.reserve(items_.size());
    for (std::size_t position = 0; position < order.size(); ++position) {
      change.permutation[order[position]] = position;
      moved = moved || order[position] != position;
      sorted.push_back(items_[order[position]]);
    }
    if (!moved) return;
    items_ = std::move(sorted);
    ++changes_;
    notify(change);
  }

  // Told of every change before the invalidation listeners; a failing one is
  // logged and the others are still told.
  void addChangeListener(ChangeListener listener) {
    if (!listener) throw core::NullPointerFailure("listener");
    changeListeners_.push_back(std::move(listener));
  }

 protected:
  // Structural changes so far (every change but a replacement), which end
  // the host's open iterations.
  std::uint64_t changes() const noexcept { return changes_; }

 private:
  // `bound` is the first position past the allowed ones.
  void checkIndex(std::size_t index, std::size_t bound) const {
    if (index >= bound) {
      throw core::IndexOutOfRangeFailure("Index " + std::to_string(index) + " out of bounds for length " +
                                         std::to_string(items_.size()));
    }
  }

  void insert(std::size_t index, std::vector<T> incoming) {
    if (incoming.empty()) return;
    if (rules_.check) rules_.check(incoming, npos, *this);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), incoming.begin(), incoming.end());
    ++changes_;
    if (rules_.added) {
      for (const T& each : incoming) rules_.added(each);
    }
    Change change;
    change.kind = Change::Kind::ADDED;
    change.from = index;
    change.to = index + incoming.size();
    notify(change);
  }

  void notify(const Change& change) {
    const std::vector<ChangeListener> listeners = changeListeners_;
    const std::weak_ptr<char> alive = aliveToken();
    for (const ChangeListener& listener : listeners) {
      if (core::FailurePtr failure = core::failureOf([&] { listener(change); })) reportListenerFailure(failure);
      if (alive.expired()) return;
    }
    fireInvalidated();
  }

  Rules rules_;
  std::vector<T> items_;
  std::vector<ChangeListener> changeListeners_;
  std::uint64_t changes_ = 0;
};

// A typed list that is also the host's java.util.List. Host values that are
// not items of the list are refused as the host's cast refuses them when
// they come in, and are simply not found by contains and remove. Its
// iterators end with ConcurrentModificationFailure when the list changes
// structurally, or goes, while they are open.
// What every list with a host form answers to, whatever its items: host code
// that holds one by the interface (javafx.collections.ObservableList) holds
// it as this.
class HostObservableListType : public virtual core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().observableList; }
  // Compares two items in their host form (negative: the first goes first).
  using HostComparison = std::function<int(const core::execution::HostValue&, const core::execution::HostValue&)>;
  // The typed list's sort over the items' host forms: one PERMUTED change
  // when any item moved, and equal items keep their order.
  virtual void sortHost(const HostComparison& compare) = 0;
};

template <HostListItemType T>
class HostObservableList final : public ObservableListBase<T>,
                                 public core::execution::HostList,
                                 public HostObservableListType {
  using Base = ObservableListBase<T>;
  using Item = HostListItem<T>;

 public:
  using Base::add;
  using Base::Base;
  using Base::contains;
  using Base::remove;

  core::execution::HostClassPtr hostClass() const override { return Base::hostClass(); }

  std::int32_t size() const noexcept override { return Base::size(); }
  void clear() override { Base::clear(); }

  // Through the positions, so that a list of host values takes these too.
  bool contains(const core::execution::HostValue& value) const override {
    const std::optional<T> item = Item::find(value);
    return item && Base::indexOf(*item) != Base::npos;
  }
  bool add(const core::execution::HostValue& value) override {
    Base::add(static_cast<std::size_t>(Base::size()), Item::take(value));
    return true;
  }
  bool remove(const core::execution::HostValue& value) override {
    const std::optional<T> item = Item::find(value);
    if (!item) return false;
    const std::size_t index = Base::indexOf(*item);
    if (index == Base::npos) return false;
    Base::removeAt(index);
    return true;
  }
  core::execution::HostValue get(std::int32_t index) const override {
    binding::checkIndex(index, size());
    return Item::toHost(Base::at(static_cast<std::size_t>(index)));
  }
  core::execution::HostValue remove(std::int32_t index) override {
    binding::checkIndex(index, size());
    return Item::toHost(Base::removeAt(static_cast<std::size_t>(index)));
  }
  std::shared_ptr<core::execution::HostIterator> iterator() override { return std::make_shared<Iterator>(*this); }

  void sortHost(const HostComparison& compare) override {
    if (!compare) throw core::NullPointerFailure("comparator");
    Base::sort([&](const T& first, const T& second) { return compare(Item::toHost(first), Item::toHost(second)); });
  }

 private:
  class Iterator final : public core::execution::HostIterator {
   public:
    explicit Iterator(const HostObservableList& list)
        : list_(&list), alive_(list.aliveToken()), expected_(list.changes()) {}

    core::execution::HostClassPtr hostClass() const override { return HostClasses::get().toolkitListIterator; }
    bool hasNext() override { return !alive_.expired() && cursor_ < list_->items().size(); }
    core::execution::HostValue next() override {
      if (alive_.expired() || list_->changes() != expected_) throw core::ConcurrentModificationFailure();
      if (cursor_ >= list_->items().size()) throw core::NoSuchElementFailure();
      return Item::toHost(list_->items()[cursor_++]);
    }

   private:
    const HostObservableList* list_;
    std::weak_ptr<char> alive_;
    std::uint64_t expected_;
    std::size_t cursor_ = 0;
  };
};

template <class T>
struct ObservableListOf {
  using type = ObservableListBase<T>;
};
template <HostListItemType T>
struct ObservableListOf<T> {
  using type = HostObservableList<T>;
};
template <class T>
using ObservableList = typename ObservableListOf<T>::type;

}  // namespace vesk::ui::toolkit
