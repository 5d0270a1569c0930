#include "ui/desktop/kit/component/qr_code.hpp"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"

namespace vesk::ui::desktop::kit {

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
// Modules of white around the symbol on each side.
constexpr int kQuietZone = 4;

// The text's code points, each above U+00FF as "?": the symbol carries
// ISO-8859-1 bytes only. Malformed UTF-8 counts as such a code point.
std::wstring latin1CodePoints(const std::string& text) {
  std::wstring points;
  points.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || i + length > text.size()) {
      points.push_back(L'?');
      ++i;
      continue;
    }
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    bool wellFormed = true;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      wellFormed = wellFormed && (next & 0xC0) == 0x80;
      point = (point << 6) | (next & 0x3F);
    }
    points.push_back(wellFormed && point <= 0xFF ? static_cast<wchar_t>(point) : L'?');
    i += wellFormed ? length : 1;
  }
  return points;
}

}  // namespace

const core::execution::HostClassPtr& QRCode::javaClass() { return KitHostClasses::get().qrCode; }

std::shared_ptr<QRCode> QRCode::create(std::optional<std::string> text, int size) {
  std::shared_ptr<QRCode> made(new QRCode(), ui::toolkit::UiDeleter());
  made->text_ = std::move(text);
  made->setSize(size);
  made->getStyleClass().add("vesk-qrcode");
  return made;
}

void QRCode::setText(std::string text) {
  text_ = std::move(text);
  if (size_ >= 1) render(imageOf(size_));
}

void QRCode::setSize(int size) {
  // An image of more pixels than one image holds, or a matrix as large,
  // would end the process: such a size is refused before anything is made.
  if (size < 1 || size > kMaxSize) throw core::InvalidArgumentFailure("size");
  std::shared_ptr<ui::toolkit::WritableImage> image = text_ ? imageOf(size) : nullptr;
  size_ = size;
  if (image) render(std::move(image));
}

std::shared_ptr<ui::toolkit::WritableImage> QRCode::imageOf(int size) {
  std::shared_ptr<ui::toolkit::WritableImage> image;
  if (core::failureOf([&] { image = std::make_shared<ui::toolkit::WritableImage>(size, size); }))
    throw core::InvalidArgumentFailure("size");
  return image;
}

void QRCode::render(std::shared_ptr<ui::toolkit::WritableImage> image) {
  // The writer gives the symbol's modules one pixel each (no quiet zone);
  // the scaling and centring are ours, so that the quiet zone counts in
  // modules: the symbol with four modules on each side is scaled by the
  // largest whole factor that fits the size, and centred in it.
  ZXing::BitMatrix modules;
  try {
    modules = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                  .setEncoding(ZXing::CharacterSet::ISO8859_1)
                  .setMargin(0)
                  .encode(latin1CodePoints(*text_), 0, 0);
  } catch (const std::exception& failure) {
    // The writer's own refusal of an empty text passes through as it is.
    if (std::string_view(failure.what()) == "Found empty contents") throw core::InvalidArgumentFailure(failure.what());
    throw core::InvalidArgumentFailure("Invalid QR content",
                                       std::make_shared<core::InvalidArgumentFailure>(failure.what()));
  }
  const int codeWidth = modules.width();
  const int codeHeight = modules.height();
  const int outputWidth = std::max(size_, codeWidth + 2 * kQuietZone);
  const int outputHeight = std::max(size_, codeHeight + 2 * kQuietZone);
  const int multiple =
      std::min(outputWidth / (codeWidth + 2 * kQuietZone), outputHeight / (codeHeight + 2 * kQuietZone));
  const int left = (outputWidth - codeWidth * multiple) / 2;
  const int top = (outputHeight - codeHeight * multiple) / 2;
  const auto set = [&](int x, int y) {
    if (x < left || y < top) return false;
    const int column = (x - left) / multiple;
    const int row = (y - top) / multiple;
    return column < codeWidth && row < codeHeight && modules.get(column, row);
  };
  // Only the top-left size × size of the (maybe larger) matrix is shown.
  for (int y = 0; y < size_; ++y)
    for (int x = 0; x < size_; ++x) image->setArgb(x, y, set(x, y) ? kBlack : kWhite);
  setImage(std::move(image));
}

}  // namespace vesk::ui::desktop::kit
