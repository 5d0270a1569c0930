#pragma once
// Keeps the painted styles of one scene's nodes current. A change of a node's
// style (or of the scene's sheets, which reaches the root) is remembered and
// one call is posted to the event loop, however many changes follow before
// it runs; that call (or an earlier applyCss) recomputes the styles of the
// changed nodes and everything under them, and of no other node, and hands
// each to its node, which schedules a repaint when its style differs.
// UI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/toolkit/css/painted_style.hpp"
#include "ui/toolkit/css/style_engine.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::toolkit {

class SceneStyler {
 public:
  // The engine and the root outlive the styler.
  SceneStyler(css::StyleEngine& engine, const std::shared_ptr<Node>& root) : engine_(engine), root_(root.get()) {}
  ~SceneStyler();
  SceneStyler(const SceneStyler&) = delete;
  SceneStyler& operator=(const SceneStyler&) = delete;

  // The node's style inputs changed: restyle it and what is under it.
  void changed(const std::shared_ptr<Node>& node);
  // Restyles what the changes since the last call reached.
  void applyCss();
  // How many node styles were handed to their nodes, for checks that a change
  // reached no more nodes than it should.
  std::uint64_t applications() const noexcept { return applications_; }

 private:
  void post();
  void restyle(Node& node, const css::PaintedStyle* parentStyle);

  css::StyleEngine& engine_;
  const Node* root_;
  std::vector<std::weak_ptr<Node>> pending_;
  bool posted_ = false;
  // Dropped with the styler, so a posted call that outlives it does nothing.
  std::shared_ptr<SceneStyler*> self_ = std::make_shared<SceneStyler*>(this);
  std::uint64_t applications_ = 0;
};

}  // namespace vesk::ui::toolkit
