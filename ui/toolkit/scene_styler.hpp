#pragma once
// Keeps the styles of one scene's nodes current. A change of a node's style
// (or of the scene's sheets, which reaches the root) is remembered and one
// pass is requested, however many changes follow before it runs; that pass
// (applyCss) recomputes the styles of the changed nodes and everything under
// them, and of no other node, and hands each node its painted style (which
// schedules a repaint when it differs) and then its computed style.
// UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/toolkit/css/painted_style.hpp"
#include "ui/toolkit/css/style_engine.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::toolkit {

class SceneStyler {
 public:
  // The engine and the root outlive the styler; `requestPass` asks for a
  // coming applyCss (the scene's pulse), once per batch of changes.
  SceneStyler(css::StyleEngine& engine, const std::shared_ptr<Node>& root, std::function<void()> requestPass)
      : engine_(engine), root_(root.get()), requestPass_(std::move(requestPass)) {}
  SceneStyler(const SceneStyler&) = delete;
  SceneStyler& operator=(const SceneStyler&) = delete;

  // The node's style inputs changed: restyle it and what is under it.
  void changed(const std::shared_ptr<Node>& node);
  // Restyles what the changes since the last call reached.
  void applyCss();
  // Whether changes wait for applyCss.
  bool hasPending() const noexcept { return !pending_.empty(); }
  // How many node styles were handed to their nodes, for checks that a change
  // reached no more nodes than it should.
  std::uint64_t applications() const noexcept { return applications_; }

 private:
  void request();
  void restyle(Node& node, const css::PaintedStyle* parentStyle);

  css::StyleEngine& engine_;
  const Node* root_;
  std::function<void()> requestPass_;
  std::vector<std::weak_ptr<Node>> pending_;
  bool requested_ = false;
  std::uint64_t applications_ = 0;
};

}  // namespace vesk::ui::toolkit
