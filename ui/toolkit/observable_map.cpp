/*
 * Keeps text-keyed entries in a vector and searches it from the front, so a lookup costs one pass
 * and the order of first insertion is kept. Typed and host calls meet in `putText` and
 * `removeText`, the two places that change an entry; the host's members first get the text out of
 * the key. Each of these alters the entries first and calls `notify` last, so a listener that
 * reads the map finds the new state. Listeners may change the map again while they are told, so
 * changes are described from local copies.
 */
#include "ui/toolkit/observable_map.hpp"

#include <algorithm>

#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/failure.hpp"

namespace vesk::ui::toolkit {
namespace {

// `body_` is not empty: `of` makes these and refuses an empty function first.
class FunctionMapListener final : public MapChangeListener {
 public:
  explicit FunctionMapListener(std::function<void(const Change&)> body) : body_(std::move(body)) {}
  void onChanged(const Change& change) override { body_(change); }

 private:
  std::function<void(const Change&)> body_;
};

// Stands in for the missing side of a change. A Change holds references, so this needs to outlive
// the call that tells the listeners.
const core::execution::HostValue kNothing;

}  // namespace

std::shared_ptr<MapChangeListener> MapChangeListener::of(std::function<void(const Change&)> body) {
  if (!body) throw core::NullPointerFailure("body");
  return std::make_shared<FunctionMapListener>(std::move(body));
}

// The pointer leads into `entries_`: a new key or a removal can leave it dangling, so copy the
// value before changing the map.
const core::execution::HostValue* ObservableMap::find(std::string_view key) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& each) { return each.key == key; });
  return found == entries_.end() ? nullptr : &found->value;
}

core::execution::HostValue ObservableMap::putText(std::string key, HostValue value) {
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& each) { return each.key == key; });
  if (found == entries_.end()) {
    entries_.push_back({key, value});
    // Passes the local key and value, not the entry's: a listener that puts another key may make
    // the vector move its entries.
    notify(key, true, false, value, kNothing);
    return HostValue();
  }
  if (found->value == value) return value;
  HostValue old = std::exchange(found->value, value);
  notify(key, true, true, value, old);
  return old;
}

core::execution::HostValue ObservableMap::removeText(std::string_view key) {
  const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& each) { return each.key == key; });
  if (found == entries_.end()) return HostValue();
  // Moved out before the erase, so the key and value are still there for the listeners and the
  // answer.
  Entry old = std::move(*found);
  entries_.erase(found);
  notify(old.key, false, true, kNothing, old.value);
  return old.value;
}

std::vector<std::string> ObservableMap::keys() const {
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const Entry& each : entries_) keys.push_back(each.key);
  return keys;
}

void ObservableMap::addListener(std::shared_ptr<MapChangeListener> listener) {
  if (!listener) throw core::NullPointerFailure("listener");
  changeListeners_.push_back(std::move(listener));
}

void ObservableMap::removeListener(const std::shared_ptr<MapChangeListener>& listener) {
  // Takes out one registration; a listener added twice stays once.
  const auto found = std::find(changeListeners_.begin(), changeListeners_.end(), listener);
  if (found != changeListeners_.end()) changeListeners_.erase(found);
}

void ObservableMap::notify(const std::string& key, bool added, bool removed, const HostValue& valueAdded,
                           const HostValue& valueRemoved) {
  // A listener may drop the last owner of the map; the token then expires, and the members are not
  // touched again.
  const std::weak_ptr<char> alive = aliveToken();
  const MapChangeListener::Change change{*this, key, added, removed, valueAdded, valueRemoved};
  tellListeners(changeListeners_, [&](MapChangeListener& listener) { listener.onChanged(change); });
  if (!alive.expired()) fireInvalidated();
}

bool ObservableMap::containsKey(const HostValue& key) const {
  const std::string* text = key.getIf<std::string>();
  return text != nullptr && contains(*text);
}

core::execution::HostValue ObservableMap::get(const HostValue& key) const {
  const std::string* text = key.getIf<std::string>();
  return text != nullptr ? get(*text) : HostValue();
}

core::execution::HostValue ObservableMap::put(const HostValue& key, const HostValue& value) {
  const std::string* text = binding::textArgument(key);
  if (text == nullptr) throw core::NullPointerFailure();
  return put(*text, value);
}

core::execution::HostValue ObservableMap::remove(const HostValue& key) {
  const std::string* text = key.getIf<std::string>();
  return text != nullptr ? remove(*text) : HostValue();
}

// Runs until the map is empty, so a key that a listener puts meanwhile is taken out too.
void ObservableMap::clear() {
  // Each key goes with a change of its own, as removing it would.
  while (!entries_.empty()) removeText(std::string(entries_.front().key));
}

void ObservableMap::forEach(const std::function<void(const HostValue&, const HostValue&)>& visit) const {
  // `visit` may change the map: it still gets the entries as they stood at the start.
  const std::vector<Entry> snapshot = entries_;
  for (const Entry& each : snapshot) visit(HostValue(each.key), each.value);
}

}  // namespace vesk::ui::toolkit
