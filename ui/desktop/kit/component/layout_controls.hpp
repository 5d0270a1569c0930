#pragma once
// The kit's arranging controls: `Splitter`, a split pane, and `Divider`, a
// separator line, each with its kit style class. Their orientation, items
// and divider positions are the toolkit's own. UI thread only.

#include <memory>

#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/indicators.hpp"
#include "ui/toolkit/split_pane.hpp"

namespace vesk::ui::desktop::kit {

// dev.vesklanguage.ui.component.Divider: style class "vesk-divider".
class Divider final : public ui::toolkit::Separator {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Divider> create(ui::toolkit::Orientation orientation = ui::toolkit::Orientation::HORIZONTAL);
  explicit Divider(ui::toolkit::Orientation orientation);
};

// dev.vesklanguage.ui.component.Splitter: style class "vesk-splitter".
class Splitter final : public ui::toolkit::SplitPane {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The nodes become the items, in order.
  static std::shared_ptr<Splitter> create(std::vector<std::shared_ptr<ui::toolkit::Node>> items = {});

 private:
  Splitter();
};

}  // namespace vesk::ui::desktop::kit
