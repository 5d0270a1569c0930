/*
 * Keeps a popup's panel, theme connection, motion and anchor listener together so that its owner
 * can drive them as one. The owner registers the lost handler, then pairs connect with disconnect
 * around each showing, and calls close at the end.
 */
#include "ui/desktop/kit/component/popup_panel.hpp"

#include <string>
#include <utility>

#include "runtime/core/base/failure.hpp"

namespace vesk::ui::desktop::kit {

// The theme and motion are built from panel_, so the anchor and panel must stay declared before
// them.
PopupPanel::PopupPanel(std::shared_ptr<toolkit::Node> anchor, std::shared_ptr<toolkit::Node> content,
                       ContentOwnership ownership, std::string_view styleClass)
    : anchor_(std::move(anchor)),
      panel_(ConfigProvider::create(std::move(content), ownership)),
      theme_(anchor_, panel_),
      motion_(panel_) {
  panel_->getStyleClass().add(std::string(styleClass));
}

void PopupPanel::onAnchorLost(std::function<void()> lost) {
  // The popup's handler holds the popup weakly; the anchor is held here.
  sceneListener_ = toolkit::InvalidationListener::of(
      [anchor = std::weak_ptr<toolkit::Node>(anchor_), lost = std::move(lost)](toolkit::Observable&) {
        std::shared_ptr<toolkit::Node> node = anchor.lock();
        if (node && !node->getScene()) lost();
      });
}

void PopupPanel::connect() {
  theme_.connect();
  // The flag keeps repeated connects from adding the listener twice.
  if (sceneListener_ && !following_) {
    anchor_->sceneProperty()->addListener(sceneListener_);
    following_ = true;
  }
}

void PopupPanel::disconnect() {
  motion_.finish();
  theme_.close();
  if (following_) {
    anchor_->sceneProperty()->removeListener(sceneListener_);
    following_ = false;
  }
}

void PopupPanel::close() {
  motion_.close();
  panel_->close();
}

}  // namespace vesk::ui::desktop::kit
