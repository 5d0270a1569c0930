#pragma once
// A horizontal progress bar: type selector "ProgressBar", style class
// "progress-bar", a ProgressIndicator of its own look. It draws two parts,
// the track ("track"), across its whole content area, and the bar ("bar")
// over it from the leading edge: as wide as the progress says of the track
// (clamped to 0..1), or, while indeterminate, a quarter of the track moving
// to and fro on the animation clock as long as the bar is in a scene. Each
// part paints what its style gives it; without a sheet that styles them the
// user-agent sheet's colours apply. It stretches to any width and keeps its
// preferred height. UI thread only.

#include <memory>
#include <span>

#include "ui/toolkit/indicators.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/timeline.hpp"

namespace vesk::ui::toolkit {

class ProgressBar : public ProgressIndicator {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().progressBar; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static constexpr double DEFAULT_WIDTH = 200.0;
  static constexpr double DEFAULT_HEIGHT = 8.0;
  // The time the indeterminate bar takes across the track and back.
  static constexpr Duration SWEEP{2000.0};

  static std::shared_ptr<ProgressBar> create(double progress = INDETERMINATE_PROGRESS);
  ~ProgressBar() override;

  const std::shared_ptr<StackPane>& track() const noexcept { return track_; }
  const std::shared_ptr<StackPane>& bar() const noexcept { return bar_; }
  // Whether the indeterminate bar is moving.
  bool isSweeping() const;

  std::span<const std::shared_ptr<Node>> childNodes() const override { return parts_; }
  void applyStyle(const css::ComputedStyle& style) override;

 protected:
  double computeMinWidth(double height) const override;
  double computeMinHeight(double width) const override;
  double computePrefWidth(double height) const override;
  double computePrefHeight(double width) const override;
  double computeMaxWidth(double height) const override;
  double computeMaxHeight(double width) const override;
  void layoutChildren() override;

 protected:
  explicit ProgressBar(double progress);
  // Follows the progress and the scene; for create and the creators of kinds of bar.
  static void wire(const std::shared_ptr<ProgressBar>& made);

 private:
  // Plays the sweep while indeterminate in a scene, else stops it.
  void updateSweep();

  std::shared_ptr<StackPane> track_;
  std::shared_ptr<StackPane> bar_;
  std::vector<std::shared_ptr<Node>> parts_;
  // Where the indeterminate bar is along the track, 0 to 1 and back.
  std::shared_ptr<Property<double>> sweep_ = std::make_shared<Property<double>>(0.0);
  std::shared_ptr<Timeline> sweeper_;
};

}  // namespace vesk::ui::toolkit
