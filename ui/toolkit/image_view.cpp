/*
 * Holds pictures as ARGB32 pixels and shows one in a node, scaled if asked. Pixel reads and writes
 * check their coordinates and then go straight to the row in memory. The view keeps the image and
 * its fit settings, and displayedSize turns them into one size that both layout and painting use,
 * so the two agree. Setters that change this size ask for layout and a repaint, and the inner
 * widget reads the view's state when it paints.
 */
#include "ui/toolkit/image_view.hpp"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <string>

#include "runtime/core/base/failure.hpp"

namespace vesk::ui::toolkit {

namespace {

// The pixel methods index raw rows, so nothing after this check would catch a bad coordinate. In a
// 4 x 3 image (3, 2) is the last pixel and (4, 0) fails.
void requireInside(const QImage& picture, int x, int y) {
  if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
    throw core::IndexOutOfRangeFailure("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                       ") outside an image of " + std::to_string(picture.width()) + " x " +
                                       std::to_string(picture.height()));
}

}  // namespace

// ---- Images.

Image::Image(const QImage& picture) : picture_(picture.convertToFormat(QImage::Format_ARGB32)) {}

std::uint32_t Image::getArgb(int x, int y) const {
  requireInside(picture_, x, y);
  // ARGB32 keeps a pixel as one 32-bit number in the machine's byte order, so the value needs no
  // swapping.
  return reinterpret_cast<const std::uint32_t*>(picture_.constScanLine(y))[x];
}

WritableImage::WritableImage(int width, int height) {
  if (width < 1 || height < 1) throw core::InvalidArgumentFailure("Image dimensions must be positive (w,h > 0)");
  // QImage refuses what does not fit its own limits (and answers a null
  // image when the memory is not there); ask before it logs a warning.
  constexpr qint64 kMaxBytes = std::numeric_limits<int>::max();
  // Widens before multiplying, since the product could overflow an int. At four bytes a pixel,
  // 23170 x 23170 still fits and 23171 x 23171 is refused.
  if (static_cast<qint64>(width) * height * 4 > kMaxBytes)
    throw core::InvalidArgumentFailure("Image dimensions too large: " + std::to_string(width) + " x " +
                                       std::to_string(height));
  picture_ = QImage(width, height, QImage::Format_ARGB32);
  if (picture_.isNull())
    throw core::InvalidArgumentFailure("No memory for an image of " + std::to_string(width) + " x " +
                                       std::to_string(height));
  // A QImage made from a size has uninitialized pixels, so the fill is what makes the picture
  // start transparent.
  picture_.fill(Qt::transparent);
}

void WritableImage::setArgb(int x, int y, std::uint32_t argb) {
  requireInside(picture_, x, y);
  // scanLine detaches shared pixel data first, so a QImage copied earlier keeps its old pixels.
  // Writing repaints no view; passing the image to setImage again does.
  reinterpret_cast<std::uint32_t*>(picture_.scanLine(y))[x] = argb;
}

// ---- The view.

class ImageView::Widget final : public QWidget {
 public:
  explicit Widget(ImageView* view) : view_(view) {}
  // Called from the view's destructor, so that a later paint finds null and draws nothing.
  void release() noexcept { view_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (view_ == nullptr || view_->image_ == nullptr) return;
    QPainter painter(this);
    const QImage& picture = view_->image_->picture();
    const QSizeF size = view_->displayedSize();
    const bool scaled = size != QSizeF(picture.size());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    if (scaled) {
      painter.drawImage(QRectF(QPointF(0, 0), size), picture);
    } else {
      painter.drawImage(QPointF(0, 0), picture);
    }
  }

 private:
  ImageView* view_;
};

std::shared_ptr<ImageView> ImageView::create(std::shared_ptr<Image> image) {
  return std::shared_ptr<ImageView>(new ImageView(std::move(image)), UiDeleter());
}

// The comma expression checks the thread before the widget is made. The view is still unfinished
// at this point, so the widget may store the pointer but not use it.
ImageView::ImageView(std::shared_ptr<Image> image)
    : Node("ImageView", (requireUiThread(), std::make_unique<Widget>(this))), image_(std::move(image)) {}

ImageView::~ImageView() {
  if (widget() != nullptr) static_cast<Widget*>(widget())->release();
}

void ImageView::setImage(std::shared_ptr<Image> image) {
  // The second part runs with both images present, which makes its dereferences valid. Replacing
  // one 16 x 16 image by another repaints without a new layout.
  const bool resized = (image == nullptr) != (image_ == nullptr) ||
                       (image != nullptr && image->picture().size() != image_->picture().size());
  image_ = std::move(image);
  if (resized) requestLayout();
  if (QWidget* shown = widget()) shown->update();
}

void ImageView::setFitWidth(double width) {
  if (width == fitWidth_) return;
  fitWidth_ = width;
  sizeChanged();
}

void ImageView::setFitHeight(double height) {
  if (height == fitHeight_) return;
  fitHeight_ = height;
  sizeChanged();
}

void ImageView::setPreserveRatio(bool preserve) {
  if (preserve == preserveRatio_) return;
  preserveRatio_ = preserve;
  sizeChanged();
}

void ImageView::sizeChanged() {
  // Without an image the displayed size is 0 x 0 whatever the settings, so there is nothing to lay
  // out again.
  if (image_ == nullptr) return;
  requestLayout();
  if (QWidget* shown = widget()) shown->update();
}

QSizeF ImageView::displayedSize() const {
  if (image_ == nullptr) return {0, 0};
  const double width = image_->getWidth();
  const double height = image_->getHeight();
  const bool byWidth = fitWidth_ > 0;
  const bool byHeight = fitHeight_ > 0;
  // An empty picture also ends here, which keeps the divisions below away from zero.
  if (!preserveRatio_ || width <= 0 || height <= 0) {
    return {byWidth ? fitWidth_ : width, byHeight ? fitHeight_ : height};
  }
  double scale = 1.0;
  if (byWidth && byHeight) {
    // The smaller factor keeps both sides inside. A 200 x 100 image fitted to 100 x 80 gets
    // min(0.5, 0.8) and becomes 100 x 50.
    scale = std::min(fitWidth_ / width, fitHeight_ / height);
  } else if (byWidth) {
    scale = fitWidth_ / width;
  } else if (byHeight) {
    scale = fitHeight_ / height;
  }
  return {width * scale, height * scale};
}

// The given height is ignored. The minimum and maximum also forward here, so layout sees a fixed
// width.
double ImageView::prefWidth(double) const { return displayedSize().width(); }

double ImageView::prefHeight(double) const { return displayedSize().height(); }

}  // namespace vesk::ui::toolkit
