#pragma once
// dev.vesklanguage.ui.component.Modal: content in a window of its own, a
// decorated stage window-modal to the anchor's window, titled by the modal's
// title, whose scene root is a configuration provider (style class
// "vesk-card") holding the content. The anchor's theme and configuration
// reach it through a theme connection; the content enters with the kit's
// motion. It opens with show() and never runs an event loop of its own.
//
// A modal is no node. It lives from construction to `close` and may be shown
// and hidden any number of times in between, always in the window of its
// first showing. Escape inside it, the window frame's close button or any
// other hiding runs the hidden callback and gives the focus back to the node
// that had it, when that node is still in a scene. While shown it follows
// the anchor's scene: once the anchor is in none, it closes for good.
//
// show, hide and close are for the UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/config_provider.hpp"
#include "ui/desktop/kit/component/content_ownership.hpp"
#include "ui/desktop/kit/component/popup_panel.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

class Modal final : public interpreter::HostResource,
                    public ui::toolkit::UiOwned,
                    public std::enable_shared_from_this<Modal> {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A null anchor fails with a message-less NullPointerFailure; a null title
  // is the empty one.
  static std::shared_ptr<Modal> create(std::shared_ptr<ui::toolkit::Node> anchor, const std::string* title,
                                       std::shared_ptr<ui::toolkit::Node> content,
                                       ContentOwnership ownership = ContentOwnership::Owned);
  ~Modal() override;

  // "Modal is closed" once closed; nothing while it shows; "Modal requires a
  // window" while the anchor's scene has no window; "Create a new modal
  // after moving to another window" in a window other than its first.
  void show();
  void hide();
  bool isShowing() const;
  void close() override;

  void setOnHidden(std::function<void()> onHidden) { onHidden_ = std::move(onHidden); }

  const std::shared_ptr<ui::toolkit::Stage>& stage() const noexcept { return stage_; }
  const std::shared_ptr<ConfigProvider>& panel() const noexcept { return panel_.panel(); }

 private:
  Modal(std::shared_ptr<ui::toolkit::Node> anchor, std::shared_ptr<ui::toolkit::Node> content,
        ContentOwnership ownership);
  void wire(const std::string& title);
  void disconnect();
  void fitScene();
  void releaseQt() noexcept override {}

  PopupPanel panel_;
  std::shared_ptr<ui::toolkit::Stage> stage_;
  std::weak_ptr<ui::toolkit::Node> previousFocus_;
  std::function<void()> onHidden_;
  std::weak_ptr<ui::toolkit::Window> owner_;
  bool ownerSet_ = false;
  bool closed_ = false;
};

}  // namespace vesk::ui::desktop::kit
