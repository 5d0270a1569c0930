#pragma once
// dev.vesklanguage.ui.component.Carousel: one slide of a list at a time,
// style class "vesk-carousel". The shown slide is the control's only child;
// each newly shown slide enters with the kit's enter motion (from 24 to the
// right). With auto-play on, the carousel advances to the next slide every
// five seconds (wrapping), but only while it is not closed, the motion of
// its effective configuration is on, its own visible flag is on, its window
// is showing and it has at least two slides; every change that bears on
// that restarts the countdown. The timer runs on the animation clock. UI
// thread only.
//
// The index is validated on every write: negative, at or past the slide
// count, or other than 0 without slides fails "Index out of range: " with
// the value, and the index stays.

#include <cstdint>
#include <memory>

#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/configuration_connection.hpp"
#include "ui/desktop/kit/component/motion.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/observable_list.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/timeline.hpp"

namespace vesk::ui::desktop::kit {

class Carousel final : public ui::toolkit::StackPane, public interpreter::HostResource {
 public:
  static constexpr ui::toolkit::Duration kInterval{5000.0};

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Carousel> create(std::vector<std::shared_ptr<ui::toolkit::Node>> slides = {});
  ~Carousel() override;

  // Changing its content shows the current slide anew.
  ui::toolkit::ObservableList<std::shared_ptr<ui::toolkit::Node>>& getSlides() noexcept { return slides_; }
  std::shared_ptr<ui::toolkit::HostObservableListType> slidesHandle();
  std::int32_t getIndex() const noexcept { return index_.get(); }
  // Without slides fails for every value, 0 included.
  void setIndex(std::int32_t index);
  // index + 1 modulo the slide count; nothing without slides.
  void next();
  // index - 1 modulo the slide count; nothing without slides.
  void previous();
  bool isAutoPlay() const noexcept { return autoPlay_.get(); }
  void setAutoPlay(bool autoPlay) { autoPlay_.set(autoPlay); }
  // Stops the timer and the motion and lets go of the configuration and the
  // window; a second close does nothing. Fails off the UI thread.
  void close() override;
  bool isClosed() const noexcept { return closed_; }
  // Whether the auto-play timer runs.
  bool isTimerRunning() const;

 private:
  Carousel();
  void wire(std::vector<std::shared_ptr<ui::toolkit::Node>> slides);
  // Writes the index after the checks above.
  void writeIndex(std::int32_t index);
  void showCurrent();
  void updateTimer();
  void updateWindow();
  void sceneChanged(const std::shared_ptr<ui::toolkit::Scene>& old, const std::shared_ptr<ui::toolkit::Scene>& now);

  ui::toolkit::ObservableList<std::shared_ptr<ui::toolkit::Node>> slides_;
  ui::toolkit::Property<std::int32_t> index_{0};
  ui::toolkit::BooleanProperty autoPlay_{false};
  std::shared_ptr<ui::toolkit::Timeline> timer_;
  std::unique_ptr<ConfigurationConnection> connection_;
  std::weak_ptr<ui::toolkit::Window> window_;
  std::unique_ptr<Motion> motion_;
  std::shared_ptr<ui::toolkit::InvalidationListener> showListener_;
  std::shared_ptr<ui::toolkit::InvalidationListener> timerListener_;
  std::shared_ptr<ui::toolkit::InvalidationListener> windowListener_;
  std::shared_ptr<ui::toolkit::ReferenceProperty<ui::toolkit::Scene>::ChangeListener> sceneListener_;
  bool closed_ = false;
  bool showing_ = false;  // within showCurrent, whose own index writes show nothing more
};

// Its host-call adapter (ui/desktop/kit/internal/kit_display.bindings).
struct CarouselCalls {
  static std::shared_ptr<Carousel> create() { return Carousel::create(); }
  static std::shared_ptr<Carousel> create(const std::shared_ptr<core::execution::HostList>& slides);
  static void close(Carousel& self) { self.close(); }
  static std::int32_t getIndex(Carousel& self) { return self.getIndex(); }
  static std::shared_ptr<ui::toolkit::HostObservableListType> getSlides(Carousel& self) { return self.slidesHandle(); }
  static void next(Carousel& self) { self.next(); }
  static void previous(Carousel& self) { self.previous(); }
  static void setAutoPlay(Carousel& self, bool autoPlay) { self.setAutoPlay(autoPlay); }
  static void setIndex(Carousel& self, std::int32_t index) { self.setIndex(index); }
};

}  // namespace vesk::ui::desktop::kit
