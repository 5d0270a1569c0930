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
  if (!body) throw core::NullPointerFailure("body");
  return std::make_shared<FunctionListener>(std::move(body));
}

void Observable::addListener(std::shared_ptr<InvalidationListener> listener) {
  if (!listener) throw core::NullPointerFailure("listener");
  listeners_.push_back(std::move(listener));
}

void Observable::removeListener(const std::shared_ptr<InvalidationListener>& listener) {
  const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
  if (found != listeners_.end()) listeners_.erase(found);
}

void Observable::fireInvalidated() {
  // Registrations are told by position in the snapshot; a registration taken
  // out meanwhile leaves fewer of its listener in the list than the snapshot
  // had up to that position, and is skipped.
  const std::vector<std::shared_ptr<InvalidationListener>> snapshot = listeners_;
  const std::weak_ptr<char> alive = alive_;
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    if (alive.expired()) return;
    const auto& listener = snapshot[i];
    const auto before = std::count(snapshot.begin(), snapshot.begin() + static_cast<std::ptrdiff_t>(i) + 1, listener);
    if (std::count(listeners_.begin(), listeners_.end(), listener) < before) continue;
    if (core::FailurePtr failure = core::failureOf([&] { listener->invalidated(*this); })) {
      reportListenerFailure(failure);
    }
  }
}

void Observable::reportListenerFailure(const core::FailurePtr& failure) {
  log::DependencyLogProvider::instance()
      .getLogger("vesk.ui.toolkit")
      ->logEvent(log::DependencyLogLevel::ERROR, "toolkit listener failed", failure);
}

}  // namespace vesk::ui::toolkit
