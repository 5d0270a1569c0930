#pragma once
// Opening an address in the user's browser and putting a text on the clipboard.

#include <memory>
#include <string>

#include "qorvex/runtime/native/platform_interfaces.hpp"

namespace qorvex::runtime {

class WindowsPlatform {
 public:
  // Both facilities default to the Linux ones; the clipboard comes with the
  // desktop UI, and a platform made without one refuses to copy.
  explicit WindowsPlatform(std::shared_ptr<ShellOpener> opener = nullptr,
                           std::shared_ptr<ClipboardAccess> clipboard = nullptr);

  // Opens `address` (an absolute address) in the default browser.
  void browse(const std::string& address) const;
  // Puts `text` on the clipboard as Unicode text.
  void copy(const std::string& text) const;

 private:
  std::shared_ptr<ShellOpener> opener_;
  std::shared_ptr<ClipboardAccess> clipboard_;
};

}  // namespace qorvex::runtime
