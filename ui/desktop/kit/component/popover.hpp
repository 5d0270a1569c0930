#pragma once
// dev.vesklanguage.ui.component.Popover: content in a small floating panel
// just below an anchor node. The floating window is the toolkit's popup
// window (a context menu's one custom item), whose scene's root is the
// popover's configuration provider (style class "vesk-popover") around the
// content, so the popup's own behaviour applies: it floats above the window
// and goes when the user clicks elsewhere or presses Escape; clicks inside
// the content keep it open.
// The anchor's theme and configuration reach the panel through a theme
// connection, and the panel enters with the kit's motion.
//
// While shown, the popover follows the anchor's scene: once the anchor is in
// none, the popover closes for good. `close` is final and idempotent; with
// OWNED content it closes the content tree, with EXTERNAL it only lets go of
// it. The hidden callback runs after every hiding, whatever caused it.
//
// show, hide and close are for the UI thread only.

#include <functional>
#include <memory>

#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/config_provider.hpp"
#include "ui/desktop/kit/component/configuration_connection.hpp"
#include "ui/desktop/kit/component/content_ownership.hpp"
#include "ui/desktop/kit/component/motion.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/popup_window.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

class Popover final : public interpreter::HostResource,
                      public ui::toolkit::UiOwned,
                      public std::enable_shared_from_this<Popover> {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null anchor fails with a message-less NullPointerFailure.
  static std::shared_ptr<Popover> create(std::shared_ptr<ui::toolkit::Node> anchor,
                                         std::shared_ptr<ui::toolkit::Node> content,
                                         ContentOwnership ownership = ContentOwnership::Owned);
  ~Popover() override;
  Popover(const Popover&) = delete;
  Popover& operator=(const Popover&) = delete;

  // "Popover is closed" once closed; nothing while it shows; "Popover
  // requires a window" while the anchor is in no scene with a window.
  void show();
  void hide();
  bool isShowing() const;
  void close() override;
  bool isClosed() const noexcept { return closed_; }

  // Runs after the popover has hidden; none by default.
  void setOnHidden(std::function<void()> onHidden) { onHidden_ = std::move(onHidden); }

  const std::shared_ptr<ui::toolkit::Node>& anchor() const noexcept { return anchor_; }
  const std::shared_ptr<ConfigProvider>& panel() const noexcept { return panel_; }
  const std::shared_ptr<ui::toolkit::PopupWindow>& window() const noexcept { return window_; }

 private:
  Popover(std::shared_ptr<ui::toolkit::Node> anchor, std::shared_ptr<ConfigProvider> panel);
  void wire();
  void hidden();
  void disconnect();
  // The Qt objects are its nodes' and its window's, which end by themselves.
  void releaseQt() noexcept override {}

  std::shared_ptr<ui::toolkit::Node> anchor_;
  std::shared_ptr<ConfigProvider> panel_;
  std::shared_ptr<ui::toolkit::PopupWindow> window_;
  std::unique_ptr<ThemeConnection> theme_;
  std::unique_ptr<Motion> motion_;
  std::shared_ptr<ui::toolkit::InvalidationListener> sceneListener_;
  std::function<void()> onHidden_;
  bool listening_ = false;
  bool closed_ = false;
};

}  // namespace vesk::ui::desktop::kit
