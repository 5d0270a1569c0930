#pragma once
// Animations on the pulse. A timeline holds key frames, each at a time from
// the timeline's start with the key values to reach by then: a writable
// target, its end value and the interpolator that leads there. Playing it
// takes each target's current value as its start; every pulse's animation
// hooks then move each target along its interpolator from the value of its
// previous key frame (or its start) towards the value of its next one, by the
// time read from the animation clock at that pulse. At the last key frame's
// time the timeline ends: every target holds the value of its last key frame
// exactly, the timeline stops and its finished handler runs. While a timeline
// runs, the toolkit asks for a pulse about sixty times a second.
//
// A timeline runs its key frames `cycleCount` times one after the other (1
// by default); INDEFINITE repeats them until it is stopped. Every cycle
// starts again from the values the timeline took at its start.
//
// `stop` halts it where it is (the values stay as the last frame left them)
// and rewinds it, without the finished handler; `play` of a stopped timeline
// starts it from the beginning, and of a running one changes nothing;
// `playFromStart` stops and plays. Key frames changed while it runs count
// from its next start. A running timeline is held by the toolkit until it
// ends or stops (and so are its targets, which share their owner's life).
//
// Timelines are made anywhere and played, stopped and ended on the UI thread
// only; the handler and target writes run there. A failing handler is logged.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/toolkit/events.hpp"
#include "ui/toolkit/interpolator.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/observable_list.hpp"

namespace vesk::ui::toolkit {

// Times of animations, in milliseconds.
using Duration = std::chrono::duration<double, std::milli>;

// Readings of a monotonic clock.
using AnimationClock = std::function<std::chrono::nanoseconds()>;

// Replaces the clock that animations of the running application read (tests
// move one of their own); an empty function puts back the steady clock.
// Timelines that run keep the start they read from the clock before. UI thread only.
void setAnimationClock(AnimationClock clock);

class AnimationEngine;

class KeyValue {
 public:
  // A null target fails.
  KeyValue(std::shared_ptr<Property<double>> target, double endValue, Interpolator interpolator = Interpolator::LINEAR);

  const std::shared_ptr<Property<double>>& getTarget() const noexcept { return target_; }
  double getEndValue() const noexcept { return endValue_; }
  const Interpolator& getInterpolator() const noexcept { return interpolator_; }

  bool operator==(const KeyValue&) const = default;

 private:
  std::shared_ptr<Property<double>> target_;
  double endValue_;
  Interpolator interpolator_;
};

class KeyFrame {
 public:
  // A time that is negative or not finite fails.
  KeyFrame(Duration time, std::vector<KeyValue> values);

  Duration getTime() const noexcept { return time_; }
  const std::vector<KeyValue>& getValues() const noexcept { return values_; }

  bool operator==(const KeyFrame&) const = default;

 private:
  Duration time_;
  std::vector<KeyValue> values_;
};

class Timeline final : public std::enable_shared_from_this<Timeline> {
 public:
  enum class Status : std::uint8_t { STOPPED, RUNNING };
  static constexpr int INDEFINITE = -1;

  static std::shared_ptr<Timeline> create(std::vector<KeyFrame> frames = {});
  ~Timeline();
  Timeline(const Timeline&) = delete;
  Timeline& operator=(const Timeline&) = delete;

  ObservableList<KeyFrame>& getKeyFrames() noexcept { return keyFrames_; }
  // The time of the last key frame.
  Duration getCycleDuration() const;
  // How far the running timeline is, as its last frame found it; 0 when stopped.
  Duration getCurrentTime() const noexcept { return currentTime_; }
  Status getStatus() const noexcept { return status_; }

  int getCycleCount() const noexcept { return cycleCount_; }
  // Counts below 1 other than INDEFINITE fail; the count takes effect at the next start.
  void setCycleCount(int count);

  void setOnFinished(EventHandler<ActionEvent> handler) { onFinished_ = std::move(handler); }
  const EventHandler<ActionEvent>& getOnFinished() const noexcept { return onFinished_; }

  void play();
  void stop();
  void playFromStart();

 private:
  friend class AnimationEngine;
  struct Point {
    double time;  // milliseconds
    double value;
    Interpolator interpolator;
  };
  // One target's way through the key frames.
  struct Track {
    std::shared_ptr<Property<double>> target;
    double start;
    std::vector<Point> points;  // by time
  };

  explicit Timeline(std::vector<KeyFrame> frames);
  std::vector<Track> tracks() const;
  // Moves the targets to where they are at `now` by the clock, and ends the
  // timeline when its time is over.
  void frame(std::chrono::nanoseconds now);
  // Leaves every target at its last key value and runs the handler.
  void finish();

  ObservableList<KeyFrame> keyFrames_;
  EventHandler<ActionEvent> onFinished_;
  Status status_ = Status::STOPPED;
  std::chrono::nanoseconds started_{0};
  Duration currentTime_{0};
  double cycle_ = 0.0;  // milliseconds, of the run in progress
  int cycleCount_ = 1;
  int cycles_ = 1;  // of the run in progress
  std::vector<Track> running_;
};

}  // namespace vesk::ui::toolkit
