#pragma once
// Observable values of the toolkit's facades. A property tells its listeners
// synchronously, on the UI thread, whenever its value really changes, whether
// the user's edit or a program's write changed it; a write of an equal value
// tells nobody. Listeners are objects, so that the one given to addListener
// is the one removeListener takes out.
//
// Observables are host objects: a text property is a StringProperty, a flag a
// BooleanProperty, any other property a ToolkitProperty, and a list a
// ToolkitList (an ObservableList). Those of a node are handed to host code
// through pointers that share the node's count.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/host_classes.hpp"

namespace vesk::ui::toolkit {

class Observable;

class InvalidationListener {
 public:
  virtual ~InvalidationListener() = default;
  virtual void invalidated(Observable& observable) = 0;

  // A listener that calls `body`.
  static std::shared_ptr<InvalidationListener> of(std::function<void(Observable&)> body);
};

// UI thread only. A list is a host collection too, which shares the host
// object (hence the virtual base).
class Observable : public virtual core::execution::HostObject {
 public:
  // javafx.beans.Observable, the interface of every observable.
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().observable; }
  virtual ~Observable() = default;

  // Listeners are told in the order they were added; one added twice is told
  // twice. Null listeners are refused.
  void addListener(std::shared_ptr<InvalidationListener> listener);
  // Takes out the first registration of `listener`; nothing when it has none.
  void removeListener(const std::shared_ptr<InvalidationListener>& listener);

  // The pointer by which host code holds this observable (sharing its
  // owner's count), as its owner last handed it out with sharedObservable;
  // null when it never was, or once the owner is gone.
  std::shared_ptr<Observable> handle() const noexcept { return handle_.lock(); }

 protected:
  // Tells every listener registered now. One taken out meanwhile (by an
  // earlier listener) is skipped; one added meanwhile is told from the next
  // change on. A failing listener is logged and the others are still told.
  // When a listener destroys the observable, the others are not told.
  void fireInvalidated();
  // Tells each listener of `live` (a list of the observable's own) what
  // `tell` tells it, with the rules of fireInvalidated.
  template <class Listener, class Tell>
  void tellListeners(const std::vector<std::shared_ptr<Listener>>& live, const Tell& tell);
  // Logs the failure of a listener, which stops nothing.
  static void reportListenerFailure(const core::FailurePtr& failure);
  // Expires when the observable is destroyed, for notifications that must
  // stop when a listener destroys it.
  std::weak_ptr<char> aliveToken() const noexcept { return alive_; }

 private:
  template <class O, class Owner>
  friend std::shared_ptr<O> sharedObservable(const std::shared_ptr<Owner>& owner, O& observable);

  std::vector<std::shared_ptr<InvalidationListener>> listeners_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  std::weak_ptr<Observable> handle_;
};

template <class Listener, class Tell>
void Observable::tellListeners(const std::vector<std::shared_ptr<Listener>>& live, const Tell& tell) {
  // Registrations are told by position in the snapshot; a registration taken
  // out meanwhile leaves fewer of its listener in the list than the snapshot
  // had up to that position, and is skipped.
  const std::vector<std::shared_ptr<Listener>> snapshot = live;
  const std::weak_ptr<char> alive = alive_;
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    if (alive.expired()) return;
    const std::shared_ptr<Listener>& listener = snapshot[i];
    const auto before = std::count(snapshot.begin(), snapshot.begin() + static_cast<std::ptrdiff_t>(i) + 1, listener);
    if (std::count(live.begin(), live.end(), listener) < before) continue;
    if (core::FailurePtr failure = core::failureOf([&] { tell(*listener); })) reportListenerFailure(failure);
  }
}

// The observable `observable`, a part of `owner`, as host code holds it: a
// pointer sharing the owner's count, which the observable keeps as its
// handle (so a listener told of it can hand host code the same object).
template <class O, class Owner>
std::shared_ptr<O> sharedObservable(const std::shared_ptr<Owner>& owner, O& observable) {
  std::shared_ptr<O> shared(owner, &observable);
  observable.handle_ = shared;
  return shared;
}

template <class T>
class Property final : public Observable {
 public:
  explicit Property(T initial = T{}) : value_(std::move(initial)) {}
  ~Property() override { unbind(); }
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;

  static const core::execution::HostClassPtr& javaClass() {
    if constexpr (std::is_same_v<T, std::string>) {
      return HostClasses::get().stringProperty;
    } else if constexpr (std::is_same_v<T, bool>) {
      return HostClasses::get().booleanProperty;
    } else {
      return HostClasses::get().toolkitProperty;
    }
  }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  const T& get() const noexcept { return value_; }

  // Stores `value` and tells the listeners, unless it equals the value held.
  // A bound property takes its values from its source only.
  void set(T value) {
    if (source_) throw core::IllegalStateFailure("A bound value cannot be set.");
    if (value == value_) return;
    value_ = std::move(value);
    fireInvalidated();
  }

