#pragma once
// dev.vesklanguage.ui.component.Tooltip (KitTooltip here, beside the
// toolkit's own tool tip that it wraps): a short text next to an anchor node
// in the kit's popover look. The toolkit's tool tip is installed on the
// anchor, so resting the pointer on the anchor shows it after 500 ms and
// moving away hides it; keyboard focus held on the anchor for 500 ms shows
// it too (both timed on the animation clock). The text sits in a
// configuration provider (style class "vesk-popover") themed from the
// anchor's place. A kit tooltip registers with the application frame above
// its anchor, whose close closes it; the anchor leaving its scene closes it
// for good.
//
// show, hide and close are for the UI thread only; show does nothing where
// it cannot show (no window, a hidden one, a closed tooltip).

#include <functional>
#include <memory>
#include <string>

#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/config_provider.hpp"
#include "ui/desktop/kit/component/configuration_connection.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/timeline.hpp"
#include "ui/toolkit/tooltip.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

class App;

class KitTooltip final : public interpreter::HostResource,
                         public ui::toolkit::UiOwned,
                         public std::enable_shared_from_this<KitTooltip> {
 public:
  static constexpr ui::toolkit::Duration kDelay{500.0};

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null anchor or text fails with a message-less NullPointerFailure.
  static std::shared_ptr<KitTooltip> create(std::shared_ptr<ui::toolkit::Node> anchor, const std::string* text);
  ~KitTooltip() override;

  void show();
  void hide();
  bool isShowing() const;
  void close() override;
  bool isClosed() const noexcept { return closed_; }

  void setOnHidden(std::function<void()> onHidden) { onHidden_ = std::move(onHidden); }

  const std::shared_ptr<ui::toolkit::Tooltip>& tooltip() const noexcept { return tooltip_; }
  const std::shared_ptr<ConfigProvider>& panel() const noexcept { return panel_; }
  // The frame the tooltip is registered with, if any.
  std::shared_ptr<App> owner() const { return owner_.lock(); }

 private:
  KitTooltip(std::shared_ptr<ui::toolkit::Node> anchor, std::shared_ptr<ConfigProvider> panel);
  void wire();
  void attachOwner();
  void focusChanged();
  void releaseQt() noexcept override {}

  std::shared_ptr<ui::toolkit::Node> anchor_;
  std::shared_ptr<ui::toolkit::Tooltip> tooltip_;
  std::shared_ptr<ConfigProvider> panel_;
  std::unique_ptr<ThemeConnection> theme_;
  std::shared_ptr<ui::toolkit::Timeline> delay_;
  std::shared_ptr<ui::toolkit::InvalidationListener> focusListener_;
  std::shared_ptr<ui::toolkit::InvalidationListener> sceneListener_;
  std::weak_ptr<App> owner_;
  std::function<void()> onHidden_;
  bool closed_ = false;
};

}  // namespace vesk::ui::desktop::kit
