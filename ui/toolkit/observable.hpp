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
  void set(T value) {
    if (value == value_) return;
    value_ = std::move(value);
    fireInvalidated();
  }

 private:
  T value_;
};

using StringProperty = Property<std::string>;
using BooleanProperty = Property<bool>;

}  // namespace vesk::ui::toolkit