  // Follows `source` from now on: takes its value at once and every value
  // it takes later, until unbind (or until either property goes). The
  // source is not kept alive by the binding: a node's visible flag bound to
  // a flag of the control that holds the node makes no cycle.
  void bind(const std::shared_ptr<Property>& source) {
    if (!source) throw core::NullPointerFailure("source");
    if (source.get() == this) throw core::InvalidArgumentFailure("A property cannot be bound to itself");
    unbind();
    source_ = InvalidationListener::of([this, weak = std::weak_ptr<Property>(source)](Observable&) {
      if (std::shared_ptr<Property> alive = weak.lock()) assign(alive->get());
    });
    boundTo_ = source;
    source->addListener(source_);
    assign(source->get());
  }
  // Stops following the source; the value stays the last one taken.
  void unbind() noexcept {
    if (!source_) return;
    if (std::shared_ptr<Property> source = boundTo_.lock()) source->removeListener(source_);
    source_.reset();
    boundTo_.reset();
  }
  bool isBound() const noexcept { return source_ != nullptr; }

 private:
  // The source's value, taken while bound.
  void assign(const T& value) {
    if (value == value_) return;
    value_ = value;
    fireInvalidated();
  }

  T value_;
  std::shared_ptr<InvalidationListener> source_;  // the listener on the source, while bound
  std::weak_ptr<Property> boundTo_;
};

using StringProperty = Property<std::string>;
using BooleanProperty = Property<bool>;

}  // namespace vesk::ui::toolkit

namespace vesk::ui::toolkit {

// A read-only property whose value is an object the property does not keep
// alive: a node's parent and scene, a scene's window (each of which holds
// the node or scene that refers to it). It reads null once the object is
// gone, which tells no one: an object's going runs nobody's code. Its owner
// sets it; a change tells the change listeners (with the old and the new
// object), then the invalidation listeners.
template <class T>
class ReferenceProperty final : public Observable {
 public:
  class ChangeListener {
   public:
    virtual ~ChangeListener() = default;
    virtual void changed(ReferenceProperty& property, const std::shared_ptr<T>& old, const std::shared_ptr<T>& now) = 0;

    // A listener that calls `body`.
    static std::shared_ptr<ChangeListener> of(
        std::function<void(ReferenceProperty&, const std::shared_ptr<T>&, const std::shared_ptr<T>&)> body) {
      if (!body) throw core::NullPointerFailure("body");
      struct Function final : ChangeListener {
        explicit Function(decltype(body) call) : call_(std::move(call)) {}
        void changed(ReferenceProperty& property, const std::shared_ptr<T>& old,
                     const std::shared_ptr<T>& now) override {
          call_(property, old, now);
        }
        decltype(body) call_;
      };
      return std::make_shared<Function>(std::move(body));
    }
  };

  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().readOnlyObjectProperty; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  std::shared_ptr<T> get() const noexcept { return value_.lock(); }
  // Whether the property refers to `value`, or to nothing when it is null:
  // an object that is gone is still the one referred to, not nothing.
  bool refersTo(const std::shared_ptr<T>& value) const noexcept {
    return raw_ == value.get() && !value_.owner_before(value) && !value.owner_before(value_);
  }

  // For the owner: refers to `value` and tells the listeners, unless it
  // refers to that already. Once the object referred to is gone, the
  // property reads null, and referring to nothing is no change.
  void set(const std::shared_ptr<T>& value) {
    if (refersTo(value)) return;
    std::shared_ptr<T> old = value_.lock();
    if (!old && !value) {
      forget();
      return;
    }
    value_ = value;
    raw_ = value.get();
    tellListeners(changeListeners_, [&](ChangeListener& listener) { listener.changed(*this, old, value); });
    fireInvalidated();
  }

  // For the owner: refers to nothing, telling no one.
  void forget() noexcept {
    value_.reset();
    raw_ = nullptr;
  }

  using Observable::addListener;
  using Observable::removeListener;
  void addListener(std::shared_ptr<ChangeListener> listener) {
    if (!listener) throw core::NullPointerFailure("listener");
    changeListeners_.push_back(std::move(listener));
  }
  // Takes out the first registration of `listener`; nothing when it has none.
  void removeListener(const std::shared_ptr<ChangeListener>& listener) {
    const auto found = std::find(changeListeners_.begin(), changeListeners_.end(), listener);
    if (found != changeListeners_.end()) changeListeners_.erase(found);
  }

 private:
  std::weak_ptr<T> value_;
  const T* raw_ = nullptr;  // for the identity of an object that is gone
  std::vector<std::shared_ptr<ChangeListener>> changeListeners_;
};

}  // namespace vesk::ui::toolkit
