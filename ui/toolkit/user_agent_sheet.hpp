#pragma once
// The toolkit's own look: the sheet below every other in each scene. It
// defines the toolkit's colours as looked-up colours on the root (the ones a
// theme's inline style and the kit's themed rules set: "-fx-base",
// "-fx-background", "-fx-control-inner-background", "-fx-text-base-color",
// "-fx-text-fill", "-fx-focus-color", "-fx-faint-focus-color" and the colours
// the kit's sheets read besides), the default font, and the rules by which
// the standard nodes and controls paint with them. A theme changes the look by
// redefining these colours nearer to the nodes; nothing here is hard-wired
// into a control.

#include <memory>
#include <string_view>

#include "ui/toolkit/css/stylesheet.hpp"

namespace vesk::ui::toolkit {

// The sheet's text.
std::string_view userAgentStylesheetText();
// The sheet, parsed once and shared by every scene.
const std::shared_ptr<const css::Stylesheet>& userAgentStylesheet();

}  // namespace vesk::ui::toolkit
