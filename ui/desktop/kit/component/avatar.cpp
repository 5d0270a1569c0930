/*
 * Shows either a text label or a picture-filled circle as the single child of a stack pane. A
 * change of picture and a progress notice from the current picture both lead to updatePortrait(),
 * which sets the circle's fill and swaps the child if needed. Avatars have to come from create(),
 * because wire() needs a shared pointer to the avatar, which does not exist yet inside the
 * constructor.
 */
#include "ui/desktop/kit/component/avatar.hpp"

#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <utility>

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

// ---- Avatar.

const core::execution::HostClassPtr& Avatar::javaClass() { return KitHostClasses::get().avatar; }

std::shared_ptr<Avatar> Avatar::create(const std::string& text) {
  std::shared_ptr<Avatar> avatar(new Avatar(text), toolkit::UiDeleter());
  avatar->wire();
  return avatar;
}

Avatar::Avatar(const std::string& text)
    : initials_(toolkit::Label::create(text)), portrait_(toolkit::Circle::create(18, 18, 18)) {
  getStyleClass().add("vesk-avatar");
}

void Avatar::wire() {
  std::weak_ptr<Avatar> weak = std::static_pointer_cast<Avatar>(shared_from_this());
  progressListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (auto avatar = weak.lock()) avatar->updatePortrait();
  });
  getChildren().add(initials_);
}

bool Avatar::showsPortrait() const {
  const auto children = childNodes();
  return std::find(children.begin(), children.end(), portrait_) != children.end();
}

void Avatar::setImage(std::shared_ptr<Picture> picture) {
  if (picture == picture_) return;
  // The one listener moves from picture to picture. It has to leave the old one before picture_ is
  // overwritten, or that picture would go on triggering updates.
  if (picture_) picture_->progress().removeListener(progressListener_);
  picture_ = std::move(picture);
  if (picture_) picture_->progress().addListener(progressListener_);
  // A picture that has already finished loading may send no further notice, so its state is
  // evaluated here at once.
  updatePortrait();
}

void Avatar::updatePortrait() {
  const bool ready = picture_ && !picture_->isError() && picture_->getProgress() >= 1.0 && picture_->getWidth() > 0 &&
                     picture_->getHeight() > 0;
  if (ready) {
    const QImage& image = picture_->image();
    portrait_->setFill(std::make_shared<const toolkit::ImagePattern>(
        image, toolkit::ImagePattern::covering(QSizeF(image.size()), QRectF(0, 0, 36, 36))));
  } else {
    portrait_->setFill(nullptr);
  }
  // The toolkit's nodes have no visibility of their own: the one that shows
  // is the one among the children.
  auto& children = getChildren();
  const std::shared_ptr<toolkit::Node> shown = ready ? std::shared_ptr<toolkit::Node>(portrait_) : initials_;
  // While a picture loads, progress going from 0.3 to 0.6 arrives here with the initials already
  // the only child, and the same node is not taken out and put back.
  if (children.size() == 1 && children.at(0) == shown) return;
  children.clear();
  children.add(shown);
}

}  // namespace vesk::ui::desktop::kit
