#pragma once
// dev.vesklanguage.ui.component.QRCode: an image view showing a text as a
// QR code of size × size pixels, style class "vesk-qrcode".
//
// Every render encodes the text anew: level L, a quiet zone of four
// modules on each side, byte mode in ISO-8859-1 with no character-set
// indicator (a character above U+00FF goes in as "?"), the symbol scaled by
// the largest whole factor that fits the size and centred. Black modules
// on white go into a new image, pixel by pixel; when the symbol with its
// quiet zone is larger than the size, the image holds its top-left part.
// A failed render keeps the image shown before. UI thread only.

#include <memory>
#include <optional>
#include <string>

#include "ui/toolkit/image_view.hpp"

namespace vesk::ui::desktop::kit {

class QRCode final : public ui::toolkit::ImageView {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The largest size whose image is made at all: beyond it the pixels would
  // not fit one image.
  static constexpr int kMaxSize = 23170;

  // A size below 1 (or above the largest) fails with "size"; so does an
  // encoding failure, as setText says.
  static std::shared_ptr<QRCode> create(std::optional<std::string> text, int size);

  const std::optional<std::string>& getText() const noexcept { return text_; }
  // Stores the text and renders it. An empty text fails with "Found empty
  // contents", one that fits no symbol with "Invalid QR content"; the text
  // stays stored either way.
  void setText(std::string text);
  int getSize() const noexcept { return size_; }
  // A size below 1, or one whose image cannot be made, fails with "size"
  // and changes nothing; otherwise stores it and renders.
  void setSize(int size);

 private:
  QRCode() : ImageView(nullptr) {}
  // A new image of size × size; "size" when it cannot be made.
  static std::shared_ptr<ui::toolkit::WritableImage> imageOf(int size);
  // Encodes the text into `image`, of the stored size, and shows it.
  void render(std::shared_ptr<ui::toolkit::WritableImage> image);

  std::optional<std::string> text_;
  int size_ = 0;
};

}  // namespace vesk::ui::desktop::kit
