#include "ui/desktop/kit/component/avatar.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

// ---- Portrait.

class Portrait::Widget final : public QWidget {
 public:
  explicit Widget(Portrait* portrait) : portrait_(portrait) {}
  void release() noexcept { portrait_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (portrait_ == nullptr || !portrait_->pattern_ || portrait_->image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, kDiameter, kDiameter));
    painter.setClipPath(circle);
    painter.drawImage(*portrait_->pattern_, portrait_->image_);
  }

 private:
  Portrait* portrait_;
};

std::shared_ptr<Portrait> Portrait::create() { return std::shared_ptr<Portrait>(new Portrait(), toolkit::UiDeleter()); }

Portrait::Portrait() : Region("Circle", (toolkit::requireUiThread(), std::make_unique<Widget>(this))) {}

Portrait::~Portrait() {
  if (widget() != nullptr) static_cast<Widget*>(widget())->release();
}

QRectF Portrait::coverOf(double width, double height) {
  const double scale = kDiameter / std::min(width, height);
  return {(kDiameter - width * scale) / 2, (kDiameter - height * scale) / 2, width * scale, height * scale};
}

void Portrait::fill(QImage image) {
  image_ = std::move(image);
  pattern_ = image_.isNull() ? std::nullopt : std::optional<QRectF>(coverOf(image_.width(), image_.height()));
  if (widget() != nullptr) widget()->update();
}

// ---- Avatar.

const core::execution::HostClassPtr& Avatar::javaClass() { return KitHostClasses::get().avatar; }

std::shared_ptr<Avatar> Avatar::create(const std::string& text) {
  std::shared_ptr<Avatar> avatar(new Avatar(text), toolkit::UiDeleter());
  avatar->wire();
  return avatar;
}

Avatar::Avatar(const std::string& text) : initials_(toolkit::Label::create(text)), portrait_(Portrait::create()) {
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
  if (picture_) picture_->progress().removeListener(progressListener_);
  picture_ = std::move(picture);
  if (picture_) picture_->progress().addListener(progressListener_);
  updatePortrait();
}

void Avatar::updatePortrait() {
  const bool ready = picture_ && !picture_->isError() && picture_->getProgress() >= 1.0 && picture_->getWidth() > 0 &&
                     picture_->getHeight() > 0;
  if (ready) {
    portrait_->fill(picture_->image());
  } else {
    portrait_->clear();
  }
  // The toolkit's nodes have no visibility of their own: the one that shows
  // is the one among the children.
  auto& children = getChildren();
  const std::shared_ptr<toolkit::Node> shown = ready ? std::shared_ptr<toolkit::Node>(portrait_) : initials_;
  if (children.size() == 1 && children.at(0) == shown) return;
  children.clear();
  children.add(shown);
}

}  // namespace vesk::ui::desktop::kit
