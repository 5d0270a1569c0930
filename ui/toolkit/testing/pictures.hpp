#pragma once
// Pictures for tests that load them (the kit's picture loader, avatar and
// image): a PNG of a given size in one colour, and the data address that
// holds it.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <string>

namespace vesk::ui::toolkit::testing {

inline QByteArray png(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(QColor("#336699"));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

inline std::string dataAddress(const QByteArray& bytes) {
  return "data:image/png;base64," + bytes.toBase64().toStdString();
}

}  // namespace vesk::ui::toolkit::testing
