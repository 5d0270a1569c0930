/*
 * Keeps one slide on display and reacts to changes through listeners. A change to the slides or
 * the index runs showCurrent, which swaps the child and ends in updateTimer. Changes of auto-play,
 * visibility, configuration or the window's showing state go straight to updateTimer, the one
 * place that starts the countdown. The timer's end calls next, whose index write leads back
 * through showCurrent to a new countdown. Once closed_ is set, updateTimer no longer starts one.
 */
#include "ui/desktop/kit/component/carousel.hpp"

#include <string>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

namespace toolkit = ui::toolkit;

const core::execution::HostClassPtr& Carousel::javaClass() { return KitHostClasses::get().carousel; }

std::shared_ptr<Carousel> Carousel::create(std::vector<std::shared_ptr<toolkit::Node>> slides) {
  Util::requireFxThread();
  // Wiring is a second step because shared_from_this works only once a shared_ptr owns the object,
  // so the constructor can't do it.
  std::shared_ptr<Carousel> carousel(new Carousel(), toolkit::UiDeleter());
  carousel->wire(std::move(slides));
  return carousel;
}

Carousel::Carousel() { getStyleClass().add("vesk-carousel"); }

// timer_ is null unless updateTimer once got past all its conditions, so a carousel that never
// played has nothing to stop.
Carousel::~Carousel() {
  // A running timer is held by the animations.
  if (timer_) (void)core::failureOf([this] { timer_->stop(); });
}

void Carousel::wire(std::vector<std::shared_ptr<toolkit::Node>> slides) {
  // The listeners are members of the carousel or held by its properties, so they capture it
  // weakly; a strong capture would form a cycle and keep it alive.
  const std::weak_ptr<Carousel> weak = std::static_pointer_cast<Carousel>(shared_from_this());
  // Filled before showListener_ is attached, so the first slides are shown once, by the
  // showCurrent call at the end.
  slides_.setAll(std::move(slides));
  showListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (const auto carousel = weak.lock()) carousel->showCurrent();
  });
  timerListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (const auto carousel = weak.lock()) carousel->updateTimer();
  });
  windowListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (const auto carousel = weak.lock()) carousel->updateWindow();
  });
  sceneListener_ = toolkit::ReferenceProperty<toolkit::Scene>::ChangeListener::of(
      [weak](toolkit::ReferenceProperty<toolkit::Scene>&, const std::shared_ptr<toolkit::Scene>& old,
             const std::shared_ptr<toolkit::Scene>& now) {
        if (const auto carousel = weak.lock()) carousel->sceneChanged(old, now);
      });
  slides_.addListener(showListener_);
  index_.addListener(showListener_);
  autoPlay_.addListener(timerListener_);
  visibleProperty()->addListener(timerListener_);
  sceneProperty()->addListener(sceneListener_);
  // A change listener hears only later changes, so a scene that is already there is taken up by
  // hand.
  sceneChanged(nullptr, getScene());
  connection_ = std::make_unique<ConfigurationConnection>(shared_from_this(), [weak] {
    if (const auto carousel = weak.lock()) carousel->updateTimer();
  });
  connection_->start();
  showCurrent();
}

std::shared_ptr<toolkit::HostObservableListType> Carousel::slidesHandle() {
  return toolkit::sharedObservable(shared_from_this(), slides_);
}

void Carousel::writeIndex(std::int32_t index) {
  const std::int32_t count = slides_.size();
  // An empty list accepts 0 alone, which lets showCurrent put the index back to 0 after the last
  // slide is removed.
  if (index < 0 || (count > 0 && index >= count) || (count == 0 && index != 0)) {
    throw core::IndexOutOfRangeFailure("Index out of range: " + std::to_string(index));
  }
  index_.set(index);
}

void Carousel::setIndex(std::int32_t index) {
  Util::requireFxThread();
  // writeIndex would let 0 through for an empty list, so that case is refused here first.
  if (slides_.empty()) throw core::IndexOutOfRangeFailure("Index out of range: " + std::to_string(index));
  writeIndex(index);
}

void Carousel::next() {
  Util::requireFxThread();
  const std::int32_t count = slides_.size();
  if (count > 0) writeIndex((getIndex() + 1) % count);
}

void Carousel::previous() {
  Util::requireFxThread();
  const std::int32_t count = slides_.size();
  // Adding count keeps the left side of the remainder from going negative: with 3 slides, index 0
  // gives (0 - 1 + 3) % 3 = 2.
  if (count > 0) writeIndex((getIndex() - 1 + count) % count);
}

