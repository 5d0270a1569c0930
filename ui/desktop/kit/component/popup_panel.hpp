#pragma once
// What the kit's popups that open at an anchor share (the popover, the
// modal, the drawer): a configuration provider holding their content in a
// window or layer of their own, the anchor's theme and configuration carried
// to it by a theme connection, the kit's motion on it, and, while they show,
// the anchor's scene followed: once the anchor is in none, the popup's own
// handler closes it for good. UI thread only.

#include <functional>
#include <memory>
#include <string_view>

#include "ui/desktop/kit/component/config_provider.hpp"
#include "ui/desktop/kit/component/configuration_connection.hpp"
#include "ui/desktop/kit/component/content_ownership.hpp"
#include "ui/desktop/kit/component/motion.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/observable.hpp"

namespace vesk::ui::desktop::kit {

class PopupPanel final {
 public:
  // The panel over `content`, made with `ownership`, carrying `styleClass`.
  PopupPanel(std::shared_ptr<ui::toolkit::Node> anchor, std::shared_ptr<ui::toolkit::Node> content,
             ContentOwnership ownership, std::string_view styleClass);
  PopupPanel(const PopupPanel&) = delete;
  PopupPanel& operator=(const PopupPanel&) = delete;

  const std::shared_ptr<ui::toolkit::Node>& anchor() const noexcept { return anchor_; }
  const std::shared_ptr<ConfigProvider>& panel() const noexcept { return panel_; }

  // Runs `lost` once the anchor is in no scene, from the next `connect` on.
  void onAnchorLost(std::function<void()> lost);
  // Connects the theme and follows the anchor's scene.
  void connect();
  // The panel's entrance, shifted by (dx, dy).
  void enter(double dx, double dy) { motion_.enter(dx, dy); }
  // Finishes the motion, closes the theme connection and stops following
  // the anchor; a second run changes nothing.
  void disconnect();
  // Closes the motion, then the panel (with OWNED content, its tree).
  void close();

 private:
  std::shared_ptr<ui::toolkit::Node> anchor_;
  std::shared_ptr<ConfigProvider> panel_;
  ThemeConnection theme_;
  Motion motion_;
  std::shared_ptr<ui::toolkit::InvalidationListener> sceneListener_;
  bool following_ = false;
};

}  // namespace vesk::ui::desktop::kit
