#include "ui/toolkit/window_icons.hpp"

#include <QImage>
#include <QString>

#include <array>
#include <optional>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::toolkit {

void WindowIcons::apply(const std::shared_ptr<Stage>& stage) {
  if (!stage) throw core::NullPointerFailure("stage");
  requireUiThread();
  if (!stage->getIcons().empty()) return;
  for (const int size : std::array{16, 32, 64, 128}) {
    const QImage image(QStringLiteral(":/vesk/ui/desktop/vesk-%1.png").arg(size));
    if (image.isNull()) throw core::NullPointerFailure(std::nullopt);
    stage->getIcons().add(image);
  }
}

}  // namespace vesk::ui::toolkit
