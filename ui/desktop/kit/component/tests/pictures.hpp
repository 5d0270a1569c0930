#pragma once
// Pictures for the tests of the picture loader and the avatar: a PNG of a
// given size in one colour, and the data address that holds it.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <string>

namespace vesk::ui::desktop::kit::testing {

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

}  // namespace vesk::ui::desktop::kit::testing
