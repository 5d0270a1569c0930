/*
 * Keeps an observable's listeners and wraps plain functions as listeners; a change hands the
 * member list itself to tellListeners, which checks it again before each call, so a listener may
 * add or remove registrations while being told.
 */
#include "ui/toolkit/observable.hpp"

#include <algorithm>

#include "runtime/log/dependency_logs.hpp"

namespace vesk::ui::toolkit {
namespace {

class FunctionListener final : public InvalidationListener {
 public:
  explicit FunctionListener(std::function<void(Observable&)> body) : body_(std::move(body)) {}
  void invalidated(Observable& observable) override { body_(observable); }

 private:
  std::function<void(Observable&)> body_;
};

}  // namespace

std::shared_ptr<InvalidationListener> InvalidationListener::of(std::function<void(Observable&)> body) {
  // An empty function is refused here, where the caller sees it, rather than failing at the first
  // change.
  if (!body) throw core::NullPointerFailure("body");
  return std::make_shared<FunctionListener>(std::move(body));
}

void Observable::addListener(std::shared_ptr<InvalidationListener> listener) {
  if (!listener) throw core::NullPointerFailure("listener");
  listeners_.push_back(std::move(listener));
}

void Observable::removeListener(const std::shared_ptr<InvalidationListener>& listener) {
  // Compared by pointer, first match only: with A, B, A registered, removing A leaves B, A.
  const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
  if (found != listeners_.end()) listeners_.erase(found);
}

void Observable::fireInvalidated() {
  tellListeners(listeners_, [this](InvalidationListener& listener) { listener.invalidated(*this); });
}

void Observable::reportListenerFailure(const core::FailurePtr& failure) {
  log::DependencyLogProvider::instance()
      .getLogger("vesk.ui.toolkit")
      ->logEvent(log::DependencyLogLevel::ERROR, "toolkit listener failed", failure);
}

}  // namespace vesk::ui::toolkit
