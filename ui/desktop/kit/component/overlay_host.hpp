#pragma once
// Containers on whose overlay layer the overlays that need an application
// frame (the drawer) place their nodes: the frame `App`, and `Layer`, a stack
// pane over one node with an overlay layer of its own.
//
// An overlay layer is a stack pane over the host's content whose empty area
// takes no input: its widget is masked to its children, so a click beside
// them reaches the nodes below.

#include <memory>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/pane.hpp"

namespace vesk::ui::desktop::kit {

// A stack pane whose widget takes input only where its children are.
class OverlayLayer final : public ui::toolkit::StackPane {
 public:
  static std::shared_ptr<OverlayLayer> create();

 protected:
  void layoutChildren() override;
};

// A plain interface: the host object is the node that implements it.
class OverlayHost {
 public:
  static const core::execution::HostClassPtr& javaClass();

  virtual std::shared_ptr<ui::toolkit::StackPane> overlayLayer() = 0;

  // The nearest overlay host above `node` (the node itself not counted);
  // fails with "Drawer requires an OverlayHost ancestor" when there is none.
  static std::shared_ptr<OverlayHost> nearest(const std::shared_ptr<ui::toolkit::Node>& node);
  // A layer over `node`.
  class Layer;
  static std::shared_ptr<Layer> wrap(std::shared_ptr<ui::toolkit::Node> node);

 protected:
  OverlayHost() = default;
  virtual ~OverlayHost() = default;
};

// The node at the bottom, the layer's own overlay layer above it.
class OverlayHost::Layer final : public ui::toolkit::StackPane, public OverlayHost {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  std::shared_ptr<ui::toolkit::StackPane> overlayLayer() override { return layer_; }
  const std::shared_ptr<ui::toolkit::Node>& getContent() const noexcept { return content_; }

 private:
  friend class OverlayHost;
  Layer() = default;

  std::shared_ptr<ui::toolkit::Node> content_;
  std::shared_ptr<OverlayLayer> layer_;
};

}  // namespace vesk::ui::desktop::kit
