#pragma once
// The auto-complete benchmark's probe (bench/compare-autocomplete), which
// the Qt peer there mirrors: the auto-complete's popup opened, and one key
// typed into its editor timed to the end of the popup list's next frame (Qt
// painted the list and the event loop came back from that paint).

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/core/execution/host_class.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::desktop::kit::bench {

struct PopupProbe {
  static const core::execution::HostClassPtr& javaClass();

  // Opens the auto-complete's popup (UI thread).
  static void open(const std::shared_ptr<ui::toolkit::Node>& box);
  // Types `key` (one character, or a key's name such as "Backspace") into
  // the auto-complete's editor and answers the nanoseconds to the end of the
  // popup list's next frame. Off the UI thread; fails after 30 s.
  static std::int64_t keystroke(const std::shared_ptr<ui::toolkit::Node>& box, const std::string* key);
};

}  // namespace vesk::ui::desktop::kit::bench
