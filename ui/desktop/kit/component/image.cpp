/*
 * Shows one picture in a stack pane, with a label for failed loads and a modal preview for clicks.
 * Entering a scene, or changing the source while in one, starts a load; its progress listener
 * calls finished(), which puts the picture in the view or shows the label and asks for a new
 * layout. picture_ is the current load, and loading, cancelling, finishing and sizing all depend
 * on it. create() must call wire() after construction, because the listeners need a weak pointer
 * from shared_from_this().
 */
#include "ui/desktop/kit/component/image.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

namespace toolkit = ui::toolkit;

namespace {

// A missing, empty or whitespace-only source counts as blank, so load() starts nothing for it and
// the failure label stays hidden. The unsigned char parameter matters: std::isspace is undefined
// for negative char values.
bool blankSource(const std::optional<std::string>& source) {
  return !source || std::all_of(source->begin(), source->end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// A picture that has loaded and has a size.
bool loaded(const Picture& picture) {
  return !picture.isError() && picture.getProgress() >= 1.0 && picture.getWidth() > 0 && picture.getHeight() > 0;
}

}  // namespace

const core::execution::HostClassPtr& Image::javaClass() { return KitHostClasses::get().image; }

std::shared_ptr<Image> Image::create(std::optional<std::string> source) {
  return create(std::move(source),
                [](std::function<void()> action) { toolkit::Platform::instance().runLater(std::move(action)); });
}

std::shared_ptr<Image> Image::create(std::optional<std::string> source, Picture::Post post) {
  Util::requireFxThread();
  std::shared_ptr<Image> image(new Image(std::move(post)), toolkit::UiDeleter());
  image->wire();
  // The new control is in no scene yet, so this only stores the source; the load waits for
  // sceneChanged().
  image->setSource(std::move(source));
  return image;
}

std::shared_ptr<Image> Image::create(std::shared_ptr<toolkit::Image> picture) {
  std::shared_ptr<Image> image = create(std::nullopt);
  image->view_->setImage(std::move(picture));
  return image;
}

Image::Image(Picture::Post post)
    : post_(std::move(post)),
      view_(toolkit::ImageView::create()),
      unavailable_(toolkit::Label::create(std::string(kUnavailable))) {
  getStyleClass().add("vesk-image");
  setMinSize(0, 0);
  view_->setPreserveRatio(true);
}

void Image::wire() {
  getChildren().addAll({view_, unavailable_});
  unavailable_->setVisible(false);
  unavailable_->setManaged(false);
  // The control owns its handlers, so they capture it weakly; a strong capture would keep it alive
  // through itself.
  const std::weak_ptr<Image> weak = std::static_pointer_cast<Image>(shared_from_this());
  setOnMouseClicked([weak](toolkit::MouseEvent&) {
    const auto image = weak.lock();
    if (image && image->previewable_ && image->isLoaded()) (void)image->showPreview();
  });
  sceneListener_ = toolkit::ReferenceProperty<toolkit::Scene>::ChangeListener::of(
      [weak](toolkit::ReferenceProperty<toolkit::Scene>&, const std::shared_ptr<toolkit::Scene>& old,
             const std::shared_ptr<toolkit::Scene>& now) {
        if (const auto image = weak.lock()) image->sceneChanged(old, now);
      });
  sceneProperty()->addListener(sceneListener_);
}

void Image::setSource(std::optional<std::string> source) {
  Util::requireFxThread();
  if (source == source_) return;
  source_ = std::move(source);
  if (getScene()) load();
}

// Leaving a scene drops the load and what it showed. A move straight from one scene to another
// takes the second branch, where load() cancels the old load itself.
void Image::sceneChanged(const std::shared_ptr<toolkit::Scene>& old, const std::shared_ptr<toolkit::Scene>& now) {
  if (!now && old) {
    cancel();
    view_->setImage(nullptr);
    unavailable_->setVisible(false);
  } else if (now) {
    load();
  }
}

void Image::cancel() {
  if (!picture_) return;
  picture_->cancel();
  // The listener has to come off while picture_ still points at the picture it was added to, so
  // both resets follow.
  picture_->progress().removeListener(progressListener_);
  picture_.reset();
  progressListener_.reset();
}

void Image::load() {
  cancel();
  view_->setImage(nullptr);
  unavailable_->setVisible(false);
  if (!blankSource(source_)) {
    picture_ = Picture::load(*source_, post_, PicturePolicy::image());
    const std::weak_ptr<Image> weak = std::static_pointer_cast<Image>(shared_from_this());
    // The picture is captured weakly too, since the listener is attached to that picture's own
    // progress.
    const std::weak_ptr<Picture> loading = picture_;
    progressListener_ = toolkit::InvalidationListener::of([weak, loading](toolkit::Observable&) {
      const auto image = weak.lock();
      const auto picture = loading.lock();
      if (image && picture) image->finished(picture);
    });
    picture_->progress().addListener(progressListener_);
  }
  requestLayout();
}

void Image::finished(const std::shared_ptr<Picture>& picture) {
  // A replaced or cancelled load is no longer the control's.
  if (picture != picture_ || picture->getProgress() < 1.0) return;
  // A load can end without an error and still give a null image; both cases show the label.
  if (picture->isError() || picture->image().isNull()) {
    unavailable_->setVisible(true);
  } else {
    view_->setImage(std::make_shared<toolkit::Image>(picture->image()));
  }
  // The picture's size is known only now, so the preferred size taken during loading is out of
  // date.
  requestLayout();
}

bool Image::isLoaded() const { return picture_ && loaded(*picture_); }

// Without a loaded picture the size comes from the image in the view, which is how a control
// created from a ready image gets its size; with neither it is 0.
double Image::pictureWidth() const {
  return isLoaded() ? picture_->getWidth() : view_->getImage() ? view_->getImage()->getWidth() : 0.0;
}

double Image::pictureHeight() const {
  return isLoaded() ? picture_->getHeight() : view_->getImage() ? view_->getImage()->getHeight() : 0.0;
}

double Image::computePrefWidth(double) const {
  if (!picture_ && !view_->getImage()) return 0.0;
  return pictureWidth() + snappedLeftInset() + snappedRightInset();
}

double Image::computePrefHeight(double width) const {
  if (!picture_ && !view_->getImage()) return 0.0;
  const double pictureW = pictureWidth();
  if (pictureW <= 0) return 0.0;
  // A negative width means no constraint. For a 400 by 200 picture with 10 of inset on each side,
  // a width of 220 leaves 200, so the scale is 0.5 and the height 100 plus the vertical insets; a
  // width of 820 is capped at scale 1.
  const double available = width < 0 ? pictureW : std::max(0.0, width - snappedLeftInset() - snappedRightInset());
  const double scale = std::min(1.0, available / pictureW);
  return pictureHeight() * scale + snappedTopInset() + snappedBottomInset();
}

void Image::layoutChildren() {
  // The fit size is set before the stack lays out its children, so that it places the view at its
  // new size.
  view_->setFitWidth(std::max(0.0, getWidth() - snappedLeftInset() - snappedRightInset()));
  view_->setFitHeight(std::max(0.0, getHeight() - snappedTopInset() - snappedBottomInset()));
  StackPane::layoutChildren();
  // The label stays out of the stack's layout; it is centred at its own size.
  const double labelWidth = unavailable_->prefWidth(-1);
  const double labelHeight = unavailable_->prefHeight(labelWidth);
  unavailable_->resizeRelocate((getWidth() - labelWidth) / 2, (getHeight() - labelHeight) / 2, labelWidth, labelHeight);
}

std::shared_ptr<Modal> Image::showPreview() {
  Util::requireFxThread();
  const std::shared_ptr<toolkit::Scene> scene = getScene();
  if (!scene) throw core::IllegalStateFailure("Image must be attached to a scene");
  if (!isLoaded()) throw core::IllegalStateFailure("Image is not loaded");
  auto preview = toolkit::ImageView::create(std::make_shared<toolkit::Image>(picture_->image()));
  preview->setPreserveRatio(true);
  // In a 1000 by 600 scene a 2000 by 500 picture gets a fit box of 800 by 480, and the kept ratio
  // then makes it 800 by 200.
  preview->setFitWidth(std::min(picture_->getWidth(), 0.8 * scene->getWidth()));
  preview->setFitHeight(std::min(picture_->getHeight(), 0.8 * scene->getHeight()));
  const std::string title = "Image";
  std::shared_ptr<Modal> modal = Modal::create(shared_from_this(), &title, preview, ContentOwnership::Owned);
  // Hidden (from its own window frame too), the preview goes for good:
  // closed after the hiding is over, and let go of.
  const std::weak_ptr<Image> owner = std::static_pointer_cast<Image>(shared_from_this());
  const std::weak_ptr<Modal> weak = modal;
  modal->setOnHidden([owner, weak] {
    toolkit::Platform::instance().runLater([owner, weak] {
      const auto shown = weak.lock();
      if (!shown) return;
      // This drops the control's own reference; the local one keeps the modal alive until close()
      // has run.
      if (const auto image = owner.lock()) std::erase(image->previews_, shown);
      shown->close();
    });
  });
  // The hidden handler holds the modal only weakly, so this entry is what keeps it alive while it
  // is shown.
  previews_.push_back(modal);
  modal->show();
  return modal;
}

}  // namespace vesk::ui::desktop::kit
