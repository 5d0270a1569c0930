// The QR code read back with the encoder library's own reader: the text,
// level and quiet zone of what it shows, the failures that keep the image,
// sizes too large to make, and text beyond ISO-8859-1.

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/qr_code.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using QrCodeTest = ui::toolkit::testing::OffscreenToolkit;

struct QrReading {
  std::string bytes;  // the symbol's bytes, as they are
  std::string level;
};

QrReading readQr(const QRCode& code) {
  const QImage& picture = code.getImage()->picture();
  const ZXing::ImageView view(picture.constBits(), picture.width(), picture.height(), ZXing::ImageFormat::BGRX,
                              static_cast<int>(picture.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  QrReading reading;
  if (!result.isValid()) return reading;
  reading.bytes.assign(result.bytes().begin(), result.bytes().end());
  reading.level = result.ecLevel();
  return reading;
}

// Failure kind and message of what `call` throws.
template <class Call>
std::string failureOf(Call call) {
  try {
    call();
  } catch (const core::Failure& failure) {
    return failure.message().value_or("");
  }
  return "nothing";
}

// The first black column from the left, and from the top.
std::pair<int, int> firstBlack(const QImage& picture) {
  int column = picture.width();
  int row = picture.height();
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) == 0xFF000000u) {
        column = std::min(column, x);
        row = std::min(row, y);
      }
  return {column, row};
}

TEST_F(QrCodeTest, ATextShowsAsBlackModulesOnWhiteThatReadBackAtLevelL) {
  onUi([] {
    auto code = QRCode::create("abc", 144);
    const QImage& picture = code->getImage()->picture();
    EXPECT_EQ(picture.size(), QSize(144, 144));
    EXPECT_TRUE(code->getStyleClass().contains("vesk-qrcode"));
    const QrReading reading = readQr(*code);
    EXPECT_EQ(reading.bytes, "abc");
    EXPECT_EQ(reading.level, "L");
    for (int y = 0; y < 144; ++y)
      for (int x = 0; x < 144; ++x)
        ASSERT_TRUE(picture.pixel(x, y) == 0xFF000000u || picture.pixel(x, y) == 0xFFFFFFFFu);
    // Version 1 (21 modules) with its quiet zone, 29 modules, scaled by 4
    // and centred: the quiet zone is at least 4 modules of 4 pixels.
    const auto [column, row] = firstBlack(picture);
    EXPECT_GE(column, 16);
    EXPECT_GE(row, 16);

    // A size change encodes again; a size refused keeps the image.
    const auto before = code->getImage();
    code->setSize(200);
    EXPECT_EQ(code->getImage()->picture().size(), QSize(200, 200));
    EXPECT_EQ(readQr(*code).bytes, "abc");
    const auto shown = code->getImage();
    for (int size : {0, -3, 100000}) EXPECT_EQ(failureOf([&] { code->setSize(size); }), "size") << size;
    EXPECT_EQ(code->getImage(), shown);
    EXPECT_EQ(code->getSize(), 200);
    EXPECT_EQ(failureOf([] { QRCode::create("abc", 0); }), "size");
    EXPECT_NE(before, shown);
  });
}

TEST_F(QrCodeTest, TextsTheSymbolCannotHoldFailAndKeepTheImage) {
  onUi([] {
    auto code = QRCode::create("abc", 144);
    const auto shown = code->getImage();
    EXPECT_EQ(failureOf([&] { code->setText(std::string(5000, 'q')); }), "Invalid QR content");
    try {
      code->setText(std::string(5000, 'q'));
    } catch (const core::InvalidArgumentFailure& failure) {
      EXPECT_NE(failure.cause(), nullptr) << "the writer's failure is its cause";
    }
    EXPECT_EQ(failureOf([&] { code->setText(""); }), "Found empty contents");
    EXPECT_EQ(code->getImage(), shown);

    // Beyond ISO-8859-1 each character is a "?"; within it a byte, not UTF-8.
    code->setText("中文");
    EXPECT_EQ(readQr(*code).bytes, "??");
    code->setText("café");
    EXPECT_EQ(readQr(*code).bytes, "caf\xE9");
  });
}

TEST_F(QrCodeTest, ASizeBelowTheSymbolShowsTheTopLeftOfTheLargerMatrix) {
  onUi([] {
    auto small = QRCode::create("abc", 20);
    auto whole = QRCode::create("abc", 29);  // one pixel a module: the writer's matrix itself
    const QImage& part = small->getImage()->picture();
    EXPECT_EQ(part.size(), QSize(20, 20));
    EXPECT_EQ(part, whole->getImage()->picture().copy(0, 0, 20, 20));
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
