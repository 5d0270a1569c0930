#pragma once
// The clipboard of the desktop toolkit: texts are put on the system clipboard
// by the toolkit's UI thread, which alone may touch it.

#include <memory>
#include <string>

#include "qorvex/runtime/native/platform_interfaces.hpp"

namespace vesk::ui::toolkit {
class Platform;
}

namespace qorvex::runtime {

class ToolkitClipboard final : public ClipboardAccess {
 public:
  explicit ToolkitClipboard(std::shared_ptr<vesk::ui::toolkit::Platform> platform);

  // Waits for the UI thread unless called on it. Refused when the toolkit is
  // not running or the clipboard does not hold the text afterwards.
  Outcome putText(const std::string& text) override;

 private:
  std::shared_ptr<vesk::ui::toolkit::Platform> platform_;
};

}  // namespace qorvex::runtime
