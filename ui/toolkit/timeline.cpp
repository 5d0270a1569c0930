#include "ui/toolkit/timeline.hpp"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/log/dependency_logs.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/pulse.hpp"

namespace vesk::ui::toolkit {
namespace {

constexpr const char* kEngineName = "vesk-toolkit-animations";
constexpr int kFrameMilliseconds = 16;  // about sixty pulses a second while anything runs

void logFailure(const char* what, const core::FailurePtr& failure) {
  log::DependencyLogProvider::instance()
      .getLogger("vesk.ui.toolkit")
      ->logEvent(log::DependencyLogLevel::ERROR, what, failure);
}

std::chrono::nanoseconds steadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

// The application's running timelines: while there are any, a timer asks
// for a pulse each frame and the pulse's animation hook moves them all by one
// reading of the clock. Made on first use, a child of the application.
class AnimationEngine final : public QObject {
 public:
  static AnimationEngine& current() {
    requireUiThread();
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) throw core::IllegalStateFailure("animations need the running application");
    if (auto* found = dynamic_cast<AnimationEngine*>(
            application->findChild<QObject*>(QString::fromLatin1(kEngineName), Qt::FindDirectChildrenOnly))) {
      return *found;
    }
    auto* engine = new AnimationEngine();
    engine->setObjectName(QString::fromLatin1(kEngineName));
    engine->setParent(application);  // goes with the application
    return *engine;
  }

  std::chrono::nanoseconds now() const { return clock_ ? clock_() : steadyNow(); }
  void setClock(AnimationClock clock) { clock_ = std::move(clock); }

  void add(std::shared_ptr<Timeline> timeline) {
    running_.push_back(std::move(timeline));
    if (running_.size() != 1) return;
    Pulse& pulse = Pulse::current();
    QPointer<AnimationEngine> self(this);
    hook_ = pulse.addAnimationHook([self] {
      if (self != nullptr) self->frame();
    });
    timer_.start();
  }

  void remove(const Timeline* timeline) {
    const auto at = std::find_if(running_.begin(), running_.end(),
                                 [timeline](const std::shared_ptr<Timeline>& held) { return held.get() == timeline; });
    if (at == running_.end()) return;
    // The timeline may be held by nothing else: it goes when its caller is done with it.
    std::shared_ptr<Timeline> keep = std::move(*at);
    running_.erase(at);
    if (running_.empty()) {
      timer_.stop();
      Pulse::current().removeHook(hook_);
      hook_ = 0;
    }
  }

 private:
  AnimationEngine() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kFrameMilliseconds);
    QObject::connect(&timer_, &QTimer::timeout, this, [] { Pulse::current().request(); });
  }

  void frame() {
    const std::chrono::nanoseconds at = now();
    // A frame may end, stop or start timelines.
    const std::vector<std::shared_ptr<Timeline>> running = running_;
    for (const std::shared_ptr<Timeline>& timeline : running) {
      if (timeline->getStatus() != Timeline::Status::RUNNING) continue;
      if (core::FailurePtr failure = core::failureOf([&] { timeline->frame(at); })) {
        // A target that refuses its value stops its timeline, not the others.
        timeline->stop();
        logFailure("animation failed", failure);
      }
    }
  }

  AnimationClock clock_;
  std::vector<std::shared_ptr<Timeline>> running_;
  std::uint64_t hook_ = 0;
  QTimer timer_;
};

void setAnimationClock(AnimationClock clock) { AnimationEngine::current().setClock(std::move(clock)); }

// ---- Key values and frames.

KeyValue::KeyValue(std::shared_ptr<Property<double>> target, double endValue, Interpolator interpolator)
    : target_(std::move(target)), endValue_(endValue), interpolator_(interpolator) {
  if (!target_) throw core::NullPointerFailure("target");
}

KeyFrame::KeyFrame(Duration time, std::vector<KeyValue> values) : time_(time), values_(std::move(values)) {
  if (!std::isfinite(time.count()) || time.count() < 0.0) {
    throw core::InvalidArgumentFailure("Key frame time must be finite and not negative");
  }
}

// ---- Timelines.

std::shared_ptr<Timeline> Timeline::create(std::vector<KeyFrame> frames) {
  return std::shared_ptr<Timeline>(new Timeline(std::move(frames)));
}

