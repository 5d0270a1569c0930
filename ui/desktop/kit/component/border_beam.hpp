#pragma once
// dev.vesklanguage.ui.component.BorderBeam: a short dash in the accent
// colour running round the border of its content. Its children are the
// content, then the path: a rectangle 2 px inside the beam's edge (its size
// follows the beam's less 4 px, never below 0), transparent but for its
// stroke ("-fx-stroke: -fx-accent;", style class "vesk-border-beam-path",
// 2 px wide, dashes of 35 and gaps of 200 px), mouse-transparent, whose dash
// offset a timeline moves by one dash period (235 px) every 4 s, for as
// long as it runs.
//
// It runs only while it can be seen and is wanted: the beam is animated,
// the component configuration that applies to it allows motion, it is
// visible, and the window of its scene shows; any change of these plays or
// stops it. Once closed it never runs again, and it has let go of every
// listener. UI thread only (a close off the UI thread fails unless closed).

#include <memory>

#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/configuration_connection.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/rectangle.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/timeline.hpp"

namespace vesk::ui::desktop::kit {

class BorderBeam final : public ui::toolkit::StackPane, public interpreter::HostResource {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static constexpr double kStrokeWidth = 2.0;
  static constexpr double kDash = 35.0;
  static constexpr double kGap = 200.0;
  static constexpr ui::toolkit::Duration kCycle{4000.0};

  // A null content node counts as an empty pane.
  static std::shared_ptr<BorderBeam> create(std::shared_ptr<ui::toolkit::Node> content);
  ~BorderBeam() override;

  bool isAnimated() const noexcept { return animated_.get(); }
  void setAnimated(bool animated) { animated_.set(animated); }
  ui::toolkit::BooleanProperty& animatedProperty() noexcept { return animated_; }
  // Replaces the content, below the path.
  void setContent(std::shared_ptr<ui::toolkit::Node> content);
  void close() override;

  const std::shared_ptr<ui::toolkit::Rectangle>& path() const noexcept { return path_; }
  bool isRunning() const noexcept { return timeline_->getStatus() == ui::toolkit::Timeline::Status::RUNNING; }

 protected:
  void layoutChildren() override;

 private:
  BorderBeam();
  void wire(std::shared_ptr<ui::toolkit::Node> content);
  void sceneChanged(const std::shared_ptr<ui::toolkit::Scene>& old, const std::shared_ptr<ui::toolkit::Scene>& now);
  void updateMotion();

  std::shared_ptr<ui::toolkit::Rectangle> path_;
  std::shared_ptr<ui::toolkit::Timeline> timeline_;
  ui::toolkit::BooleanProperty animated_{true};
  std::unique_ptr<ConfigurationConnection> configuration_;
  std::shared_ptr<ui::toolkit::InvalidationListener> motionListener_;
  std::shared_ptr<ui::toolkit::ReferenceProperty<ui::toolkit::Scene>::ChangeListener> sceneListener_;
  std::weak_ptr<ui::toolkit::Window> window_;
  bool closed_ = false;
};

}  // namespace vesk::ui::desktop::kit
