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

#include <algorithm>
#include <cstddef>
#include <functional>
#include <numeric>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/observable.hpp"

namespace vesk::ui::toolkit {

template <class T>
class ObservableList final : public Observable {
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
    std::function<void(std::span<const T> incoming, std::size_t replacing, const ObservableList& list)> check;
    std::function<void(const T&)> added;
    std::function<void(const T&)> removed;
  };

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  ObservableList() = default;
  explicit ObservableList(Rules rules) : rules_(std::move(rules)) {}

  core::execution::HostClassPtr hostClass() const override { return HostClasses::get().toolkitList; }

  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  const T& get(std::size_t index) const {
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
  bool contains(const T& item) const { return indexOf(item) != npos; }

  void add(T item) { insert(items_.size(), std::vector<T>{std::move(item)}); }
  void add(std::size_t index, T item) {
    checkIndex(index, items_.size() + 1);
    insert(index, std::vector<T>{std::move(item)});
  }
  void addAll(std::vector<T> items) { insert(items_.size(), std::move(items)); }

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
    if (rules_.removed) rules_.removed(old);
    Change change;
    change.kind = Change::Kind::REMOVED;
    change.from = change.to = index;
    change.removed.push_back(old);
    notify(change);
    return old;
  }

  // Takes out the first occurrence; answers whether there was one.
  bool remove(const T& item) {
    const std::size_t index = indexOf(item);
    if (index == npos) return false;
    removeAt(index);
    return true;
  }

  void clear() {
    if (items_.empty()) return;
    std::vector<T> old = std::exchange(items_, {});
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
  // item moved, none otherwise.
  void sort(const std::function<int(const T&, const T&)>& compare) {
    if (!compare) throw core::NullPointerFailure("comparator");
    std::vector<std::size_t> order(items_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return compare(items_[a], items_[b]) < 0; });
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
    notify(change);
  }

  // Told of every change before the invalidation listeners; a failing one is
  // logged and the others are still told.
  void addChangeListener(ChangeListener listener) {
    if (!listener) throw core::NullPointerFailure("listener");
    changeListeners_.push_back(std::move(listener));
  }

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
};

}  // namespace vesk::ui::toolkit
