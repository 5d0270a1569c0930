#pragma once
// The layout pane as a toolkit pane: the toolkit's layout protocol answered
// by the layout engine (ui/desktop/layout_pane.hpp) over this pane's real
// children. The pane is the engine's region (its size, snapped insets and
// explicit sizes) and hands it one stand-in per child node, the same one for
// as long as the node is a child, so per-child settings keep their child.
// UI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ui/desktop/layout_enums.hpp"
#include "ui/desktop/layout_pane.hpp"
#include "ui/desktop/layout_region.hpp"
#include "ui/desktop/toolkit/layout_host_classes.hpp"
#include "ui/toolkit/pane.hpp"

namespace vesk::ui::desktop::toolkit {

class LayoutPaneNode final : public ui::toolkit::Pane, private PaneRegion {
 public:
  static const core::execution::HostClassPtr& javaClass() { return LayoutHostClasses::get().layoutPane; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  // Fails with a null-reference failure when `mode` is absent.
  static std::shared_ptr<LayoutPaneNode> create(std::optional<LayoutMode> mode);

  LayoutMode mode() const noexcept { return pane_.mode(); }
  void configureFlex(bool vertical, double gap, MainAlignment main, CrossAlignment cross, bool wrap) {
    pane_.configureFlex(vertical, gap, main, cross, wrap);
  }
  void configureGrid(std::int32_t columns, double gap) { pane_.configureGrid(columns, gap); }
  void configureStack(CrossAlignment horizontal, CrossAlignment vertical) {
    pane_.configureStack(horizontal, vertical);
  }
  void configureMasonry(double minimumColumnWidth, double gap) { pane_.configureMasonry(minimumColumnWidth, gap); }
  void configureWidth(DimensionMode mode, double size, double min, double max) {
    pane_.configureWidth(mode, size, min, max);
  }
  void configureHeight(DimensionMode mode, double size, double min, double max) {
    pane_.configureHeight(mode, size, min, max);
  }
  void breakpoint(double minimumWidth, std::int32_t columns) { pane_.breakpoint(minimumWidth, columns); }
  void clearBreakpoints() { pane_.clearBreakpoints(); }
  // Per-child settings; a null node records nothing.
  void flexItem(const std::shared_ptr<ui::toolkit::Node>& node, double grow, double shrink);
  void gridItem(const std::shared_ptr<ui::toolkit::Node>& node, std::int32_t span);
  void dockItem(const std::shared_ptr<ui::toolkit::Node>& node, DockArea area);

  std::optional<ui::toolkit::Orientation> getContentBias() const override;

  // The region's own members, which are also the engine's region.
  const std::vector<std::shared_ptr<LayoutChild>>& children() const override { return children_; }
  double width() const override { return getWidth(); }
  double height() const override { return getHeight(); }
  double snappedTopInset() const override { return Region::snappedTopInset(); }
  double snappedRightInset() const override { return Region::snappedRightInset(); }
  double snappedBottomInset() const override { return Region::snappedBottomInset(); }
  double snappedLeftInset() const override { return Region::snappedLeftInset(); }
  double prefWidth(double height) const override { return Region::prefWidth(height); }
  double prefHeight(double width) const override { return Region::prefHeight(width); }
  void setMinWidth(double value) override { Region::setMinWidth(value); }
  void setPrefWidth(double value) override { Region::setPrefWidth(value); }
  void setMaxWidth(double value) override { Region::setMaxWidth(value); }
  void setMinHeight(double value) override { Region::setMinHeight(value); }
  void setPrefHeight(double value) override { Region::setPrefHeight(value); }
  void setMaxHeight(double value) override { Region::setMaxHeight(value); }
  void requestLayout() override { Node::requestLayout(); }

 protected:
  double computeMinWidth(double height) const override {
    const EngineCall call(*this);
    return pane_.computeMinWidth(height);
  }
  double computeMinHeight(double width) const override {
    const EngineCall call(*this);
    return pane_.computeMinHeight(width);
  }
  double computePrefWidth(double height) const override {
    const EngineCall call(*this);
    return pane_.computePrefWidth(height);
  }
  double computePrefHeight(double width) const override {
    const EngineCall call(*this);
    return pane_.computePrefHeight(width);
  }
  double computeMaxWidth(double height) const override {
    const EngineCall call(*this);
    return pane_.computeMaxWidth(height);
  }
  double computeMaxHeight(double width) const override {
    const EngineCall call(*this);
    return pane_.computeMaxHeight(width);
  }
  void layoutChildren() override {
    const EngineCall call(*this);
    pane_.layoutChildren();
  }

 private:
  class Child;
  // Marks a call into the engine, which holds plain pointers to the stand-ins
  // of the children until it returns; stand-ins of children that leave
  // meanwhile are kept until the outermost call ends.
  class EngineCall {
   public:
    explicit EngineCall(const LayoutPaneNode& node) : node_(node) { ++node_.engineCalls_; }
    ~EngineCall() {
      if (--node_.engineCalls_ == 0) node_.retired_.clear();
    }
    EngineCall(const EngineCall&) = delete;
    EngineCall& operator=(const EngineCall&) = delete;

   private:
    const LayoutPaneNode& node_;
  };

  explicit LayoutPaneNode(std::optional<LayoutMode> mode);
  std::shared_ptr<LayoutChild> childFor(const std::shared_ptr<ui::toolkit::Node>& node);
  void childrenChanged();

  std::vector<std::shared_ptr<LayoutChild>> children_;
  // The stand-ins by node; those of nodes that left go with the next change of the children.
  std::map<std::weak_ptr<ui::toolkit::Node>, std::shared_ptr<Child>, std::owner_less<>> standIns_;
  mutable int engineCalls_ = 0;
  mutable std::vector<std::vector<std::shared_ptr<LayoutChild>>> retired_;
  LayoutPane pane_;
};

}  // namespace vesk::ui::desktop::toolkit
