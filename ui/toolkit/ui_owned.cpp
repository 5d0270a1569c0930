#include "ui/toolkit/ui_owned.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/ui_thread.hpp"

namespace vesk::ui::toolkit {
namespace {

// The life of the UI thread that runs on this thread, if any.
thread_local std::shared_ptr<UiLife> currentLife;

}  // namespace

UiOwned::UiOwned() : life_(currentLife) {
  if (!life_) throw core::IllegalStateFailure("toolkit objects are made and used on the UI thread only");
  life_->join(this);
}

UiOwned::~UiOwned() { life_->leave(this); }

void UiOwned::dispose(UiOwned* object) noexcept {
  if (object == nullptr) return;
  if (onUiThread()) {
    delete object;
    return;
  }
  object->life_->disposeElsewhere(object);
}

std::shared_ptr<UiLife> UiLife::begin(Post post) {
  currentLife = std::make_shared<UiLife>(std::move(post));
  return currentLife;
}

void UiLife::join(UiOwned* object) {
  std::lock_guard lock(mutex_);
  alive_.insert(object);
}

void UiLife::leave(UiOwned* object) {
  std::lock_guard lock(mutex_);
  alive_.erase(object);
}

void UiLife::close() {
  std::lock_guard lock(mutex_);
  phase_ = Phase::CLOSING;
}

void UiLife::release() {
  // One at a time and unlocked: releasing one facade's Qt objects may let go
  // of others, which then end at once and leave the set.
  for (;;) {
    UiOwned* next = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (alive_.empty()) break;
      next = *alive_.begin();
      alive_.erase(alive_.begin());
    }
    next->releaseQt();
  }
  {
    std::lock_guard lock(mutex_);
    phase_ = Phase::RELEASED;
  }
  released_.notify_all();
  if (currentLife.get() == this) currentLife.reset();
}

void UiLife::disposeElsewhere(UiOwned* object) {
  std::unique_lock lock(mutex_);
  if (phase_ == Phase::RUNNING) {
    // Queued under the lock, so that `close` finds it in the queue.
    post_([object] { delete object; });
    return;
  }
  released_.wait(lock, [&] { return phase_ == Phase::RELEASED; });
  lock.unlock();
  delete object;
}

}  // namespace vesk::ui::toolkit
