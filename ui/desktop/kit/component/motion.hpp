#pragma once
// The kit's animations of one node. A Motion moves properties of its node
// (or of the node's parts) to end values over a duration with the kit's
// easing, replacing the animation that runs, and honours the motion
// preference of the node's place: while the node is in no scene, or the
// configuration resolved at its place has motion off, an animation does not
// run and its end values are applied at once; one that runs is brought to
// its end the moment motion goes off or the node leaves its scene.
//
// One timeline, reused. The end values of the last animation are pending
// until it ends: by itself (its targets then hold them), or through finish.
// Times come from the toolkit's animation clock. UI thread only; off it
// animate, enter, finish and close fail "JavaFX application thread
// required". The node is held weakly (its control usually owns the motion).

#include <memory>
#include <vector>

#include "ui/desktop/kit/component/configuration_connection.hpp"
#include "ui/toolkit/interpolator.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/timeline.hpp"

namespace vesk::ui::desktop::kit {

class Motion final {
 public:
  static constexpr ui::toolkit::Duration SHORT{120.0};
  static constexpr ui::toolkit::Duration MEDIUM{200.0};
  static constexpr ui::toolkit::Duration LONG{240.0};
  // The kit's easing: the cubic Bezier through (0.2, 0.8) and (0.2, 1.0),
  // fast at first and settling softly.
  static const ui::toolkit::Interpolator& ease();

  // A null node fails with a message-less NullPointerFailure. Follows the
  // node's configuration while the node is in a scene.
  explicit Motion(const std::shared_ptr<ui::toolkit::Node>& node);
  ~Motion();
  Motion(const Motion&) = delete;
  Motion& operator=(const Motion&) = delete;

  // Animates the key values over `duration`, replacing any running
  // animation (whose values stay where it left them); with motion off, out
  // of a scene or once closed, sets their end values at once.
  void animate(ui::toolkit::Duration duration, std::vector<ui::toolkit::KeyValue> values);
  // The node's entrance: from transparent and shifted by (dx, dy) to opaque
  // and in place, over LONG with the easing.
  void enter(double dx, double dy);
  // Stops the animation and sets every pending key value to its end value.
  void finish();
  // Finishes and stops following the node; a second close does nothing.
  void close();

  bool running() const;

 private:
  void sceneChanged(const std::shared_ptr<ui::toolkit::Scene>& scene);
  bool motionOn() const;

  std::weak_ptr<ui::toolkit::Node> node_;
  std::shared_ptr<ui::toolkit::Timeline> timeline_;
  ConfigurationConnection connection_;
  std::shared_ptr<ui::toolkit::ReferenceProperty<ui::toolkit::Scene>::ChangeListener> sceneListener_;
  std::vector<ui::toolkit::KeyValue> pending_;
  bool closed_ = false;
};

}  // namespace vesk::ui::desktop::kit
