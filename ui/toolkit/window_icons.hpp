#pragma once
// The window's icons: one picture each of 16, 32, 64 and 128 pixels, kept as
// the toolkit's resources ":/vesk/ui/desktop/vesk-<size>.png". Every window
// of the client gets the same set. UI thread only.

#include <memory>

#include "ui/toolkit/stage.hpp"

namespace vesk::ui::toolkit {

class WindowIcons final {
 public:
  WindowIcons() = delete;
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().windowIcons; }

  // Appends the four pictures to the stage's icons, smallest first, unless it
  // has an icon already. Fails with a null-pointer failure for a null stage
  // and for a picture that is missing or unreadable; the pictures appended
  // before it stay.
  static void apply(const std::shared_ptr<Stage>& stage);
};

}  // namespace vesk::ui::toolkit
