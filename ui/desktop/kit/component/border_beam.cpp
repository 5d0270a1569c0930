/*
 * Animates a dashed rectangle laid over a content node, and plays the animation only while several
 * independent conditions hold. The listeners for visibility, the animated flag, the window and its
 * showing state, as well as the configuration callback, all end in updateMotion(), which evaluates
 * everything afresh instead of tracking single changes. A scene change goes through sceneChanged()
 * first, so that the window listener moves along. create() has to run wire() after construction,
 * and close() undoes what wire() and the later moves registered.
 */
#include "ui/desktop/kit/component/border_beam.hpp"

#include <algorithm>
#include <utility>

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/status_controls.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/scene.hpp"

namespace vesk::ui::desktop::kit {

namespace toolkit = ui::toolkit;

const core::execution::HostClassPtr& BorderBeam::javaClass() { return KitHostClasses::get().borderBeam; }

std::shared_ptr<BorderBeam> BorderBeam::create(std::shared_ptr<toolkit::Node> content) {
  std::shared_ptr<BorderBeam> beam(new BorderBeam(), toolkit::UiDeleter());
  beam->wire(nodeOrEmpty(std::move(content)));
  return beam;
}

BorderBeam::BorderBeam() : path_(toolkit::Rectangle::create()) {
  path_->setFillColor(std::nullopt);
  path_->setStroke(std::nullopt);
  path_->setStyle("-fx-stroke: -fx-accent;");
  path_->getStyleClass().add("vesk-border-beam-path");
  path_->setStrokeWidth(kStrokeWidth);
  path_->setStrokeDashArray({kDash, kGap});
  path_->setMouseTransparent(true);
  // The timeline is given the path's offset property and not the beam, so it does not keep the
  // beam alive.
  const auto offset = path_->strokeDashOffsetProperty();
  // The offset runs from 0 to -(35 + 200) = -235, exactly one dash and one gap. The pattern at the
  // end of a cycle equals the one at its start, so the endless repeat shows no jump.
  timeline_ = toolkit::Timeline::create({toolkit::KeyFrame(toolkit::Duration{0}, {toolkit::KeyValue(offset, 0.0)}),
                                         toolkit::KeyFrame(kCycle, {toolkit::KeyValue(offset, -(kDash + kGap))})});
  timeline_->setCycleCount(toolkit::Timeline::INDEFINITE);
}

// A failure while stopping is caught and dropped, because an exception that leaves a destructor
// ends the program.
BorderBeam::~BorderBeam() {
  // A running timeline is held by the animations and writes the path on.
  if (isRunning()) (void)core::failureOf([this] { timeline_->stop(); });
}

void BorderBeam::wire(std::shared_ptr<toolkit::Node> content) {
  getChildren().addAll({std::move(content), path_});
  // The callbacks hold the beam weakly: it owns its listeners, and a strong pointer in them would
  // form a cycle that is never freed.
  const std::weak_ptr<BorderBeam> weak = std::static_pointer_cast<BorderBeam>(shared_from_this());
  motionListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (const auto beam = weak.lock()) beam->updateMotion();
  });
  sceneListener_ = toolkit::ReferenceProperty<toolkit::Scene>::ChangeListener::of(
      [weak](toolkit::ReferenceProperty<toolkit::Scene>&, const std::shared_ptr<toolkit::Scene>& old,
             const std::shared_ptr<toolkit::Scene>& now) {
        if (const auto beam = weak.lock()) beam->sceneChanged(old, now);
      });
  sceneProperty()->addListener(sceneListener_);
  visibleProperty()->addListener(motionListener_);
  animated_.addListener(motionListener_);
  configuration_ = std::make_unique<ConfigurationConnection>(shared_from_this(), [weak] {
    if (const auto beam = weak.lock()) beam->updateMotion();
  });
  configuration_->start();
}

void BorderBeam::setContent(std::shared_ptr<toolkit::Node> content) {
  // Index 0 is the content's fixed place and the path stays at index 1. Code that adds or reorders
  // children has to keep this.
  getChildren().set(0, nodeOrEmpty(std::move(content)));
}

void BorderBeam::layoutChildren() {
  // A beam 100 wide gives a path of 100 - 4 = 96; one 3 wide would give -1 and is held at 0. The
  // size is set before the base class lays out the children, so that it places the path by its new
  // size.
  path_->setWidth(std::max(0.0, getWidth() - 2 * kStrokeWidth));
  path_->setHeight(std::max(0.0, getHeight() - 2 * kStrokeWidth));
  StackPane::layoutChildren();
}

void BorderBeam::sceneChanged(const std::shared_ptr<toolkit::Scene>& old, const std::shared_ptr<toolkit::Scene>& now) {
  if (old) old->windowProperty()->removeListener(motionListener_);
  if (now) now->windowProperty()->addListener(motionListener_);
  updateMotion();
}

void BorderBeam::updateMotion() {
  if (closed_) {
    timeline_->stop();
    return;
  }
  const std::shared_ptr<toolkit::Scene> scene = getScene();
  const std::shared_ptr<toolkit::Window> window = scene ? scene->getWindow() : nullptr;
  const std::shared_ptr<toolkit::Window> observed = window_.lock();
  // window_ remembers which window carries the showing listener. When the beam moves from one
  // window to another, the listener leaves the first and joins the second; while the window stays
  // the same, nothing is registered twice.
  if (window != observed) {
    if (observed) observed->showingProperty()->removeListener(motionListener_);
    window_ = window;
    if (window) window->showingProperty()->addListener(motionListener_);
  }
  const bool run = animated_.get() && ConfigurationConnection::resolve(shared_from_this())->motionEnabled() &&
                   isVisible() && window && window->isShowing();
  if (run) {
    timeline_->play();
  } else {
    timeline_->stop();
  }
}

void BorderBeam::close() {
  // This return comes before the thread check, so a repeated close passes on any thread.
  if (closed_) return;
  Util::requireFxThread();
  // The flag is set before the listeners go: a notice that still arrives during the close finds it
  // in updateMotion() and can only stop the timeline.
  closed_ = true;
  timeline_->stop();
  if (const std::shared_ptr<toolkit::Window> observed = window_.lock()) {
    observed->showingProperty()->removeListener(motionListener_);
  }
  if (const std::shared_ptr<toolkit::Scene> scene = getScene())
    scene->windowProperty()->removeListener(motionListener_);
  sceneProperty()->removeListener(sceneListener_);
  configuration_->close();
  visibleProperty()->removeListener(motionListener_);
  animated_.removeListener(motionListener_);
  window_.reset();
}

}  // namespace vesk::ui::desktop::kit