Timeline::Timeline(std::vector<KeyFrame> frames) { keyFrames_.addAll(std::move(frames)); }

Timeline::~Timeline() = default;  // a running timeline is held by the engine

Duration Timeline::getCycleDuration() const {
  Duration longest{0};
  for (const KeyFrame& frame : keyFrames_) longest = std::max(longest, frame.getTime());
  return longest;
}

std::vector<Timeline::Track> Timeline::tracks() const {
  std::vector<Track> tracks;
  for (const KeyFrame& frame : keyFrames_) {
    for (const KeyValue& value : frame.getValues()) {
      const auto found = std::find_if(tracks.begin(), tracks.end(),
                                      [&](const Track& track) { return track.target == value.getTarget(); });
      Track& track = found != tracks.end() ? *found : tracks.emplace_back(Track{value.getTarget(), 0.0, {}});
      track.points.push_back(Point{frame.getTime().count(), value.getEndValue(), value.getInterpolator()});
    }
  }
  for (Track& track : tracks) {
    // Frames at one time keep their order: the later one's value wins.
    std::stable_sort(track.points.begin(), track.points.end(),
                     [](const Point& a, const Point& b) { return a.time < b.time; });
    track.start = track.target->get();
  }
  return tracks;
}

void Timeline::setCycleCount(int count) {
  if (count < 1 && count != INDEFINITE)
    throw core::InvalidArgumentFailure("Cycle count must be positive or INDEFINITE");
  cycleCount_ = count;
}

void Timeline::play() {
  requireUiThread();
  if (status_ == Status::RUNNING) return;
  AnimationEngine& engine = AnimationEngine::current();
  running_ = tracks();
  cycle_ = getCycleDuration().count();
  cycles_ = cycleCount_;
  currentTime_ = Duration{0};
  if (cycle_ <= 0.0) {
    // Nothing to move over time: the end is now.
    finish();
    return;
  }
  started_ = engine.now();
  status_ = Status::RUNNING;
  engine.add(shared_from_this());
}

void Timeline::stop() {
  requireUiThread();
  if (status_ != Status::RUNNING) return;
  status_ = Status::STOPPED;
  currentTime_ = Duration{0};
  running_.clear();
  AnimationEngine::current().remove(this);
}

void Timeline::playFromStart() {
  stop();
  play();
}

void Timeline::frame(std::chrono::nanoseconds now) {
  const double total = std::max(0.0, Duration(now - started_).count());
  if (cycles_ != INDEFINITE && total >= cycle_ * cycles_) {
    finish();
    return;
  }
  // Within the cycle in progress.
  const double elapsed = std::fmod(total, cycle_);
  currentTime_ = Duration{elapsed};
  // A write may stop this timeline (a listener calling stop): it runs on its own copy.
  const std::vector<Track> tracks = running_;
  for (const Track& track : tracks) {
    if (status_ != Status::RUNNING) return;
    double from = track.start;
    double fromTime = 0.0;
    double value = track.points.back().value;
    for (const Point& point : track.points) {
      if (point.time > elapsed) {
        const double span = point.time - fromTime;
        value =
            span > 0.0 ? point.interpolator.interpolate(from, point.value, (elapsed - fromTime) / span) : point.value;
        break;
      }
      from = point.value;
      fromTime = point.time;
    }
    track.target->set(value);
  }
}

void Timeline::finish() {
  const std::vector<Track> tracks = std::move(running_);
  running_.clear();
  const bool wasRunning = status_ == Status::RUNNING;
  status_ = Status::STOPPED;
  currentTime_ = Duration{0};
  // Held until the handler is done, though the engine lets go now.
  std::shared_ptr<Timeline> self = shared_from_this();
  if (wasRunning) AnimationEngine::current().remove(this);
  for (const Track& track : tracks) track.target->set(track.points.back().value);
  if (!onFinished_) return;
  const EventHandler<ActionEvent> handler = onFinished_;
  if (core::FailurePtr failure = core::failureOf([&] {
        ActionEvent event;
        handler(event);
      })) {
    logFailure("timeline finished handler failed", failure);
  }
}

}  // namespace vesk::ui::toolkit
