#pragma once
// dev.vesklanguage.ui.component.Tabs: a tab pane whose header can be hidden,
// so that it serves as a page switcher; style class "vesk-tabs", and
// "vesk-tabs-headerless" exactly while the header is hidden (the kit's
// stylesheet collapses the header then: the tabs stay, and selection works
// as before). The user cannot close tabs. UI thread only.

#include <memory>

#include "ui/toolkit/tab_pane.hpp"

namespace vesk::ui::desktop::kit {

class Tabs final : public ui::toolkit::TabPane {
 public:
  static constexpr std::string_view kHeaderless = "vesk-tabs-headerless";

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Tabs> create();
  void setHeaderVisible(bool visible);

 private:
  Tabs();
};

// Its host-call adapter (ui/desktop/kit/internal/kit_controls.bindings).
struct TabsCalls {
  static std::shared_ptr<Tabs> create() { return Tabs::create(); }
  static void setHeaderVisible(Tabs& self, bool visible) { self.setHeaderVisible(visible); }
};

}  // namespace vesk::ui::desktop::kit
