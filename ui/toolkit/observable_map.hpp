#pragma once
// A map of texts to host values whose changes its listeners follow: a node's
// property map, where controls keep what they remember about themselves (the
// last input applied to them, preferences of their place). UI thread only.
//
// A value is any host value (a text, a number, a host object, a host list),
// so C++ code and host calls read and write the same entries. Putting a
// value equal (by host equality) to the one held changes nothing and tells
// nobody; removing a key tells the listeners only when it was there. Every
// change is described to the map's change listeners, then its invalidation
// listeners are told.
//
// The map is also the host's java.util.Map (javafx.collections.ObservableMap):
// keys there are texts, a key of another kind is refused by put as the
// host's cast refuses it and simply not found by the lookups.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/toolkit/observable.hpp"

namespace vesk::ui::toolkit {

class ObservableMap;

template <class K>
concept TextKey = std::convertible_to<const K&, std::string_view> &&
    !std::same_as<std::remove_cvref_t<K>, core::execution::HostValue>;

// Told of each change of a map: a key that got a value (`wasAdded`), lost
// one (`wasRemoved`), or both at once (a replacement).
class MapChangeListener {
 public:
  struct Change {
    ObservableMap& map;
    const std::string& key;
    bool wasAdded;
    bool wasRemoved;
    // The host null when nothing was added or removed.
    const core::execution::HostValue& valueAdded;
    const core::execution::HostValue& valueRemoved;
  };

  virtual ~MapChangeListener() = default;
  virtual void onChanged(const Change& change) = 0;

  // A listener that calls `body`.
  static std::shared_ptr<MapChangeListener> of(std::function<void(const Change&)> body);
};

class ObservableMap final : public Observable, public core::execution::HostMap {
 public:
  using HostValue = core::execution::HostValue;

  core::execution::HostClassPtr hostClass() const override { return HostClasses::get().toolkitMap; }

  std::int32_t size() const override { return static_cast<std::int32_t>(entries_.size()); }
  // The typed members take any text as the key (a host value goes to the
  // host's members).
  template <TextKey K>
  bool contains(const K& key) const {
    return find(key) != nullptr;
  }
  // The value of the key, or the host null.
  template <TextKey K>
  HostValue get(const K& key) const {
    const HostValue* found = find(key);
    return found != nullptr ? *found : HostValue();
  }
  // The value of the key, or null when the map has none.
  const HostValue* find(std::string_view key) const;
  // Sets the key's value; answers the previous value, or the host null.
  template <TextKey K>
  HostValue put(const K& key, HostValue value) {
    return putText(std::string(std::string_view(key)), std::move(value));
  }
  // Takes the key out; answers its value, or the host null.
  template <TextKey K>
  HostValue remove(const K& key) {
    return removeText(key);
  }
  // The keys in the order they first got their values.
  std::vector<std::string> keys() const;

  // Listeners are told in the order they were added. One taken out during a
  // change is not told of it; a failing one is logged and the others are
  // still told. Null listeners are refused.
  void addListener(std::shared_ptr<MapChangeListener> listener);
  void removeListener(const std::shared_ptr<MapChangeListener>& listener);
  using Observable::addListener;
  using Observable::removeListener;

  // java.util.Map.
  bool containsKey(const HostValue& key) const override;
  HostValue get(const HostValue& key) const override;
  HostValue put(const HostValue& key, const HostValue& value) override;
  HostValue remove(const HostValue& key) override;
  void clear() override;
  void forEach(const std::function<void(const HostValue&, const HostValue&)>& visit) const override;

 private:
  struct Entry {
    std::string key;
    HostValue value;
  };
  HostValue putText(std::string key, HostValue value);
  HostValue removeText(std::string_view key);
  void notify(const std::string& key, bool added, bool removed, const HostValue& valueAdded,
              const HostValue& valueRemoved);

  // Few entries per node: a vector in insertion order.
  std::vector<Entry> entries_;
  std::vector<std::shared_ptr<MapChangeListener>> changeListeners_;
};

}  // namespace vesk::ui::toolkit