void Carousel::showCurrent() {
  // Moving the index back into the slides shows what follows here, once.
  if (showing_) return;
  showing_ = true;
  // The destructor clears the flag on every way out, the early return for no slides and a thrown
  // failure included; a flag left set would block all later showing.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{showing_};
  // The previous slide's motion is closed before that slide leaves the children and a new motion
  // takes its place.
  if (motion_) {
    motion_->close();
    motion_.reset();
  }
  getChildren().clear();
  const std::int32_t count = slides_.size();
  if (count == 0) {
    writeIndex(0);
    updateTimer();
    return;
  }
  // Slides may have been removed below the index: with index 4 and 3 slides left, it moves to 2.
  // The listener call this write causes returns at once because showing_ is set.
  if (getIndex() >= count) writeIndex(count - 1);
  const std::shared_ptr<toolkit::Node> slide = slides_.at(static_cast<std::size_t>(getIndex()));
  getChildren().add(slide);
  motion_ = std::make_unique<Motion>(slide);
  motion_->enter(24.0, 0.0);
  updateTimer();
}

bool Carousel::isTimerRunning() const { return timer_ && timer_->getStatus() == toolkit::Timeline::Status::RUNNING; }

void Carousel::updateTimer() {
  // Stopping first means that whichever condition below fails, the timer stays stopped, and when
  // all hold, the countdown begins again in full.
  if (timer_) timer_->stop();
  if (closed_ || !autoPlay_.get()) return;
  if (!ConfigurationConnection::resolve(shared_from_this())->motionEnabled()) return;
  if (!isVisible()) return;
  const std::shared_ptr<toolkit::Window> window = window_.lock();
  if (!window || !window->isShowing()) return;
  // With two or more slides, next always lands on a different index; with one it would come back
  // to the same slide.
  if (slides_.size() < 2) return;
  if (!timer_) {
    // One interval to the next slide; the advance re-evaluates and so
    // starts the next interval.
    timer_ = toolkit::Timeline::create({toolkit::KeyFrame(kInterval, {})});
    const std::weak_ptr<Carousel> weak = std::static_pointer_cast<Carousel>(shared_from_this());
    // The timer is created once and reused, so this handler is set once too.
    timer_->setOnFinished([weak](toolkit::ActionEvent&) {
      if (const auto carousel = weak.lock()) carousel->next();
    });
  }
  timer_->playFromStart();
}

void Carousel::updateWindow() {
  const std::shared_ptr<toolkit::Scene> scene = getScene();
  const std::shared_ptr<toolkit::Window> now = scene ? scene->getWindow() : nullptr;
  // window_ is weak, so a window that is already gone reads as null here and there is no listener
  // to take off it.
  const std::shared_ptr<toolkit::Window> old = window_.lock();
  if (now != old) {
    if (old) old->showingProperty()->removeListener(timerListener_);
    window_ = now;
    if (now) now->showingProperty()->addListener(timerListener_);
  }
  updateTimer();
}

void Carousel::sceneChanged(const std::shared_ptr<toolkit::Scene>& old, const std::shared_ptr<toolkit::Scene>& now) {
  if (closed_) return;
  if (old) old->windowProperty()->removeListener(windowListener_);
  if (now) now->windowProperty()->addListener(windowListener_);
  // The new scene may already have a window, or there may be no scene at all; updateWindow settles
  // both and then re-evaluates the timer.
  updateWindow();
}

void Carousel::close() {
  Util::requireFxThread();
  if (closed_) return;
  // Set before the teardown, so that a listener running during it can't start the timer again or
  // hook up to another scene.
  closed_ = true;
  if (motion_) {
    motion_->close();
    motion_.reset();
  }
  if (timer_) timer_->stop();
  if (connection_) connection_->close();
  sceneProperty()->removeListener(sceneListener_);
  if (const std::shared_ptr<toolkit::Scene> scene = getScene())
    scene->windowProperty()->removeListener(windowListener_);
  if (const std::shared_ptr<toolkit::Window> window = window_.lock()) {
    window->showingProperty()->removeListener(timerListener_);
  }
  window_.reset();
}

std::shared_ptr<Carousel> CarouselCalls::create(const std::shared_ptr<core::execution::HostList>& slides) {
  // A null list counts as no slides rather than as a failure.
  return Carousel::create(slides ? Util::nodesOf(*slides) : std::vector<std::shared_ptr<toolkit::Node>>{});
}

}  // namespace vesk::ui::desktop::kit
