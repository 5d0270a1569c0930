/*
 * Plays the property animations of one node on a single reused timeline and keeps the running
 * animation's end values in pending_. The constructor hooks up three triggers: the timeline
 * ending, the node changing scene and its configuration changing. The last two can bring an
 * animation to its end early, through finish. The callbacks capture the raw object, so the
 * destructor and close have to unhook them.
 */
#include "ui/desktop/kit/component/motion.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/ui_thread.hpp"

namespace vesk::ui::desktop::kit {

const ui::toolkit::Interpolator& Motion::ease() {
  static const ui::toolkit::Interpolator curve = ui::toolkit::Interpolator::SPLINE(0.2, 0.8, 0.2, 1.0);
  return curve;
}

Motion::Motion(const std::shared_ptr<ui::toolkit::Node>& node)
    : node_(Util::requireNode(node)), timeline_(ui::toolkit::Timeline::create()), connection_(node, [this] {
        if (!motionOn()) finish();
      }) {
  // An animation that ends by itself leaves its targets on their end
  // values: nothing is pending any more, and a later finish must not put
  // back values the user may have moved since.
  timeline_->setOnFinished([this](ui::toolkit::ActionEvent&) {
    pending_.clear();
    timeline_->getKeyFrames().clear();
  });
  sceneListener_ = ui::toolkit::ReferenceProperty<ui::toolkit::Scene>::ChangeListener::of(
      [this](ui::toolkit::ReferenceProperty<ui::toolkit::Scene>&, const std::shared_ptr<ui::toolkit::Scene>&,
             const std::shared_ptr<ui::toolkit::Scene>& now) { sceneChanged(now); });
  node->sceneProperty()->addListener(sceneListener_);
  // A node already in a scene fires no scene change, so the connection has to be started here.
  if (node->getScene()) connection_.start();
}

Motion::~Motion() {
  // The handler captures this and is dropped before the stop. Destruction applies no pending end
  // values; finish or close does.
  timeline_->setOnFinished({});
  if (ui::toolkit::onUiThread()) timeline_->stop();
  if (std::shared_ptr<ui::toolkit::Node> node = node_.lock()) node->sceneProperty()->removeListener(sceneListener_);
}

bool Motion::motionOn() const {
  std::shared_ptr<ui::toolkit::Node> node = node_.lock();
  return node && node->getScene() && ConfigurationConnection::resolve(node)->motionEnabled();
}

void Motion::sceneChanged(const std::shared_ptr<ui::toolkit::Scene>& scene) {
  if (!scene) {
    finish();
    // This close is not final: the connection starts again when the node next enters a scene.
    connection_.close();
  } else {
    connection_.start();
  }
}

void Motion::animate(ui::toolkit::Duration duration, std::vector<ui::toolkit::KeyValue> values) {
  Util::requireFxThread();
  timeline_->stop();
  pending_ = std::move(values);
  if (!closed_ && motionOn()) {
    timeline_->getKeyFrames().clear();
    timeline_->getKeyFrames().add(ui::toolkit::KeyFrame(duration, pending_));
    timeline_->playFromStart();
  } else {
    // finish applies the values just stored in pending_, so callers get the same end state with or
    // without motion.
    finish();
  }
}

void Motion::enter(double dx, double dy) {
  // Lands the earlier animation first, because animate would discard its pending values. With
  // enter(0, 8) the node starts at opacity 0 and 8 down; if motion is off, animate puts it at
  // opacity 1 and offset 0 at once.
  finish();
  std::shared_ptr<ui::toolkit::Node> node = node_.lock();
  if (!node) return;
  node->setOpacity(0.0);
  node->setTranslateX(dx);
  node->setTranslateY(dy);
  animate(LONG, {ui::toolkit::KeyValue(node->opacityProperty(), 1.0, ease()),
                 ui::toolkit::KeyValue(node->translateXProperty(), 0.0, ease()),
                 ui::toolkit::KeyValue(node->translateYProperty(), 0.0, ease())});
}

void Motion::finish() {
  Util::requireFxThread();
  timeline_->stop();
  timeline_->getKeyFrames().clear();
  for (const ui::toolkit::KeyValue& value : pending_) value.getTarget()->set(value.getEndValue());
  pending_.clear();
}

void Motion::close() {
  if (closed_) return;
  finish();
  closed_ = true;
  connection_.close();
  // Without this removal, a later scene change would start the closed connection again.
  if (std::shared_ptr<ui::toolkit::Node> node = node_.lock()) node->sceneProperty()->removeListener(sceneListener_);
}

bool Motion::running() const { return timeline_->getStatus() == ui::toolkit::Timeline::Status::RUNNING; }

}  // namespace vesk::ui::desktop::kit
