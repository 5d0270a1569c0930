#pragma once
// Images and the node that shows one.
//
// An image is a picture of whole pixels, width × height, held as ARGB32
// (straight, not premultiplied alpha). A writable image starts transparent
// and takes its pixels one by one, as 0xAARRGGBB values. Images are shared
// and may go on any thread; their pixels are written on the UI thread.
//
// The image view (type selector "ImageView") shows its image at its
// displayed size, its top-left corner at the node's, and asks layout for
// exactly that size (0 × 0 without an image). The displayed size is the
// image's own unless a fit width or height (above 0) is set: without a
// preserved ratio each given one replaces that side; with it, the image is
// scaled by one factor to fit inside the given ones (the one given alone
// decides). A scaled image is drawn smoothed, one at its own size is not.
// UI thread only.

#include <cstdint>
#include <memory>

#include <QImage>
#include <QSizeF>

#include "ui/toolkit/node.hpp"

namespace vesk::ui::toolkit {

class Image : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().image; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A copy of `picture`, converted to ARGB32.
  explicit Image(const QImage& picture);
  ~Image() override = default;

  double getWidth() const noexcept { return picture_.width(); }
  double getHeight() const noexcept { return picture_.height(); }
  // The pixel at (x, y) as 0xAARRGGBB; outside the picture an
  // index-out-of-bounds failure.
  std::uint32_t getArgb(int x, int y) const;
  // The pixels, ARGB32.
  const QImage& picture() const noexcept { return picture_; }

 protected:
  Image() = default;
  QImage picture_;
};

class WritableImage final : public Image {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().writableImage; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // A transparent picture of width × height. Both must be at least 1 and
  // the pixels must be there to be had: otherwise an invalid-argument
  // failure, before anything is made.
  WritableImage(int width, int height);

  // Writes one pixel; outside the picture an index-out-of-bounds failure.
  void setArgb(int x, int y, std::uint32_t argb);
  // The pixels as a writer sees them, for code that fills a whole row at a
  // time (scanLine of ARGB32).
  QImage& pixels() noexcept { return picture_; }
};

class ImageView : public Node {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().imageView; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<ImageView> create(std::shared_ptr<Image> image = nullptr);
  ~ImageView() override;

  const std::shared_ptr<Image>& getImage() const noexcept { return image_; }
  // Shows `image` (null for none); a new image with the pixels of the one
  // shown is shown again.
  void setImage(std::shared_ptr<Image> image);

  // 0 or less: none.
  double getFitWidth() const noexcept { return fitWidth_; }
  double getFitHeight() const noexcept { return fitHeight_; }
  void setFitWidth(double width);
  void setFitHeight(double height);
  bool isPreserveRatio() const noexcept { return preserveRatio_; }
  void setPreserveRatio(bool preserve);
  // The size the image is drawn at.
  QSizeF displayedSize() const;

  double minWidth(double height) const override { return prefWidth(height); }
  double minHeight(double width) const override { return prefHeight(width); }
  double prefWidth(double height) const override;
  double prefHeight(double width) const override;
  double maxWidth(double height) const override { return prefWidth(height); }
  double maxHeight(double width) const override { return prefHeight(width); }
  std::optional<Orientation> getContentBias() const override { return std::nullopt; }

 protected:
  explicit ImageView(std::shared_ptr<Image> image);

 private:
  class Widget;

  void sizeChanged();

  std::shared_ptr<Image> image_;
  double fitWidth_ = 0;
  double fitHeight_ = 0;
  bool preserveRatio_ = false;
};

}  // namespace vesk::ui::toolkit
