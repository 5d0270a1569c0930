#pragma once
// dev.vesklanguage.ui.component.Drawer: a panel that slides in from one edge
// of the application frame over a dimmed backdrop. It opens no window: it
// places a full-size scrim (a stack pane painted with the theme's scrim
// colour) holding the panel (a configuration provider, style class
// "vesk-card", at most 360 px wide) into the overlay layer of the nearest
// overlay host above its anchor. A click on the scrim beside the panel or
// Escape closes it; Tab and Shift+Tab cycle the focus among the panel's
// visible, enabled, focus-traversable controls.
//
// It follows the anchor's window while shown: the window hiding hides the
// drawer, the anchor leaving its scene closes it for good. The hidden
// callback runs at the end of every hiding. show, hide and close are for the
// UI thread only.

#include <functional>
#include <memory>
#include <vector>

#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/config_provider.hpp"
#include "ui/desktop/kit/component/content_ownership.hpp"
#include "ui/desktop/kit/component/overlay_host.hpp"
#include "ui/desktop/kit/component/popup_panel.hpp"
#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

class Drawer final : public interpreter::HostResource,
                     public ui::toolkit::UiOwned,
                     public std::enable_shared_from_this<Drawer> {
 public:
  static constexpr double kMaxWidth = 360.0;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null anchor or content fails with a message-less NullPointerFailure.
  static std::shared_ptr<Drawer> create(std::shared_ptr<ui::toolkit::Node> anchor,
                                        std::shared_ptr<ui::toolkit::Node> content, ui::toolkit::Side side,
                                        ContentOwnership ownership = ContentOwnership::Owned);
  ~Drawer() override;

  // "Drawer is closed" once closed; nothing while it shows; "Drawer requires
  // an OverlayHost ancestor" without a frame above the anchor; "Drawer
  // requires a visible window" unless the anchor's window shows.
  void show();
  void hide();
  bool isShowing() const noexcept { return host_ != nullptr; }
  void close() override;

  void setOnHidden(std::function<void()> onHidden) { onHidden_ = std::move(onHidden); }

  const std::shared_ptr<ui::toolkit::StackPane>& scrim() const noexcept { return scrim_; }
  const std::shared_ptr<ConfigProvider>& panel() const noexcept { return panel_.panel(); }
  ui::toolkit::Side side() const noexcept { return side_; }

  // The focus candidates under `node`, depth first in child order: what is
  // invisible or disabled is skipped with its subtree.
  static void collectFocusable(const std::shared_ptr<ui::toolkit::Node>& node,
                               std::vector<std::shared_ptr<ui::toolkit::Node>>& into);

 private:
  Drawer(std::shared_ptr<ui::toolkit::Node> anchor, std::shared_ptr<ui::toolkit::Node> content,
         ContentOwnership ownership, ui::toolkit::Side side);
  void wire();
  void cycleFocus(bool backwards);
  void releaseQt() noexcept override {}

  PopupPanel panel_;
  std::shared_ptr<ui::toolkit::StackPane> scrim_;
  ui::toolkit::Side side_;
  std::weak_ptr<ui::toolkit::Window> window_;
  std::shared_ptr<ui::toolkit::InvalidationListener> windowListener_;
  // The showing flag of the window while shown.
  std::shared_ptr<ui::toolkit::BooleanProperty> showing_;
  std::shared_ptr<OverlayHost> host_;
  std::weak_ptr<ui::toolkit::Node> previousFocus_;
  std::function<void()> onHidden_;
  bool closed_ = false;
};

}  // namespace vesk::ui::desktop::kit
